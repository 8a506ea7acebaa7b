#include "frontend/screenwipe.h"

#include "common/gameinfo.h"
#include "engine/3d/ff.h"
#include "engine/sys/display.h"
#include "engine/sys/wipe.h"
#include "frontend/menutree.h"
#include "frontend_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kOne = 65536.0;

class SlideTest : public testing::Test {
protected:
    void SetUp() override
    {
        QvResetWipes();
        QvSetWipesInstant(0);
        ScreenWipe_Reset();
        QvInitMenu(&mTarget, "", QV_MENU_NO_TEXT_ID, &mPlace, nullptr, nullptr);
    }

    void TearDown() override { QvSetWipesInstant(0); }

    static std::pair<double, double> View()
    {
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        std::int32_t scale = 0;
        ScreenWipe_GetOffset(&dx, &dy, &scale);
        EXPECT_EQ(scale, QV_FIXED_ONE);
        return {0.5 - dx / kOne, 0.5 - dy / kOne};
    }

    MENU_CANVAS_POSITION mPlace = {0x12B85, 0x8000};
    QV_MENU mTarget{};
};

// The slide eases out over 13 steps: the k-th reading of its wipe is 1 - (13 - k)(14 - k) / 182
// and the 13th is 1.0; across the canvas the view moves by v squared, down it by v.
TEST_F(SlideTest, TheViewEasesOutToTheTargetInThirteenStepsAndTheStateChangesAtTheSixth)
{
    ScreenWipe_Start(&MainMenu, &mTarget);
    const double dx = mPlace.x / kOne - 0.5;
    const double dy = mPlace.y / kOne;
    for (int step = 1; step <= SLIDE_STEPS; ++step) {
        const SlideState state = ScreenWipe_Step();
        const int k = step - 1;
        const double v = step == SLIDE_STEPS ? 1.0 : 1.0 - (13.0 - k) * (14.0 - k) / 182.0;
        const auto [x, y] = View();
        EXPECT_NEAR(x, 0.5 + v * v * dx, 1e-4) << "step " << step;
        EXPECT_NEAR(y, v * dy, 1e-4) << "step " << step;
        EXPECT_EQ(state, step < 6 ? SLIDE_FIRST_HALF : SLIDE_PAST_MIDDLE) << "step " << step;
    }
    EXPECT_EQ(ScreenWipe_Step(), SLIDE_ENDED);
    EXPECT_EQ(ScreenWipe_GetState(), SLIDE_ENDED);
}

// The hand-over menus have no place: the view stays, and the slide still takes its steps,
// reporting the hand-over from the sixth; the rally school's also marks its event in the game
// record.
TEST_F(SlideTest, ASlideToAHandOverMenuStaysPutAndReportsItsCodeFromTheSixthStep)
{
    const struct {
        QV_MENU* target;
        SlideState code;
    } kCases[] = {{&StartGameMenu, SLIDE_PAST_MIDDLE_TO_GAME}, {&GoToRallySchoolMenu, SLIDE_PAST_MIDDLE_TO_SCHOOL}};
    for (const auto& c : kCases) {
        pGameInfo->uArrangement = 0;
        QvInitMenu(c.target, "", QV_MENU_NO_TEXT_ID, nullptr, nullptr, nullptr);
        ScreenWipe_Start(&MainMenu, c.target);
        for (int step = 1; step <= SLIDE_STEPS; ++step) {
            EXPECT_EQ(ScreenWipe_Step(), step < 6 ? SLIDE_FIRST_HALF : c.code) << step;
            EXPECT_EQ(View(), (std::pair<double, double>{0.5, 0.0})) << step;
        }
        EXPECT_EQ(ScreenWipe_Step(), SLIDE_ENDED);
        EXPECT_EQ((pGameInfo->uArrangement & ARRANGEMENT_RALLY_SCHOOL) != 0, c.code == SLIDE_PAST_MIDDLE_TO_SCHOOL);
    }
}

TEST_F(SlideTest, WithInstantWipesTheViewStandsOnTheTargetAfterTheFirstStepAndTheStepsStillRun)
{
    QvSetWipesInstant(1);
    ScreenWipe_Start(&MainMenu, &mTarget);
    ScreenWipe_Step();
    EXPECT_EQ(View(), (std::pair<double, double>{mPlace.x / kOne, mPlace.y / kOne}));
    int steps = 1;
    while (ScreenWipe_Step() != SLIDE_ENDED)
        ++steps;
    EXPECT_EQ(steps, SLIDE_STEPS);
}

TEST_F(SlideTest, AMenusOffsetIsItsPlaceLessTheView)
{
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    ScreenWipe_OffsetOf(&mTarget, &dx, &dy);
    EXPECT_EQ(dx, mPlace.x - SLIDE_HOME_X);
    EXPECT_EQ(dy, mPlace.y - SLIDE_HOME_Y);
    ScreenWipe_OffsetOf(&StartGameMenu, &dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

class SwingTest : public testing::Test {
protected:
    void SetUp() override
    {
        QvBuildTrigTables();
        mDisplay.Width = 640;
        mDisplay.Height = 480;
        mSaved = d2d;
        d2d = &mDisplay;
        QvResetWipes();
        QvSetWipesInstant(0);
    }

    void TearDown() override { d2d = mSaved; }

    QV_2D_DEVICE mDisplay{};
    QV_2D_DEVICE* mSaved = nullptr;
};

// Points of the tilted ellipse (radii 464 and 388 pixels, tilt 227/4096 of a turn) as fractions
// of a 640 x 480 screen.
TEST_F(SwingTest, ThePanelsSwingOnATiltedEllipse)
{
    const double tilt = std::tan(227.0 / 4096.0 * 2 * M_PI);
    const struct {
        std::int16_t angle;
        double x, y;
    } kCases[] = {
        {0, 0.5 - tilt * 388 / 640, 388.0 / 480},
        {1024, 0.5 + 464.0 / 640, 0.0},
        {2048, 0.5 + tilt * 388 / 640, -388.0 / 480},
        {2582, 0.5 + (464 * std::sin(2582 * 2 * M_PI / 4096) - tilt * 388 * std::cos(2582 * 2 * M_PI / 4096)) / 640,
         388 * std::cos(2582 * 2 * M_PI / 4096) / 480},
    };
    for (const auto& c : kCases) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        SwingPosition(&MenuSwing, c.angle, &x, &y);
        EXPECT_NEAR(x / kOne, c.x, 2e-3) << c.angle;
        EXPECT_NEAR(y / kOne, c.y, 2e-3) << c.angle;
    }
}

// Each item swings in after its own delay and comes to rest at its angle; the swing is over when
// the last item has arrived, and swinging out ends at the exit angle.
TEST_F(SwingTest, ItemsSwingInAfterTheirDelaysToTheirRestAnglesAndOutToTheExitAngle)
{
    constexpr SwingItem kItems[] = {{3299, 2582, 2104, 0, 0}, {3299, 2696, 2104, 2, 2}, {3299, 2798, 2104, 4, 4}};
    SwingSlot slots[3] = {};
    StartSwing(&MenuSwing, kItems, slots, 3, true);
    int ticks = 0;
    while (!UpdateSwing(&MenuSwing, slots, 3))
        ++ticks;
    EXPECT_EQ(ticks, SWING_STEPS + 4);
    for (int i = 0; i < 3; ++i) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        SwingPosition(&MenuSwing, kItems[i].restAngle, &x, &y);
        EXPECT_EQ(slots[i].x, x) << i;
        EXPECT_EQ(slots[i].y, y) << i;
    }
    StartSwing(&MenuSwing, kItems, slots, 3, false);
    while (!UpdateSwing(&MenuSwing, slots, 3)) {
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    SwingPosition(&MenuSwing, 2104, &x, &y);
    EXPECT_EQ(slots[0].x, x);
    StopSwing(&MenuSwing, kItems, slots, 3);
    EXPECT_TRUE(UpdateSwing(&MenuSwing, slots, 3));
}

using frontend_fixture::FrontendTest;

// The canvas window follows the view; a view whose window would leave the canvas draws nothing
// and the previous picture stays.
TEST_F(FrontendTest, TheCanvasIsDrawnAtTheViewAndNothingIsDrawnOutsideIt)
{
    StartFrontend();
    QvClearSurface(&d2d->BackSurface);
    DrawMenuBackdrop(SLIDE_HOME_X, SLIDE_HOME_Y);
    const int drawn = PixelsOf(d2d->BackSurface, 0, 0, 639, 479, 0);
    EXPECT_LT(drawn, 640 * 480 / 10) << "the canvas covers the screen";
    QvClearSurface(&d2d->BackSurface);
    const struct {
        std::int32_t x, y;
    } kOutside[] = {{-0x10000, 0}, {0x30000, 0}, {0x8000, -0x10000}, {0x8000, 0x10000}};
    for (const auto& view : kOutside) {
        DrawMenuBackdrop(view.x, view.y);
        EXPECT_EQ(PixelsOf(d2d->BackSurface, 0, 0, 639, 479, 0), 640 * 480) << view.x << "," << view.y;
    }
}

}  // namespace
