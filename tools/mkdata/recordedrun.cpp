#include "mkdata/recordedrun.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/rand.h"
#include "game/car/carcontrols.h"
#include "game/car/carrecords.h"
#include "game/car/cartypes.h"
#include "game/car/damage.h"
#include "game/car/damageeffects.h"
#include "game/car/drawnbody.h"
#include "game/car/dynamics.h"
#include "game/car/gamebits.h"
#include "game/car/groundcontact.h"
#include "game/car/heightdata.h"
#include "game/car/physicsrate.h"
#include "engine/sys/destruct.h"
#include "game/flow/replay.h"
#include "game/hud/catseyes.h"
#include "mkdata/stage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace mkdata {

namespace {

constexpr int kSlot = 0;
constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kFullInput = 65470;
constexpr int kMostRepeats = 63;
constexpr BYTE kRepeatMask = 0x3F;
constexpr int kTicksPerSecond = 25;
constexpr int kSettleTicks = 2 * kTicksPerSecond;
// The stream a placed car draws its engine start from is seeded afresh, so that every recorded
// car starts its engine at the same moment whatever drew from the stream before it.
constexpr unsigned kEngineStartSeed = 0;

void ClearDamage(DAMAGE& damage)
{
    damage = DAMAGE{};
    damage.nShellPart = -1;
    damage.BrakeEfficiency = damage.SteerFactor = kOne;
    damage.FrontBrakeWear = damage.RearBrakeWear = kOne;
    damage.FrontBrakeFactor = damage.RearBrakeFactor = kOne;
    damage.EngineFactor = damage.GearboxFactor = kOne;
}

int StageBegan()
{
    return 1;
}

// The car stepped as the mechanics tick steps it, with no driver.
void Tick()
{
    const std::int16_t order[1] = {kSlot};
    StepCarDynamics(gaCarMechanics, gaCarDynamics, order, 1);
    UpdateWheelRotation(&gaCarDynamics[kSlot], &gaCarMechanics[kSlot]);
    ResolveCarGroundContact(&gaCarDynamics[kSlot], &gaCarMechanics[kSlot]);
    UpdateCarBodyVisual(&gaCarDynamics[kSlot], &gaCarMechanics[kSlot]);
}

// The car at rest on its start pose in first gear, as the start signal leaves it.
void PlaceCar(int carType, const QV_VECTOR& position, const QV_ANGLES& angles)
{
    ClearAllCarRecords();
    QvSrand(kEngineStartSeed);
    QV_ACTOR actor{};
    QvInitialiseActor(&actor);
    QvSetActorRotation(&actor, &angles);
    QvSetActorPosition(&actor, &position);
    InitialiseCar(&gaCarDynamics[kSlot], &gaCarMechanics[kSlot], &actor, carType, &position, kSlot);
    // The drawn body stands square on the car, as a car put back on the road does.
    SetMatrix(&gaCarMechanics[kSlot].mSway2, &gaCarDynamics[kSlot].mCar);
    MatrixIdentity(&gaCarMechanics[kSlot].mSway);
    ClearDamage(gaDamage[kSlot]);
    UpdateDamagePenalties(&gaDamage[kSlot], kSlot);
    gaCarMechanics[kSlot].nHandbrakeIn = 1;
    for (int tick = 0; tick < kSettleTicks; ++tick)
        Tick();
    gaCarMechanics[kSlot].nHandbrakeIn = 0;
    gaCarMechanics[kSlot].nGear = 1;
    LaunchDrivenWheels(&gaCarMechanics[kSlot]);
    // Its progress as a stage's start leaves it: before the first marker, with the lap to drive.
    CatsEyes_ResetPlayers();
}

std::vector<REPLAY_FRAME_STATESAVE> PackLegs(std::span<const RunLeg> legs)
{
    std::vector<REPLAY_FRAME_STATESAVE> frames;
    for (const RunLeg& leg : legs) {
        REPLAY_INPUTS inputs{};
        inputs.nAccelerate = leg.accelerate ? kFullInput : 0;
        inputs.nBrake = leg.brake ? kFullInput : 0;
        inputs.nSteerLeft = leg.steer == kSteerLeft ? kFullInput : 0;
        inputs.nSteerRight = leg.steer == kSteerRight ? kFullInput : 0;
        for (int left = leg.ticks; left > 0; left -= kMostRepeats) {
            REPLAY_FRAME_STATESAVE frame{};
            ReplayPackInput(inputs, &frame, 0, 0, 0, 0);
            frame.aByte[2] = static_cast<std::uint8_t>((frame.aByte[2] & ~kRepeatMask) | std::min(left, kMostRepeats));
            frames.push_back(frame);
        }
    }
    return frames;
}

// Runs `body` with the car placed on a stage of those heights, built with the game data given
// as one player's car, in the school or not: whatever stage the program ran before is put aside
// and set back after.
template <typename Body>
bool OnStage(std::span<const std::uint8_t> heights, const GAME_DATA& game, bool school, int carType,
             const QV_VECTOR& position, const QV_ANGLES& angles, Body body)
{
    GAME_DATA* saved = gpGame_Data;
    const int viewports = gnNumViewports;
    const BOOL podium = boThisIsPodiumStage;
    const BOOL inSchool = gboInRallySchool;
    auto data = std::make_unique<GAME_DATA>(game);
    gpGame_Data = data.get();
    gnNumViewports = 1;
    boThisIsPodiumStage = FALSE;
    gboInRallySchool = school ? TRUE : FALSE;
    SetPhysicsRate(kTicksPerSecond * kOne);
    const int stage = QvAddDestructor(StageBegan, "Recorded run's stage");
    const bool placed = HeightData_Init(heights.data(), heights.size());
    if (placed) {
        PlaceCar(carType, position, angles);
        body();
    }
    QvCallDestructorsDownTo(stage);
    gboInRallySchool = inSchool;
    boThisIsPodiumStage = podium;
    gnNumViewports = viewports;
    gpGame_Data = saved;
    return placed;
}

}  // namespace

std::vector<std::uint8_t> MakeRecordedRun(std::span<const std::uint8_t> heights, int carType, const QV_VECTOR& position,
                                          const QV_ANGLES& angles, std::span<const RunLeg> legs)
{
    auto snapshot = std::make_unique<REPLAY_GAME_STATESAVE>();
    OnStage(heights, GAME_DATA{}, false, carType, position, angles, [&] { ReplaySaveScene(snapshot.get(), kSlot); });

    std::vector<REPLAY_FRAME_STATESAVE> frames = PackLegs(legs);
    const auto played = static_cast<std::int16_t>(frames.size());
    // The recorder leaves one frame open after the last it finished; it is never played.
    frames.push_back(REPLAY_FRAME_STATESAVE{});
    REPLAY_HEADER header{};
    header.nMaxScenes = 1;
    header.nMaxFrames = static_cast<std::int16_t>(frames.size());
    header.nScenes = 1;
    const std::int16_t counts[1] = {played};
    std::vector<std::uint8_t> bytes = MakeReplayFile(header, frames, counts);
    std::memcpy(bytes.data() + sizeof(REPLAY_HEADER), snapshot.get(), sizeof(REPLAY_GAME_STATESAVE));
    return bytes;
}

int RunTicks(std::span<const RunLeg> legs)
{
    int ticks = 0;
    for (const RunLeg& leg : legs)
        ticks += leg.ticks;
    return ticks;
}

bool DriveRecordedRun(std::span<const std::uint8_t> heights, const GAME_DATA& game, bool school, int carType,
                      const QV_VECTOR& position, const QV_ANGLES& angles, std::span<const RunLeg> legs,
                      const std::function<bool(const CAR_DYNAMICS&, const CAR_MECHANICS&)>& each)
{
    return OnStage(heights, game, school, carType, position, angles, [&] {
        SetSteeringSensitivity();
        CAR_MECHANICS& mechanics = gaCarMechanics[kSlot];
        for (const RunLeg& leg : legs) {
            for (int tick = 0; tick < leg.ticks; ++tick) {
                mechanics.nAccelIn = leg.accelerate ? kFullInput : 0;
                mechanics.nBrakeIn = leg.brake ? kFullInput : 0;
                mechanics.nSteerLeftIn = leg.steer == kSteerLeft ? kFullInput : 0;
                mechanics.nSteerRightIn = leg.steer == kSteerRight ? kFullInput : 0;
                Tick();
                if (!each(gaCarDynamics[kSlot], mechanics))
                    return;
            }
        }
    });
}

}  // namespace mkdata
