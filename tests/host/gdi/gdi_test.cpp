#include "host/gdi/gdi.h"

#include "host/ddraw/ddraw_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kBackground = 0x21;

// The letter I of the built-in alphabet: a bar over and under a stem in the middle column.
constexpr int kStemColumn = 2;

class TextOutTest : public DirectDrawTest {
protected:
    // A surface of the given depth filled with the background, and its device context with
    // the given font selected and a transparent background.
    HDC Open(DWORD bits, int fontHeight, int weight = FW_NORMAL)
    {
        DirectDrawTest::Open(320, 240, bits);
        surface_ = Plain(64, 32, bits);
        Fill(surface_, kBackground);
        font_ = CreateFont(fontHeight, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, 0, 0, 0, "Arial");
        EXPECT_NE(font_, nullptr);
        HDC dc = nullptr;
        EXPECT_EQ(surface_->GetDC(&dc), DD_OK);
        SelectObject(dc, font_);
        SetBkMode(dc, TRANSPARENT);
        return dc;
    }

    void Close(HDC dc)
    {
        EXPECT_EQ(surface_->ReleaseDC(dc), DD_OK);
        EXPECT_EQ(DeleteObject(font_), TRUE);
    }

    // The columns of row y that differ from the background.
    std::vector<int> InkedColumns(int y)
    {
        std::vector<int> columns;
        const std::vector<DWORD> row = Pixels(surface_)[y];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            if (row[x] != kBackground) {
                columns.push_back(x);
            }
        }
        return columns;
    }

    IDirectDrawSurface* surface_ = nullptr;
    HFONT font_ = nullptr;
};

TEST_F(TextOutTest, TextIsDrawnWhereAskedInTheSurfacesPixelFormat)
{
    struct Case {
        DWORD bits;
        COLORREF colour;
        DWORD expected;
    };
    // 16 bits: 5-6-5. 8 bits without a palette: packed 3-3-2.
    constexpr Case kCases[] = {
        {16, RGB(255, 255, 255), 0xFFFF},
        {16, RGB(255, 0, 0), 0xF800},
        {16, RGB(0, 0, 255), 0x001F},
        {8, RGB(255, 255, 255), 0xFF},
        {8, RGB(0, 255, 0), 0x1C},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, colour " << std::hex << c.colour);
        HDC dc = Open(c.bits, 8);
        SetTextColor(dc, c.colour);
        ASSERT_EQ(TextOut(dc, 10, 4, "I", 1), TRUE);
        Close(dc);
        const auto pixels = Pixels(surface_);
        EXPECT_EQ(pixels[4][10 + kStemColumn], c.expected);
        EXPECT_EQ(pixels[7][10 + kStemColumn], c.expected);
        EXPECT_EQ(pixels[10][10 + kStemColumn], c.expected);
        EXPECT_EQ(pixels[7][10], kBackground);
        EXPECT_EQ(pixels[3][10 + kStemColumn], kBackground);
        EXPECT_EQ(pixels[11][10 + kStemColumn], kBackground);
        TearDown();
        surfaces_.clear();
        dd_ = nullptr;
        dd2_ = nullptr;
    }
}

TEST_F(TextOutTest, AnEightBitSurfaceTakesTheNearestColourOfThePaletteOnTheScreen)
{
    DirectDrawTest::Open(320, 240, 8);
    DDSURFACEDESC chain = FlipChainDesc();
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd2_->CreateSurface(&chain, &primary, nullptr), DD_OK);
    surfaces_.push_back(primary);
    PALETTEENTRY entries[256] = {};
    entries[7] = {250, 10, 0, 0};
    entries[9] = {0, 0, 200, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd2_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(primary->SetPalette(palette), DD_OK);
    palette->Release();
    DDSCAPS backCaps = {DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&backCaps, &back), DD_OK);
    surfaces_.push_back(back);

    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    SetTextColor(dc, RGB(255, 0, 0));
    TextOut(dc, 0, 0, "I", 1);
    SetTextColor(dc, RGB(0, 0, 255));
    TextOut(dc, 20, 0, "I", 1);
    ASSERT_EQ(back->ReleaseDC(dc), DD_OK);
    // No font selected: the default font of 16 rows draws two pixels a dot.
    const auto pixels = Pixels(back);
    EXPECT_EQ(pixels[6][2 * kStemColumn], 7u);
    EXPECT_EQ(pixels[6][20 + 2 * kStemColumn], 9u);
}

TEST_F(TextOutTest, TallFontsScaleTheAlphabetAndBoldOnesThickenIt)
{
    struct Case {
        int height;
        int weight;
        std::vector<int> stem;
    };
    // Height 24 draws three pixels a dot, centred in the cell of 24 rows: the stem's row 3 is
    // at 3 * 3; bold adds a pixel on the right of every dot.
    const Case kCases[] = {
        {24, FW_THIN, {6, 7, 8}},
        {24, FW_BOLD, {6, 7, 8, 9}},
        {-24, FW_NORMAL, {6, 7, 8}},
        {0, FW_NORMAL, {4, 5}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << ", weight " << c.weight);
        HDC dc = Open(16, c.height, c.weight);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOut(dc, 0, 0, "I", 1);
        Close(dc);
        const int scale = c.height == 0 ? 2 : 3;
        EXPECT_EQ(InkedColumns(3 * scale), c.stem);
        TearDown();
        surfaces_.clear();
        dd_ = nullptr;
        dd2_ = nullptr;
    }
}

TEST_F(TextOutTest, TextPastTheEdgesIsCutAndLowerCaseDrawsAsCapitals)
{
    HDC dc = Open(16, 8);
    SetTextColor(dc, RGB(255, 255, 255));
    EXPECT_EQ(TextOut(dc, -4, -3, "III", 3), TRUE);
    EXPECT_EQ(TextOut(dc, 60, 28, "IIII", 4), TRUE);
    EXPECT_EQ(TextOut(dc, -1000, 1000, "I", 1), TRUE);
    EXPECT_EQ(TextOut(dc, 20, 10, "i", 1), TRUE);
    EXPECT_EQ(TextOut(dc, 30, 10, "I", 1), TRUE);
    EXPECT_EQ(TextOut(dc, 0, 0, nullptr, 1), FALSE);
    EXPECT_EQ(TextOut(nullptr, 0, 0, "I", 1), FALSE);
    Close(dc);
    // The first I's stem is at column -2, its neighbours' at 4 and 10; rows from -3.
    EXPECT_EQ(InkedColumns(0), (std::vector<int>{4, 10}));
    // The last string starts at 60: only its first I's left edge and stem are inside.
    EXPECT_EQ(InkedColumns(28), (std::vector<int>{61, 62, 63}));
    const auto pixels = Pixels(surface_);
    for (int y = 10; y < 17; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(pixels[y][20 + x], pixels[y][30 + x]) << x << "," << y;
        }
    }
}

TEST(GdiFont, SlotsRunOutAndComeBackWhenDeleted)
{
    std::vector<HFONT> fonts;
    for (HFONT font; (font = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")) != nullptr;) {
        fonts.push_back(font);
        ASSERT_LE(fonts.size(), 64u);
    }
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(DeleteObject(fonts.back()), TRUE);
    EXPECT_EQ(DeleteObject(fonts.back()), FALSE);
    EXPECT_NE(CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"), nullptr);
    for (HFONT font : fonts) {
        EXPECT_EQ(DeleteObject(font), TRUE);
    }
}

}  // namespace
