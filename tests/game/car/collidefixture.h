// Cars on flat ground among small collision fixtures (solid boxes and posts, soft bushes,
// knock-able objects), stepped in the order of the mechanics tick: the dynamics step, the
// collisions with the bounding corners grown, the knocked objects' motion, the ground contact.
#pragma once

#include "carfixture.h"
#include "engine/3d/rendr.h"
#include "game/car/carmaths.h"
#include "game/car/collide.h"
#include "game/car/damageparts.h"
#include "game/car/drawnbody.h"
#include "game/car/footprint.h"
#include "game/car/knockmotion.h"
#include "game/car/knockobjects.h"
#include "game/flow/trackobjects.h"

#include <deque>

class CollideFixture : public CarFixture {
protected:
    // Everything stands in this track block; the cars are told they are in it too.
    static constexpr std::int16_t kBlock = 0;
    static constexpr std::int32_t kGround = kOne;

    void SetUp() override
    {
        CarFixture::SetUp();
        for (SCENERY_OBJECT_NODE*& head : gapSceneryBlockList)
            head = nullptr;
        gnNumSceneryObjects = 0;
        gnNumMovingObjects = 0;
        gnMovingObjectBlocks = 0;
        gnActiveMovingObjects = 0;
        gboSuperSpecialOpponentHit = FALSE;
        gnSuperSpecialHitCountdown = 0;
        QvSetObjectDetailLimit(7);
        InitMovingObjects();
    }

    void TearDown() override
    {
        gnNumSceneryObjects = 0;
        gnNumMovingObjects = 0;
        for (SCENERY_OBJECT_NODE*& head : gapSceneryBlockList)
            head = nullptr;
        CarFixture::TearDown();
    }

    // A car standing on the ground at (x, z), facing +x, rolling at the speed given.
    CAR_DYNAMICS& CarAt(int slot, std::int32_t x, std::int32_t z, std::int32_t speed = 0)
    {
        PlaceCar(slot, 0, QV_VECTOR{x, 2 * kOne, z});
        for (int settle = 0; settle < 10; ++settle)
            Tick(slot + 1);
        CAR_DYNAMICS& car = gaCarDynamics[slot];
        car.vVelocity = {speed, 0, 0};
        return car;
    }

    // A static scenery box standing on the ground; soft ones are climbed, not hit.
    SCENERY_OBJECT_NODE* AddScenery(std::int32_t x, std::int32_t z, QV_VECTOR half, bool soft = false,
                                    std::uint32_t kind = 3)
    {
        const int index = gnNumSceneryObjects++;
        SCENERY_OBJECT& object = gaSceneryObjects[index];
        object = {};
        object.vCentre = {x, kGround + half.y, z};
        object.avAxis[0] = {kOne, 0, 0};
        object.avAxis[1] = {0, kOne, 0};
        object.avAxis[2] = {0, 0, kOne};
        object.pAxes = object.avAxis;
        object.uAttribute = kind | (soft ? kSoftObjectAttribute : 0);
        object.uIndex = static_cast<std::uint16_t>(index);
        object.pActor = ObjectActor();
        SCENERY_OBJECT_NODE& node = m_nodes.emplace_back();
        node.pObject = &object;
        SetSceneryFootprint(&node, QV_VECTOR{2 * half.x, 2 * half.y, 2 * half.z});
        node.pNext = gapSceneryBlockList[kBlock];
        gapSceneryBlockList[kBlock] = &node;
        return &node;
    }

    // A knock-able object of a mass class standing on the ground, resting on its bottom face.
    MOVING_OBJECT& AddKnockable(std::int32_t x, std::int32_t z, QV_VECTOR half, int massClass,
                                std::uint8_t restFaces = 0x02, std::uint16_t kind = 1)
    {
        const int index = gnNumMovingObjects++;
        MOVING_OBJECT& object = gaMovingObjects[index];
        object = {};
        QV_ACTOR* actor = ObjectActor();
        object.uActor = RefOfActor(actor);
        object.avRow[0] = {kOne, 0, 0};
        object.avRow[1] = {0, kOne, 0};
        object.avRow[2] = {0, 0, kOne};
        object.vHalfSize = half;
        object.vOrigin = {x, kGround, z};
        object.vCentre = {x, kGround + half.y, z};
        object.nRadius = Length(half);
        object.nGroundHeight = kGround;
        object.uMotion = static_cast<std::uint8_t>(massClass);
        object.uRestFaces = restFaces;
        object.uKindIndex = static_cast<std::uint16_t>(kind | (index << kObjectIndexShift));
        for (int axis = 0; axis < 3; ++axis)
            object.anInvInertia[axis] = kOne / 4;
        RebuildMovingObjectBlockLists();
        return object;
    }

    QV_ACTOR* ObjectActor()
    {
        QV_ACTOR* actor = QvCreateActor(gpWorldActor);
        QvSetActorModel(actor, QV_ACTOR_DUMMY, nullptr);
        actor->uDrawFlag = 1;
        return actor;
    }

    static void PutInBlock(CAR_DYNAMICS& car)
    {
        car.nTrackBlock = kBlock;
        for (std::int16_t& neighbour : car.anNeighbourBlock)
            neighbour = -1;
    }

    // One mechanics tick of the first `cars` cars.
    void CollideTick(int cars = 1)
    {
        std::int16_t order[kMaxCars] = {0, 1, 2, 3, 4, 5, 6, 7};
        StepCarDynamics(gaCarMechanics, gaCarDynamics, order, static_cast<std::int16_t>(cars));
        UpdateMovingObjectBlocks();
        for (int k = 0; k < cars; ++k) {
            CAR_DYNAMICS& car = gaCarDynamics[k];
            PutInBlock(car);
            GrowCarBoundingCorners(&car);
            CollideCarWithObjects(&car);
            CollideCarWithMovingObjects(&car);
        }
        if (cars == 2)
            CollideCars(&gaCarDynamics[0], &gaCarDynamics[1]);
        for (int k = 0; k < cars; ++k)
            ShrinkCarBoundingCorners(&gaCarDynamics[k]);
        UpdateMovingObjects();
        for (int k = cars - 1; k >= 0; --k) {
            UpdateWheelRotation(&gaCarDynamics[k], &gaCarMechanics[k]);
            ResolveCarGroundContact(&gaCarDynamics[k], &gaCarMechanics[k]);
            UpdateCarBodyVisual(&gaCarDynamics[k], &gaCarMechanics[k]);
        }
    }

    std::deque<SCENERY_OBJECT_NODE> m_nodes;
};
