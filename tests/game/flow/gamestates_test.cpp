#include "game/flow/gamestates.h"

#include "engine/3d/actor.h"
#include "engine/3d/model.h"
#include "engine/sys/cmd_line.h"
#include "engine/sys/ffeed.h"
#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "game/car/forcefeedback.h"
#include "game/flow/carload.h"
#include "game/flow/cockpit.h"
#include "game/flow/gamedisp.h"
#include "game/flow/mechanics.h"
#include "game/flow/netplay.h"
#include "game/flow/stagefolders.h"
#include "game/flow/trackcams.h"
#include "game/fx/carsound.h"
#include "game/fx/lights.h"
#include "game/fx/muddyup.h"
#include "game/fx/shadows.h"
#include "game/hud/endstage.h"
#include "game/hud/osd.h"
#include "host/dinput/ffdevice.h"
#include "host/win32/keyboard.h"
#include "host/winmm/joystick.h"
#include "mkdata/hpc.h"
#include "mkdata/stagesounds.h"

#include "../car/heightstage.h"
#include "flow_fixture.h"

#include <cstring>
#include <string>

using namespace flow_fixture;

namespace {

struct STEP_CASE {
    const char* name;
    int kind;
    int skill;
    BYTE modeBits;
    int country;
    int stage;
    int stageCount;
    int counter;
    int result;
    int nextCountry;
    int nextStage;
};

class StepOntoNext : public FlowTest, public testing::WithParamInterface<STEP_CASE> {};

TEST_P(StepOntoNext, MovesTheProgressOnOrEndsTheGame)
{
    const STEP_CASE& c = GetParam();
    gpGame_Data->uMode = static_cast<BYTE>(c.kind | c.modeBits);
    gpGame_Data->Options.uLanguageSkill = static_cast<BYTE>(c.skill << OPTIONS_SKILL_SHIFT);
    gpGame_Data->uRallyStage = static_cast<BYTE>(c.country | c.stage << 4);
    gpGame_Data->StageSet.uStageCount = static_cast<BYTE>(c.stageCount);
    // Stages 1 and 4 chosen for the time trial.
    gpGame_Data->StageSet.uStageMask = 0x12;
    gpGame_Data->uStageCounter = static_cast<BYTE>(c.counter);
    EXPECT_EQ(StepOntoNextStage(), c.result);
    EXPECT_EQ(gpGame_Data->uStageCounter & STAGE_COUNTER_MASK, c.counter + 1);
    if (c.result) {
        EXPECT_EQ(RallyOf(gpGame_Data->uRallyStage), c.nextCountry);
        EXPECT_EQ(StageOf(gpGame_Data->uRallyStage), c.nextStage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Games, StepOntoNext,
    testing::Values(
        STEP_CASE{"ChampionshipNextStage", GAME_MODE_CHAMPIONSHIP, 1, 0, 0, 0, 6, 0, 1, 0, 1},
        STEP_CASE{"ChampionshipNextCountry", GAME_MODE_CHAMPIONSHIP, 1, 0, 0, 5, 6, 5, 1, 1, 0},
        STEP_CASE{"ChampionshipWon", GAME_MODE_CHAMPIONSHIP, 2, 0, 7, 6, 7, 40, 0, 0, 0},
        STEP_CASE{"LowestSkillRallyOfThree", GAME_MODE_CHAMPIONSHIP, 0, 0, 0, 2, 6, 2, 1, 1, 0},
        STEP_CASE{"LowestSkillSixCountries", GAME_MODE_CHAMPIONSHIP, 0, 0, 5, 2, 6, 17, 0, 0, 0},
        STEP_CASE{"RallyNextStage", GAME_MODE_SINGLE_RALLY, 1, 0, 3, 4, 6, 4, 1, 3, 5},
        STEP_CASE{"RallyOver", GAME_MODE_SINGLE_RALLY, 1, 0, 3, 5, 6, 5, 0, 0, 0},
        STEP_CASE{"LowestSkillRallyOver", GAME_MODE_SINGLE_RALLY, 0, 0, 3, 2, 6, 2, 0, 0, 0},
        STEP_CASE{"SuperSpecialSeries", GAME_MODE_SINGLE_RALLY, 1, MODE_SUPER_SPECIAL_EVENT, 1, 6, 6, 0, 1, 3, 6},
        STEP_CASE{"SuperSpecialSeriesEnds", GAME_MODE_SINGLE_RALLY, 1, MODE_SUPER_SPECIAL_EVENT, 7, 6, 6, 3, 0, 0, 0},
        STEP_CASE{"TimeTrialSecondChosenStage", GAME_MODE_TIME_TRIAL, 1, 0, 2, 1, 6, 0, 1, 2, 4},
        STEP_CASE{"TimeTrialNoStageLeft", GAME_MODE_TIME_TRIAL, 1, 0, 2, 4, 6, 1, 0, 0, 0}),
    [](const testing::TestParamInfo<STEP_CASE>& info) { return info.param.name; });

using Progress = FlowTest;

TEST_F(Progress, ChampionshipCountryStepsSetTheNewRallysStageCount)
{
    gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
    gpGame_Data->Options.uLanguageSkill = 1 << OPTIONS_SKILL_SHIFT;
    gpGame_Data->uRallyStage = 1 | 6 << 4;
    gpGame_Data->StageSet.uStageCount = 7;
    gpGame_Data->aEntrants[3].uTotal = 1234;
    EXPECT_EQ(StepOntoNextStage(), 1);
    EXPECT_EQ(RallyOf(gpGame_Data->uRallyStage), 2);
    EXPECT_EQ(gpGame_Data->StageSet.uStageCount & 0x0F, 6) << "country 2 has no super-special stage";
    EXPECT_EQ(gpGame_Data->aEntrants[3].uTotal, 0u);
}

TEST_F(Progress, ARestartRewindsTheChampionshipToTheRallysFirstStage)
{
    gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
    gpGame_Data->uRallyStage = 2 | 3 << 4;
    gpGame_Data->uStageCounter = 0xC0 | 9;
    gpGame_Data->aEntrants[5].uTotal = 99;
    gpGame_Data->aEntrants[5].auPoints[1] = 7;
    gboRestartRequested = TRUE;
    EXPECT_EQ(LeaveGameState(), GAME_STATE_WELCOME);
    EXPECT_EQ(gpGame_Data->uStageCounter, 0xC0 | 6) << "back by the stage index, top bits kept";
    EXPECT_EQ(gpGame_Data->uRallyStage, 2);
    EXPECT_EQ(gpGame_Data->aEntrants[5].uTotal, 0u);
    EXPECT_EQ(gpGame_Data->aEntrants[5].auPoints[1], 7);
    gboRestartRequested = FALSE;
}

TEST_F(Progress, ANewGameAtTheLowestSkillSitsEightDriversOut)
{
    gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
    gpGame_Data->Options.uLanguageSkill = 0;
    gpGame_Data->uRallyStage = 4 | 2 << 4;
    InitGame();
    EXPECT_EQ(gpGame_Data->uRallyStage, 0);
    int out = 0;
    for (int i = 0; i < kChampionshipEntrants; ++i) {
        EXPECT_EQ(gpGame_Data->aEntrants[i].uIndexFlags & 0x0F, i);
        out += gpGame_Data->aEntrants[i].nTieBreak < 0;
    }
    EXPECT_EQ(out, 8);
}

// A championship or rally started on a stage of the game's own named on the command line is at
// that stage: its pages name it and its rally goes on from it. A time trial, any other file, or a
// super-special stage keeps the stage the game chose.
TEST_F(Progress, ANewGameOnAStageNamedOnTheCommandLineStartsThere)
{
    struct Case {
        const char* word;
        int mode;
        int chosen;
        int started;
    };
    const Case cases[] = {
        {"d:\\game\\AU\\1\\AU1.c3d", GAME_MODE_CHAMPIONSHIP, 0, 3},
        {"d:\\game\\gr\\3\\gr3.C3D", GAME_MODE_SINGLE_RALLY, 1, 1 | 2 << 4},
        {"UK6.c3d", GAME_MODE_SINGLE_RALLY, 2 | 1 << 4, 7 | 5 << 4},
        {"d:\\game\\AU\\1\\AU1.c3d", GAME_MODE_TIME_TRIAL, 2 | 1 << 4, 2 | 1 << 4},
        {"d:\\mine\\hill.c3d", GAME_MODE_CHAMPIONSHIP, 4 | 2 << 4, 0},
        {"d:\\game\\GR\\7\\GR7.c3d", GAME_MODE_SINGLE_RALLY, 5 | 3 << 4, 5},
        {"d:\\game\\NZ\\7\\NZ7.c3d", GAME_MODE_CHAMPIONSHIP, 0, 0},
    };
    for (const Case& c : cases) {
        ParseCommandLine(c.word);
        gpGame_Data->uMode = static_cast<BYTE>(c.mode);
        gpGame_Data->uRallyStage = static_cast<BYTE>(c.chosen);
        gpGame_Data->StageSet = {static_cast<BYTE>(1 << StageOf(c.chosen)), 6};
        gpGame_Data->uStageCounter = 0;
        InitGame();
        EXPECT_EQ(gpGame_Data->uRallyStage, c.started) << c.word;
    }
}

TEST_F(Progress, TheAlternatePlayersTurnFollowsThePlayerOnesWithoutSteppingOn)
{
    StartTimeTrial();
    gpGame_Data->uMode |= 2 << MODE_ARRANGEMENT_SHIFT;
    guCurrentPlayer = 0;
    EXPECT_EQ(LeaveGameState(), GAME_STATE_RACE);
    EXPECT_EQ(guCurrentPlayer, 1);
    EXPECT_EQ(gpGame_Data->uStageCounter & STAGE_COUNTER_MASK, 0);
    ASSERT_TRUE(IsDisplaySetUp());
    DispLeaveGame();
    EXPECT_TRUE(IsDisplaySetUp()) << "the leaving display reset the screen of player two's turn";
    gboPlayerTwoDisplay = FALSE;
    DispLeaveGame();
    EXPECT_EQ(LeaveGameState(), GAME_STATE_BACK_TO_FRONTEND) << "after player two's turn the one-stage trial ends";
}

// Player two's turn sets the stage up again before the cars change places: the dashboard and the
// engine sound it loads are of player two's car, not of the car player one drove. Car 3 is a
// classic with dials and the engine family ARVO; car 0 is modern with the KESTRA engine.
struct TURN_CAR_CASE {
    const char* name;
    int firstCar;
    int secondCar;
    std::int32_t barLength;
    const char* engine;
};

class SecondTurnCar : public FlowTest, public testing::WithParamInterface<TURN_CAR_CASE> {
protected:
    // The turn handed over stays player two's until a stage's service or a game's start.
    void TearDown() override
    {
        gboPlayerTwoDisplay = FALSE;
        gnCarLoadPlayer = 0;
        guCurrentPlayer = 0;
        FlowTest::TearDown();
    }
};

TEST_P(SecondTurnCar, TheSecondTurnLoadsTheSecondPlayersDashboardAndEngine)
{
    const TURN_CAR_CASE& c = GetParam();
    StartTimeTrial();
    gpGame_Data->uMode |= 2 << MODE_ARRANGEMENT_SHIFT;
    gpGame_Data->aPlayers[0].uCarType = static_cast<BYTE>(c.firstCar);
    gpGame_Data->aPlayers[1].uCarType = static_cast<BYTE>(c.secondCar);
    ASSERT_TRUE(mkdata::WriteEngineSounds(mHome.path() + "/d/game"));
    guCurrentPlayer = 0;
    ASSERT_EQ(LeaveGameState(), GAME_STATE_RACE);
    ASSERT_EQ(guCurrentPlayer, 1);
    EXPECT_EQ(gnProgressBarLength, c.barLength) << "the dashboard is of player two's car";
    // The race's first tick starts the engine's loops.
    CarSound_Update(0);
    // The engine's loops are among the car's sounds playing, beside the gear chatter and others.
    std::string heard;
    for (int channel = 0; channel < QvGetNumQChannels(); ++channel) {
        const char* file = QvGetQChannelSampleData(channel);
        if (file != nullptr && std::strstr(file, "sounds\\car\\") != nullptr && QvIsQChannelPlaying(channel))
            heard += std::string(file) + " ";
    }
    EXPECT_NE(heard.find(c.engine), std::string::npos) << "the car sounds heard are " << heard;
}

INSTANTIATE_TEST_SUITE_P(Turns, SecondTurnCar,
                         testing::Values(TURN_CAR_CASE{"ClassicAfterModern", 0, 3, 250, "ARVO"},
                                         TURN_CAR_CASE{"ModernAfterClassic", 3, 0, 300, "KESTRA"}),
                         [](const testing::TestParamInfo<TURN_CAR_CASE>& info) { return info.param.name; });

}  // namespace

namespace {

TEST_F(FlowTest, ShiftAndQLeaveThePauseAtOnce)
{
    HostReleaseAllKeys();
    HostSetKeyState(VK_SHIFT, true);
    HostSetKeyState('Q', true);
    EXPECT_EQ(PauseGame(), GAME_STATE_LEAVE);
    HostReleaseAllKeys();
}

// The results' replay stops the wheel's effects, but a stage can be left without it: quitting
// from the pause, or at the end of the podium. Leaving stops them all the same, so that the
// wheel neither stiffens nor shakes in the menus.
struct LEAVE_ROAD_CASE {
    const char* name;
    GAME_STATE (*leave)();
};

GAME_STATE QuitFromThePause()
{
    HostSetKeyState(VK_SHIFT, true);
    HostSetKeyState('Q', true);
    const GAME_STATE next = PauseGame();
    HostReleaseAllKeys();
    return next;
}

GAME_STATE EndThePodium()
{
    boThisIsPodiumStage = TRUE;
    const GAME_STATE next = EndStageState();
    boThisIsPodiumStage = FALSE;
    return next;
}

class LeaveRoad : public FlowTest, public testing::WithParamInterface<LEAVE_ROAD_CASE> {};

TEST_P(LeaveRoad, LeavingTheStageStopsTheWheelsEffects)
{
    HostUnplugAllJoysticks();
    const int wheel = HostPlugVirtualJoystick(4, true);
    ASSERT_TRUE(QvInitForceFeedback());
    StartTimeTrial();
    gpGame_Data->aPlayers[0].Controls.uOptionFlags = PLAYER_CONTROLS_FORCE_FEEDBACK;
    InitStageForceFeedback();
    StartForceFeedback();

    ASSERT_EQ(GetParam().leave(), GAME_STATE_LEAVE);
    LeaveGameState();
    const HOST_FF_DEVICE device = HostGetFFDevice(wheel);
    ASSERT_EQ(device.aEffects.size(), static_cast<std::size_t>(kForceFeedbackEffects));
    for (std::size_t e = 0; e < device.aEffects.size(); ++e)
        EXPECT_FALSE(device.aEffects[e].boPlaying) << "effect " << e;
    HostUnplugAllJoysticks();
}

INSTANTIATE_TEST_SUITE_P(Roads, LeaveRoad,
                         testing::Values(LEAVE_ROAD_CASE{"QuitFromThePause", QuitFromThePause},
                                         LEAVE_ROAD_CASE{"EndOfThePodium", EndThePodium}),
                         [](const testing::TestParamInfo<LEAVE_ROAD_CASE>& info) { return info.param.name; });

}  // namespace

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

std::int32_t Height(const QV_MATRIX& m)
{
    return m.m[3][1];
}

// Network player 0's car in car slot 1, as the network race loads it: one root under the stage's
// root, holding the body (part 6) whose box is 4.0 long, 1.5 high and 2.0 wide: its model's extent
// is the half box, as the data writer stores it. Its last car state put it at (5, y, 5), level.
class RemoteCars : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        JoinNetworkRace(1);
        QV_ACTOR* root = QvCreateActor(nullptr);
        root->uId = QV_WORLD_ACTOR_ID;
        QV_ACTOR* car = QvCreateActor(root);
        QV_ACTOR* body = QvCreateActor(car);
        body->uId = 6;
        mBodyModel.Extent = {2 * kOne, 3 * kOne / 4, kOne};
        QvSetActorModel(body, QV_ACTOR_MODEL, &mBodyModel);
        gaCarSlots[1] = {};
        gaCarSlots[1].pBody = gaCarSlots[1].pModel = car;
        for (NET_REMOTE_CAR& remote : gaNetRemoteCar)
            remote = {};
        SetReceived(0, kOne);
    }

    void TearDown() override
    {
        gaCarSlots[1] = {};
        JoinNetworkRace(0);
        mStage.Leave();
        FlowTest::TearDown();
    }

    static void SetReceived(int player, std::int32_t y)
    {
        NET_REMOTE_CAR& remote = gaNetRemoteCar[player];
        remote.vPosition = {5 * kOne, y, 5 * kOne};
        remote.avRow[0] = {kOne, 0, 0};
        remote.avRow[1] = {0, kOne, 0};
        remote.avRow[2] = {0, 0, kOne};
    }

    // Ground 2.0 high over 20 x 20 units, rising 0.5 a unit along x when sloped.
    void LoadGround(bool sloped)
    {
        const mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
            0, 0, 2, 2, 10 * kOne, [sloped](std::int32_t x, std::int32_t) { return 2 * kOne + (sloped ? x / 2 : 0); },
            [](int, int) { return std::int16_t{1}; });
        mBytes = mkdata::HpcBytes(mkdata::HpcBuild(mesh));
        ASSERT_EQ(mStage.Load(mBytes), 1);
    }

    QV_MODEL mBodyModel{};
    std::vector<std::uint8_t> mBytes;
    HeightStage mStage;
};

struct DROP_CASE {
    const char* name;
    bool sloped;
    std::int32_t y;
    std::int32_t placedY;
};

class RemoteCarDrop : public RemoteCars, public testing::WithParamInterface<DROP_CASE> {};

// The remote car takes its received pose; a car that dead reckoning has sunk into the ground is
// lifted until its lowest corner rests on it, and a car in the air is left there.
TEST_P(RemoteCarDrop, TheReceivedPoseIsLiftedOutOfTheGround)
{
    const DROP_CASE& c = GetParam();
    LoadGround(c.sloped);
    SetReceived(0, c.y);
    NetPause_PlaceRemoteCars();
    const QV_MATRIX& pose = gaBodyPose[1][kPoseCurrent];
    EXPECT_EQ(pose.m[3][0], 5 * kOne);
    EXPECT_EQ(pose.m[3][2], 5 * kOne);
    EXPECT_NEAR(Height(pose), c.placedY, 64);
    EXPECT_EQ(pose.m[0][0], kOne);
    EXPECT_EQ(pose.m[1][1], kOne);
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, RemoteCarDrop,
    testing::Values(DROP_CASE{"SunkOnFlatGround", false, kOne, 2 * kOne + 3 * kOne / 4},
                    DROP_CASE{"InTheAir", false, 5 * kOne, 5 * kOne},
                    // The corner at +x meets the slope, 5.5 high, where the car's centre stands
                    // over ground 4.5 high.
                    DROP_CASE{"SunkInASlope", true, kOne, 6 * kOne + kOne / 4}),
    [](const testing::TestParamInfo<DROP_CASE>& info) { return info.param.name; });

TEST_F(RemoteCars, APausedRemoteCarHoldsItsPoseAndAnAbsentPlayersIsLeftAlone)
{
    gaNetRemoteCar[0].boPaused = TRUE;
    gaBodyPose[1][kPosePrevious] = PoseAt(kOne, 0, 0);
    gaBodyPose[1][kPoseCurrent] = PoseAt(2 * kOne, 0, 0);
    gaBodyPose[2][kPoseCurrent] = PoseAt(7 * kOne, 0, 0);
    SetReceived(1, 9 * kOne);
    NetPause_PlaceRemoteCars();
    EXPECT_EQ(gaBodyPose[1][kPoseCurrent].m[3][0], kOne);
    EXPECT_EQ(gaBodyPose[2][kPoseCurrent].m[3][0], 7 * kOne);
}

// While this machine pauses it still sends its car and receives the others', whose history moves
// on a tick; a car moved by a reset stops blending from where it was.
TEST_F(RemoteCars, ThePauseKeepsTheRemoteCarsMoving)
{
    gaBodyPose[1][kPoseOlder] = PoseAt(kOne, 0, 0);
    gaBodyPose[1][kPosePrevious] = PoseAt(2 * kOne, 0, 0);
    gaBodyPose[1][kPoseCurrent] = PoseAt(3 * kOne, 0, 0);
    NetPause_KeepAlive();
    EXPECT_EQ(gNetCalls, (std::vector<std::string>{"paused state", "update"}));
    EXPECT_EQ(gaBodyPose[1][kPoseOlder].m[3][0], 2 * kOne);
    EXPECT_EQ(gaBodyPose[1][kPosePrevious].m[3][0], 3 * kOne);
    EXPECT_EQ(gaBodyPose[1][kPoseCurrent].m[3][0], 5 * kOne);

    SetReceived(0, 4 * kOne);
    FlagCarRepositioned(1);
    NetPause_KeepAlive();
    EXPECT_EQ(Height(gaBodyPose[1][kPosePrevious]), 4 * kOne);
    EXPECT_EQ(Height(gaBodyPose[1][kPoseCurrent]), 4 * kOne);
}

// Everything of car slots 0 and 1 changes places, so that the player whose turn begins drives in
// slot 0 with his own car, dirt, damage, lights and cockpit; what points into a record itself is
// put back.
TEST_F(FlowTest, TheAlternatePlayersSwapTheirWholeCars)
{
    StartTimeTrial();
    gpGame_Data->uMode |= 2 << MODE_ARRANGEMENT_SHIFT;
    ClearAllCarRecords();
    QV_ACTOR* secondCar = QvCreateActor(nullptr);
    secondCar->uDrawMask = 0;
    gaCarSlots[1] = {};
    gaCarSlots[1].pModel = secondCar;
    QV_ACTOR* wheel = QvCreateActor(nullptr);
    for (int k = 0; k < 2; ++k) {
        gaCarMechanics[k].nGear = static_cast<std::int8_t>(k + 3);
        gaCarMechanics[k].uSwayMatrixRef = gaCarMechanics[k].uSwayMatrix2Ref = static_cast<QvRef>(k + 1);
        gaCarDynamics[k].vPosition = {k * kOne, 0, 0};
        gaCarDynamics[k].nSlot = static_cast<std::int8_t>(k);
        gaCarDynamics[k].uMatrixRef = static_cast<QvRef>(k + 1);
        gaDamage[k].DamageLevel[0] = k * kOne / 4;
        gCarLights[k].boFlicker = k;
        gCarShadows[k].Outline.nMode = k;
        gCarDirtState[k].uDirty = static_cast<std::uint8_t>(k);
        gaCockpit[k].nSteeringSide = k;
        gapInteriorActor[k][INTERIOR_WHEEL] = k == 1 ? wheel : nullptr;
        ganCarActorSet[k] = k;
    }
    guCurrentPlayer = 0;
    SwapTwoPlayerAlternateCars();
    EXPECT_EQ(guCurrentPlayer, 1);
    for (int k = 0; k < 2; ++k) {
        const int other = 1 - k;
        EXPECT_EQ(gaCarMechanics[k].nGear, other + 3);
        EXPECT_EQ(gaCarDynamics[k].vPosition.x, other * kOne);
        EXPECT_EQ(gaDamage[k].DamageLevel[0], other * kOne / 4);
        EXPECT_EQ(gCarLights[k].boFlicker, other);
        EXPECT_EQ(gCarShadows[k].Outline.nMode, other);
        EXPECT_EQ(gCarDirtState[k].uDirty, other);
        EXPECT_EQ(gaCockpit[k].nSteeringSide, other);
        EXPECT_EQ(gapInteriorActor[k][INTERIOR_WHEEL], other == 1 ? wheel : nullptr);
        EXPECT_EQ(ganCarActorSet[k], other) << "the actor set draws the car it belongs to";
        EXPECT_EQ(gaCarDynamics[k].nSlot, k);
        EXPECT_EQ(gaCarDynamics[k].uMatrixRef, static_cast<QvRef>(k + 1));
        EXPECT_EQ(gaCarMechanics[k].uSwayMatrixRef, static_cast<QvRef>(k + 1));
        EXPECT_EQ(gaCarMechanics[k].uSwayMatrix2Ref, static_cast<QvRef>(k + 1));
    }
    EXPECT_EQ(secondCar->uDrawMask, 0xFF) << "player two's car, now driven, is drawn in every viewport";
    gaCarSlots[1] = {};
    gapInteriorActor[0][INTERIOR_WHEEL] = gapInteriorActor[1][INTERIOR_WHEEL] = nullptr;
    ClearAllCarRecords();
}

struct SUPER_SWAP_CASE {
    const char* name;
    int kind;
    int groups;
};

class SuperSpecialSwap : public FlowTest, public testing::WithParamInterface<SUPER_SWAP_CASE> {};

// On a super-special stage each player has his own car (and opponent, outside a time trial) in
// slots of their own: the turn's actors move into the driven slots and the others are parked out
// of sight, and the turn's car is placed again on its start position.
TEST_P(SuperSpecialSwap, TheTurnsActorGroupsMoveIntoTheDrivenSlots)
{
    const SUPER_SWAP_CASE& c = GetParam();
    gpGame_Data->uMode = static_cast<BYTE>(c.kind | 2 << MODE_ARRANGEMENT_SHIFT);
    gpGame_Data->uRallyStage = 1 | 6 << 4;
    ClearAllCarRecords();
    CAR_START_SET start{};
    start.avPosition[0] = {5 * kOne, kOne, 0};
    start.avPosition[1] = {-5 * kOne, kOne, 0};
    gpCarStartSet = &start;
    QV_ACTOR* actors[4];
    for (int slot = 0; slot < 4; ++slot) {
        actors[slot] = QvCreateActor(nullptr);
        actors[slot]->uDrawMask = 0;
        gaCarSlots[slot] = {};
        gaCarSlots[slot].uCarType = static_cast<std::uint8_t>(slot + 1);
        gaCarSlots[slot].pModel = actors[slot];
    }
    SwapTwoPlayerAlternateCars();
    for (int k = 0; k < c.groups; ++k) {
        EXPECT_EQ(gaCarSlots[k].pModel, actors[k + c.groups]);
        EXPECT_EQ(gaCarSlots[k].uCarType, k + c.groups + 1);
        EXPECT_EQ(gaCarSlots[k].pModel->uDrawMask, 0xFF);
        EXPECT_EQ(gaCarSlots[k + c.groups].pModel, actors[k]);
        EXPECT_EQ(actors[k]->LocalMatrix.m[3][1], -100 * kOne) << "parked";
    }
    EXPECT_EQ(gaCarDynamics[0].nCarType, c.groups + 1) << "the turn's car is bound again";
    EXPECT_EQ(std::abs(gaCarDynamics[0].vPosition.x), 5 * kOne) << "on a start position";
    gpCarStartSet = nullptr;
    for (CAR_SLOT& slot : gaCarSlots)
        slot = {};
    ClearAllCarRecords();
}

// Player two's turn on a super-special stage binds player two's car into slot 0 again: it is
// driven with player two's set-up, gearbox and steering, not with those of player one, whose
// slot it now is. Player one chose the softest of everything and the automatic gearbox.
TEST_P(SuperSpecialSwap, TheSecondTurnsCarTakesPlayerTwosSetUp)
{
    const SUPER_SWAP_CASE& c = GetParam();
    gpGame_Data->uMode = static_cast<BYTE>(c.kind | 2 << MODE_ARRANGEMENT_SHIFT);
    gpGame_Data->uRallyStage = 1 | 6 << 4;
    PLAYER_INFO& second = gpGame_Data->aPlayers[1];
    second.aSetup[0].uSetting = 1;  // tyres
    second.aSetup[2].uSetting = 2;  // brakes: three quarters at the front
    second.aSetup[3].uSetting = 2;  // steering: the quickest
    second.uCarType |= PLAYER_GEARBOX_BIT;
    ClearAllCarRecords();
    CAR_START_SET start{};
    gpCarStartSet = &start;
    for (int slot = 0; slot < 4; ++slot) {
        gaCarSlots[slot] = {};
        gaCarSlots[slot].pModel = QvCreateActor(nullptr);
    }
    // As the hand-over does: the cars are of player two's turn before they change places.
    gnCarLoadPlayer = 1;
    guCurrentPlayer = 0;
    SwapTwoPlayerAlternateCars();
    EXPECT_EQ(gaCarDynamics[0].nTyreType, 1);
    EXPECT_EQ(gaCarMechanics[0].nBrakeBalance, 3 * kOne / 4);
    EXPECT_EQ(gaCarMechanics[0].anSteerSensitivity[0], 6553) << "the quickest steering's key step";
    EXPECT_EQ(gaCarMechanics[0].nGearboxMode, 1) << "player two's manual gearbox";
    gnCarLoadPlayer = 0;
    guCurrentPlayer = 0;
    gpCarStartSet = nullptr;
    for (CAR_SLOT& slot : gaCarSlots)
        slot = {};
    ClearAllCarRecords();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SuperSpecialSwap,
                         testing::Values(SUPER_SWAP_CASE{"TimeTrial", GAME_MODE_TIME_TRIAL, 1},
                                         SUPER_SWAP_CASE{"Rally", GAME_MODE_SINGLE_RALLY, 2}),
                         [](const testing::TestParamInfo<SUPER_SWAP_CASE>& info) { return info.param.name; });

}  // namespace
