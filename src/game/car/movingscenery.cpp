#include "game/car/movingscenery.h"

#include "common/standin.h"

QV_STAND_IN void MovingScenery_Load(char* path) {}

QV_STAND_IN void MovingScenery_Check() {}

QV_STAND_IN void MovingScenery_Step(int viewport) {}

QV_STAND_IN void MovingScenery_Update(int viewport, std::int32_t fraction) {}
