/*
 * Checks the pictures, fonts and texts that the data maker writes for the game's screens. The
 * bitmap, texture and font tests build a file in memory and compare bytes at worked-out offsets,
 * the fonts through a small reader that finds header and glyphs behind the sheet. The language
 * tests load the written texts into the engine's own table and ask for them back, which needs the
 * heap set up first and the table freed before the heap is destroyed. The last test writes a whole
 * set of files to a temporary folder.
 */
#include "common/gamedata.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "game/flow/stagecond.h"
#include "game/fx/weather.h"
#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/language.h"
#include "mkdata/startup.h"
#include "mkdata/tim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads four bytes, lowest first. The top one is made unsigned before the shift, since a value of
// 128 or more would otherwise run into the sign bit of an int.
std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// A file that cannot be opened gives an empty vector, so the callers' checks of size and emptiness
// fail in that case.
std::vector<char> ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(BmpWriter, StoresRowsBottomUpPaddedToFourBytes)
{
    // Five pixels of 24 bits take 15 bytes, padded to 16; four-bit pixels pack high nibble first.
    const auto rgb = mkdata::MakeBmp(5, 2, 24, {}, std::vector<std::uint8_t>(30, 7));
    EXPECT_EQ(rgb.size(), 54u + 2 * 16);
    EXPECT_EQ(U32(rgb, 10), 54u);
    const auto nibbles = mkdata::MakeBmp(3, 2, 4, std::vector<PALETTEENTRY>(16), {1, 2, 3, 4, 5, 6});
    // Sixteen colours take 64 bytes, and three 4-bit pixels take two bytes padded to 4.
    EXPECT_EQ(nibbles.size(), 54u + 64 + 2 * 4);
    // The bottom row, 4 5 6, is stored first as 45 60 in hexadecimal, the unused half byte being
    // zero; the top row follows four bytes later and starts with 12.
    EXPECT_EQ(nibbles[54 + 64], 0x45);
    EXPECT_EQ(nibbles[54 + 64 + 1], 0x60);
    EXPECT_EQ(nibbles[54 + 64 + 4], 0x12);
}

TEST(TimWriter, WritesTheColourTableAndUnitWidePixelBlock)
{
    std::vector<PALETTEENTRY> colours(16);
    colours[1] = {248, 8, 0, 0};
    const auto tim = mkdata::MakeTim(8, 1, 4, colours, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(U32(tim, 0), mkdata::kTimIdentifier);
    EXPECT_EQ(U32(tim, 4), 8u);
    // Colours shrink to five bits a channel with red lowest: 248 / 8 = 31 and 8 / 8 = 1, the green
    // shifted up by five. Entry 1 lies two bytes into the table.
    EXPECT_EQ(tim[8 + 12 + 2] | (tim[8 + 12 + 3] << 8), 0x1F | (1 << 5));
    // Eight bytes of file header, twelve of block header and sixteen colours of two bytes put the
    // pixel block at 52.
    const std::size_t pixels = 8 + 12 + 32;
    // The width is counted in 16-bit units: eight 4-bit pixels fill two of them.
    EXPECT_EQ(tim[pixels + 8], 2);
    // The first pixel goes into the low half of the byte, so 1 and 2 make 21 in hexadecimal, the
    // reverse of the bitmap's order.
    EXPECT_EQ(tim[pixels + 12], 0x21);
    EXPECT_EQ(tim.size(), pixels + 12 + 4);
}

// A written font's sheet, header and glyph records.
struct ReadFont {
    // Keeps a reference to the bytes, so the file must outlive the reader; the tests therefore
    // hold it in a variable of their own.
    explicit ReadFont(const std::vector<std::uint8_t>& file) : bytes(file)
    {
        width = static_cast<std::int32_t>(U32(file, 18));
        height = static_cast<std::int32_t>(U32(file, 22));
        const std::size_t headerAt = QV_FONT_SHEET_ROWS_AT + static_cast<std::size_t>(Stride()) * height;
        std::memcpy(&header, file.data() + headerAt, sizeof header);
        // The glyphs are read only if the count is positive and the file ends exactly after them;
        // otherwise the list stays empty, so tests assert this flag before relying on glyphs.
        complete = header.nNumChars > 0 &&
                   file.size() == headerAt + sizeof header + sizeof(QV_FONT_CHAR) * header.nNumChars;
        if (complete) {
            glyphs.resize(header.nNumChars);
            std::memcpy(glyphs.data(), file.data() + headerAt + sizeof header, sizeof(QV_FONT_CHAR) * glyphs.size());
        }
    }
    // Rounds the width up to a multiple of four, the bitmap's row padding: 13 becomes 16, while 16
    // stays.
    int Stride() const { return (width + 3) & ~3; }
    QV_FONT_CHAR Find(char code) const
    {
        for (const QV_FONT_CHAR& glyph : glyphs) {
            if (glyph.uCode == static_cast<BYTE>(code))
                return glyph;
        }
        // A missing character gives an all-zero glyph, whose width of 0 makes Columns return an
        // empty string.
        return QV_FONT_CHAR{};
    }
    // The glyph's columns, left to right, as whether any of its rows has ink there.
    std::string Columns(char code) const
    {
        const QV_FONT_CHAR glyph = Find(code);
        std::string columns;
        for (int x = glyph.x; x < glyph.x + glyph.width; ++x) {
            bool ink = false;
            // Rows are stored bottom up, so line y of the sheet is found at height - 1 - y. Any
            // nonzero palette index counts as ink.
            for (int y = glyph.y; y < glyph.y + glyph.height; ++y)
                ink = ink || bytes[QV_FONT_SHEET_ROWS_AT + static_cast<std::size_t>(height - 1 - y) * Stride() + x] != 0;
            columns += ink ? '#' : '.';
        }
        return columns;
    }
    const std::vector<std::uint8_t>& bytes;
    std::int32_t width = 0;
    std::int32_t height = 0;
    QV_FONT_HEADER header{};
    bool complete = false;
    std::vector<QV_FONT_CHAR> glyphs;
};

TEST(FontWriter, PutsTheHeaderAfterTheSheetRowsAndSharesCapitalsWithLowerCase)
{
    const auto file = mkdata::MakeDemoFont(2, 5, PALETTEENTRY{1, 2, 3, 0});
    const ReadFont font(file);
    EXPECT_EQ(font.header.uVersion, QV_FONT_VERSION);
    EXPECT_EQ(font.header.nHeight, 14);
    ASSERT_GT(font.header.nNumChars, 26);
    ASSERT_TRUE(font.complete);
    // Both letters must point to the same place on the sheet, so the capital's picture is stored
    // once.
    EXPECT_EQ(font.Find('q').x, font.Find('Q').x);
    EXPECT_EQ(font.Find('q').y, font.Find('Q').y);
    EXPECT_EQ(font.Find('Q').width, 10);
}

TEST(FontWriter, AShadowedFontEdgesItsInkBelowAndRightInDarkAndKeepsTheLinesLength)
{
    const auto plainFile = mkdata::MakeDemoFont(2, 1, PALETTEENTRY{255, 255, 255, 0});
    const auto shadowedFile = mkdata::MakeDemoShadowedFont(2, 1, PALETTEENTRY{255, 255, 255, 0});
    const ReadFont plain(plainFile);
    const ReadFont font(shadowedFile);
    ASSERT_TRUE(font.complete);
    const QV_FONT_CHAR l = font.Find('L');
    // The shadow widens the glyph, so the spacing must shrink by as much for a line of text to
    // keep its length.
    EXPECT_EQ(l.width + font.header.nHSpacing, plain.Find('L').width + plain.header.nHSpacing);
    EXPECT_EQ(l.height, 16);
    EXPECT_EQ(font.header.nHeight, plain.header.nHeight) << "lines stand as far apart as before";
    // Takes positions within the L's own cell, counted from its top left, and turns them into the
    // sheet's bottom-up rows.
    const auto at = [&](int x, int y) {
        return font.bytes[QV_FONT_SHEET_ROWS_AT + static_cast<std::size_t>(font.height - 1 - l.y - y) * font.Stride() + l.x + x];
    };
    // L: a stem two pixels wide down the left and a foot along the bottom two rows.
    const struct {
        // Index 1 is the letter, 255 its shadow and 0 empty. The shadow lies two pixels right and
        // two down: (2,5) is dark because (0,3) is ink, while (11,13) is empty because (9,11) is.
        int x, y;
        BYTE index;
    } kPixels[] = {{0, 5, 1}, {2, 5, 255}, {4, 5, 0}, {9, 13, 1}, {11, 14, 255}, {11, 13, 0}, {1, 15, 0}, {2, 15, 255}};
    for (const auto& p : kPixels)
        EXPECT_EQ(at(p.x, p.y), p.index) << p.x << "," << p.y;
    const std::size_t paletteAt = 54;
    // Palette entries take four bytes from 54 on, so the shadow's colour, entry 255, starts at
    // 1074.
    const std::uint8_t* shadow = font.bytes.data() + paletteAt + 4 * 255;
    EXPECT_LT(std::max({shadow[0], shadow[1], shadow[2]}), 32) << "the shadow is dark";
    EXPECT_GT(std::min({shadow[0], shadow[1], shadow[2]}), 0) << "and not black, which a texture's key would drop";
}

TEST(FontWriter, AClockSetsItsPunctuationThinBetweenFullWidthDigits)
{
    const auto file = mkdata::MakeDemoClockFont(2, 1, PALETTEENTRY{1, 2, 3, 0});
    const ReadFont font(file);
    ASSERT_TRUE(font.complete);
    EXPECT_EQ(font.header.nHeight, 14);
    const struct {
        char code;
        // Each character stands for one pixel column: a colon is four wide with ink in the middle
        // two, a digit has ink in all ten.
        const char* columns;
    } kCases[] = {{'0', "##########"}, {'4', "##########"}, {':', ".##."}, {'.', ".##."}};
    for (const auto& c : kCases)
        EXPECT_EQ(font.Columns(c.code), c.columns) << c.code;
}

TEST(LanguageWriter, TheTablesReadBackThroughTheTextTable)
{
    QvInitialiseHeap(1 << 16);
    struct Case {
        std::vector<std::string> strings;
        int count;
        int number;
        const char* text;
        const char* last;
    };
    const Case kCases[] = {
        {mkdata::FrontendTexts(), mkdata::kFrontendTextCount, 95, "PLAYER", "LEFT AND RIGHT CHOOSE - RETURN SELECTS"},
        {mkdata::FrontendTexts(), mkdata::kFrontendTextCount, 77, "DAMAGED SLOT", "LEFT AND RIGHT CHOOSE - RETURN SELECTS"},
        {mkdata::GameTexts(), mkdata::kGameTextCount, 320, "RALLY SCHOOL", "TEXT 321"},
        {mkdata::GameTexts(), mkdata::kGameTextCount, 78, "DAMAGED SLOT", "TEXT 321"},
    };
    for (const Case& c : kCases) {
        std::string file = mkdata::MakeLanguageText(c.strings);
        char* blocks[] = {file.data()};
        const DWORD sizes[] = {static_cast<DWORD>(file.size())};
        // Wipes the heap before each case, so that the new table does not pile up on the last one.
        QvResetHeap();
        QvInitialiseLanguageText(1, c.count, blocks, sizes);
        EXPECT_STREQ(QvGetText(c.number), c.text);
        EXPECT_STREQ(QvGetText(c.count - 1), c.last);
        // Numbers run from 0 to count - 1, so count itself is the first that must give the invalid
        // text.
        EXPECT_STREQ(QvGetText(c.count), kInvalidTextString);
    }
    // The table points into this test's files and heap, which go with the test.
    QvFreeLanguageText();
    QvCallAllDestructors();
}

// A stage's page names its weather with the word for what the stage shows: the weather kind the
// stage table gives it is the one its visuals draw (rain streaks, snow flakes, fog).
TEST(LanguageWriter, EachStagesWeatherIsNamedAsTheStageShowsIt)
{
    QvInitialiseHeap(1 << 16);
    QvResetHeap();
    std::string file = mkdata::MakeLanguageText(mkdata::GameTexts());
    char* blocks[] = {file.data()};
    const DWORD sizes[] = {static_cast<DWORD>(file.size())};
    QvInitialiseLanguageText(1, mkdata::kGameTextCount, blocks, sizes);
    GAME_DATA data{};
    // The global points to a zeroed local for the length of the test and must be put back before
    // that local goes. The checks in between are EXPECTs, which let a failing test still reach the
    // restoring line.
    GAME_DATA* const saved = gpGame_Data;
    gpGame_Data = &data;
    const struct {
        int rally;
        int stage;
        WEATHER_KIND shown;
        const char* word;
    } kCases[] = {
        {3, 0, WEATHER_SUN, "SUNNY"},  {0, 0, WEATHER_CLOUD, "CLOUDY"}, {0, 2, WEATHER_RAIN, "RAIN"},
        {4, 1, WEATHER_SNOW, "SNOWFALL"}, {7, 4, WEATHER_FOG, "FOG"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "rally " << c.rally << " stage " << c.stage);
        EXPECT_EQ(LookUpStageWeather(c.rally, c.stage), c.shown);
        // Starts as an empty string because the call adds to the text already there.
        char text[32] = "";
        AppendWeatherText(text, sizeof text, c.rally, c.stage);
        EXPECT_STREQ(text, c.word);
    }
    gpGame_Data = saved;
    QvFreeLanguageText();
    QvCallAllDestructors();
}

TEST(FrontendScreenWriter, WritesPalettesPicturesFontsAndTexts)
{
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("qv_frontend_" + std::to_string(::getpid()));
    ASSERT_TRUE(mkdata::WriteFrontendScreen(home.string()));
    EXPECT_EQ(ReadFile(home / "c/qvrally/ini/legal.pal").size(), 1048u);
    const std::vector<char> picture = ReadFile(home / "c/qvrally/ini/ENGLISH/legal.bmp");
    // The pixels start at 54 + 1024 = 1078, after the headers and 256 colours; 640 is a multiple
    // of four, so the rows need no padding.
    EXPECT_EQ(picture.size(), 1078u + 640 * 480);
    EXPECT_FALSE(ReadFile(home / "d/new_fe/FONTS/YELLOW.FON").empty());
    EXPECT_FALSE(ReadFile(home / "d/game/language/italian.txt").empty());
    std::filesystem::remove_all(home);
}
