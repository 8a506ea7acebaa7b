#include "frontend/widgets.h"

#include "frontend/startup.h"
#include "frontend_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using frontend_fixture::FrontendTest;

std::vector<BYTE> Pixels(QV_SURFACE& surface)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(surface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<BYTE> pixels;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        const BYTE* row = static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch;
        pixels.insert(pixels.end(), row, row + desc.dwWidth);
    }
    EXPECT_EQ(surface.lpSurface->Unlock(nullptr), DD_OK);
    return pixels;
}

// A value item that wraps shows both arrows at every value; one that does not shows only the way
// it can still go.
TEST_F(FrontendTest, TheValueArrowsShowTheWaysAnItemCanStep)
{
    StartOnMainMenu();
    QV_MENU menu{};
    QvInitMenu(&menu, "", QV_MENU_NO_TEXT_ID, nullptr, nullptr, nullptr);
    QvAddMenuValueItem(&menu, "", QV_MENU_NO_TEXT_ID, 3, 0, 0, nullptr);
    QvSetMenuFonts(&menu, gpFrontendFonts[FONT_TITLE], gpFrontendFonts[FONT_OPTIONS], gpFrontendFonts[FONT_OP_RED],
                   gpFrontendFonts[FONT_OPT_GREY]);
    QV_MENU_ITEM& item = menu.aItems[0];
    const struct {
        BYTE wraps;
        int value;
        bool less, more;
    } kCases[] = {{1, 0, true, true}, {1, 2, true, true}, {0, 0, false, true}, {0, 1, true, true}, {0, 2, true, false}};
    constexpr int kX = 320;
    for (const auto& c : kCases) {
        item.boWraps = c.wraps;
        item.nValue = c.value;
        QvClearSurface(&d2d->BackSurface);
        DrawMenuItem(&menu, &item, (kX << 16) / 640, -0x3333, "", TRUE, ALIGN_TOP | ALIGN_LEFT, TRUE, FALSE);
        const int less = PixelsOf(d2d->BackSurface, kX - 22, 0, kX - 3, 479, mkdata::kInkRed);
        const int more = PixelsOf(d2d->BackSurface, kX + 4, 0, kX + 24, 479, mkdata::kInkRed);
        EXPECT_EQ(less > 0, c.less) << int{c.wraps} << "/" << c.value;
        EXPECT_EQ(more > 0, c.more) << int{c.wraps} << "/" << c.value;
    }
}

TEST_F(FrontendTest, AHighlightBoxIsClippedToTheScreen)
{
    StartFrontend();
    const struct {
        int left, top, width, height;
        bool kept;
        int clippedLeft, clippedTop, clippedWidth, clippedHeight;
    } kCases[] = {
        {-10, 5, 50, 33, true, 0, 5, 40, 33},
        {620, 470, 50, 33, true, 620, 470, 20, 10},
        {100, -40, 60, 33, false, 100, 0, 60, -7},
        {700, 100, 50, 33, false, 700, 100, -60, 33},
    };
    for (const auto& c : kCases) {
        int left = c.left;
        int top = c.top;
        int width = c.width;
        int height = c.height;
        EXPECT_EQ(ClipToScreen(&left, &top, &width, &height), c.kept) << c.left << "," << c.top;
        EXPECT_EQ(left, c.clippedLeft);
        EXPECT_EQ(top, c.clippedTop);
        EXPECT_EQ(width, c.clippedWidth);
        EXPECT_EQ(height, c.clippedHeight);
    }
}

// The strip between the two end caps is stretched from the middle picture's own 17 columns, not
// from the padding its surface carries beyond them: the panel is drawn whole, with no gap
// before its right cap.
TEST_F(FrontendTest, AnLcdPanelIsDrawnWholeFromCapToCap)
{
    StartOnMainMenu();
    for (const std::int32_t width : {0x2000, 0x4000, 0x6666, 0x9999}) {
        QvClearSurface(&d2d->BackSurface);
        DrawLcdPanel(0x2000, 0x8000, width, "", FALSE);
        const int left = 640 * 0x2000 >> 16;
        const int right = left + (640 * width >> 16) - 1;
        const int middle = (480 * (0x8000 - 0x147) >> 16) + 17;
        EXPECT_EQ(PixelsOf(d2d->BackSurface, left, middle, right, middle, 0), 0) << width;
        EXPECT_EQ(PixelsOf(d2d->BackSurface, right + 1, middle, 639, middle, 0), 639 - right) << width;
    }
}

// The unscaled twin takes its position in pixels: on the 640 x 480 screen it prints what the
// scaled one prints at the same place, in the item's state colour.
TEST_F(FrontendTest, TheUnscaledItemTextPrintsAtItsPixelInTheItemsState)
{
    StartOnMainMenu();
    QV_MENU menu{};
    QvInitMenu(&menu, "", QV_MENU_NO_TEXT_ID, nullptr, nullptr, nullptr);
    QvAddMenuItem(&menu, "", QV_MENU_NO_TEXT_ID);
    QvAddMenuItem(&menu, "", QV_MENU_NO_TEXT_ID);
    QvSetMenuFonts(&menu, gpFrontendFonts[FONT_TITLE], gpFrontendFonts[FONT_OPTIONS], gpFrontendFonts[FONT_OP_RED],
                   gpFrontendFonts[FONT_OPT_GREY]);
    for (QV_MENU_ITEM* item : {&menu.aItems[0], &menu.aItems[1]}) {
        QvClearSurface(&d2d->BackSurface);
        DrawMenuItemText(&menu, item, 0x4000, 0x4000, "SLOT", 0x10000, ALIGN_TOP | ALIGN_LEFT);
        const std::vector<BYTE> scaled = Pixels(d2d->BackSurface);
        QvClearSurface(&d2d->BackSurface);
        DrawMenuItemTextUnscaled(&menu, item, 160, 120, "SLOT", 0x10000, ALIGN_TOP | ALIGN_LEFT);
        EXPECT_TRUE(Pixels(d2d->BackSurface) == scaled);
        const int red = PixelsOf(d2d->BackSurface, 160, 120, 360, 160, mkdata::kInkRed);
        EXPECT_EQ(red > 0, item == &menu.aItems[menu.nCurrentItem]) << "the current item alone is red";
        EXPECT_LT(PixelsOf(d2d->BackSurface, 160, 120, 360, 160, 0), 201 * 41) << "printed there";
    }
}

// The strip lies eight pixels below the slider's position; its knob stands at the top, moved along
// by value / range of the strip's and the knob's widths (128 and 12 in the demo pictures). An empty
// range draws the strip alone.
TEST_F(FrontendTest, ASlidersKnobStandsAlongItsStripByItsValue)
{
    StartOnMainMenu();
    constexpr int kLeft = 160;
    constexpr int kTop = 240;
    const struct {
        int range, value, knob;
    } kCases[] = {{4, 0, kLeft}, {4, 2, kLeft + 70}, {4, 4, kLeft + 140}, {5, 1, kLeft + 28}, {0, 3, -1}};
    for (const auto& c : kCases) {
        QvClearSurface(&d2d->BackSurface);
        DrawSlider((kLeft << 16) / 640, (kTop << 16) / 480, c.range, c.value);
        EXPECT_EQ(PixelsOf(d2d->BackSurface, kLeft, kTop + 8, kLeft + 127, kTop + 15, 0), 0) << "the whole strip";
        const int above = PixelsOf(d2d->BackSurface, 0, kTop, 639, kTop + 7, 0);
        if (c.knob < 0) {
            EXPECT_EQ(above, 640 * 8) << "no knob for range " << c.range;
            continue;
        }
        EXPECT_EQ(above, 640 * 8 - 12 * 8) << c.range << "/" << c.value;
        EXPECT_EQ(PixelsOf(d2d->BackSurface, c.knob, kTop, c.knob + 11, kTop + 7, 0), 0) << c.range << "/" << c.value;
    }
}

TEST_F(FrontendTest, ALightRowOfOneDrawsNothing)
{
    StartOnMainMenu();
    QvClearSurface(&d2d->BackSurface);
    DrawLedRow(0x8000, 0x8000, 1, 1, FALSE, TRUE, TRUE);
    EXPECT_EQ(PixelsOf(d2d->BackSurface, 0, 0, 639, 479, 0), 640 * 480);
    DrawLedRow(0x8000, 0x8000, 4, 2, FALSE, TRUE, TRUE);
    EXPECT_LT(PixelsOf(d2d->BackSurface, 0, 0, 639, 479, 0), 640 * 480);
}

}  // namespace
