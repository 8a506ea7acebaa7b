// Every test program runs with the layers joined as the program's entry joins them, so that a
// test reaching the front end or the game from the engine goes the way the game does.
#include "frontend/layers.h"

namespace {

const bool gLayersConnected = (ConnectLayers(), true);

}  // namespace
