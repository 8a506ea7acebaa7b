// One mechanics tick of eight cars driving on generated flat ground: the dynamics step, then
// the wheels, ground contact and drawn body of every car. Goal: under 50 microseconds a tick.
#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "game/car/cartypes.h"
#include "game/car/damage.h"
#include "game/car/damageeffects.h"
#include "game/car/drawnbody.h"
#include "game/car/dynamics.h"
#include "game/car/groundcontact.h"
#include "game/car/heightdata.h"
#include "game/car/physicsrate.h"
#include "game/car/surfaces.h"
#include "mkdata/hpc.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kOne = mkdata::kHpcOne;

void FullThrottle(CAR_MECHANICS* mech, CAR_DYNAMICS*, int)
{
    mech->nAccelIn = kOne;
    mech->nThrottle = mech->nFullThrottle;
    if (mech->nGear == kGearNeutral)
        mech->nGear = 1;
}

void EightCarsTick(benchmark::State& state)
{
    QvBuildTrigTables();
    QvInitialiseHeap(1 << 20);
    GAME_DATA gameData;
    std::memset(&gameData, 0, sizeof(gameData));
    gpGame_Data = &gameData;
    SetPhysicsRate(25 * kOne);
    mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
        -512 * kOne, -512 * kOne, 64, 64, 16 * kOne, [](std::int32_t, std::int32_t) { return kOne; },
        [](int, int) { return std::int16_t{DRY_GREY_GRAVEL_ROAD}; });
    std::vector<std::uint8_t> ground = mkdata::HpcBytes(mkdata::HpcBuild(mesh, 64));
    HeightData_Init(ground.data(), ground.size());

    ClearAllCarRecords();
    std::memset(gaDamage, 0, sizeof(gaDamage));
    gpfnProcessCarControls = FullThrottle;
    ObjectsDestructor();
    QV_ACTOR* root = QvCreateWorldActor();
    QV_ACTOR* start = QvCreateActor(root);
    QvSetActorModel(start, QV_ACTOR_DUMMY, nullptr);
    QvUpdateActorMatrix(start);
    for (int slot = 0; slot < kMaxCars; ++slot) {
        QV_VECTOR position{-400 * kOne, 2 * kOne, (slot - 4) * 20 * kOne};
        InitialiseCar(&gaCarDynamics[slot], &gaCarMechanics[slot], start, slot, &position, slot);
        gaDamage[slot].BrakeEfficiency = kOne;
        UpdateDamagePenalties(&gaDamage[slot], slot);
    }
    std::int16_t order[kMaxCars] = {0, 1, 2, 3, 4, 5, 6, 7};
    int ticks = 0;
    for (auto _ : state) {
        StepCarDynamics(gaCarMechanics, gaCarDynamics, order, kMaxCars);
        for (int k = kMaxCars - 1; k >= 0; --k) {
            UpdateWheelRotation(&gaCarDynamics[k], &gaCarMechanics[k]);
            ResolveCarGroundContact(&gaCarDynamics[k], &gaCarMechanics[k]);
            UpdateCarBodyVisual(&gaCarDynamics[k], &gaCarMechanics[k]);
        }
        benchmark::DoNotOptimize(gaCarDynamics[0].vPosition);
        // Start again before the cars run off the ground.
        if (++ticks == 200) {
            state.PauseTiming();
            for (int slot = 0; slot < kMaxCars; ++slot) {
                QV_VECTOR position{-400 * kOne, 2 * kOne, (slot - 4) * 20 * kOne};
                InitialiseCar(&gaCarDynamics[slot], &gaCarMechanics[slot], start, slot, &position, slot);
            }
            ticks = 0;
            state.ResumeTiming();
        }
    }
    gpfnProcessCarControls = nullptr;
    // The benchmark runs this more than once: the heap and the height data go with their clean-ups.
    QvCallAllDestructors();
}
BENCHMARK(EightCarsTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
