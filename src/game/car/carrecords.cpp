#include "game/car/carrecords.h"

#include "engine/3d/actor.h"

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

QV_ACTOR* ActorOfRef(QvRef uRef)
{
    return (uRef == kNoRef || uRef > MAXACTORS) ? nullptr : gpActors[uRef - 1];
}

QvRef RefOfActor(const QV_ACTOR* pActor)
{
    for (int slot = 0; pActor != nullptr && slot < MAXACTORS; ++slot)
        if (gpActors[slot] == pActor)
            return static_cast<QvRef>(slot + 1);
    return kNoRef;
}

void SetCurrentCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    gpCurrentDynamics = pDynamics;
    gpCurrentMechanics = pMechanics;
}
