#include "game/car/knockobjects.h"

#include "common/standin.h"

QV_STAND_IN void InitMovingObjects() {}

QV_STAND_IN void UpdateMovingObjectBlocks() {}

QV_STAND_IN void UpdateMovingObjects() {}
