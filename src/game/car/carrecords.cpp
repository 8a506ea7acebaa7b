#include "game/car/carrecords.h"

#include <cstring>

CAR_DYNAMICS gaCarDynamics[kMaxCars];
CAR_MECHANICS gaCarMechanics[kMaxCars];
int ganCarActorSet[kMaxCars];
CAR_DYNAMICS* gpCurrentDynamics = &gaCarDynamics[0];
CAR_MECHANICS* gpCurrentMechanics = &gaCarMechanics[0];

void ClearAllCarRecords()
{
    std::memset(gaCarDynamics, 0, sizeof(gaCarDynamics));
    std::memset(gaCarMechanics, 0, sizeof(gaCarMechanics));
}

void SetCurrentCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    gpCurrentDynamics = pDynamics;
    gpCurrentMechanics = pMechanics;
}
