// One mechanics tick of eight cars driving on generated flat ground: the dynamics step, then
// the wheels, ground contact and drawn body of every car; and the same with every car driving
// through cones and a crate into a post, with the collisions and the knocked objects' motion.
// Goal: under 50 microseconds a tick.
#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "game/car/carmaths.h"
#include "game/car/cartypes.h"
#include "game/car/damage.h"
#include "game/car/damageeffects.h"
#include "game/car/drawnbody.h"
#include "game/car/collide.h"
#include "game/car/dynamics.h"
#include "game/car/footprint.h"
#include "game/car/knockmotion.h"
#include "game/car/knockobjects.h"
#include "game/car/groundcontact.h"
#include "game/car/heightdata.h"
#include "game/car/physicsrate.h"
#include "game/car/surfaces.h"
#include "game/flow/trackobjects.h"
#include "mkdata/hpc.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Two benchmarks share the EightCars fixture, whose constructor prepares the ground, the global
// car and damage records and a throttle callback, then places the cars. Data passes between the
// steps through those globals, mainly gaCarMechanics and gaCarDynamics, so the order of the calls
// in a tick matters. The plain benchmark runs DriveAndSettle; the collision one spells out the
// same steps and puts the object work between the dynamics and the wheels. Both put the cars back
// after a fixed number of ticks with the clock stopped.
constexpr std::int32_t kOne = mkdata::kHpcOne;

// Flat ground, eight cars at full throttle side by side along +x, 20 apart.
class EightCars {
public:
    EightCars()
    {
        SetUpOnce();
        std::memset(&m_gameData, 0, sizeof(m_gameData));
        gpGame_Data = &m_gameData;
        SetPhysicsRate(25 * kOne);
        ClearAllCarRecords();
        std::memset(gaDamage, 0, sizeof(gaDamage));
        // StepCarDynamics takes no input of its own here, so the driving comes from this global
        // callback. The destructor clears it again.
        gpfnProcessCarControls = FullThrottle;
        ObjectsDestructor();
        QV_ACTOR* root = QvCreateWorldActor();
        m_start = QvCreateActor(root);
        QvSetActorModel(m_start, QV_ACTOR_DUMMY, nullptr);
        // The start actor's matrix has to be up to date before PlaceCars hands the actor to
        // InitialiseCar for every slot.
        QvUpdateActorMatrix(m_start);
        PlaceCars();
    }
    ~EightCars() { gpfnProcessCarControls = nullptr; }

    // The lanes run along x and are spread over z: slot 0 starts at z = -80, slot 4 at 0 and slot
    // 7 at 60. The height of 2 is one unit above the flat ground.
    static QV_VECTOR Start(int slot) { return {-400 * kOne, 2 * kOne, (slot - 4) * 20 * kOne}; }

    void PlaceCars()
    {
        for (int slot = 0; slot < kMaxCars; ++slot) {
            QV_VECTOR position = Start(slot);
            InitialiseCar(&gaCarDynamics[slot], &gaCarMechanics[slot], m_start, slot, &position, slot);
            // The constructor has zeroed the damage records, so full brake efficiency must be
            // written before the penalties are worked out from the record.
            gaDamage[slot].BrakeEfficiency = kOne;
            UpdateDamagePenalties(&gaDamage[slot], slot);
        }
    }

    void DriveAndSettle()
    {
        std::int16_t order[kMaxCars] = {0, 1, 2, 3, 4, 5, 6, 7};
        StepCarDynamics(gaCarMechanics, gaCarDynamics, order, kMaxCars);
        // This loop starts only after StepCarDynamics has dealt with the whole field.
        for (int k = kMaxCars - 1; k >= 0; --k) {
            UpdateWheelRotation(&gaCarDynamics[k], &gaCarMechanics[k]);
            ResolveCarGroundContact(&gaCarDynamics[k], &gaCarMechanics[k]);
            UpdateCarBodyVisual(&gaCarDynamics[k], &gaCarMechanics[k]);
        }
    }

private:
    // The heap, the angle tables and the ground, for every run of every benchmark.
    static void SetUpOnce()
    {
        static std::vector<std::uint8_t> ground;
        if (!ground.empty())
            return;
        QvBuildTrigTables();
        QvInitialiseHeap(1 << 20);
        // The grid starts at -512 and 64 steps of 16 take it to 512 on both axes. The two
        // callbacks ignore their arguments, which gives one height and one surface everywhere.
        mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
            -512 * kOne, -512 * kOne, 64, 64, 16 * kOne, [](std::int32_t, std::int32_t) { return kOne; },
            [](int, int) { return std::int16_t{DRY_GREY_GRAVEL_ROAD}; });
        ground = mkdata::HpcBytes(mkdata::HpcBuild(mesh, 64));
        HeightData_Init(ground.data(), ground.size());
    }

    static void FullThrottle(CAR_MECHANICS* mech, CAR_DYNAMICS*, int)
    {
        mech->nAccelIn = kOne;
        mech->nThrottle = mech->nFullThrottle;
        // Only neutral is replaced; a gear already engaged is left alone.
        if (mech->nGear == kGearNeutral)
            mech->nGear = 1;
    }

    GAME_DATA m_gameData;
    QV_ACTOR* m_start = nullptr;
};

void EightCarsTick(benchmark::State& state)
{
    EightCars cars;
    int ticks = 0;
    for (auto _ : state) {
        cars.DriveAndSettle();
        benchmark::DoNotOptimize(gaCarDynamics[0].vPosition);
        // Start again before the cars run off the ground.
        if (++ticks == 200) {
            // Placing the cars again is not part of a tick, so the clock stops for it.
            state.PauseTiming();
            cars.PlaceCars();
            ticks = 0;
            state.ResumeTiming();
        }
    }
    gpfnProcessCarControls = nullptr;
    // The benchmark runs this more than once: the heap and the height data go with their clean-ups.
    QvCallAllDestructors();
}
BENCHMARK(EightCarsTick)->Unit(benchmark::kMicrosecond);

// In every car's lane: three cones and a crate to knock away, then a post that stops it; all in
// the one track block, so every car meets every object's sphere test.
void EightCarsTickWithCollisions(benchmark::State& state)
{
    EightCars cars;
    SCENERY_OBJECT objects[kMaxCars];
    SCENERY_OBJECT_NODE nodes[kMaxCars];
    gnNumMovingObjects = 0;
    for (int slot = 0; slot < kMaxCars; ++slot) {
        const QV_VECTOR lane = EightCars::Start(slot);
        SCENERY_OBJECT& post = objects[slot];
        post = {};
        post.vCentre = {lane.x + 60 * kOne, 3 * kOne, lane.z};
        post.avAxis[0] = {kOne, 0, 0};
        post.avAxis[1] = {0, kOne, 0};
        post.avAxis[2] = {0, 0, kOne};
        // The nodes form one linked list in slot order, and the last one ends it with null.
        nodes[slot] = {&post, {}, slot + 1 < kMaxCars ? &nodes[slot + 1] : nullptr};
        SetSceneryFootprint(&nodes[slot], {kOne / 2, 4 * kOne, kOne / 2});
        for (int k = 0; k < 4; ++k) {
            MOVING_OBJECT& object = gaMovingObjects[gnNumMovingObjects];
            object = {};
            const bool crate = k == 3;
            object.vHalfSize = crate ? QV_VECTOR{kOne, kOne / 2, kOne} : QV_VECTOR{kOne / 4, kOne / 2, kOne / 4};
            // The four objects stand 20, 28, 36 and 44 ahead of the car, at sideways offsets of
            // -1/2, 0, 1/2 and 1. The post at 60 comes after them.
            object.vOrigin = {lane.x + (20 + 8 * k) * kOne, kOne, lane.z + (k - 1) * kOne / 2};
            // Raising the centre by the half height sets the base on the ground: 1 + 1/2 gives
            // 1.5.
            object.vCentre = {object.vOrigin.x, kOne + object.vHalfSize.y, object.vOrigin.z};
            object.avRow[0] = {kOne, 0, 0};
            object.avRow[1] = {0, kOne, 0};
            object.avRow[2] = {0, 0, kOne};
            // Half the box's diagonal, so the sphere encloses it: the crate's half sizes 1, 1/2
            // and 1 give 1.5.
            object.nRadius = Length(object.vHalfSize);
            object.nGroundHeight = kOne;
            object.uMotion = crate ? 1 : 0;
            object.uRestFaces = 0x0B;
            // The object's own array index goes above the kind bits, so the count may only go up
            // afterwards. The second object of slot 2 gets index 9.
            object.uKindIndex = static_cast<std::uint16_t>(1 | (gnNumMovingObjects << kObjectIndexShift));
            object.anInvInertia[0] = object.anInvInertia[1] = object.anInvInertia[2] = kOne / 20;
            ++gnNumMovingObjects;
        }
    }
    std::fill(std::begin(gapSceneryBlockList), std::end(gapSceneryBlockList), nullptr);
    gapSceneryBlockList[0] = &nodes[0];
    std::array<MOVING_OBJECT, 4 * kMaxCars> placed;
    // This copy of the 32 objects is taken before InitMovingObjects and before anything is
    // knocked; each restart restores it.
    std::copy(gaMovingObjects, gaMovingObjects + placed.size(), placed.begin());
    InitMovingObjects();
    std::int16_t order[kMaxCars] = {0, 1, 2, 3, 4, 5, 6, 7};
    int ticks = 0;
    for (auto _ : state) {
        StepCarDynamics(gaCarMechanics, gaCarDynamics, order, kMaxCars);
        UpdateMovingObjectBlocks();
        for (int k = 0; k < kMaxCars; ++k) {
            CAR_DYNAMICS* car = &gaCarDynamics[k];
            // The posts hang on block 0's list alone, so each car is put in that block before its
            // collision tests.
            car->nTrackBlock = 0;
            GrowCarBoundingCorners(car);
            CollideCarWithObjects(car);
            CollideCarWithMovingObjects(car);
        }
        // The corners grown for the tests are shrunk back only when every car has been tested, and
        // before the ground contact step.
        for (int k = 0; k < kMaxCars; ++k)
            ShrinkCarBoundingCorners(&gaCarDynamics[k]);
        UpdateMovingObjects();
        for (int k = kMaxCars - 1; k >= 0; --k) {
            UpdateWheelRotation(&gaCarDynamics[k], &gaCarMechanics[k]);
            ResolveCarGroundContact(&gaCarDynamics[k], &gaCarMechanics[k]);
            UpdateCarBodyVisual(&gaCarDynamics[k], &gaCarMechanics[k]);
        }
        benchmark::DoNotOptimize(gaMovingObjects[0].vCentre);
        if (++ticks == 150) {
            state.PauseTiming();
            cars.PlaceCars();
            std::copy(placed.begin(), placed.end(), gaMovingObjects);
            // The copy above moves the objects back behind the block lists' backs, so the lists
            // must be rebuilt before the next tick.
            RebuildMovingObjectBlockLists();
            ticks = 0;
            state.ResumeTiming();
        }
    }
    // The list points at nodes on this function's stack, so it must be emptied before returning.
    std::fill(std::begin(gapSceneryBlockList), std::end(gapSceneryBlockList), nullptr);
    gnNumMovingObjects = 0;
}
BENCHMARK(EightCarsTickWithCollisions)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
