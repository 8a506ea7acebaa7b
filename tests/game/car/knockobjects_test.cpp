/*
 * Checks the eight corners computed for a turned box, and the lists that file knock-able objects
 * under the track block they stand on. The list tests work on global arrays, so their fixture lays
 * out a small track and empties the object table before each one. A test adds objects, calls
 * InitMovingObjects to file them, then moves centres and fills the active list by hand before
 * UpdateMovingObjectBlocks refiles them. Results are read by walking the links, and at start-up
 * from the log file as well.
 */
#include "game/car/knockobjects.h"

#include "engine/3d/tblk.h"
#include "engine/sys/debug.h"
#include "game/car/damageparts.h"
#include "game/testscreen.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

// The box's axes become the matrix rows, not its columns; the translation row stays zero because
// the centre is passed separately.
QV_MATRIX Rows(const QV_VECTOR& x, const QV_VECTOR& y, const QV_VECTOR& z)
{
    QV_MATRIX m{};
    const QV_VECTOR rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    m.m[3][3] = kOne;
    return m;
}

void ExpectCorner(const QV_VECTOR& got, std::int32_t x, std::int32_t y, std::int32_t z, int k)
{
    EXPECT_EQ(got.x, x * kOne) << "corner " << k;
    EXPECT_EQ(got.y, y * kOne) << "corner " << k;
    EXPECT_EQ(got.z, z * kOne) << "corner " << k;
}

// The bottom face first, each face in the order (+x +z), (+x -z), (-x +z), (-x -z), along the
// box's own axes; a box turned a quarter about y takes its x half-size along -z.
TEST(BoxCorners, BottomFaceFirstInTheBoxsOwnAxes)
{
    // The centre and half-size differ on every axis, so a swapped axis gives a wrong number
    // instead of passing by chance.
    const QV_VECTOR centre{10 * kOne, 20 * kOne, 30 * kOne};
    const QV_VECTOR half{1 * kOne, 2 * kOne, 3 * kOne};
    struct Case {
        QV_MATRIX orientation;
        std::int32_t expected[kBoxCorners][3];
    };
    // In the turned case corner 0 adds z half-size 3 along +x (10 + 3 = 13) and x half-size 1
    // along -z (30 - 1 = 29), with y at 20 - 2 = 18.
    const Case cases[] = {
        {Rows({kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}),
         {{11, 18, 33}, {11, 18, 27}, {9, 18, 33}, {9, 18, 27}, {11, 22, 33}, {11, 22, 27}, {9, 22, 33}, {9, 22, 27}}},
        {Rows({0, 0, -kOne}, {0, kOne, 0}, {kOne, 0, 0}),
         {{13, 18, 29}, {7, 18, 29}, {13, 18, 31}, {7, 18, 31}, {13, 22, 29}, {7, 22, 29}, {13, 22, 31}, {7, 22, 31}}},
    };
    for (const Case& c : cases) {
        QV_VECTOR corners[kBoxCorners];
        ComputeBoxCorners(corners, &centre, &c.orientation, &half);
        for (int k = 0; k < kBoxCorners; ++k)
            ExpectCorner(corners[k], c.expected[k][0], c.expected[k][1], c.expected[k][2], k);
    }
}

}  // namespace

namespace {

// A 3 x 3 grid of 10-unit blocks: centres at x = 0, 10, 20 and z = 20, 10, 0, block 0 at the
// top left (x 0, z 20) and block 8 at the bottom right.
class MovingObjectBlocks : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the log is opened and unset only after TearDown closes it, so the setting
        // does not carry over into later tests.
        setenv("QV_LOG", "1", 1);
        QvOpenLog("c:\\error.txt");
        QvSetTrackWallLines(nullptr, 0);
        m_screen.Enter();
        RegisterMaterialCleanUp();
        guNumTrackBlocks = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                QV_TRACK_BLOCK& block = gTrackBlocks[guNumTrackBlocks++];
                block = QV_TRACK_BLOCK{};
                block.Centre = QV_VECTOR{c * 10 * kOne, 0, (2 - r) * 10 * kOne};
            }
        // Runs after the loop because the centres and the block count must be in place first.
        QvInitialiseTrackBlocks();
        gnNumMovingObjects = 0;
        gnNumMechCars = 1;
    }
    void TearDown() override
    {
        QvCloseLog();
        unsetenv("QV_LOG");
        gnNumMovingObjects = 0;
        guNumTrackBlocks = 0;
        m_screen.Leave();
    }

    // Only appends the record: the object is on no list until InitMovingObjects or a rebuild files
    // it.
    static void AddAt(double x, double z)
    {
        MOVING_OBJECT& object = gaMovingObjects[gnNumMovingObjects];
        object = {};
        object.vCentre = {static_cast<std::int32_t>(x * kOne), 0, static_cast<std::int32_t>(z * kOne)};
        ++gnNumMovingObjects;
    }

    // The indices of a block's list, in list order.
    static std::vector<int> ListOf(std::int16_t block)
    {
        std::vector<int> out;
        // The size limit ends the walk after 11 entries, so links that form a ring fail the
        // comparison instead of hanging the test.
        for (MOVING_OBJECT* at = FindMovingObjectBlockList(block); at != nullptr && out.size() <= 10;
             at = MovingObjectOfRef(at->uNext))
            out.push_back(static_cast<int>(at - gaMovingObjects));
        return out;
    }

    // Closes the log before reading the file, then reopens it so that the test and TearDown still
    // have an open log.
    std::string TakeLog()
    {
        QvCloseLog();
        std::string log = m_home.Read("c/error.txt");
        QvOpenLog("c:\\error.txt");
        return log;
    }

    TempHome m_home;
    TestScreen m_screen;
};

TEST_F(MovingObjectBlocks, StartUpFilesObjectsInIndexOrderAndLogsEachBlock)
{
    // The nearest centre is (10, 10): row 1, column 1, so 1 * 3 + 1 = 4.
    AddAt(12, 14);  // block 4
    AddAt(0, 20);   // block 0
    AddAt(11, 9.5); // block 4
    AddAt(500, 500);  // off the grid: block 0
    InitMovingObjects();
    EXPECT_EQ(gnMovingObjectBlocks, 2);
    EXPECT_EQ(ListOf(4), (std::vector<int>{0, 2}));
    EXPECT_EQ(ListOf(0), (std::vector<int>{1, 3}));
    // Reference 1 means object 0, so a reference is not a plain array index.
    EXPECT_EQ(gaMovingObjects[2].uPrev, 1u) << "linked back to the object before it";
    const std::string log = TakeLog();
    // Block 4 is logged before block 0 because object 0, the first one filed, stands there.
    EXPECT_NE(log.find("Moving Objects\r\nPlayer 0\r\nBlock = 4, Objects = 2\r\nBlock = 0, Objects = 2\r\nEnd"),
              std::string::npos)
        << log;
    EXPECT_NEAR(gvCornerAxisA.x, -24347, 8) << "the chamfer normal (-0.371, 0, -0.928)";
    EXPECT_NEAR(gvCornerAxisA.z, -60842, 8);
    EXPECT_EQ(gvCornerAxisB.z, -gvCornerAxisA.z);
}

TEST_F(MovingObjectBlocks, WithoutObjectsTheIndexIsEmptyAndTheLogHasNoBlocks)
{
    InitMovingObjects();
    EXPECT_EQ(gnMovingObjectBlocks, 0);
    EXPECT_EQ(TakeLog().find("Block ="), std::string::npos);
}

// A moved object goes to the front of its new block's list; an emptied block keeps its entry,
// which a later arrival reuses.
TEST_F(MovingObjectBlocks, MovingObjectsChangeListsAndEmptiedBlocksStayListed)
{
    AddAt(12, 14);
    AddAt(11, 11);
    AddAt(20, 0);
    InitMovingObjects();
    ASSERT_EQ(ListOf(4), (std::vector<int>{0, 1}));

    gaMovingObjects[0].vCentre = {20 * kOne, 0, kOne};
    gaMovingObjects[1].vCentre = {20 * kOne, 0, 0};
    gnActiveMovingObjects = 2;
    ganActiveMovingObjects[0] = 0;
    ganActiveMovingObjects[1] = 1;
    // Object 0 goes in front of 2, then object 1 in front of both, which gives 1, 0, 2.
    UpdateMovingObjectBlocks();
    EXPECT_EQ(ListOf(8), (std::vector<int>{1, 0, 2}));
    EXPECT_TRUE(ListOf(4).empty());
    EXPECT_EQ(gnMovingObjectBlocks, 2) << "block 4 stays in the index";

    // Object 2 is the tail of block 8's list, so this also covers unlinking from the end.
    gaMovingObjects[2].vCentre = {12 * kOne, 0, 14 * kOne};
    ganActiveMovingObjects[0] = 2;
    gnActiveMovingObjects = 1;
    UpdateMovingObjectBlocks();
    EXPECT_EQ(ListOf(4), (std::vector<int>{2}));
    EXPECT_EQ(ListOf(8), (std::vector<int>{1, 0}));
    EXPECT_EQ(gnMovingObjectBlocks, 2);

    RebuildMovingObjectBlockLists();
    EXPECT_EQ(ListOf(8), (std::vector<int>{0, 1})) << "a rebuild files them in index order again";
}

// An object that lost its links heads no list: the report comes, and no list is left reaching
// it twice.
TEST_F(MovingObjectBlocks, AnUnlinkedObjectIsReportedAndTheListsStayWhole)
{
    AddAt(12, 14);
    AddAt(11, 11);
    InitMovingObjects();
    // Object 0 still links forward to object 1, but object 1 no longer links back. It looks like a
    // list head although object 0 heads block 4. If that forward link survived the move, block 4's
    // list would still reach object 1.
    gaMovingObjects[1].uPrev = kNoRef;
    gaMovingObjects[1].vCentre = {20 * kOne, 0, 0};
    ganActiveMovingObjects[0] = 1;
    gnActiveMovingObjects = 1;
    // Created after the set-up, so the count covers the update alone.
    ReportCapture reports;
    UpdateMovingObjectBlocks();
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(ListOf(4), (std::vector<int>{0}));
    EXPECT_EQ(ListOf(8), (std::vector<int>{1}));
}

}  // namespace
