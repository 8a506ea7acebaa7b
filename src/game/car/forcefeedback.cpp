#include "game/car/forcefeedback.h"

#include "common/standin.h"

QV_STAND_IN void InitStageForceFeedback() {}

QV_STAND_IN void StartForceFeedback() {}

QV_STAND_IN void StopForceFeedback() {}

QV_STAND_IN void ResetForceFeedback() {}

QV_STAND_IN void UpdateForceFeedback(int viewport) {}
