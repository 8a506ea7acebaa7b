#include "game/flow/gmhndlr.h"

#include "common/gameinfo.h"
#include "game/flow/gamestates.h"
#include "game/flow/race.h"
#include "game/flow/stagestart.h"
#include "game/hud/endstage.h"
#include "engine/sys/main.h"
#include "engine/sys/timer.h"
#include "host/win32/keyboard.h"
#include "host/winmm/timer.h"

#include "flow_fixture.h"
#include "support/report_capture.h"

#include <vector>

using namespace flow_fixture;

namespace {

constexpr int kFrameLimit = 5000;
constexpr DWORD kWelcomeFrameMs = 40;

// Runs frames until the game hands back to the front end or the limit, noting each state that
// ticked in its order (a state once per stretch) and finishing player 0's stage once he drives.
// The welcome screen waits on the clock, which passes a frame's time for each of its frames; the
// set-up and repair screen is left through its "continue"; the end-of-stage pages wait for
// Return, which is pressed and released on alternate frames.
class GameRun {
public:
    explicit GameRun(int stopAtEntry = 0, GAME_STATE stopState = -1)
        : mStopAtEntry(stopAtEntry), mStopState(stopState)
    {
    }

    void Run()
    {
        for (int frame = 0; frame < kFrameLimit && !gboInFrontend; ++frame) {
            GameHandler_Frame();
            // The first frame runs the game's start itself, without a tick.
            if (frame == 0)
                continue;
            const GAME_STATE state = GetGameState();
            if (state == GAME_STATE_WELCOME)
                HostAdvanceVirtualClock(kWelcomeFrameMs);
            HostSetKeyState(VK_RETURN, state == GAME_STATE_END_STAGE && frame % 2 == 0);
            mService.Step();
            if (states.empty() || states.back() != state) {
                states.push_back(state);
                if (state == mStopState && ++mEntries == mStopAtEntry)
                    return;
            }
            const bool driving = state == GAME_STATE_RACE && !PlayerCountingDown(0) && !PlayerShowingGo(0) &&
                                 !PlayerWaitingToStart(0) && !PlayerStartPending(0);
            if (driving && !PlayerStageFinished(0))
                FinishPlayerStage(0);
        }
    }

    std::vector<GAME_STATE> states;

private:
    int mStopAtEntry;
    GAME_STATE mStopState;
    int mEntries = 0;
    ServiceKeys mService;
};

class GameHandlerTest : public FlowTest {};

TEST_F(GameHandlerTest, TimeTrialRunsFromSetUpToTheFrontEndOnOptimisedPacing)
{
    StartTimeTrial();
    gpGame_Data->Options.GAME_PACING_OPTION = 1;
    GameRun run;
    run.Run();
    EXPECT_EQ(run.states, (std::vector<GAME_STATE>{3, 4, 5, 8, 11}));
    EXPECT_TRUE(gboInFrontend) << "leaving the game returned state 12 and handed back";
    EXPECT_EQ(gLoadCarsCalls, 1) << "the stage is loaded once, by the display of state 4";
    EXPECT_FALSE(QvIsTimerRunning()) << "optimised pacing runs the ticks on the main thread";
    EXPECT_FALSE(GameHandler_IsInited());
}

// The next game's first frame starts from rest: the last game's leaving is neither current nor
// entered while the new game sets up.
TEST_F(GameHandlerTest, TheNextGameStartsWithoutTheLastGamesState)
{
    StartTimeTrial();
    gpGame_Data->Options.GAME_PACING_OPTION = 1;
    GameRun().Run();
    ASSERT_TRUE(gboInFrontend);
    ASSERT_EQ(GetGameState(), GAME_STATE_LEAVE);
    StartTimeTrial();
    GameHandler_Frame();
    EXPECT_EQ(GetGameState(), GAME_STATE_IDLE);
    EXPECT_FALSE(IsStateEntered(GAME_STATE_LEAVE));
}

TEST_F(GameHandlerTest, ChampionshipStageStepsOntoTheNextStageWithoutWelcome)
{
    StartChampionship();
    mHome.Write("d/game/NZ/2/NZ2.c3d", "track");
    gpGame_Data->Options.GAME_PACING_OPTION = 1;
    GameRun run(2, GAME_STATE_RACE);
    run.Run();
    EXPECT_EQ(run.states, (std::vector<GAME_STATE>{2, 3, 4, 5, 8, 11, 3, 4, 5}));
    EXPECT_EQ(StageOf(gpGame_Data->uRallyStage), 1);
    EXPECT_EQ(RallyOf(gpGame_Data->uRallyStage), 0);
    EXPECT_EQ(gpGame_Data->uStageCounter & STAGE_COUNTER_MASK, 1);
    EXPECT_EQ(gLoadCarsCalls, 2);
}

// The results are set up at the finish line, and the window can lose the focus before the stage
// ends: Shift+Q from that pause steps on to the next stage, whose display must not take the old
// results as showing (it would draw no screen tint until its own finish).
TEST_F(GameHandlerTest, AStageLeftThroughAPauseAfterItsFinishLineLeavesNoResultsShowingInTheNext)
{
    StartChampionship();
    mHome.Write("d/game/NZ/2/NZ2.c3d", "track");
    gpGame_Data->Options.GAME_PACING_OPTION = 1;
    ServiceKeys service;
    bool paused = false;
    for (int frame = 0; frame < kFrameLimit && !(paused && GetGameState() == GAME_STATE_RACE); ++frame) {
        GameHandler_Frame();
        service.Step();
        const GAME_STATE state = GetGameState();
        paused = paused || state == GAME_STATE_PAUSE;
        if (state == GAME_STATE_WELCOME)
            HostAdvanceVirtualClock(kWelcomeFrameMs);
        HostSetKeyState(VK_SHIFT, state == GAME_STATE_PAUSE);
        HostSetKeyState('Q', state == GAME_STATE_PAUSE);
        const bool driving = state == GAME_STATE_RACE && !PlayerCountingDown(0) && !PlayerShowingGo(0) &&
                             !PlayerWaitingToStart(0) && !PlayerStartPending(0);
        if (driving && !PlayerStageFinished(0)) {
            FinishPlayerStage(0);
            ASSERT_TRUE(EndStageActive());
            gboDeactivatePause = 1;
        }
    }
    HostReleaseAllKeys();
    ASSERT_TRUE(paused);
    ASSERT_EQ(StageOf(gpGame_Data->uRallyStage), 1) << "Shift+Q after the finish steps on to the next stage";
    EXPECT_EQ(GetGameState(), GAME_STATE_RACE);
    EXPECT_FALSE(EndStageActive());
}

TEST_F(GameHandlerTest, ConventionalPacingStartsTheTimerOnceAndLoadsTheStageOnce)
{
    StartTimeTrial();
    GameHandler_Frame();
    PassServiceScreen();
    ASSERT_EQ(GetGameState(), GAME_STATE_INIT_STAGE);
    ASSERT_EQ(gLoadCarsCalls, 1);
    ASSERT_FALSE(QvIsTimerRunning());

    GameHandler_Frame();
    ASSERT_TRUE(QvIsTimerRunning());
    EXPECT_EQ(GetGameState(), GAME_STATE_INIT_STAGE) << "the frame that starts the timer runs no tick";
    EXPECT_EQ(gLoadCarsCalls, 1) << "and does not display state 4 again";

    ReportCapture report;
    GameHandler_Frame();
    EXPECT_EQ(report.Count(), 0) << "the running timer is not started again";
    HostAdvanceVirtualClock(33);
    EXPECT_EQ(GetGameState(), GAME_STATE_RACE) << "the first tick comes 33 ms after the start";
    EXPECT_TRUE(IsStateEntered(GAME_STATE_RACE));
    EXPECT_FALSE(IsStateEntered(GAME_STATE_INIT_STAGE));
}

struct TICK_RATE_CASE {
    const char* name;
    bool fiftyHertzStage;
    DWORD interval;
};

class TickRate : public FlowTest, public testing::WithParamInterface<TICK_RATE_CASE> {
protected:
    // The fifty-ticks bonus is the player's for the whole program: it goes with the test.
    void TearDown() override
    {
        gGameInfo.auBonus[38 - 35] &= static_cast<BYTE>(~(1 << 2));
        FlowTest::TearDown();
    }
};

TEST_P(TickRate, TheTimerTicksAtTheStagesRate)
{
    const TICK_RATE_CASE& c = GetParam();
    StartTimeTrial();
    if (c.fiftyHertzStage)
        gGameInfo.auBonus[38 - 35] |= 1 << 2;
    GameHandler_Frame();
    PassServiceScreen();
    GameHandler_Frame();
    ASSERT_TRUE(QvIsTimerRunning());
    HostAdvanceVirtualClock(33 + 4 * c.interval);
    // The interval is measured in performance-counter counts.
    EXPECT_NEAR(QvGetLastTimerInterval(), c.interval * 3579545.0 / 1000, 1);
}

INSTANTIATE_TEST_SUITE_P(Stages, TickRate,
                         testing::Values(TICK_RATE_CASE{"TwentyFive", false, 40},
                                         TICK_RATE_CASE{"Fifty", true, 20}),
                         [](const testing::TestParamInfo<TICK_RATE_CASE>& info) { return info.param.name; });

TEST_F(GameHandlerTest, StatesOutsideTheTableAreReported)
{
    ReportCapture report;
    EXPECT_EQ(GetStateGameFn(13), nullptr);
    EXPECT_EQ(GetStateDisplayFn(-1), nullptr);
    EXPECT_EQ(report.Occurrences("Invalid State"), 2);
    EXPECT_NE(GetStateGameFn(12), nullptr);
}

TEST(GameTickSlots, CrossingIsByFortyMillisecondSlots)
{
    EXPECT_FALSE(GameTick_CrossesSlot(0, 39));
    EXPECT_TRUE(GameTick_CrossesSlot(39, 40));
    EXPECT_FALSE(GameTick_CrossesSlot(80, 119));
    EXPECT_TRUE(GameTick_CrossesSlot(119, 200));
}

// The optimised pacing over a tick and a display that take the given virtual times.
class SlotPacing : public testing::Test {
protected:
    static void Tick()
    {
        const DWORD cost = sTickCosts.empty() ? 0 : sTickCosts.front();
        if (!sTickCosts.empty())
            sTickCosts.erase(sTickCosts.begin());
        sEvents.push_back('t');
        HostAdvanceVirtualClock(cost);
    }
    static void Display()
    {
        sEvents.push_back('d');
        HostAdvanceVirtualClock(sDisplayCost);
    }
    void SetUp() override
    {
        sEvents.clear();
        sTickCosts.clear();
        sDisplayCost = 0;
        // Start each case at the beginning of a slot.
        HostAdvanceVirtualClock(kGameTickSlotMs - timeGetTime() % kGameTickSlotMs);
    }

    static inline std::string sEvents;
    static inline std::vector<DWORD> sTickCosts;
    static inline DWORD sDisplayCost = 0;
};

TEST_F(SlotPacing, OneTickAndOneDisplayPerSlot)
{
    const DWORD start = timeGetTime();
    GameTick_RunSlots(Tick, Display);
    GameTick_RunSlots(Tick, Display);
    EXPECT_EQ(sEvents, "tdtd");
    EXPECT_EQ(timeGetTime() - start, 2 * kGameTickSlotMs);
}

TEST_F(SlotPacing, ATickOverrunningItsSlotIsCaughtUpBeforeTheDisplay)
{
    sTickCosts = {50, 5};
    GameTick_RunSlots(Tick, Display);
    EXPECT_EQ(sEvents, "ttd");
}

TEST_F(SlotPacing, ADisplayOverrunningItsSlotDropsTheNextDisplayOnly)
{
    sDisplayCost = 45;
    GameTick_RunSlots(Tick, Display);
    const DWORD afterOverrun = timeGetTime();
    sDisplayCost = 0;
    GameTick_RunSlots(Tick, Display);
    EXPECT_EQ(sEvents, "tdt") << "the frame after an overrun shows nothing";
    EXPECT_EQ(timeGetTime() / kGameTickSlotMs, afterOverrun / kGameTickSlotMs + 1) << "and waits for the next slot";
    GameTick_RunSlots(Tick, Display);
    EXPECT_EQ(sEvents, "tdttd");
}

}  // namespace
