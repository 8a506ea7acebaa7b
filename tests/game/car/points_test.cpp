// The older points format: racing lines and bare wall-line ends, loaded into the stage's tables
// and converted into whole wall-line records.
#include "game/car/points.h"

#include "engine/sys/heap.h"
#include "game/car/walllines.h"
#include "game/testscreen.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One unit in 16.16 fixed point, so 5 * kOne is stored as 327680.
constexpr std::int32_t kOne = 65536;

template <typename T>
void Append(std::vector<std::uint8_t>& out, const T& value)
{
    // The value goes in exactly as memory holds it, so the image has the byte order and record
    // layout of the machine running the test.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// racing racing lines, walls wall lines, and the per-line bytes; counts as given.
std::vector<std::uint8_t> PointsImage(std::int32_t racing, std::int32_t walls)
{
    // The order is a 32-bit count with its racing lines, a 32-bit count with its pairs of ends,
    // then one byte per racing line. A negative count is written as given but adds no records,
    // which lets a test build an image with a bad count.
    std::vector<std::uint8_t> image;
    Append(image, racing);
    for (std::int32_t i = 0; i < racing; ++i) {
        RACING_LINE line{};
        line.anPoint[0][0] = i;
        line.anPoint[0][1] = 100 + i;
        Append(image, line);
    }
    Append(image, walls);
    for (std::int32_t j = 0; j < walls; ++j) {
        const QV_VECTOR ends[2] = {{j * kOne, 0, 0}, {j * kOne, kOne, 5 * kOne}};
        Append(image, ends);
    }
    for (std::int32_t i = 0; i < racing; ++i)
        Append(image, static_cast<std::uint8_t>(7 + i));
    return image;
}

class Points : public testing::Test {
protected:
    void SetUp() override
    {
        mScreen.Enter();
        // The heap has to exist before QvHeapAlloc can take the stage's line from it.
        QvInitialiseTempHeap(1 << 20);
        // The stage's own lines, on the heap as a loaded file's are.
        mStage = static_cast<WALL_LINE*>(QvHeapAlloc(sizeof(WALL_LINE)));
        // One line is installed up front so that a refused load can be recognised: the table is
        // then still mStage and the count still 1.
        ResetStageLines(mStage, 1);
    }
    void TearDown() override { mScreen.Leave(); }

    TestScreen mScreen;
    TempHome mHome;
    WALL_LINE* mStage = nullptr;
};

TEST_F(Points, AWholeImageBecomesTheStagesWallLines)
{
    const std::vector<std::uint8_t> image = PointsImage(2, 3);
    LoadRacingLines(image.data(), image.size());
    ASSERT_EQ(guNumStageLines, 3u);
    ASSERT_NE(gpStageLines, mStage);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(gpStageLines[j].vEnd0.x, j * kOne);
        EXPECT_EQ(gpStageLines[j].vEnd1.z, 5 * kOne);
        // The image carries just the two ends of each wall, so the parameter and the mask are
        // values the loader fills in.
        EXPECT_EQ(gpStageLines[j].nParameter, -32768);
        EXPECT_EQ(gpStageLines[j].uDoneMask, 0);
    }
}

TEST_F(Points, ABrokenImageIsRefusedAndTheStageKeepsItsLines)
{
    struct Case {
        std::vector<std::uint8_t> image;
        const char* report;
    };
    // Losing one byte removes the entry of the last racing line; both counts and the two larger
    // tables are still whole, so the length check has to reach the final table.
    std::vector<std::uint8_t> cut = PointsImage(2, 3);
    cut.resize(cut.size() - 1);
    const Case cases[] = {
        {PointsImage(500, 0), "Error, must be < 500 lines"},
        {PointsImage(-1, 0), "Error, must be < 500 lines"},
        {PointsImage(1, -1), "ERROR, Number of wall lines less than 0"},
        {PointsImage(1, 1024), "ERROR, Too many wall lines"},
        {cut, "ends before its tables"},
        {{}, "ends before its tables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // A fresh capture for each case keeps an earlier case's report from satisfying this one's
        // check.
        ReportCapture reports;
        LoadRacingLines(c.image.data(), c.image.size());
        EXPECT_TRUE(reports.Has(c.report));
        EXPECT_EQ(gpStageLines, mStage);
        EXPECT_EQ(guNumStageLines, 1u);
    }
}

TEST_F(Points, TheConverterWritesWholeWallLineRecords)
{
    const std::vector<std::uint8_t> image = PointsImage(2, 3);
    mHome.Write("c/qvrally/points.pnt", std::string(image.begin(), image.end()));
    SaveRacingLines();
    const std::string out = mHome.Read("c/qvrally/points.dat");
    ASSERT_EQ(out.size(), 4 + 2 * 64 + 4 + 3 * sizeof(WALL_LINE) + 2);
    std::int32_t walls = 0;
    // The wall count follows the first count and two 64-byte racing lines, at offset 4 + 128 =
    // 132, and the wall-line records start at 136.
    std::memcpy(&walls, out.data() + 4 + 2 * 64, 4);
    EXPECT_EQ(walls, 3);
    WALL_LINE last;
    std::memcpy(&last, out.data() + 4 + 2 * 64 + 4 + 2 * sizeof(WALL_LINE), sizeof last);
    EXPECT_EQ(last.vEnd0.x, 2 * kOne);
    EXPECT_EQ(last.nParameter, -32768);
    // The per-line bytes come last; the second of two lines has 7 + 1 = 8.
    EXPECT_EQ(static_cast<std::uint8_t>(out.back()), 8);
}

}  // namespace
