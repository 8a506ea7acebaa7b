/*
 * Checks how fonts are loaded and how text is measured, aligned, wrapped and drawn, by printing to
 * an 8-bit back surface and reading the pixels back. The fixture builds a demo font in memory and
 * blanks the surface before a test body runs, so a nonzero pixel is ink and shows where the text
 * landed. Expected positions follow from the demo font's advance, space and line constants. The
 * loading tests pack a two-colour sheet into a font file instead, then cut it short or overwrite
 * chosen bytes and look for the matching report.
 */
#include "engine/sys/text.h"

#include "display_fixture.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "mkdata/fon.h"
#include "support/broken_file.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The demo font at its own size: glyphs 5 wide and 7 high, 1 pixel apart, spaces 4 wide and
// lines 7 + 2 apart; its ink is index 1.
constexpr int kAdvance = 6;
constexpr int kSpace = 4;
constexpr int kLine = 9;
const PALETTEENTRY kWhite = {255, 255, 255, 0};

class TextTest : public DisplayTest {
protected:
    void SetUp() override
    {
        QvInitialiseHeap(1 << 20);
        Open(8);
        // Room for two fonts: the demo font takes the first place, so a test can load just one
        // more. The capacity test counts on this.
        QvInitialiseFonts(2);
        demo_ = MakeFont(mkdata::MakeDemoFont(1, 1, kWhite));
        ASSERT_NE(demo_, nullptr);
        Clear();
    }

    void TearDown() override
    {
        // The destructors run before the base fixture is taken down, while its display is still
        // there.
        QvCallAllDestructors();
        DisplayTest::TearDown();
    }

    static QV_FONT* MakeFont(const Bytes& file) { return QvCreateFont(file.data(), static_cast<DWORD>(file.size()), 128); }

    void Clear()
    {
        // Zeroing the structure also sets the fill colour to 0, the value FirstInk() takes for
        // empty. A null destination rectangle fills the whole surface.
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        ASSERT_EQ(d2d->BackSurface.lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    // The column of the first inked pixel of a screen row, or -1.
    static int FirstInk(int y)
    {
        const std::vector<DWORD> row = Pixels(&d2d->BackSurface, 0, y, 640, 1)[0];
        for (int x = 0; x < 640; ++x) {
            if (row[x] != 0) {
                return x;
            }
        }
        return -1;
    }

    // The default flags make x the left edge and y the top of the text. The result is the y of the
    // line below the last one printed.
    int Print(int x, int y, const std::string& text, int flags = 0x11)
    {
        return QvPrintText(x, y, text.c_str(), demo_, &d2d->BackSurface, nullptr, flags);
    }

    QV_FONT* demo_ = nullptr;
};

}  // namespace

TEST_F(TextTest, GlyphsAreBlittedAtThePenAndSkipTheirTransparentPixels)
{
    EXPECT_EQ(Print(10, 20, "AB"), 20 + kLine);
    EXPECT_EQ(gnLastTextWidth, 2 * kAdvance);
    // 'A' is .###. over #...#; 'B' starts one advance on with ####.
    EXPECT_EQ(Pixels(&d2d->BackSurface, 10, 20, 11, 2),
              (std::vector<std::vector<DWORD>>{{0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0}, {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}}));
    // The glyphs cover rows 20 to 26, so row 27 is the first of the two blank rows between lines.
    EXPECT_EQ(FirstInk(27), -1);
}

TEST_F(TextTest, MeasuresSpacesBreaksAndMissingCharacters)
{
    struct Case {
        const char* text;
        int width;
        int height;
    };
    // A caret adds a line to the height, yet in the length it counts as a space: "A^B" is 6 + 4 +
    // 6 = 16 wide and 7 + 9 = 16 high. An underscore is as wide as a space, and '~', which the
    // font lacks, adds nothing.
    const Case kCases[] = {
        {"", 0, 7},
        {"A B", 2 * kAdvance + kSpace, 7},
        {"A_B", 2 * kAdvance + kSpace, 7},
        {"A^B", 2 * kAdvance + kSpace, 7 + kLine},
        {"A~B", 2 * kAdvance, 7},
        {"a^b^c", 3 * kAdvance + 2 * kSpace, 7 + 2 * kLine},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(QvStringLength(c.text, demo_), c.width) << c.text;
        EXPECT_EQ(QvStringHeight(c.text, demo_), c.height) << c.text;
    }
}

TEST_F(TextTest, NothingToPrintLeavesYAlone)
{
    EXPECT_EQ(QvPrintText(5, 40, nullptr, demo_, &d2d->BackSurface, nullptr, 0x11), 40);
    EXPECT_EQ(QvPrintText(5, 40, "A", nullptr, &d2d->BackSurface, nullptr, 0x11), 40);
    EXPECT_EQ(QvPrintText(5, 40, "A", demo_, nullptr, nullptr, 0x11), 40);
    // Unlike a null text, an empty one still counts as a line and moves y on, from 40 to 49.
    EXPECT_EQ(Print(5, 40, ""), 40 + kLine);
}

TEST_F(TextTest, AlignmentMovesEachLineAndTheBlock)
{
    // The low digit of the flags places each line and the high digit the block. Centred, the line
    // starts at 100 - 12 / 2 = 94 with ink at 95; right-aligned, at 88 with ink at 89. The block's
    // top goes from 50 to 50 - 16 / 2 = 42 or 50 - 16 = 34.
    struct Case {
        int flags;
        int firstInkX;
        int topY;
    };
    // "AB" is 12 wide; 'A' has no ink in its first column. Two lines are 16 high.
    const Case kCases[] = {
        {0x11, 101, 50}, {0x12, 95, 50}, {0x13, 89, 50}, {0x21, 101, 42}, {0x31, 101, 34},
    };
    for (const Case& c : kCases) {
        // The cases overlap on the screen, so ink left from the one before would spoil the search
        // for the first column.
        Clear();
        Print(100, 50, "AB^AB", c.flags);
        EXPECT_EQ(FirstInk(c.topY), c.firstInkX) << c.flags;
        EXPECT_EQ(FirstInk(c.topY - 1), -1) << c.flags;
    }
    Clear();
    Print(100, 50, "A", 0x12);
    EXPECT_EQ(FirstInk(50), 98);
}

TEST_F(TextTest, LongTextBreaksAtTheLastSpaceThatFits)
{
    // Ten words of ten letters fill 636 of the 640 pixels; the eleventh goes to the next line.
    std::string text;
    for (int i = 0; i < 11; ++i) {
        text += (i ? " " : "") + std::string(10, static_cast<char>('A' + i));
    }
    EXPECT_EQ(Print(0, 0, text), 2 * kLine);
    // The width kept is that of the wide first line, 600 + 36 = 636, not the 60 of the line
    // printed last.
    EXPECT_EQ(gnLastTextWidth, 10 * 10 * kAdvance + 9 * kSpace);
    // 'K' has ink in its first column, so 0 means that the space at the break was dropped and not
    // carried to the new line.
    EXPECT_EQ(FirstInk(kLine), 0);
    EXPECT_EQ(Print(0, 100, "A^B"), 100 + 2 * kLine);
}

TEST_F(TextTest, AWordWiderThanTheScreenGetsALineOfItsOwn)
{
    // 120 glyphs take 720 pixels, more than the 640 of the screen, and there is no space to break
    // at. The single line returned shows that no empty line is put before the word.
    const std::string wide(120, 'W');
    EXPECT_EQ(Print(0, 0, wide), kLine);
    EXPECT_EQ(Print(0, 100, "AB " + wide + " CD"), 100 + 3 * kLine);
    EXPECT_EQ(FirstInk(100 + 2 * kLine), 1);
    // Longer than the line buffer: it is cut into buffer-long lines rather than overrunning it.
    EXPECT_EQ(Print(0, 200, std::string(450, 'I')), 200 + 3 * kLine);
}

TEST_F(TextTest, AMissingCharacterDoesNotMoveThePen)
{
    Print(0, 0, "A~B");
    Print(0, 20, "AB");
    EXPECT_EQ(Pixels(&d2d->BackSurface, 0, 0, 12, 7), Pixels(&d2d->BackSurface, 0, 20, 12, 7));
}

TEST_F(TextTest, ScaledPositionsAreFractionsOfTheScreen)
{
    // 0x10000 stands for the full width or height: x is 640 / 2 = 320, plus the blank first column
    // of 'A', and y is 480 / 4 = 120. The returned y and the scaled width are converted back the
    // same way, rounding down.
    const int next = QvPrintTextScaled(0x8000, 0x4000, "A", demo_, &d2d->BackSurface, nullptr, 0x11);
    EXPECT_EQ(FirstInk(120), 321);
    EXPECT_EQ(next, (120 + kLine) * 65536 / 480);
    EXPECT_EQ(gnLastTextWidthScaled, kAdvance * 65536 / 640);
}

namespace {

// A 16 x 8 sheet whose left half is index 1 and right half index 2, with the given glyphs.
Bytes TwoToneFont(const std::vector<QV_FONT_CHAR>& glyphs, BYTE version = QV_FONT_VERSION)
{
    mkdata::FonSheet sheet{16, 8, std::vector<PALETTEENTRY>(256, kWhite), {}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            sheet.pixels.push_back(x < 8 ? 1 : 2);
        }
    }
    QV_FONT_HEADER header{};
    header.uVersion = version;
    header.nNumChars = static_cast<std::int8_t>(glyphs.size());
    header.nHeight = 8;
    header.nSpaceWidth = 3;
    return mkdata::MakeFon(sheet, header, glyphs);
}

QV_FONT_CHAR Glyph(char code, int x, int y, int width, int height)
{
    QV_FONT_CHAR glyph{};
    glyph.uCode = static_cast<BYTE>(code);
    glyph.x = static_cast<std::int16_t>(x);
    glyph.y = static_cast<std::int16_t>(y);
    glyph.width = static_cast<std::int16_t>(width);
    glyph.height = static_cast<std::int16_t>(height);
    return glyph;
}

}  // namespace

TEST_F(TextTest, TheLaterOfTwoGlyphsWithOneCodeWinsAndRectanglesStayOnTheSheet)
{
    // The second 'A' lies in the right half, so it prints as index 2. 'B' asks for 10 x 10 at (12,
    // 4) and is cut to 16 - 12 = 4 by 8 - 4 = 4.
    QV_FONT* font = MakeFont(TwoToneFont({Glyph('A', 0, 0, 8, 8), Glyph('A', 8, 0, 4, 8), Glyph('B', 12, 4, 10, 10)}));
    ASSERT_NE(font, nullptr);
    const QV_FONT_CHAR* a = QvGetFontGlyph(font, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 8);
    const QV_FONT_CHAR* b = QvGetFontGlyph(font, 'B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 4);
    EXPECT_EQ(b->height, 4);
    EXPECT_EQ(QvGetFontGlyph(font, 'C'), nullptr);
    QvPrintText(0, 0, "A", font, &d2d->BackSurface, nullptr, 0x11);
    EXPECT_EQ(Pixels(&d2d->BackSurface, 0, 0, 5, 1)[0], (std::vector<DWORD>{2, 2, 2, 2, 0}));
}

TEST_F(TextTest, ABrokenFontFileIsRefusedAfterItsReport)
{
    const Bytes good = TwoToneFont({Glyph('A', 0, 0, 8, 8), Glyph('B', 8, 0, 8, 8)});
    // The font header follows the bitmap: 14 + 40 bytes of bitmap headers, 256 palette entries of
    // 4 bytes, then the 16 x 8 pixels. The patch offsets below 1078 hit bitmap header fields: 22
    // is the height, 28 the bit depth and 30 the compression.
    constexpr std::size_t kHeaderAt = 1078 + 16 * 8;
    const BrokenFile kCases[] = {
        {"header past the end", kHeaderAt + 20, {}, "font header lies past the end"},
        {"glyph table past the end", good.size() - 1, {}, "glyph table lies past the end"},
        {"negative glyph count", kWholeFile, {{kHeaderAt + 1, {0xFF}}}, "glyph count is negative"},
        {"compressed sheet", kWholeFile, {{30, {1}}}, ".BMP is compressed"},
        {"4-bit sheet", kWholeFile, {{28, {4}}}, ".BMP is not 256 cols"},
        {"taller sheet", kWholeFile, {{22, {20}}}, "font header lies past the end"},
        {"height past 16 bits", kWholeFile, {{kHeaderAt + 4, {0x00, 0x80, 0x00, 0x00}}}, "metric lies beyond 16 bits"},
        {"lowest line spacing", kWholeFile, {{kHeaderAt + 16, {0x00, 0x00, 0x00, 0x80}}}, "metric lies beyond 16 bits"},
    };
    for (const BrokenFile& c : kCases) {
        ReportCapture reports;
        EXPECT_EQ(MakeFont(c.From(good)), nullptr) << c.what;
        EXPECT_TRUE(reports.Has(c.report)) << c.what;
        EXPECT_TRUE(reports.Has("QvFontFileToFont() failed")) << c.what;
    }
    // The count is still one after all the refusals, so a failed load leaves no surface behind.
    EXPECT_EQ(SurfacesInList(), 1);
}

// Texts long enough to run past 32 bits with the widest metrics a font may have are measured
// without wrapping round, held far beyond any screen.
TEST_F(TextTest, LongTextsInTheWidestMetricsMeasureWithoutWrapping)
{
    constexpr std::size_t kHeaderAt = 1078 + 16 * 8;
    // Sets four 32-bit metrics to 32767, the largest value accepted. 70000 spaces of that width
    // come to 2293690000, past the signed limit of 2147483647, so the sums must be held at 1 <<
    // 24.
    const BrokenFile widest = {"widest metrics", kWholeFile,
                               {{kHeaderAt + 4, {0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0, 0}}},
                               ""};
    QV_FONT* font = MakeFont(widest.From(TwoToneFont({Glyph('A', 0, 0, 8, 8)})));
    ASSERT_NE(font, nullptr);
    const std::string spaces(70000, ' '), breaks(70000, '^'), glyphs(70000, 'A');
    EXPECT_EQ(QvStringLength(spaces.c_str(), font), 1 << 24);
    EXPECT_EQ(QvStringLength(glyphs.c_str(), font), 1 << 24);
    EXPECT_EQ(QvStringHeight(breaks.c_str(), font), 1 << 24);
    // The starting y is 15 below the largest int, so adding even one line height would wrap
    // without the limit.
    EXPECT_EQ(QvPrintTextLine(0, 0x7FFFFFF0, "", font, &d2d->BackSurface, nullptr, 0), 1 << 24);
}

TEST_F(TextTest, AWrongVersionIsReportedAndStillLoadsButTheCapacityHolds)
{
    {
        // The inner scope ends this capture before the next begins, so the second report can only
        // come from the third font. The font with the wrong version did load and took the last
        // place.
        ReportCapture reports;
        EXPECT_NE(MakeFont(TwoToneFont({Glyph('A', 0, 0, 8, 8)}, 2)), nullptr);
        EXPECT_TRUE(reports.Has("You tried to load a font with version no. 2"));
    }
    ReportCapture reports;
    EXPECT_EQ(MakeFont(TwoToneFont({Glyph('A', 0, 0, 8, 8)})), nullptr);
    EXPECT_TRUE(reports.Has("QvCreateFont() failed - Too many fonts created"));
}
