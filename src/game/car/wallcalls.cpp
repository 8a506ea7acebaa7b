#include "game/car/wallcalls.h"

#include "common/standin.h"

QV_STAND_IN SPARK_EMITTER gaSparkEmitter[8];

QV_STAND_IN void RequestWheelEffect(int, int, std::int32_t) {}
QV_STAND_IN void ForceFeedbackJolt(int, std::int32_t, std::int32_t) {}
QV_STAND_IN void ForceFeedbackImpact(int, const QV_VECTOR*, std::int32_t, std::int32_t, int) {}

QV_STAND_IN std::int32_t ApplyImpactDamage(CAR_DYNAMICS*, int* smashKind)
{
    *smashKind = 0;
    return 0;
}

QV_STAND_IN void RallySchoolLineCrossed(int) {}

QV_STAND_IN int IsSchoolLineRecording()
{
    return 0;
}
