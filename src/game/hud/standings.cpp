#include "game/hud/standings.h"

#include "common/standin.h"

QV_STAND_IN int ChampionshipPosition(int driverRow)
{
    return 0;
}

QV_STAND_IN int DriverAtChampionshipPosition(int place)
{
    return -1;
}

QV_STAND_IN int DriverPositionByTotal(int driverRow)
{
    return 0;
}

QV_STAND_IN int DriverAtTotalPosition(int place)
{
    return -1;
}
