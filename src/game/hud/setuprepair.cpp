#include "game/hud/setuprepair.h"

#include "common/standin.h"

QV_STAND_IN int IsServiceDue()
{
    return 0;
}

QV_STAND_IN int SetupRepairUpdate()
{
    return 1;
}

QV_STAND_IN int SetupRepairDisplay()
{
    return 0;
}
