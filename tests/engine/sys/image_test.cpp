/*
 * Checks how BMP and TIM files in memory become surface pixels at different display depths, and
 * how bad input is refused. A surface test opens a display first, on 8-bit displays often stores
 * the palette that colours are matched against, then converts a file built by mkdata and reads the
 * pixels back. The BMP path returns a surface, or null on refusal, and can create that surface
 * itself; the TIM path fills a surface the test has made and returns success or failure. Broken
 * input is a good file cut short or patched, and must be refused with a report.
 */
#include "engine/sys/image.h"

#include "display_fixture.h"
#include "support/broken_file.h"
#include "support/report_capture.h"
#include "mkdata/bmp.h"
#include "mkdata/tim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Rows = std::vector<std::vector<DWORD>>;
using Bytes = std::vector<std::uint8_t>;

// Entry i is grey level 16 i, but entry 0 is pure blue.
std::vector<PALETTEENTRY> Greys(int count)
{
    std::vector<PALETTEENTRY> colours(count);
    for (int i = 0; i < count; ++i) {
        // Levels stop at 255 from entry 16 on, so in Greys(256) the entries 16 to 255 are all the
        // same white.
        const BYTE level = static_cast<BYTE>(i * 16 < 256 ? i * 16 : 255);
        colours[i] = {level, level, level, 0};
    }
    colours[0] = {0, 0, 255, 0};
    return colours;
}

// Packs a colour as a 16-bit display with six green bits holds it: (16, 32, 64) gives 2, 8 and 8
// in the three fields, which is 0x1108.
WORD Rgb565(int r, int g, int b)
{
    return static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

class ImageTest : public DisplayTest {
protected:
    // Passes no surface, so the default flag has the conversion create one of the image's size;
    // tests of a given surface call the converters directly.
    QV_SURFACE* Convert(const Bytes& file, DWORD flags = ITS_CREATE_SURFACE)
    {
        return QvImageToSurface(nullptr, file.data(), static_cast<DWORD>(file.size()), flags);
    }
};

}  // namespace

TEST_F(ImageTest, An8BitBmpOnTheSoftwareDeviceIsMappedOntoTheStoredPalette)
{
    Open(8);
    // The stored palette holds the image's greys one entry on, so every index moves up by one;
    // index 0 stays the transparent 0 whatever colour it has.
    std::vector<PALETTEENTRY> stored(256, PALETTEENTRY{255, 0, 0, 0});
    const std::vector<PALETTEENTRY> colours = Greys(8);
    for (int i = 1; i < 8; ++i) {
        stored[i + 1] = colours[i];
    }
    QvStorePalette(stored.data());
    std::vector<std::uint8_t> pixels(30 * 20, 3);
    pixels[0] = 0;
    pixels[1] = 7;
    pixels[30] = 1;
    QV_SURFACE* surface = Convert(mkdata::MakeBmp(30, 20, 8, colours, pixels));
    ASSERT_NE(surface, nullptr);
    // A row of 30 one-byte pixels is padded to 32 bytes in a BMP, and the surface comes out 32
    // wide.
    EXPECT_EQ(surface->Rect.width, 32);
    EXPECT_EQ(surface->Rect.height, 20);
    // Index 7 is grey 112, stored at entry 8; 3 becomes 4 and 1 becomes 2.
    EXPECT_EQ(Pixels(surface, 0, 0, 3, 2), (Rows{{0, 8, 4}, {2, 4, 4}}));
    // The surface keeps the image's own colours: 7 * 16 = 112, where entry 7 of the stored palette
    // is 96.
    EXPECT_EQ(surface->Palette[7].peRed, 112);
}

// The first pass goes through the palette match, which finds each colour at its own index; the
// second asks for the indices to be kept. Both must give the same pixels.
TEST_F(ImageTest, KeepIndicesAndAnEqualPaletteLeaveTheIndicesAlone)
{
    Open(8);
    const std::vector<PALETTEENTRY> colours = Greys(16);
    std::vector<PALETTEENTRY> stored(256, PALETTEENTRY{1, 2, 3, 0});
    std::copy(colours.begin(), colours.end(), stored.begin());
    QvStorePalette(stored.data());
    const std::vector<std::uint8_t> pixels = {0, 5, 15, 9, 1, 2, 3, 4};
    for (DWORD flags : {ITS_CREATE_SURFACE, ITS_CREATE_SURFACE | ITS_KEEP_INDICES}) {
        QV_SURFACE* surface = Convert(mkdata::MakeBmp(4, 2, 8, colours, pixels), flags);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(Pixels(surface, 0, 0, 4, 2), (Rows{{0, 5, 15, 9}, {1, 2, 3, 4}})) << flags;
    }
}

TEST_F(ImageTest, An8BitBmpIsKeyedOnIndexZero)
{
    Open(8);
    QvStorePalette(Greys(256).data());
    QV_SURFACE* surface = Convert(mkdata::MakeBmp(4, 1, 8, Greys(256), {0, 2, 0, 3}));
    ASSERT_NE(surface, nullptr);
    DDBLTFX fx{};
    // DirectDraw requires the size to be filled in before it accepts the structure.
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 9;
    ASSERT_EQ(d2d->BackSurface.lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    RECT rect = {0, 0, 4, 1};
    // DDBLT_KEYSRC uses the colour key set on the source surface, so the conversion must have set
    // it to index 0: the 9s of the background show through where the image has 0.
    ASSERT_EQ(d2d->BackSurface.lpSurface->Blt(&rect, surface->lpSurface, &rect, DDBLT_KEYSRC | DDBLT_WAIT, nullptr),
              DD_OK);
    EXPECT_EQ(Pixels(&d2d->BackSurface, 0, 0, 4, 1), (Rows{{9, 2, 9, 3}}));
}

TEST_F(ImageTest, FourBitBmpsPutTheLeftPixelInTheHighNibble)
{
    Open(8);
    Bytes file = mkdata::MakeBmp(4, 1, 4, Greys(16), {2, 1, 0, 15});
    // The first pixel byte follows the headers and 16 colours of 4 bytes. Pixels 2 and 1 make
    // 0x21, which confirms the layout of the test file before the reader is judged by it.
    ASSERT_EQ(file[mkdata::kBmpHeadersSize + 64], 0x21);
    QV_SURFACE* surface = Convert(file);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(Pixels(surface, 0, 0, 4, 1), (Rows{{2, 1, 0, 15}}));
}

// The same four colours go in as 4-bit, 8-bit and 24-bit files and must give the same pixels.
// Index 0 has no special treatment in this result: it comes out as its blue.
TEST_F(ImageTest, SixteenBitDisplaysTakeColoursThroughTheColourTable)
{
    Open(16);
    const std::vector<PALETTEENTRY> colours = {{0, 0, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {16, 32, 64, 0}};
    const std::vector<std::uint8_t> indices = {1, 2, 3, 0};
    const Rows expected = {{Rgb565(255, 0, 0), Rgb565(0, 255, 0), Rgb565(16, 32, 64), Rgb565(0, 0, 255)}};
    for (int depth : {4, 8}) {
        QV_SURFACE* surface = Convert(mkdata::MakeBmp(4, 1, depth, colours, indices));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(Pixels(surface, 0, 0, 4, 1), expected) << depth;
    }
    std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 16, 32, 64, 0, 0, 255};
    QV_SURFACE* surface = Convert(mkdata::MakeBmp(4, 1, 24, {}, rgb));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(Pixels(surface, 0, 0, 4, 1), expected);
}

TEST_F(ImageTest, AFiveBitGreenDisplayPacksFiveFiveFive)
{
    Open(16, 5);
    QV_SURFACE* surface = Convert(mkdata::MakeBmp(4, 1, 24, {}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 8, 8, 8}));
    ASSERT_NE(surface, nullptr);
    // Each channel keeps its top five bits, so 8 becomes 1 in all three: 0x0400 + 0x0020 + 0x0001
    // = 0x0421.
    EXPECT_EQ(Pixels(surface, 0, 0, 4, 1), (Rows{{0x7C00, 0x03E0, 0x001F, 0x0421}}));
}

// Entry 0 matches the first pixel exactly, yet 5 is chosen, because index 0 means transparent and
// is no candidate. Among the equal blacks the lowest remaining index, 1, wins.
TEST_F(ImageTest, TwentyFourBitsOnAnEightBitDisplayTakeTheNearestStoredColour)
{
    Open(8);
    std::vector<PALETTEENTRY> stored(256, PALETTEENTRY{0, 0, 0, 0});
    stored[0] = {255, 0, 0, 0};
    stored[5] = {250, 0, 0, 0};
    stored[9] = {0, 200, 0, 0};
    QvStorePalette(stored.data());
    QV_SURFACE* surface = Convert(mkdata::MakeBmp(4, 1, 24, {}, {255, 0, 0, 0, 190, 10, 1, 1, 1, 0, 0, 0}));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(Pixels(surface, 0, 0, 4, 1), (Rows{{5, 9, 1, 1}}));
}

// Width and height are both divided by four by taking the first pixel of each 4 by 4 square,
// without averaging: the second output row starts at source row 4, pixel 4 * 16 = 64. Keeping the
// indices lets the result be read as source positions.
TEST_F(ImageTest, TheModelLoadersFlagConvertsAtAQuarterOfTheSize)
{
    Open(8);
    std::vector<std::uint8_t> pixels(16 * 8);
    for (int i = 0; i < 16 * 8; ++i) {
        pixels[i] = static_cast<std::uint8_t>(i);
    }
    QvSetImageConversion(TRUE);
    QV_SURFACE* surface = Convert(mkdata::MakeBmp(16, 8, 8, Greys(256), pixels), ITS_CREATE_SURFACE | ITS_KEEP_INDICES);
    // The setting outlasts the call, so it is put back before an assertion can leave the test and
    // affect later conversions.
    QvSetImageConversion(FALSE);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Rect.width, 4);
    EXPECT_EQ(surface->Rect.height, 2);
    EXPECT_EQ(Pixels(surface, 0, 0, 4, 2), (Rows{{0, 4, 8, 12}, {64, 68, 72, 76}}));
}

TEST_F(ImageTest, ABrokenBmpIsRefusedAfterItsReport)
{
    Open(8);
    const Bytes good = mkdata::MakeBmp(8, 4, 8, Greys(256), std::vector<std::uint8_t>(32, 1));
    // A case gives the length to keep and the bytes to overwrite at file offsets, low byte first:
    // 0x2C, 0x01 at 46 is 300 colours, and 0xFC followed by three 0xFF at 22 is a height of -4,
    // the mark of top-down rows.
    const BrokenFile kCases[] = {
        {"header cut", 40, {}, "BMP is too short"},
        {"colour table cut", 54 + 512, {}, "BMP is too short"},
        {"last row cut", good.size() - 1, {}, "BMP is too short"},
        {"not a bmp", kWholeFile, {{0, {'X'}}}, "Not a .BMP!"},
        {"compressed", kWholeFile, {{30, {1}}}, "BMP is compressed"},
        {"16 bits", kWholeFile, {{28, {16}}}, "nSourceBitDepth is wrong"},
        {"300 colours", kWholeFile, {{46, {0x2C, 0x01}}}, "colour table is too large"},
        {"pixels past the end", kWholeFile, {{10, {0xFF, 0xFF}}}, "BMP is too short"},
        {"top-down rows", kWholeFile, {{22, {0xFC, 0xFF, 0xFF, 0xFF}}}, "is not supported"},
    };
    for (const BrokenFile& c : kCases) {
        ReportCapture reports;
        EXPECT_EQ(Convert(c.From(good)), nullptr) << c.what;
        EXPECT_TRUE(reports.Has(c.report)) << c.what;
        // Convert asks for a new surface, and a refusal must not leave one behind in the list.
        EXPECT_EQ(SurfacesInList(), 0) << c.what;
    }
}

// Only the width is too large, 12 against 8; the heights are equal. Flags of 0 mean that the given
// surface has to do.
TEST_F(ImageTest, AnImageLargerThanTheGivenSurfaceIsRefused)
{
    Open(8);
    QV_SURFACE* surface = QvCreateNewSurface(8, 4, 8, 0);
    ASSERT_NE(surface, nullptr);
    const Bytes wide = mkdata::MakeBmp(12, 4, 8, Greys(256), std::vector<std::uint8_t>(48, 1));
    ReportCapture reports;
    EXPECT_EQ(QvImageToSurface(surface, wide.data(), static_cast<DWORD>(wide.size()), 0), nullptr);
    EXPECT_TRUE(reports.Has("*** WIDTH OVERLAP ***"));
}

TEST_F(ImageTest, TimsPutTheLeftPixelInTheLowNibble)
{
    Open(8);
    QV_SURFACE* surface = QvCreateNewSurface(8, 2, 8, 0);
    ASSERT_NE(surface, nullptr);
    const Bytes file = mkdata::MakeTim(4, 2, 4, Greys(16), {1, 2, 3, 4, 15, 0, 0, 9});
    // Past the 8-byte file header, the 12-byte head of the colour block, 16 colours of 2 bytes and
    // the 12-byte head of the pixel block. Pixels 1 and 2 make 0x21 here, the reverse of a BMP's
    // order.
    ASSERT_EQ(file[8 + 12 + 32 + 12], 0x21);
    ASSERT_TRUE(QvTimToSurface(surface, file.data(), static_cast<DWORD>(file.size()), 0));
    EXPECT_EQ(Pixels(surface, 0, 0, 4, 2), (Rows{{1, 2, 3, 4}, {15, 0, 0, 9}}));
    EXPECT_EQ(surface->Palette[2].peRed, 32);
}

TEST_F(ImageTest, EightBitTimsOnASixteenBitDisplay)
{
    Open(16);
    QV_SURFACE* surface = QvCreateNewSurface(4, 1, 16, 0);
    ASSERT_NE(surface, nullptr);
    std::vector<PALETTEENTRY> colours(256, PALETTEENTRY{0, 0, 0, 0});
    colours[1] = {248, 0, 0, 0};
    colours[200] = {0, 248, 8, 0};
    const Bytes file = mkdata::MakeTim(4, 1, 8, colours, {1, 200, 0, 1});
    ASSERT_TRUE(QvTimToSurface(surface, file.data(), static_cast<DWORD>(file.size()), 0));
    // A TIM holds five bits of green and the display six: 248 is 31 in the file and 62 on the
    // surface, so with blue 8 the pixel is 0x07C0 + 1.
    EXPECT_EQ(Pixels(surface, 0, 0, 4, 1), (Rows{{0xF800, 0x07C1, 0, 0xF800}}));
}

TEST_F(ImageTest, ABrokenTimIsRefusedAfterItsReport)
{
    Open(8);
    QV_SURFACE* surface = QvCreateNewSurface(8, 2, 8, 0);
    ASSERT_NE(surface, nullptr);
    const Bytes good = mkdata::MakeTim(8, 2, 4, Greys(16), std::vector<std::uint8_t>(16, 3));
    constexpr std::size_t kPixelBlock = 8 + 12 + 32;
    // Byte 4 holds the depth code and the colour table flag. The last case sets 3 units by 1 row,
    // 6 bytes against the 8 present, so the data suffices and just the width is at fault.
    const BrokenFile kCases[] = {
        {"header cut", 6, {}, "TIM is too short"},
        {"colour table cut", 8 + 12 + 20, {}, "TIM is too short"},
        {"last row cut", good.size() - 1, {}, "TIM is too short"},
        {"24 bits", kWholeFile, {{4, {0x0B}}}, "24 bit images unsupported"},
        {"16 bits", kWholeFile, {{4, {0x0A}}}, "16-bit TIMs not implemented"},
        // Three units of a 4-bit image are twelve pixels, more than the surface's eight.
        {"wider than the surface", kWholeFile, {{kPixelBlock + 8, {3, 0, 1, 0}}}, "*** WIDTH OVERLAP ***"},
    };
    for (const BrokenFile& c : kCases) {
        const Bytes file = c.From(good);
        ReportCapture reports;
        EXPECT_FALSE(QvTimToSurface(surface, file.data(), static_cast<DWORD>(file.size()), 0)) << c.what;
        EXPECT_TRUE(reports.Has(c.report)) << c.what;
    }
}

// Both files are well formed and fit the surface; the refusal comes from the flag, since texture
// data takes its format from a 3D device and only a 2D display is open. Each converter reports
// once.
TEST_F(ImageTest, TextureDataWithoutA3DDeviceIsRefused)
{
    Open(8);
    QV_SURFACE* surface = QvCreateNewSurface(8, 2, 8, 0);
    ASSERT_NE(surface, nullptr);
    const Bytes tim = mkdata::MakeTim(8, 2, 4, Greys(16), std::vector<std::uint8_t>(16, 3));
    const Bytes bmp = mkdata::MakeBmp(8, 2, 8, Greys(256), std::vector<std::uint8_t>(16, 3));
    ReportCapture reports;
    EXPECT_FALSE(QvTimToSurface(surface, tim.data(), static_cast<DWORD>(tim.size()), ITS_TEXTURE_DATA));
    EXPECT_EQ(QvImageToSurface(surface, bmp.data(), static_cast<DWORD>(bmp.size()), ITS_TEXTURE_DATA), nullptr);
    EXPECT_EQ(reports.Occurrences("No texture format to convert to"), 2) << reports.Text();
}

TEST(ExtractPixels, CopiesRowsTopDownAndRefusesAMismatch)
{
    const Bytes file = mkdata::MakeBmp(4, 2, 24, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
    std::vector<BYTE> out(24, 0xEE);
    ExtractPixels(file.data(), static_cast<DWORD>(file.size()), out.data(), 24, 4, 2);
    // The file stores blue first and the bottom row first. The output keeps blue first, so red 1
    // is at byte 2, but starts with the top row; the second row begins at byte 4 * 3 = 12.
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[12 + 2], 13);

    std::vector<BYTE> untouched(24, 0xEE);
    ReportCapture reports;
    // 4 by 4 pixels would need 48 bytes and the buffer has 24, so a mismatch must be found before
    // anything is written. The second call gives the right size but a depth of 8 for a 24-bit
    // file.
    ExtractPixels(file.data(), static_cast<DWORD>(file.size()), untouched.data(), 24, 4, 4);
    ExtractPixels(file.data(), static_cast<DWORD>(file.size()), untouched.data(), 8, 4, 2);
    EXPECT_TRUE(reports.Has("# of pixels in .bmp != nWidth*nHeight"));
    EXPECT_TRUE(reports.Has("Bit depth of .BMP != the specified depth"));
    EXPECT_EQ(untouched, std::vector<BYTE>(24, 0xEE));
}
