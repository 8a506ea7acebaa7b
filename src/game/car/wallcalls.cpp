#include "game/car/wallcalls.h"

#include "common/standin.h"

QV_STAND_IN SPARK_EMITTER gaSparkEmitter[8];

QV_STAND_IN void MuddyUp_CountHit(int, int, int) {}
QV_STAND_IN void RequestWheelEffect(int, int, std::int32_t) {}
QV_STAND_IN void BreakCarLight(CAR_DYNAMICS*) {}
