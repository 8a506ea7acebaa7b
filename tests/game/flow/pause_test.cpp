#include "game/flow/pause.h"

#include "engine/sys/main.h"
#include "engine/sys/menu.h"
#include "game/car/gamebits.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagestart.h"

#include "engine/sys/display_fixture.h"
#include "game/hud/results_fixture.h"
#include "support/report_capture.h"

#include <string>
#include <vector>

using namespace results_fixture;

namespace {

class PauseTest : public ResultsTest {
protected:
    void SetUp() override
    {
        ResultsTest::SetUp();
        ResetPauseState();
        PauseResume();
        PauseResumed();
        gboFiftyHertz = FALSE;
    }

    void TearDown() override
    {
        // No pause left open or pending for a later test's stage.
        ResetPauseState();
        gboFiftyHertz = FALSE;
        gboNetworkGame = FALSE;
        gboInRallySchool = FALSE;
        ResultsTest::TearDown();
    }

    // Escape pressed on the road: the pause menus are built on the next stage tick.
    void Pause()
    {
        ResetPauseState();
        DoPauseMode(0);
        ASSERT_EQ(StartPauseMenu(), 1);
    }

    // One pause tick with the key held (0 for none), then one with it released.
    void Press(int key)
    {
        HostSetKeyState(key, true);
        PausePollInput();
        HostSetKeyState(key, false);
        PausePollInput();
    }

    static std::vector<std::string> Items(QV_MENU* menu)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < menu->nItemCount; ++i)
            texts.emplace_back(menu->aItems[i].pText != nullptr ? menu->aItems[i].pText : "");
        return texts;
    }
};

// The main menu offers restarting only where an event can be restarted; the sound menu leaves out
// the speech when two drive at once; the view menu has the information level only at 25 ticks a
// second and the split-screen layout only with two at once.
TEST_F(PauseTest, TheMenusFitTheGame)
{
    struct Case {
        const char* name;
        BYTE mode;
        bool network;
        bool fifty;
        std::vector<std::string> main;
        std::vector<std::string> sound;
        std::vector<std::string> view;
    };
    const Case kCases[] = {
        {"time trial", GAME_MODE_TIME_TRIAL, false, false, {"T1", "T2", "T226", "T3", "T5"}, {"T7", "T8", "T9"},
         {"T11", "T234", "T9"}},
        {"championship at 50", GAME_MODE_CHAMPIONSHIP, false, true, {"T1", "T2", "T224", "T3", "T5"},
         {"T7", "T8", "T9"}, {"T11", "T9"}},
        {"network race", GAME_MODE_TIME_TRIAL, true, false, {"T1", "T2", "T3", "T5"}, {"T7", "T8", "T9"},
         {"T11", "T234", "T9"}},
        {"split screen", GAME_MODE_SINGLE_RALLY | 1 << MODE_ARRANGEMENT_SHIFT, false, false,
         {"T1", "T2", "T224", "T3", "T5"}, {"T8", "T9"}, {"T11", "T234", "T12", "T9"}},
    };
    for (const Case& c : kCases) {
        gpGame_Data->uMode = c.mode;
        gboNetworkGame = c.network;
        gboFiftyHertz = c.fifty;
        Pause();
        QV_MENU* main = CurrentPauseMenu();
        EXPECT_EQ(Items(main), c.main) << c.name;
        EXPECT_EQ(main->nCurrentItem, main->nItemCount - 1) << c.name << ": the menu opens on continue";
        EXPECT_EQ(Items(main->aItems[0].pSubmenu), c.sound) << c.name;
        EXPECT_EQ(Items(main->aItems[1].pSubmenu), c.view) << c.name;
    }
}

// The Escape that paused is still held when the menu opens: it does not close the menu; the next
// press of Escape does, once.
TEST_F(PauseTest, EscapeAgainAfterLettingGoResumes)
{
    Pause();
    HostSetKeyState(VK_ESCAPE, true);
    for (int tick = 0; tick < 5; ++tick)
        PausePollInput();
    EXPECT_FALSE(PauseResumed());
    EXPECT_TRUE(IsPauseInputArmed());
    HostSetKeyState(VK_ESCAPE, false);
    PausePollInput();
    EXPECT_FALSE(PauseResumed());
    HostSetKeyState(VK_ESCAPE, true);
    PausePollInput();
    EXPECT_TRUE(PauseResumed());
    EXPECT_FALSE(PauseResumed()) << "once";
    EXPECT_FALSE(IsPauseInputArmed()) << "a new pause may start";
}

// Closed is told once after any way out of the menu, beside the resumed report.
TEST_F(PauseTest, ClosedIsToldOnceAfterTheMenuIsLeft)
{
    Pause();
    EXPECT_FALSE(PauseClosed());
    PausePollInput();
    Press(VK_RETURN);
    EXPECT_TRUE(PauseClosed());
    EXPECT_FALSE(PauseClosed()) << "once";
    EXPECT_TRUE(PauseResumed()) << "the resumed report is its own";

    Pause();
    PausePollInput();
    Press(VK_ESCAPE);
    EXPECT_TRUE(PauseClosed()) << "Escape closes it too";
    DoPauseMode(0);
    PauseResume();
    ResetPauseState();
    EXPECT_FALSE(PauseClosed()) << "a reset forgets it";
}

TEST_F(PauseTest, ContinueRestartAndQuitAreChosenFromTheMenu)
{
    Pause();
    PausePollInput();
    Press(VK_RETURN);
    EXPECT_TRUE(PauseResumed()) << "the menu opens on continue";

    Pause();
    PausePollInput();
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_RETURN);
    Press(VK_RETURN);
    EXPECT_FALSE(PauseRestartChosen()) << "the question opens on no";
    EXPECT_FALSE(PauseResumed());
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_RETURN);
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_TRUE(PauseRestartChosen());
    EXPECT_TRUE(PauseResumed());

    Pause();
    PausePollInput();
    Press(VK_UP);
    Press(VK_RETURN);
    Press(VK_UP);
    Press(VK_RETURN);
    EXPECT_TRUE(PauseQuitChosen());
    EXPECT_FALSE(PauseRestartChosen()) << "each pause starts with no choice";
}

// The sound menu writes its levels into the low seven bits of the option bytes.
TEST_F(PauseTest, TheSoundMenuSetsTheVolumeLevels)
{
    gpGame_Data->Options.uSpeechLevel = 0x80 | 3;
    gpGame_Data->Options.uEffectsLevel = 0x80 | 5;
    Pause();
    PausePollInput();
    for (int i = 0; i < 4; ++i)
        Press(VK_UP);
    Press(VK_RETURN);
    Press(VK_LEFT);
    EXPECT_EQ(gpGame_Data->Options.uSpeechLevel, 0x80 | 2);
    Press(VK_DOWN);
    Press(VK_RIGHT);
    EXPECT_EQ(gpGame_Data->Options.uEffectsLevel, 0x80 | 5) << "the top level is the last";
    Press(VK_LEFT);
    EXPECT_EQ(gpGame_Data->Options.uEffectsLevel, 0x80 | 4);
}

TEST_F(PauseTest, AtFiftyTicksTheInformationLevelStaysAsItWas)
{
    gboFiftyHertz = TRUE;
    BYTE& bits = gpGame_Data->Options.Graphics.uDisplayBits;
    bits = GRAPHICS_CALL_ICONS | 2 << GRAPHICS_INFO_LEVEL_SHIFT;
    Pause();
    PausePollInput();
    for (int i = 0; i < 3; ++i)
        Press(VK_UP);
    Press(VK_RETURN);
    Press(VK_LEFT);
    EXPECT_EQ(bits & GRAPHICS_CALL_ICONS, 0) << "call icons off";
    EXPECT_EQ((bits & GRAPHICS_INFO_LEVEL_MASK) >> GRAPHICS_INFO_LEVEL_SHIFT, 2);
}

// The split-screen layout switched in the pause is the players' layout from then on: the stage
// times move with the views at once, and the next stage and the saved settings keep it, as they
// keep the call icons and the information level switched beside it.
TEST_F(PauseTest, TheSplitLayoutSwitchedInThePauseIsKept)
{
    const BOOL savedLayout = gboSplitScreenHorizontal;
    gpGame_Data->uMode = GAME_MODE_SINGLE_RALLY | 1 << MODE_ARRANGEMENT_SHIFT;
    gnNumViewports = 2;
    BYTE& bits = gpGame_Data->Options.Graphics.uDisplayBits;
    struct Case {
        const char* what;
        BOOL aboveAndBelow;
        int key;
        int secondTimeX;
    };
    // The second player's stage time on the 640 by 480 screen: at the left of the lower view,
    // or at the left of the right-hand view.
    const Case kCases[] = {
        {"above and below to side by side", TRUE, VK_LEFT, 342},
        {"side by side to above and below", FALSE, VK_RIGHT, 28},
    };
    for (const Case& c : kCases) {
        bits = static_cast<BYTE>(GRAPHICS_CALL_ICONS | (c.aboveAndBelow ? 0 : GRAPHICS_SPLIT_SIDE_BY_SIDE));
        gboSplitScreenHorizontal = c.aboveAndBelow;
        Pause();
        PausePollInput();
        for (int i = 0; i < 3; ++i)
            Press(VK_UP);
        Press(VK_RETURN);
        QV_MENU* view = CurrentPauseMenu();
        Press(VK_DOWN);
        Press(VK_DOWN);
        Press(c.key);
        QV_MENU_ITEM* layout = QvGetMenuItem(view, 4);
        ASSERT_NE(layout, nullptr) << c.what;
        ASSERT_EQ(&view->aItems[view->nCurrentItem], layout) << c.what;
        layout->pDraw(view, layout, 1);
        ASSERT_EQ(gboSplitScreenHorizontal, !c.aboveAndBelow) << c.what << ": the views switched";
        int x = 0;
        int y = 0;
        SplitTimePosition(1, &x, &y);
        EXPECT_EQ(x, c.secondTimeX) << c.what << ": the second player's time goes with the views";
        EXPECT_EQ((bits & GRAPHICS_SPLIT_SIDE_BY_SIDE) != 0, c.aboveAndBelow)
            << c.what << ": the next stage and the settings keep the layout";
        EXPECT_NE(bits & GRAPHICS_CALL_ICONS, 0) << c.what << ": the other view options stay";
        Press(VK_ESCAPE);
    }
    gboSplitScreenHorizontal = savedLayout;
}

// The force-feedback setting belongs to the player on the pausing controller; a controller no
// player uses falls back to the first player's record.
TEST_F(PauseTest, TheFeedbackSettingIsThePausingPlayers)
{
    gpGame_Data->aPlayers[0].Controls.uControllerNumber = 0;
    gpGame_Data->aPlayers[1].Controls.uControllerNumber = 3;
    for (const auto& [controller, player] : {std::pair{0, 0}, std::pair{3, 1}, std::pair{7, 0}}) {
        DoPauseMode(controller);
        EXPECT_EQ(PausingPlayer(), player) << controller;
    }
}

TEST_F(PauseTest, LosingTheFocusPausesAndResumingClearsIt)
{
    gboDeactivatePause = 1;
    EXPECT_EQ(StartPauseMenu(), 1);
    PausePollInput();
    Press(VK_RETURN);
    EXPECT_EQ(gboDeactivatePause, 0);
    EXPECT_EQ(StartPauseMenu(), 0);
}

class PauseRectTest : public DisplayTest {};

// The rectangle takes the palette colour nearest to the one asked for, on the back surface when
// no surface is given; a fill the surface refuses (an empty rectangle) is reported and still
// answers 1.
TEST_F(PauseRectTest, FillsWithTheNearestPaletteColour)
{
    Open(8);
    for (int i = 0; i < 256; ++i)
        d2d->PrimarySurface.Palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
    EXPECT_EQ(FillPauseRect(nullptr, 10, 20, 30, 5, 199, 56, 9), 1);
    const auto pixels = Pixels(&d2d->BackSurface, 9, 19, 32, 7);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 32; ++column) {
            const bool inside = row >= 1 && row <= 5 && column >= 1 && column <= 30;
            EXPECT_EQ(pixels[row][column], inside ? 199u : 0u) << row << " " << column;
        }
    }
    EXPECT_EQ(FillPauseRect(&d2d->PrimarySurface, 0, 0, 2, 2, 50, 205, 7), 1);
    EXPECT_EQ(Pixels(&d2d->PrimarySurface, 0, 0, 1, 1)[0][0], 50u);
    EXPECT_EQ(Pixels(&d2d->BackSurface, 0, 0, 1, 1)[0][0], 0u) << "the surface given is filled, not the back";

    ReportCapture output;
    EXPECT_EQ(FillPauseRect(nullptr, 10, 20, 0, 5, 255, 0, 7), 1);
    EXPECT_TRUE(output.Has("TRYDD failed")) << output.Text();
    EXPECT_TRUE(output.Has("Pause")) << output.Text();
}

}  // namespace
