#include "game/flow/welcome.h"

#include "engine/sys/display2d.h"
#include "engine/sys/input.h"
#include "engine/sys/wipe.h"
#include "game/hud/endstage.h"
#include "host/win32/keyboard.h"
#include "host/winmm/timer.h"
#include "mkdata/welcome.h"

#include "flow_fixture.h"
#include "support/report_capture.h"

#include <string>
#include <vector>

using namespace flow_fixture;

namespace {

// The levels a fade takes, one step at a time, until it has ended.
std::vector<int> FadeLevels()
{
    std::vector<int> levels;
    while (!IsFadeFinished() && levels.size() < 100)
        levels.push_back(StepFade());
    return levels;
}

void SettleFade(bool clear)
{
    if (clear)
        FadeIn(1);
    else
        FadeOut(1);
    FadeLevels();
}

// A fade runs from its own start level, whatever the last fade left: fading in a clear screen
// starts from black, fading out a black one starts from clear. It then rests on its end level.
TEST(ScreenFade, RunsFromItsStartLevelToItsEndLevel)
{
    struct Case {
        const char* name;
        bool clearBefore;
        bool in;
        std::vector<int> levels;
    };
    const Case kCases[] = {
        {"in from black", false, true, {0, 16384, 32768, 65536}},
        {"in on a clear screen", true, true, {0, 16384, 32768, 65536}},
        {"out from clear", true, false, {65536, 49152, 32768, 0}},
        {"out on a black screen", false, false, {65536, 49152, 32768, 0}},
    };
    for (const Case& c : kCases) {
        SettleFade(c.clearBefore);
        if (c.in)
            FadeIn(4);
        else
            FadeOut(4);
        EXPECT_EQ(FadeLevels(), c.levels) << c.name;
        EXPECT_EQ(StepFade(), c.levels.back()) << c.name << ": a finished fade stays where it ended";
        EXPECT_TRUE(IsFadeFinished()) << c.name;
    }
}

TEST(ScreenFade, AFinishedFadeNeitherReadsNorStepsTheWipeThatTakesItsSlot)
{
    QvResetWipes();
    SettleFade(true);
    BYTE other = QV_NO_WIPE;
    QvStartWipe(&other, 0, 4, 0, 0, 100, 0);
    EXPECT_TRUE(IsFadeFinished());
    EXPECT_EQ(StepFade(), QV_FIXED_ONE);
    EXPECT_EQ(QvGetWipeValue(other), 0) << "the other wipe has not been stepped";
    EXPECT_EQ(QvGetWipeValue(other), 25);
    QvResetWipes();
}

TEST(ScreenFade, ANewFadeReplacesTheOneRunning)
{
    FadeOut(10);
    StepFade();
    StepFade();
    FadeIn(2);
    EXPECT_EQ(FadeLevels(), (std::vector<int>{0, QV_FIXED_ONE}));
}

TEST(WelcomeScreen, IsWantedBeforeARallysFirstStageAndSpecialEventsOnly)
{
    struct Case {
        const char* name;
        BYTE mode;
        int stage;
        bool finale;
        int wanted;
    };
    const Case kCases[] = {
        {"championship, first stage", GAME_MODE_CHAMPIONSHIP, 0, false, 1},
        {"championship, second stage", GAME_MODE_CHAMPIONSHIP, 1, false, 0},
        {"championship, finale due", GAME_MODE_CHAMPIONSHIP, 3, true, 1},
        {"rally, first stage", GAME_MODE_SINGLE_RALLY, 0, false, 1},
        {"rally, special-country event", GAME_MODE_SINGLE_RALLY | MODE_SUPER_SPECIAL_EVENT, 6, false, 1},
        {"time trial, first stage", GAME_MODE_TIME_TRIAL, 0, false, 0},
        {"time trial, finale flag", GAME_MODE_TIME_TRIAL, 0, true, 0},
    };
    static GAME_DATA data{};
    GAME_DATA* const kept = gpGame_Data;
    gpGame_Data = &data;
    for (const Case& c : kCases) {
        data.uMode = c.mode;
        data.uRallyStage = static_cast<BYTE>(c.stage << 4);
        gboFinaleDue = c.finale;
        EXPECT_EQ(WelcomeScreenWanted(), c.wanted) << c.name;
    }
    gboFinaleDue = FALSE;
    gpGame_Data = kept;
}

class WelcomeScreenTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(mkdata::WriteWelcomeScreens(mHome.path() + "/d/game"));
        StartChampionship();
        QvSearchControllers(2);
        HostReleaseAllKeys();
        gboFinaleDue = FALSE;
    }

    void TearDown() override
    {
        // Read once more with every key up, as the next frame would: no button stays newly pressed.
        HostReleaseAllKeys();
        QvReadAllControllers();
        gboFinaleDue = FALSE;
        FlowTest::TearDown();
    }

    // Ticks of the welcome state 40 ms apart until the screen closes; the tick it closed on.
    int TicksUntilClosed(int pressOnTick = -1)
    {
        for (int tick = 0; tick < 200; ++tick) {
            HostSetKeyState(VK_RETURN, tick == pressOnTick);
            QvReadAllControllers();
            if (StepWelcomeScreen())
                return tick;
            HostAdvanceVirtualClock(40);
        }
        return -1;
    }
};

// The screen stays until the first tick more than two seconds after its first showing tick, and
// closes with a screen reset that the stage's loading then builds on.
TEST_F(WelcomeScreenTest, StaysTwoSecondsThenClosesWithAScreenReset)
{
    EXPECT_EQ(TicksUntilClosed(), 51);
    EXPECT_TRUE(d2d == nullptr || d2d->PrimarySurface.lpSurface == nullptr) << "the display was reset";
    EXPECT_EQ(RunWelcomeScreen(), 1) << "the display hears of the closing once";
    EXPECT_EQ(RunWelcomeScreen(), 0) << "and a new screen opens after both have heard";
    EXPECT_EQ(TicksUntilClosed(0), 0) << "which closes as the first did";
    EXPECT_EQ(RunWelcomeScreen(), 1);
}

TEST_F(WelcomeScreenTest, ANewlyPressedButtonClosesIt)
{
    EXPECT_EQ(TicksUntilClosed(10), 10);
    EXPECT_EQ(RunWelcomeScreen(), 1) << "the display hears of the closing";
}

TEST_F(WelcomeScreenTest, WithTheFinaleDueItEndsOnItsFirstTickWithoutLoadingAnything)
{
    gboFinaleDue = TRUE;
    ReportCapture report;
    EXPECT_EQ(TicksUntilClosed(), 0);
    EXPECT_EQ(report.Count(), 0) << "no file was looked for";
}

TEST_F(WelcomeScreenTest, ACountryWithoutAFolderRunsTheScreenWithoutItsPictures)
{
    gpGame_Data->uRallyStage = 9;
    ReportCapture report;
    EXPECT_EQ(TicksUntilClosed(3), 3);
    EXPECT_TRUE(report.Has("No welcome screen for country 9"));
    EXPECT_EQ(RunWelcomeScreen(), 1) << "the display hears of the closing";
}

}  // namespace
