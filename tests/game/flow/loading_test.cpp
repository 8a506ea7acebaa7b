/*
 * Checks the loading screen by drawing it on a headless display and counting pixels of the frame
 * presented last. The fixture writes the demo data and keeps the loading palette, whose ink, bar
 * and line colours are what the tests look for. A test opens a display, starts a game, sets the
 * flags or stage it needs, and only then calls Begin, because what the screen shows is settled
 * there. Calls to Loading_Step then advance the bar, and the frame is examined after them or after
 * Loading_End.
 */
#include "game/flow/loading.h"

#include "engine/3d/2dtri.h"
#include "engine/3d/3dinit.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "game/flow/gameservices.h"
#include "game/hud/endstage.h"
#include "host/backend/headless.h"
#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/loading.h"
#include "mkdata/pal.h"
#include "mkdata/stage.h"

#include "flow_fixture.h"

#include <array>
#include <cstdlib>
#include <string>

using namespace flow_fixture;

namespace {

// The count announced to Loading_Begin. The bar reaches its full width at this step and further
// calls leave it there.
constexpr int kSteps = 26;
constexpr const char* kBasePath = "d:\\game\\NZ\\1\\NZ1";

std::string Bytes(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The demo data's loading-screen files and game texts over a display of the resolution option.
class LoadingScreen : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(mkdata::WriteLoadingScreens(mHome.path() + "/d/game", mkdata::DemoStageShapes()));
        SetGameCDPath();
        LoadLanguageText();
        mPalette = mkdata::LoadingPalette();
    }

    // As the stage start-up does: the loading screen comes up on the display before the 3D device.
    void OpenDisplay(int option, DWORD depth)
    {
        gpGame_Data->Options.Graphics.uScreenSize = static_cast<BYTE>(option);
        // Static, so that a pointer to the palette stays valid after this function returns.
        static PALETTEENTRY palette[256];
        ASSERT_TRUE(QvInitialiseDisplay(palette, option, nullptr, depth, QV_PATH_HARD_DRIVE));
        QvInitialiseFonts(13);
    }

    // Set the mode, stage and school or finale flags before calling this: Loading_Begin chooses
    // the picture, fonts and texts from them.
    void Begin(const char* basePath)
    {
        Loading_Begin(basePath, kSteps);
        QvInit3D();
        QvInitialised2DTriangles();
    }

    // Pixels of the frame presented last, in the rectangle, that lie within 8 of the colour.
    static int PixelsNear(const PALETTEENTRY& colour, int x0, int y0, int x1, int y1)
    {
        const HostFrame& frame = HeadlessLastFrame();
        int count = 0;
        // The rectangle excludes x1 and y1 and is cut to the frame on the right and bottom. The
        // left and top are not cut, so x0 and y0 must not be negative.
        for (int y = y0; y < y1 && y < frame.height; ++y) {
            for (int x = x0; x < x1 && x < frame.width; ++x) {
                const std::uint32_t p = frame.pixels[static_cast<std::size_t>(y) * frame.width + x];
                // Pixels are 0xRRGGBB. A 16-bit display keeps five or six bits a channel, so
                // dropping the low three bits can move a value by up to 7, which the tolerance of
                // 8 admits.
                count += std::abs(static_cast<int>((p >> 16) & 0xFF) - colour.peRed) <= 8 &&
                                 std::abs(static_cast<int>((p >> 8) & 0xFF) - colour.peGreen) <= 8 &&
                                 std::abs(static_cast<int>(p & 0xFF) - colour.peBlue) <= 8
                             ? 1
                             : 0;
            }
        }
        return count;
    }

    // Gives the exact pixel, without tolerance or bounds check: x and y must lie inside the frame.
    static std::uint32_t PixelAt(int x, int y)
    {
        const HostFrame& frame = HeadlessLastFrame();
        return frame.pixels[static_cast<std::size_t>(y) * frame.width + x];
    }

    const PALETTEENTRY& Ink() const { return mPalette[mkdata::kLoadingInk]; }
    const PALETTEENTRY& Bar() const { return mPalette[mkdata::kLoadingBar]; }
    const PALETTEENTRY& Line() const { return mPalette[mkdata::kLoadingLine]; }

    std::array<PALETTEENTRY, 256> mPalette{};
};

TEST_F(LoadingScreen, ShowsThePictureAndTitleThenABarThatStopsAtTheAnnouncedCountWithItsLineFromTheSecondStep)
{
    OpenDisplay(2, QVID_16BIT);
    StartTimeTrial();
    Begin(kBasePath);
    EXPECT_TRUE(Loading_IsShown());
    EXPECT_NE(PixelAt(100, 100), 0u) << "the picture";
    EXPECT_EQ(PixelAt(639, 100), 0u) << "the picture stops a pixel short of the right";
    EXPECT_EQ(PixelAt(100, 479), 0u) << "and of the bottom";
    // Positions "down" are fractions of the height in 65536ths: 0x6BC6 is 27590, and 27590 x 480 /
    // 65536 gives row 202, the last row of this rectangle.
    EXPECT_GT(PixelsNear(Ink(), 386, 150, 640, 203), 50) << "the title ends on the line 0x6BC6 down";
    EXPECT_GT(PixelsNear(Ink(), 386, 234, 640, 300), 50) << "the stage line and the stage information";
    EXPECT_EQ(PixelsNear(Ink(), 0, 0, 380, 480), 0);

    Loading_Step();
    EXPECT_EQ(PixelsNear(Bar(), 0, 0, 640, 480), 0) << "step 0 draws no bar";
    EXPECT_EQ(PixelsNear(Line(), 0, 205, 640, 206), 0) << "the first step only loads the line";
    Loading_Step();
    // The first call drew step 0, so this second one draws step 1. 136320 / 16640 is 8.19, cut to
    // 8 pixels, and the bar is 13 rows high.
    EXPECT_EQ(PixelsNear(Bar(), 386, 216, 640, 229), 8 * 13) << "step 1: 640 x 213 / 16640 pixels wide";
    EXPECT_EQ(PixelsNear(Line(), 386, 205, 640, 206), 216);
    // With the two calls above this makes 42, well past the 26 announced, so the counter has to
    // stop by itself for the next two checks to hold.
    for (int i = 0; i < 40; ++i)
        Loading_Step();
    EXPECT_EQ(LoadingStep(), kSteps);
    EXPECT_EQ(PixelsNear(Bar(), 0, 0, 640, 480), 213 * 13) << "213/640 of the screen at the announced count";

    Loading_End();
    EXPECT_FALSE(gboLoadingScreenUp);
    EXPECT_EQ(PixelsNear(Bar(), 0, 0, 640, 480), 0) << "both buffers end black";
}

// Once the screen is down its picture is no longer shown: a step after it draws no bar over the
// stage, from a bar surface the stage's screen change frees.
TEST_F(LoadingScreen, OnceTakenDownItDrawsNoBarForALaterStep)
{
    OpenDisplay(2, QVID_16BIT);
    StartTimeTrial();
    Begin(kBasePath);
    // Three calls draw steps 0, 1 and 2, so a bar 16 pixels wide (640 x 2 x 213 / 16640) is up
    // before the screen is taken down.
    for (int i = 0; i < 3; ++i)
        Loading_Step();
    Loading_End();
    EXPECT_FALSE(Loading_IsShown());
    Loading_Step();
    EXPECT_EQ(PixelsNear(Bar(), 0, 0, 640, 480), 0);
    EXPECT_EQ(PixelsNear(Line(), 0, 0, 640, 480), 0);
}

// A secret stage's fonts lie in its own folder, as a country's do under the resolution's folder.
TEST_F(LoadingScreen, ASecretStageTakesItsFontsFromItsFolderOfTheResolution)
{
    for (const std::string font : {"Title.fon", "Data.fon"})
        mHome.Write("d/game/SECRET/DANGER/FONT/640/" + font, mHome.Read("d/game/NZ/FONT/640/" + font));
    OpenDisplay(2, QVID_16BIT);
    StartTimeTrial();
    gpGame_Data->uMode |= MODE_SECRET_STAGE_EVENT;
    Begin(kBasePath);
    EXPECT_GT(PixelsNear(Ink(), 386, 150, 640, 203), 50) << "the title in the secret stage's title font";
}

TEST_F(LoadingScreen, OnANarrowScreenTakesTheNarrowPictureWithTheBarHigherAndAShorterLine)
{
    OpenDisplay(0, QVID_16BIT);
    StartTimeTrial();
    Begin(kBasePath);
    EXPECT_TRUE(Loading_IsShown()) << "the .LOL picture";
    for (int i = 0; i < 2; ++i)
        Loading_Step();
    // At step 1 the width is 320 x 213 / 16640, cut to 4, and the height of 6.5 is cut to 6, which
    // gives rows 106 to 111.
    EXPECT_EQ(PixelsNear(Bar(), 175, 106, 320, 112), 4 * 6) << "x 350 x 320 / 640, y 106, 13 x 240 / 480 high";
    EXPECT_EQ(PixelsNear(Line(), 175, 102, 320, 103), 141);
}

// A resolution option as OpenDisplay takes it, with the frame size expected from it.
struct Screen {
    int option;
    int width;
    int height;
};

class LoadingScreenAtResolution : public LoadingScreen, public ::testing::WithParamInterface<Screen> {};

// At every resolution the title, the stage lines, the bar and its line start on the picture's dark
// panel: the pixel just left of each of their rows' first pixel is the panel's.
TEST_P(LoadingScreenAtResolution, TheTextAndTheBarStartOnThePanel)
{
    const Screen screen = GetParam();
    OpenDisplay(screen.option, QVID_16BIT);
    StartTimeTrial();
    Begin(kBasePath);
    // These calls end on step 25, since the first draws step 0. That is enough to have both the
    // bar and its line on the screen.
    for (int i = 0; i < kSteps; ++i)
        Loading_Step();
    ASSERT_EQ(HeadlessLastFrame().width, screen.width);
    // Tests a single pixel by counting over a rectangle one pixel wide and high.
    const auto is = [](const PALETTEENTRY& colour, int x, int y) { return PixelsNear(colour, x, y, x + 1, y + 1) == 1; };
    const PALETTEENTRY& panel = mPalette[mkdata::kLoadingPanel];
    int rowsDrawn = 0;
    for (int y = 0; y < screen.height; ++y) {
        int x = 0;
        // Finds the row's first pixel in any of the three drawn colours. Reaching the screen's
        // width means the row has none, and it is skipped.
        while (x < screen.width && !is(Ink(), x, y) && !is(Bar(), x, y) && !is(Line(), x, y))
            ++x;
        if (x == screen.width)
            continue;
        ++rowsDrawn;
        // x > 0 is tested first, so that a row starting at the left edge fails without reading a
        // pixel at x = -1.
        EXPECT_TRUE(x > 0 && is(panel, x - 1, y)) << "row " << y << " starts at " << x;
    }
    // Without this the test would pass on a screen where nothing was drawn.
    EXPECT_GT(rowsDrawn, 40);
}

// The bar image is wide and tall enough for the widest screen's finished bar.
TEST_P(LoadingScreenAtResolution, TheFinishedBarIsDrawnWhole)
{
    const Screen screen = GetParam();
    OpenDisplay(screen.option, QVID_16BIT);
    StartTimeTrial();
    Begin(kBasePath);
    // One call more than kSteps, because the first draws step 0: 27 calls are needed to reach step
    // 26.
    for (int i = 0; i <= kSteps; ++i)
        Loading_Step();
    // The height is cut to whole rows: 6, 10, 13 and 16 for screens 240, 384, 480 and 600 high.
    EXPECT_EQ(PixelsNear(Bar(), 0, 0, screen.width, screen.height),
              LoadingBarWidth(screen.width, kSteps) * (13 * screen.height / 480));
}

INSTANTIATE_TEST_SUITE_P(EveryResolution, LoadingScreenAtResolution,
                         ::testing::Values(Screen{0, 320, 240}, Screen{1, 512, 384}, Screen{2, 640, 480},
                                           Screen{3, 800, 600}));

// The software class sets the country's loading palette for the picture and the stage palette
// when the loading ends.
TEST_F(LoadingScreen, OnTheSoftwareClassTheLoadingPaletteShowsThePictureAndTheStagePaletteFollows)
{
    QvSetHardwareClass(6);
    OpenDisplay(2, QVID_8BIT);
    StartTimeTrial();
    // Every index gets the same colour, so any pixel shown through the stage palette reads
    // 0xC80A0A (200, 10, 10), whatever its index.
    for (PALETTEENTRY& entry : gaStagePalette)
        entry = {200, 10, 10, 0};
    Begin(kBasePath);
    EXPECT_GT(PixelsNear(Ink(), 386, 150, 640, 203), 50) << "the ink of the loading palette";
    for (int i = 0; i < 3; ++i)
        Loading_Step();
    EXPECT_GT(PixelsNear(Bar(), 386, 216, 640, 229), 0);
    Loading_End();
    QvPresentFrame();
    EXPECT_EQ(PixelAt(10, 10), 0xC80A0Au) << "a black index shown through the stage palette";
}

TEST_F(LoadingScreen, WithoutItsPictureNoBarIsDrawnButEveryStepPresents)
{
    OpenDisplay(2, QVID_16BIT);
    StartTimeTrial();
    gpGame_Data->uRallyStage = 2;
    Begin("d:\\game\\MC\\9\\MC9");
    EXPECT_FALSE(Loading_IsShown());
    // A 16-bit fill value, five bits red, six green and five blue, with the colour it should show
    // as.
    struct Mark {
        WORD fill;
        PALETTEENTRY shown;
    };
    constexpr Mark kMarks[] = {{0xF800, {255, 0, 0, 0}}, {0x07E0, {0, 255, 0, 0}}, {0x001F, {0, 0, 255, 0}}};
    for (const Mark& mark : kMarks) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = mark.fill;
        // Fills the back buffer with a colour that differs on each pass, so a frame left from an
        // earlier present cannot satisfy the check after the step.
        ASSERT_EQ(d2d->BackSurface.lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        Loading_Step();
        EXPECT_EQ(PixelsNear(mark.shown, 0, 0, 640, 480), 640 * 480) << "each step presents";
    }
    // With no picture the steps are not counted either, although each presents.
    EXPECT_EQ(LoadingStep(), 0);
    EXPECT_EQ(PixelsNear(Bar(), 0, 0, 640, 480), 0);
}

TEST_F(LoadingScreen, TheRallySchoolShowsItsLevelAndTaskWithoutABar)
{
    OpenDisplay(2, QVID_16BIT);
    StartTimeTrial();
    gboInRallySchool = TRUE;
    // Packs two numbers into the byte, 1 from bit 3 and 2 from bit 5: 8 + 64 = 72.
    gpGame_Data->uSchoolState = static_cast<BYTE>((1 << 3) | (2 << 5));
    mHome.Write("d/game/rallschl/images/loading/r_school.bmp",
                Bytes(mkdata::MakeLoadingPicture(640, 480)));
    mHome.Write("d/game/rallschl/fonts/loading/640/font.fon",
                Bytes(mkdata::MakeDemoFont(1, mkdata::kLoadingInk, Ink())));
    Begin(kBasePath);
    EXPECT_TRUE(Loading_IsShown());
    // 0xD999 is 55705, and 55705 x 480 / 65536 gives row 408, inside this rectangle.
    EXPECT_GT(PixelsNear(Ink(), 0, 400, 640, 480), 50) << "the title 0xD999 down, centred";
    EXPECT_EQ(PixelsNear(Ink(), 386, 150, 640, 300), 0) << "no stage line or stage information";
    for (int i = 0; i < 3; ++i)
        Loading_Step();
    EXPECT_EQ(PixelsNear(Bar(), 0, 0, 640, 480), 0);
    gboInRallySchool = FALSE;
}

// The demo data's school picture: each row of the lesson's title has the same backdrop at both
// ends, so that no edge of the picture runs through the text.
TEST_F(LoadingScreen, TheRallySchoolTitleStandsOnOneBackdrop)
{
    OpenDisplay(2, QVID_16BIT);
    StartTimeTrial();
    gboInRallySchool = TRUE;
    gpGame_Data->uSchoolState = static_cast<BYTE>((0 << 3) | (2 << 5));
    Begin(kBasePath);
    ASSERT_TRUE(Loading_IsShown());
    int rowsDrawn = 0;
    for (int y = 0; y < 480; ++y) {
        int first = 0;
        while (first < 640 && PixelsNear(Ink(), first, y, first + 1, y + 1) == 0)
            ++first;
        if (first == 640)
            continue;
        int last = 639;
        // Needs no bound: the row has ink at first, so the search from the right stops there at
        // the latest.
        while (PixelsNear(Ink(), last, y, last + 1, y + 1) == 0)
            --last;
        ++rowsDrawn;
        // Keeps first - 1 and last + 1 inside the frame for PixelAt, which does not check them.
        ASSERT_TRUE(first > 0 && last < 639) << "row " << y;
        EXPECT_EQ(PixelAt(first - 1, y), PixelAt(last + 1, y)) << "row " << y;
    }
    EXPECT_GT(rowsDrawn, 10);
    gboInRallySchool = FALSE;
}

// Before the podium stage the country's congratulations screen takes the loading screen's place.
TEST_F(LoadingScreen, BeforeThePodiumStageTheCongratulationsScreenShowsTheFlagAndNoBar)
{
    OpenDisplay(2, QVID_16BIT);
    StartTimeTrial();
    std::array<PALETTEENTRY, 256> palette{};
    palette[1] = {0, 0, 200, 0};
    palette[2] = {250, 250, 250, 0};
    const std::vector<PALETTEENTRY> colours(palette.begin(), palette.end());
    mHome.Write("d/GAME/WELCOME/NEW/NEW.pal", Bytes(mkdata::MakePal(palette)));
    // The flag is a 32 x 24 image filled with index 1, so finding its colour in the bottom right
    // corner of the 640 x 480 frame shows that it was stretched.
    mHome.Write("d/GAME/WELCOME/NEW/flag_NEW.bmp",
                Bytes(mkdata::MakeBmp(32, 24, 8, colours, std::vector<std::uint8_t>(32 * 24, 1))));
    mHome.Write("d/GAME/WELCOME/NEW/fonts/main_NEW.fon", Bytes(mkdata::MakeDemoFont(2, 2, palette[2])));
    mHome.Write("d/GAME/WELCOME/NEW/fonts/NEW_wel.fon", Bytes(mkdata::MakeDemoFont(1, 2, palette[2])));
    gboFinaleDue = TRUE;
    Begin(kBasePath);
    EXPECT_FALSE(Loading_IsShown());
    EXPECT_EQ(PixelsNear(palette[1], 639, 479, 640, 480), 1) << "the flag stretched over the whole screen";
    // 0xB333 is 45875, and 45875 x 480 / 65536 gives row 336. Both fonts draw in index 2, which
    // the flag does not use.
    EXPECT_GT(PixelsNear(palette[2], 0, 330, 640, 380), 50) << "the text 0xB333 down";
    for (int i = 0; i < 3; ++i)
        Loading_Step();
    EXPECT_EQ(PixelsNear(Bar(), 0, 0, 640, 480), 0);
    // The flag is a global that outlives the test, so it is put back here.
    gboFinaleDue = FALSE;
}

}  // namespace
