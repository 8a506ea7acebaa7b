/*
 * Tests the display palette with its fade, colour search and shade tables, then palette files and
 * the VGA colour registers. The display palette is shared state: each test that needs one sets it,
 * and the first fixture clears it afterwards. The file tests run on two freshly initialised heaps
 * and a temporary home that stands in for the c: drive. A ramp helper builds most palettes, with
 * an offset and flags that keep source and destination apart.
 */
#include "engine/sys/pal.h"

#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "support/report_capture.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using Palette = std::array<PALETTEENTRY, kPaletteEntries>;

// Blue wraps through the BYTE cast: with offset 100, entry 200 gets 300 - 256 = 44.
Palette Ramp(int offset, BYTE flags)
{
    Palette palette{};
    for (int i = 0; i < kPaletteEntries; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i + offset), flags};
    return palette;
}

// Flags count as well as colours, and a must point at kPaletteEntries entries.
bool Same(const PALETTEENTRY* a, const Palette& b)
{
    return std::memcmp(a, b.data(), sizeof b) == 0;
}

class Palettes : public testing::Test {
protected:
    void TearDown() override { QvClearDisplayPalette(); }
};

TEST_F(Palettes, FadeEndsOnTheTargetAndLeavesTheCopy)
{
    const Palette start = Ramp(0, 0x44);
    const Palette target = Ramp(100, 0x40);
    // Negative and zero speeds are valid input too: the fade must still succeed and finish on the
    // target.
    for (int speed : {-1, 0, 3, 6, 9}) {
        QvSetDisplayPalette(start.data());
        EXPECT_EQ(SyncFadeToPalette(target.data(), speed), TRUE) << speed;
        EXPECT_TRUE(Same(QvGetShownPalette(), target)) << speed;
        // The shown palette moves to the target while the display palette keeps the colours it was
        // set to.
        EXPECT_TRUE(Same(QvGetDisplayPalette(), start)) << speed;
    }
}

TEST_F(Palettes, FadeNeedsADisplayPaletteAndATarget)
{
    const Palette target = Ramp(0, 0);
    ReportCapture reports;
    EXPECT_EQ(SyncFadeToPalette(target.data(), 2), FALSE);
    QvSetDisplayPalette(target.data());
    EXPECT_EQ(SyncFadeToPalette(nullptr, 2), FALSE);
    // One report for the missing display palette and one for the null target make two.
    EXPECT_EQ(reports.Occurrences("ASSERT macro used! Please use TRYBOOL in future"), 2);
}

TEST_F(Palettes, NearestColourIsTheFirstOfTheClosest)
{
    Palette palette{};
    palette[7] = {10, 20, 30, 0};
    palette[9] = {10, 20, 30, 0};
    palette[200] = {250, 250, 250, 0};
    QvSetDisplayPalette(palette.data());
    struct Case {
        BYTE red, green, blue;
        BYTE index;
    };
    // The second case is off entry 7 by 2, 1 and 3 and the third is off entry 200 by 5, 5 and 10.
    // Entries 7 and 9 tie, as do the black ones, and the lowest index wins.
    constexpr Case kCases[] = {{10, 20, 30, 7}, {12, 19, 33, 7}, {255, 255, 240, 200}, {1, 1, 1, 0}};
    for (const Case& c : kCases)
        EXPECT_EQ(QvFindNearestColour(c.red, c.green, c.blue), c.index) << int(c.red);

    QvClearDisplayPalette();
    ReportCapture reports;
    // Index 0 is also a valid answer, so the report is what tells this failure from a match.
    EXPECT_EQ(QvFindNearestColour(10, 20, 30), 0);
    EXPECT_TRUE(reports.Has("d2d is NULL"));
}

TEST_F(Palettes, ShadeTableMapsToTheFirstEntryOfTheDarkenedColour)
{
    Palette palette{};
    for (int i = 0; i < kPaletteEntries; ++i)
        palette[i] = {200, 200, 200, 0};
    palette[3] = {100, 50, 0, 0};
    palette[4] = {100, 50, 0, 0};
    palette[5] = {50, 25, 0, 0};
    palette[6] = {0, 0, 0, 0};
    std::array<BYTE, kPaletteEntries> table{};
    ASSERT_EQ(QvMakeShadeTable(palette.data(), table.data(), 100), TRUE);
    EXPECT_EQ(table[4], 3);
    EXPECT_EQ(table[200], 0);
    ASSERT_EQ(QvMakeShadeTable(palette.data(), table.data(), 50), TRUE);
    EXPECT_EQ(table[3], 5);
    // At 50 percent grey 200 becomes 100, which has no exact entry. Entry 3 is off by 0, 50 and
    // 100, closer than entry 5 with 50, 75 and 100.
    EXPECT_EQ(table[200], 3);
    ASSERT_EQ(QvMakeShadeTable(palette.data(), table.data(), 0), TRUE);
    // At 0 percent the colour turns black, and entry 6 is the only black one.
    EXPECT_EQ(table[100], 6);
}

class PaletteFiles : public testing::Test {
protected:
    void SetUp() override
    {
        QvInitialiseTempHeap(1 << 14);
        QvInitialiseHeap(1 << 14);
    }
    // Runs before the home member is destroyed, so the clean-ups still have their directory.
    void TearDown() override { QvCallAllDestructors(); }

    TempHome home;
};

TEST_F(PaletteFiles, LoadTakesTheColoursAndKeepsTheFlags)
{
    const Palette colours = Ramp(7, 0x99);
    ASSERT_TRUE(mkdata::WriteQvpr(home.Make("c/ini/loadpal.pal"), mkdata::MakePal(colours), mkdata::QvprStorage::Gzip));
    Palette palette = Ramp(50, 0x44);
    // The path differs from the written one in case and separators, and must still find the file.
    QvLoadPalette("c:\\INI\\LoadPal.pal", palette.data(), QV_PATH_FULL);
    for (int i = 0; i < kPaletteEntries; ++i) {
        EXPECT_EQ(palette[i].peRed, colours[i].peRed);
        EXPECT_EQ(palette[i].peGreen, colours[i].peGreen);
        EXPECT_EQ(palette[i].peBlue, colours[i].peBlue);
        EXPECT_EQ(palette[i].peFlags, 0x44);
    }
}

TEST_F(PaletteFiles, ShortOrMissingFilesLeaveThePaletteUnchanged)
{
    std::vector<std::uint8_t> cut = mkdata::MakePal(Ramp(1, 0));
    ASSERT_EQ(cut.size(), kPaletteFileSize);
    // One byte short of the full size is enough for the file to be refused.
    cut.pop_back();
    ASSERT_TRUE(mkdata::WriteBytes(home.Make("c/short.pal"), cut));
    struct Case {
        const char* file;
        const char* report;
    };
    constexpr Case kCases[] = {
        {"c:\\short.pal", "ERROR(QvLoadPalette): Palette file c:\\short.pal is only 1047 bytes long"},
        {"c:\\none.pal", "ERROR(QvLoadPalette): Unable to load palette file"},
    };
    for (const Case& c : kCases) {
        Palette palette = Ramp(50, 0x44);
        ReportCapture reports;
        QvLoadPalette(c.file, palette.data(), QV_PATH_FULL);
        EXPECT_TRUE(Same(palette.data(), Ramp(50, 0x44))) << c.file;
        EXPECT_TRUE(reports.Has(c.report)) << reports.Text();
    }
}

TEST(VgaColourRegisters, WritesReadBackAsSixBitChannels)
{
    std::array<BYTE, kVgaPaletteBytes> written{};
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<BYTE>(i);
    QvWriteVgaPalette(written.data());
    QvSetVgaColour(2, 0xFF, 0x40, 0x3F);
    std::array<BYTE, kVgaPaletteBytes> read{};
    ReadVgaPalette(read.data());
    for (std::size_t i = 0; i < read.size(); ++i) {
        // Registers keep the low six bits, so 100 reads back as 36. Bytes 6 to 8 are colour 2,
        // where 0xFF gives 0x3F, 0x40 gives 0 and 0x3F stays.
        const BYTE expected = i == 6 ? 0x3F : i == 7 ? 0x00 : i == 8 ? 0x3F : static_cast<BYTE>(i & 0x3F);
        EXPECT_EQ(read[i], expected) << i;
    }
    QvBlankVgaPalette();
    ReadVgaPalette(read.data());
    EXPECT_EQ(read, (std::array<BYTE, kVgaPaletteBytes>{}));
}

}  // namespace
