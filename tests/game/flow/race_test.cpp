#include "game/flow/race.h"

#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/flow/gamestates.h"
#include "game/flow/carload.h"
#include "game/flow/netplay.h"
#include "game/flow/pause.h"
#include "game/flow/podium.h"
#include "game/flow/replay.h"
#include "game/flow/school.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagestart.h"
#include "game/flow/welcome.h"
#include "game/fx/carsound.h"
#include "game/fx/codriver.h"
#include "game/fx/prangsnd.h"
#include "game/fx/presnd.h"
#include "game/hud/endstage.h"
#include "host/win32/clock.h"
#include "mkdata/stagesounds.h"
#include "mkdata/wav.h"

#include "flow_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace flow_fixture;

namespace {

struct COUNTDOWN_CASE {
    BOOL fiftyHertz;
    int stepFrames;
    std::vector<int> numberTicks;  // ticks of the count-down on which the number went down
    int goTick;
};

class Countdown : public FlowTest, public testing::WithParamInterface<COUNTDOWN_CASE> {};

// Runs the race state of a one-player stage from its first tick and returns the count-down's
// events, counted from the count-down's first tick.
TEST_P(Countdown, NumbersSamplesAndStartSignFallOnTheirTicks)
{
    const COUNTDOWN_CASE& c = GetParam();
    StartTimeTrial();
    gboFiftyHertz = c.fiftyHertz;
    gnNumViewports = 1;
    InitPlayerStageState(0);
    gboStageDataLoaded = TRUE;
    EXPECT_EQ(CountdownStepFrames(), c.stepFrames);
    EXPECT_EQ(PlayerStartWaitCounter(0), 3 * TicksPerSecond());

    // The stage's first sounds as the stage loads them: the count-down plays on the co-driver's
    // channel after the engine and collision banks.
    ASSERT_TRUE(mkdata::WriteSpeechSounds(mHome.path() + "/d/game"));
    QvSetCDPath("d:\\game");
    QvInitQSound();
    CarSound_LoadSamples();
    PrangSnd_Load();
    CoDriver_LoadSamples();
    const int firstCountdownSample = QvGetNumQSamples();
    PreSnd_Load();
    const int channel = CoDriver_GetChannel();

    int countdownTick = 0;
    std::vector<int> numberTicks;
    std::vector<int> sampleTicks;
    std::vector<int> numbersSaid;
    int goTick = 0;
    for (int tick = 0; tick < 1000 && goTick == 0; ++tick) {
        const bool counting = PlayerCountingDown(0);
        const int number = gnCountdownNumber[0];
        const int sample = QvGetQChannelSample(channel);
        ASSERT_EQ(RaceState(), GAME_STATE_RACE);
        if (!counting)
            continue;
        ++countdownTick;
        if (gnCountdownNumber[0] < number)
            numberTicks.push_back(countdownTick);
        if (QvGetQChannelSample(channel) != sample) {
            sampleTicks.push_back(countdownTick);
            numbersSaid.push_back(QvGetQChannelSample(channel) - firstCountdownSample);
        }
        if (PlayerShowingGo(0))
            goTick = countdownTick;
    }
    EXPECT_EQ(numberTicks, c.numberTicks);
    EXPECT_EQ(goTick, c.goTick);
    std::vector<int> expectedSamples(c.numberTicks.begin(), c.numberTicks.end() - 1);
    expectedSamples.push_back(c.goTick);
    EXPECT_EQ(sampleTicks, expectedSamples) << "the samples of 5 to 1, then the start sample";
    EXPECT_EQ(numbersSaid, (std::vector<int>{5, 4, 3, 2, 1, 0}));

    EXPECT_EQ(GetTimerHundredths(0, 0), 0) << "the stage timer starts at the start signal";
    for (int tick = 0; tick < TicksPerSecond(); ++tick)
        AdvanceStageClock(TickLength());
    EXPECT_NEAR(GetTimerHundredths(0, 0), 100, 1);
}

INSTANTIATE_TEST_SUITE_P(TickRates, Countdown,
                         testing::Values(COUNTDOWN_CASE{FALSE, 19, {1, 21, 42, 63, 84, 105}, 106},
                                         COUNTDOWN_CASE{TRUE, 39, {1, 41, 82, 123, 164, 205}, 206}),
                         [](const testing::TestParamInfo<COUNTDOWN_CASE>& info) {
                             return info.param.fiftyHertz ? "FiftyTicks" : "TwentyFiveTicks";
                         });

// A pause asked for on a driving tick stops the stage before its mechanics run: that tick moves
// no car, so it must add nothing to the stage time. A pause and one tick driven after it read as
// one tick driven, at either tick rate.
TEST_F(FlowTest, APauseAddsNothingToTheStageTime)
{
    for (const BOOL fiftyHertz : {FALSE, TRUE}) {
        ResetStageClock();
        ResetRaceStageState();
        StartTimeTrial();
        gboFiftyHertz = fiftyHertz;
        gnNumViewports = 1;
        InitPlayerStageState(0);
        gboStageDataLoaded = TRUE;
        for (int tick = 0; tick < 1000 && !IsTimerRunning(0); ++tick)
            ASSERT_EQ(RaceState(), GAME_STATE_RACE);
        for (int tick = 0; tick < 2 * TicksPerSecond(); ++tick)
            ASSERT_EQ(RaceState(), GAME_STATE_RACE);
        const std::int32_t before = GetTimerHundredths(0, 0);
        const std::uint32_t mechanicsBefore = guMechanicsTicks.load();

        gboDeactivatePause = TRUE;
        ASSERT_EQ(RaceState(), GAME_STATE_PAUSE);
        gboDeactivatePause = FALSE;
        PauseResume();
        ASSERT_EQ(PauseGame(), GAME_STATE_RACE);
        ASSERT_EQ(RaceState(), GAME_STATE_RACE);

        EXPECT_EQ(guMechanicsTicks.load() - mechanicsBefore, 1u) << "one tick driven";
        EXPECT_NEAR(GetTimerHundredths(0, 0) - before, 100 / TicksPerSecond(), 1)
            << TicksPerSecond() << " ticks a second: the pause's tick was timed";
        EXPECT_EQ(gnStoredStageTime[0], GetTimerHundredths(0, 0));
    }
}

// Shift+Q leaves a paused stage at once, without the menu's resume, and a championship goes on
// to its next stage: there Escape pauses as on any stage.
TEST_F(FlowTest, EscapePausesTheStageAfterOneLeftWithShiftQ)
{
    // Ticks of the race with Escape up, then held until the stage pauses; false when it never
    // does.
    auto pausesOnEscape = [] {
        HostSetKeyState(VK_ESCAPE, false);
        for (int tick = 0; tick < 2; ++tick) {
            if (RaceState() != GAME_STATE_RACE)
                return false;
        }
        HostSetKeyState(VK_ESCAPE, true);
        for (int tick = 0; tick < 10; ++tick) {
            if (RaceState() == GAME_STATE_PAUSE) {
                HostSetKeyState(VK_ESCAPE, false);
                return true;
            }
        }
        HostSetKeyState(VK_ESCAPE, false);
        return false;
    };
    StartChampionship();
    // As the game's start does.
    ResetPauseState();
    gnNumViewports = 1;
    InitPlayerStageState(0);
    gboStageDataLoaded = TRUE;
    ASSERT_TRUE(pausesOnEscape());
    ASSERT_EQ(PauseGame(), GAME_STATE_PAUSE);
    HostSetKeyState(VK_SHIFT, true);
    HostSetKeyState('Q', true);
    ASSERT_EQ(PauseGame(), GAME_STATE_LEAVE);
    HostReleaseAllKeys();
    ASSERT_NE(LeaveGameState(), GAME_STATE_BACK_TO_FRONTEND) << "the championship goes on";

    ASSERT_EQ(InitStage(), GAME_STATE_RACE);
    InitPlayerStageState(0);
    gboStageDataLoaded = TRUE;
    EXPECT_TRUE(pausesOnEscape());
}

TEST_F(FlowTest, RallySchoolCountsFromThreeWithoutAStartWait)
{
    gboInRallySchool = TRUE;
    gpGame_Data->uSchoolState = 2 << 5;
    InitPlayerStageState(0);
    EXPECT_FALSE(PlayerStartPending(0));
    EXPECT_TRUE(PlayerCountingDown(0));
    EXPECT_EQ(gnCountdownNumber[0], 3);
    EXPECT_EQ(CountdownStepFrames(), 19);
    gboFiftyHertz = TRUE;
    EXPECT_EQ(CountdownStepFrames(), 40);
}

TEST_F(FlowTest, NoCountdownInTheDemoOrTheFirstSchoolTasks)
{
    gpGame_Data->uFlags = GAME_FLAG_DEMO;
    InitPlayerStageState(0);
    EXPECT_FALSE(PlayerStartPending(0) || PlayerCountingDown(0));
    gpGame_Data->uFlags = 0;
    gboInRallySchool = TRUE;
    gpGame_Data->uSchoolState = 1 << 5;
    InitPlayerStageState(0);
    EXPECT_FALSE(PlayerStartPending(0) || PlayerCountingDown(0));
}

// The car put into first gear where its stage starts without a count-down, and at the
// count-down's end, is launched: its driven wheels turn at the engine's revs through first gear,
// and the launch counter holds the gear logic and softens the tyres while it runs.
TEST_F(FlowTest, ACarPutInGearAtItsStartIsLaunched)
{
    struct Layout {
        const char* name;
        std::int32_t frontDrive;
        bool driven[4];
    };
    const Layout layouts[] = {
        {"rear-wheel drive", 0, {false, false, true, true}},
        {"front-wheel drive", QV_FIXED_ONE, {true, true, false, false}},
        {"four-wheel drive", 0x4CCC, {true, true, true, true}},
    };
    struct Start {
        const char* name;
        void (*put)();
    };
    const Start starts[] = {
        {"podium stage", [] {
             boThisIsPodiumStage = TRUE;
             InitPlayerStageState(0);
             boThisIsPodiumStage = FALSE;
         }},
        {"count-down's end", [] {
             InitPlayerStageState(0);
             ASSERT_EQ(gaCarMechanics[0].nGear, 0) << "no gear before the count-down";
             gnCountdownNumber[0] = -1;
             UpdateStartCountdown(0);
             ASSERT_TRUE(PlayerShowingGo(0));
         }},
    };
    StartTimeTrial();
    constexpr std::int32_t kRevs = 0x58000;  // 5.5 thousand
    constexpr std::int32_t kInverseFirst = 0x5184;  // 1 / 3.14
    for (const Start& start : starts) {
        for (const Layout& layout : layouts) {
            ClearAllCarRecords();
            CAR_MECHANICS& mech = gaCarMechanics[0];
            mech.nFrontDrive = layout.frontDrive;
            mech.nRevs = kRevs;
            mech.anInvRatio[1] = kInverseFirst;
            start.put();
            EXPECT_EQ(mech.nGear, 1) << start.name << ", " << layout.name;
            EXPECT_EQ(mech.uLaunch, 10) << start.name << ", " << layout.name;
            EXPECT_EQ(mech.boGearChange, 0) << start.name << ", " << layout.name << ": first gear is in at once";
            const std::int32_t spun = QvFixedMul(kRevs, kInverseFirst);
            for (int w = 0; w < 4; ++w) {
                const std::int32_t expected = layout.driven[w] ? spun : 0;
                EXPECT_EQ(mech.anRolling[w], expected) << start.name << ", " << layout.name << ", wheel " << w;
                EXPECT_EQ(mech.anSpin[w], expected) << start.name << ", " << layout.name << ", wheel " << w;
            }
        }
    }
}

// What a stage left of the players' starts and finishes goes before the next: a car of the next
// stage is neither held at a count-down nor braked as finished before its own start runs.
TEST_F(FlowTest, TheRaceResetLeavesNoPlayerStartingOrFinished)
{
    gboInRallySchool = TRUE;
    gpGame_Data->uSchoolState = 2 << 5;
    InitPlayerStageState(0);
    gboInRallySchool = FALSE;
    InitPlayerStageState(1);
    gnEndCountdown[0] = 0;
    ASSERT_TRUE(PlayerCountingDown(0) && PlayerStartPending(1));
    ResetRaceStageState();
    for (int player = 0; player < 2; ++player) {
        EXPECT_FALSE(PlayerStartPending(player) || PlayerWaitingToStart(player) || PlayerCountingDown(player) ||
                     PlayerShowingGo(player))
            << player;
        EXPECT_EQ(gnEndCountdown[player], kEndCountdownStart) << player;
    }
}

TEST_F(FlowTest, TheEndOfAStageInTheSchoolOrOnThePodiumLeavesAtOnce)
{
    gboInRallySchool = TRUE;
    EXPECT_EQ(EndStageState(), GAME_STATE_LEAVE);
    gboInRallySchool = FALSE;
    boThisIsPodiumStage = TRUE;
    gboFinaleDue = TRUE;
    EXPECT_EQ(EndStageState(), GAME_STATE_LEAVE);
    EXPECT_FALSE(gboFinaleDue);
    boThisIsPodiumStage = FALSE;
}

TEST_F(FlowTest, FinishingOutsideAOnePlayerRaceStoresNoTime)
{
    StartTimeTrial();
    gpGame_Data->uMode |= 1 << MODE_ARRANGEMENT_SHIFT;
    FinishPlayerStage(0);
    EXPECT_TRUE(PlayerStageFinished(0));
    EXPECT_EQ(gnStoredStageTime[0], 0);
    ResetStageEndFlags();
    EXPECT_FALSE(PlayerStageFinished(0));
}

// A client whose host has not answered asks it every 51 ticks and sends its car state every tick;
// every machine waits until the host's start message has arrived.
TEST_F(FlowTest, InANetworkRaceTheStartWaitAsksTheHostAndWaitsForTheStart)
{
    StartTimeTrial();
    gboNetworkGame = 1;
    gnNetHostPlayerId = 77;
    gboNetAwaitingReadyAnswer = TRUE;
    InitPlayerStageState(0);
    BeginStartWait(0);
    for (int tick = 0; tick < 3 * TicksPerSecond(); ++tick)
        ASSERT_EQ(UpdateStartWait(0), 1);
    EXPECT_TRUE(gNetCalls.empty()) << "nothing goes while the wait counter runs";

    for (int tick = 0; tick < 103; ++tick)
        ASSERT_EQ(UpdateStartWait(0), 1);
    std::vector<int> queryTicks;
    int states = 0;
    int updates = 0;
    int tick = -1;
    for (const std::string& call : gNetCalls) {
        if (call == "send 12 16 3 77")
            queryTicks.push_back(tick + 1);
        else if (call == "state")
            ++states, ++tick;
        else if (call == "update")
            ++updates;
        else
            ADD_FAILURE() << call;
    }
    EXPECT_EQ(queryTicks, (std::vector<int>{0, 51, 102}));
    EXPECT_EQ(states, 103);
    EXPECT_EQ(updates, 103);
    EXPECT_TRUE(PlayerWaitingToStart(0));

    gNetCalls.clear();
    gboNetAwaitingReadyAnswer = FALSE;
    gboNetRaceStarted = TRUE;
    EXPECT_EQ(UpdateStartWait(0), 0);
    EXPECT_EQ(gNetCalls, (std::vector<std::string>{"state"})) << "answered: no more queries";
    EXPECT_TRUE(PlayerBeforeCountdown(0));
    gboNetworkGame = 0;
}

TEST_F(FlowTest, TheNetworkHostMarksItselfReadyAndAsksNobody)
{
    StartTimeTrial();
    gboNetworkGame = 1;
    gboNetHost = TRUE;
    gboNetAwaitingReadyAnswer = TRUE;
    InitPlayerStageState(0);
    BeginStartWait(0);
    for (int tick = 0; tick <= 3 * TicksPerSecond(); ++tick)
        UpdateStartWait(0);
    EXPECT_TRUE(gboNetOwnReady);
    EXPECT_EQ(gNetCalls, (std::vector<std::string>{"state", "update"}));
    gboNetworkGame = 0;
}

// The display steps the screen fade once a frame; here once a tick.
void StepFadeAsTheDisplayDoes()
{
    if (!IsFadeFinished())
        StepFade();
}

void SetScreen(bool lit)
{
    if (lit)
        FadeIn(1);
    else
        FadeOut(1);
    StepFade();
}

constexpr std::size_t kSpeechFramesATick = 441;

// Time passes on the virtual clock, which the mixer's channels play on, by one tick.
void PassOneTick()
{
    HostSetVirtualClock(HostClockNanoseconds() + 1000000000 / TicksPerSecond());
}

class SchoolLesson : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The speech sample lasts one tick: 441 frames at 11025 Hz, past the loader's 44-byte
        // header and before the 100 bytes it leaves out at the end.
        const std::vector<std::int16_t> tick(kSpeechFramesATick + 50, 1000);
        const std::vector<std::uint8_t> wav = mkdata::MakeWav(11025, tick);
        mHome.Write("d/game/speech.wav", std::string(wav.begin(), wav.end()));
        QvInitQSound();
        QvOpenQChannel(kSchoolSpeechChannel);
        gSpeechSample = QvLoadQSample("d:\\game\\speech.wav", 11025, 16, 0) - 1;
        gboInRallySchool = TRUE;
        gboStageDataLoaded = TRUE;
        gpGame_Data->uSchoolState = 0;
        ClearAllCarRecords();
        ResetRaceStageState();
    }

    void TearDown() override
    {
        gboInRallySchool = FALSE;
        gboSchoolIntroPan = FALSE;
        gboStageDataLoaded = FALSE;
        FlowTest::TearDown();
    }

    // The tick on which each school call was first made.
    int FirstCall(const std::string& call, const std::vector<std::pair<int, std::string>>& calls)
    {
        for (const auto& [tick, name] : calls)
            if (name == call)
                return tick;
        return -1;
    }
};

// The pan plays and fades to black; in the dark the car is put back at its start and the screen
// fades in; then the instructor introduces the lesson, and it starts once he has finished and the
// car stands on its wheels.
TEST_F(SchoolLesson, TheIntroPanFadesOutRestoresTheCarFadesInAndWaitsForTheIntroduction)
{
    gboSchoolIntroPan = TRUE;
    gIntroPanTicks = 3;
    gSpeechTicks = 4;
    SetScreen(true);
    std::vector<std::pair<int, std::string>> calls;
    int started = -1;
    for (int tick = 0; tick < 200 && started < 0; ++tick) {
        gaCarMechanics[0].boRecovering = tick < 35;
        const std::size_t before = gSchoolCalls.size();
        const GAME_STATE next = RallySchoolState();
        for (std::size_t i = before; i < gSchoolCalls.size(); ++i)
            calls.emplace_back(tick, gSchoolCalls[i]);
        if (gSchoolCalls.size() > before && gSchoolCalls.back() == "restore") {
            EXPECT_FALSE(IsFadeFinished()) << "the fade-in starts with the restore";
        }
        if (next == GAME_STATE_RACE)
            started = tick;
        else
            ASSERT_EQ(next, GAME_STATE_SCHOOL);
        StepFadeAsTheDisplayDoes();
        PassOneTick();
    }
    // The pan's last tick (3) starts a fade-out of 12 steps.
    EXPECT_EQ(FirstCall("restore", calls), 15);
    EXPECT_EQ(FirstCall("intro speech", calls), 27) << "said once the screen has faded in";
    EXPECT_EQ(started, 35) << "the introduction ends on tick 31; the car recovers until 35";
    EXPECT_EQ(std::count(gSchoolCalls.begin(), gSchoolCalls.end(), "intro speech"), 1);
    EXPECT_EQ(gaCarMechanics[0].nGear, 1) << "the first tasks start in gear";
    EXPECT_TRUE(PlayerShowingGo(0)) << "the start sign shows that the car may move";
    EXPECT_EQ(RallySchoolState(), GAME_STATE_RACE) << "a lesson whose intro is done goes on";
}

TEST_F(SchoolLesson, WithoutAPanTheLessonStartsAfterTheIntroduction)
{
    gSpeechTicks = 4;
    std::vector<GAME_STATE> states;
    std::vector<bool> signs;
    for (int tick = 0; tick < 5; ++tick) {
        states.push_back(RallySchoolState());
        signs.push_back(PlayerShowingGo(0));
        PassOneTick();
    }
    EXPECT_EQ(states, (std::vector<GAME_STATE>{GAME_STATE_SCHOOL, GAME_STATE_SCHOOL, GAME_STATE_SCHOOL,
                                               GAME_STATE_SCHOOL, GAME_STATE_RACE}));
    EXPECT_EQ(signs, (std::vector<bool>{false, false, false, false, true})) << "the start sign comes with the start";
    EXPECT_EQ(gSchoolCalls, (std::vector<std::string>{"intro speech"}));
}

// The window loses the focus in the introduction and the pause is left by Shift and Q: a pause
// made later, from the exit pan, resumes to the run, not to the introduction.
TEST_F(SchoolLesson, APauseLeftByQuittingTheIntroductionDoesNotSendALaterResumeBackToIt)
{
    gSpeechTicks = 4;
    gboDeactivatePause = TRUE;
    ASSERT_EQ(RallySchoolState(), GAME_STATE_PAUSE);
    HostSetKeyState(VK_SHIFT, true);
    HostSetKeyState('Q', true);
    EXPECT_EQ(PauseGame(), GAME_STATE_LEAVE);
    HostReleaseAllKeys();

    gboDeactivatePause = TRUE;
    ASSERT_EQ(RallyExitPanState(), GAME_STATE_PAUSE);
    PauseResume();
    EXPECT_EQ(PauseGame(), GAME_STATE_RACE);
}

// The run's end fades to black; the exit pan starts in the dark and the screen fades in; once it
// is lit the instructor gives his verdict, and the stage is left when he has finished and the pan
// is over, with the school's marks page next.
TEST_F(SchoolLesson, TheExitPanRunsFromTheBlackScreenUntilTheVerdictAndThePanAreOver)
{
    gpGame_Data->uSchoolState = 2 << 5 | 2;
    gboSchoolExitFadeRequested = TRUE;
    gboSchoolOsd = TRUE;
    SetScreen(true);
    FadeOut(12);
    gExitPanTicks = 5;
    gSpeechTicks = 3;
    AdvanceStageClock(QV_FIXED_ONE);
    int lit = -1;
    int verdict = -1;
    int left = -1;
    for (int tick = 0; tick < 200 && left < 0; ++tick) {
        const std::size_t before = gSchoolCalls.size();
        const GAME_STATE next = RallyExitPanState();
        if (lit < 0 && !gboSchoolOsd)
            lit = tick;
        if (gSchoolCalls.size() > before && gSchoolCalls[before] == "verdict")
            verdict = tick;
        if (next == GAME_STATE_LEAVE)
            left = tick;
        else
            ASSERT_EQ(next, GAME_STATE_EXIT_PAN);
        StepFadeAsTheDisplayDoes();
        PassOneTick();
    }
    EXPECT_EQ(lit, 12) << "the pan starts on the black screen and the display goes off";
    EXPECT_EQ(verdict, 24) << "said once the screen has faded in";
    EXPECT_EQ(left, 32) << "three ticks of verdict, then five of pan";
    EXPECT_EQ(std::count(gSchoolCalls.begin(), gSchoolCalls.end(), "verdict"), 1);
    EXPECT_EQ(gpGame_Data->uSchoolState, 2 << 5 | 4);
    EXPECT_EQ(gaCarMechanics[0].nGear, 1);
    EXPECT_EQ(GetTimerHundredths(0, 0), 0) << "the stage clock starts again";
}

// The replay behind the end-of-stage pages loops: when it has ended the screen fades out, and on
// the black screen the replay starts again and the screen fades in. The stage start leaves the
// screen black, so the first restart needs no fade-out.
TEST_F(FlowTest, TheEndOfStageReplayRestartsOnABlackScreen)
{
    StartTimeTrial();
    InitEndStage();
    SetScreen(false);
    ASSERT_EQ(EndStageState(), GAME_STATE_END_STAGE);
    ASSERT_FALSE(IsFadeFinished());
    EXPECT_EQ(StepFade(), 0) << "fading in from black";
    EXPECT_GT(StepFade(), 0) << "fading in";
    while (!IsFadeFinished())
        StepFade();
    ASSERT_EQ(EndStageState(), GAME_STATE_END_STAGE);
    ASSERT_FALSE(IsFadeFinished());
    EXPECT_EQ(StepFade(), QV_FIXED_ONE) << "fading out from clear";
    EXPECT_LT(StepFade(), QV_FIXED_ONE) << "fading out";
}

// Without the second or third podium run there is no finale. Otherwise the runs play third place
// first, each in car slot 0 drawn by that car's actors, the next once the last has stopped.
TEST_F(FlowTest, TheFinalePlaysThePodiumRunsThirdPlaceFirst)
{
    gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
    gboStageDataLoaded = TRUE;
    ResetRaceStageState();
    InitPodiumData();
    REPLAY_HEADER runs[kPodiumRuns] = {};
    gapreplPodium[0] = &runs[0];
    gapreplPodium[1] = &runs[1];
    EXPECT_EQ(ChampionshipFinaleState(), GAME_STATE_LEAVE);
    EXPECT_TRUE(gboStageOver);

    gboStageOver = FALSE;
    gapreplPodium[2] = &runs[2];
    ClearAllCarRecords();
    QV_ACTOR* cars[kPodiumRuns];
    for (int k = 0; k < kPodiumRuns; ++k) {
        cars[k] = QvCreateActor(nullptr);
        cars[k]->uDrawMask = 0xFF;
        gaCarSlots[k] = {};
        gaCarSlots[k].pModel = cars[k];
    }
    runs[2].boPlaying = TRUE;
    std::vector<int> boundSets;
    for (int tick = 0; tick < 4; ++tick) {
        if (tick == 2)
            runs[2].boPlaying = FALSE;
        ASSERT_EQ(ChampionshipFinaleState(), GAME_STATE_FINALE);
        boundSets.push_back(ganCarActorSet[0]);
        if (tick == 0) {
            EXPECT_EQ(cars[2]->uDrawMask, 0xFF);
            EXPECT_EQ(cars[1]->uDrawMask, 0) << "loading left the second's car drawn; its run has not begun";
            EXPECT_EQ(cars[0]->uDrawMask, 0) << "nor has the winner's";
        }
        if (tick == 2) {
            EXPECT_EQ(cars[0]->uDrawMask, 0) << "the winner's car waits for its own run";
        }
    }
    EXPECT_EQ(boundSets, (std::vector<int>{2, 2, 1, 0})) << "the second run waits for the third to stop";
    for (int k = 0; k < kPodiumRuns; ++k) {
        EXPECT_TRUE(gaboFinaleReplayStarted[k]) << k;
        EXPECT_EQ(cars[k]->uDrawMask, 0xFF) << k;
        gaCarSlots[k] = {};
        gapreplPodium[k] = nullptr;
    }
    gboStageDataLoaded = FALSE;
}

}  // namespace
