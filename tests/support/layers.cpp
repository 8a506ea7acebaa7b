// Every test program runs with the layers joined as the program's entry joins them, so that a
// test reaching the front end or the game from the engine goes the way the game does; only the
// wait for the game's disc fails the test in place of waiting (support/disc_wait.h).
#include "frontend/layers.h"
#include "engine/sys/file.h"
#include "support/disc_wait.h"

namespace {

const bool gLayersConnected = (ConnectLayers(), QvSetInsertCdPromptHook(FailAtTheDiscWait), true);

}  // namespace
