#include "game/flow/trackobjects.h"

#include "common/standin.h"

QV_STAND_IN void InitialiseTrackObjects() {}

QV_STAND_IN void InitialiseMovableObjects() {}

QV_STAND_IN void ResetObjectFlags() {}
