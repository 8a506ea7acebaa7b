#include "frontend/mainmenu.h"

#include "engine/3d/actor.h"
#include "engine/sys/wipe.h"
#include "frontend/screenwipe.h"
#include "frontend_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using frontend_fixture::FrontendTest;

constexpr std::int32_t kTurn = 0x10000;

// Crossing the ends of the wheel turns it the short way: the turn starts one turn further on (or
// back), so that the wipe to the new item's angle is the short arc.
TEST(MainMenuWheel, CrossingTheEndsTurnsTheShortWay)
{
    const struct {
        int last, current;
        std::int32_t start;
    } kCases[] = {
        {0, 6, MainMenuWheelTargets[0] + kTurn},
        {6, 0, MainMenuWheelTargets[6] - kTurn},
        {0, 1, MainMenuWheelTargets[0]},
        {3, 2, MainMenuWheelTargets[3]},
        {5, 6, MainMenuWheelTargets[5]},
    };
    for (const auto& c : kCases) {
        const std::int32_t start = WheelTurnStart(MainMenuWheelTargets[c.last], c.last, c.current);
        EXPECT_EQ(start, c.start) << c.last << " to " << c.current;
        EXPECT_LE(std::abs(MainMenuWheelTargets[c.current] - start), kTurn / 2) << c.last << " to " << c.current;
    }
}

// With animated slides the wheel turns over eight ticks; from the first item to the last it
// passes only through the arc between them, never the long way round.
TEST_F(FrontendTest, TheWheelTurnsTheShortArcAcrossItsEnds)
{
    StartOnMainMenu();
    QvSetWipesInstant(0);
    HostSetKeyState(VK_LEFT, true);
    Tick();
    HostSetKeyState(VK_LEFT, false);
    EXPECT_EQ(MainMenu.nCurrentItem, 6);
    std::int32_t least = GetMainMenuWheel();
    std::int32_t most = GetMainMenuWheel();
    for (int tick = 0; tick < MAIN_MENU_WHEEL_STEPS; ++tick) {
        Tick();
        least = std::min(least, GetMainMenuWheel());
        most = std::max(most, GetMainMenuWheel());
    }
    EXPECT_EQ(GetMainMenuWheel(), MainMenuWheelTargets[6]);
    EXPECT_GE(least, MainMenuWheelTargets[6]);
    EXPECT_LE(most, kTurn);
    EXPECT_FALSE(MainMenu.boSelectEnabled);
    Tick();
    EXPECT_TRUE(MainMenu.boSelectEnabled) << "select comes back once the wheel stands";
}

TEST_F(FrontendTest, TheMainMenuOpensOnTheRememberedItemButNeverOnQuit)
{
    const struct {
        BYTE remembered;
        int item;
    } kCases[] = {{3, 3}, {6, 0}, {200, 0}};
    for (const auto& c : kCases) {
        StartFrontend();
        pGameInfo->Options.uMainMenuPosition = c.remembered;
        QvActivateMenu(&MainMenu, 0);
        EXPECT_EQ(MainMenu.nCurrentItem, c.item) << static_cast<int>(c.remembered);
        QvResetAll();
        gboFrontendReinit = 1;
    }
}

// The label, the wheel's picture and the help line stand only while no slide runs; the item's
// object turns and is shown for one frame at a time.
TEST_F(FrontendTest, NothingButTheCanvasAndTheObjectIsDrawnWhileTheViewSlides)
{
    StartFrontend();
    Draw();
    EXPECT_EQ(PixelsOf(d2d->PrimarySurface, 150, 390, 490, 450, mkdata::kMenuLabelInk), 0) << "no label";
    EXPECT_EQ(PixelsOf(d2d->PrimarySurface, 0, 460, 639, 479, mkdata::kInkGrey), 0) << "no help line";
    for (int tick = 0; tick < 15; ++tick)
        Tick();
    Draw();
    EXPECT_GT(PixelsOf(d2d->PrimarySurface, 150, 390, 490, 450, mkdata::kMenuLabelInk), 200);
    QV_ACTOR* object = GetMainMenuObject(0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->uDrawMask, 0) << "hidden again after the frame that showed it";
}

TEST_F(FrontendTest, AMissingObjectLeavesItsItemWithoutOne)
{
    const std::filesystem::path file = std::filesystem::path(Home()) / "d/new_fe/OBJECTS/MAINMENU/Rally.C3D";
    std::filesystem::rename(file, file.string() + ".aside");
    StartOnMainMenu();
    std::filesystem::rename(file.string() + ".aside", file);
    EXPECT_EQ(GetMainMenuObject(1), nullptr);
    EXPECT_NE(GetMainMenuObject(0), nullptr);
    Press(VK_RIGHT);
    Draw();
    EXPECT_EQ(MainMenu.nCurrentItem, 1);
    EXPECT_EQ(QuitCode(), -1);
}

}  // namespace
