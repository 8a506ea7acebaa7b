#include "game/flow/carload.h"

#include "common/standin.h"

QV_STAND_IN std::int32_t gnCarLoadPlayer = 0;
QV_STAND_IN BOOL gboMediumDetailCar = FALSE;

QV_STAND_IN void PreStageInitHook() {}

QV_STAND_IN int LoadCars(int flag)
{
    return 1;
}
