/*
 * Holds the per-car physics and control records and ties each car to its actors in the 3D scene.
 * Records refer to actors by number rather than pointer, and ActorOfRef and RefOfActor convert
 * between the two. BindCarActors fills those numbers from a car's actor set, which must be in
 * gaCarActorSets beforehand.
 */
#include "game/car/carrecords.h"

#include "engine/3d/actor.h"
#include "engine/sys/debug.h"
#include "game/flow/cockpit.h"

#include <cstring>

CAR_DYNAMICS gaCarDynamics[kMaxCars];
CAR_MECHANICS gaCarMechanics[kMaxCars];
int ganCarActorSet[kMaxCars];
CAR_ACTOR_SET gaCarActorSets[kMaxCars];
CAR_DYNAMICS* gpCurrentDynamics = &gaCarDynamics[0];
CAR_MECHANICS* gpCurrentMechanics = &gaCarMechanics[0];

void ClearAllCarRecords()
{
    std::memset(gaCarDynamics, 0, sizeof(gaCarDynamics));
    std::memset(gaCarMechanics, 0, sizeof(gaCarMechanics));
    ClearInteriorActors();
}

// A reference is the slot in gpActors plus one, so slot 0 is reference 1. A reference beyond the
// table gives null, as does an empty slot.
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

namespace {

constexpr const char* kSource = "Game/C_Files/carmodel";
constexpr std::uint32_t kBodyActorId = 5;
constexpr std::uint32_t kFirstWheelId = 1;
constexpr std::uint32_t kShellActorId = 111;

}  // namespace

void BindCarActors(int nSet, CAR_DYNAMICS* pDynamics)
{
    if (nSet < 0 || nSet >= kMaxCars) {
        QvTryBoolFailed(QvFormatString("BindCarActors: no actor set %d", nSet), __LINE__, kSource);
        return;
    }
    CAR_DYNAMICS* car = pDynamics;
    ganCarActorSet[car->nSlot & 7] = nSet;
    const CAR_ACTOR_SET& set = gaCarActorSets[nSet];
    car->uBodyDummyActor = RefOfActor(set.pBodyDummy);
    car->uCarActor = RefOfActor(set.pCar);
    // The child lists are read and searched before any actor changes parent, since moving actors
    // alters those lists.
    QV_ACTOR* carChildren = set.pCar != nullptr ? set.pCar->pChild : nullptr;
    QV_ACTOR* dummyChildren = set.pBodyDummy != nullptr ? set.pBodyDummy->pChild : nullptr;
    QV_ACTOR* body = QvFindActorById(carChildren, kBodyActorId);
    QV_ACTOR* wheels[kCarWheels];
    car->uBodyActor = RefOfActor(body);
    for (int w = 0; w < kCarWheels; ++w) {
        wheels[w] = QvFindActorById(dummyChildren, kFirstWheelId + static_cast<std::uint32_t>(w));
        car->auWheelActor[w] = RefOfActor(wheels[w]);
    }
    car->uShellActor = RefOfActor(QvFindActorById(carChildren, kShellActorId));
    if (set.pBodyDummy != nullptr && gpWorldActor != nullptr)
        qvChangeActorParent(set.pBodyDummy, gpWorldActor);
    if (body != nullptr && set.pCar != nullptr)
        qvChangeActorParent(body, set.pCar);
    for (int w = 0; w < kCarWheels; ++w) {
        // Row 3 of the local matrix is the wheel's position relative to its parent. A wheel that
        // was not found keeps its earlier rest position.
        if (wheels[w] != nullptr)
            car->avWheelRest[w] = QV_VECTOR{wheels[w]->LocalMatrix.m[3][0], wheels[w]->LocalMatrix.m[3][1],
                                            wheels[w]->LocalMatrix.m[3][2]};
    }
}

// Both pointers should belong to the same car; nothing here checks it.
void SetCurrentCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    gpCurrentDynamics = pDynamics;
    gpCurrentMechanics = pMechanics;
}
