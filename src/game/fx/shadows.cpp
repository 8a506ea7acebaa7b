#include "game/fx/shadows.h"

CAR_SHADOW gCarShadows[kMaxCars] = {};
