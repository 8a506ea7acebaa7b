/*
 * Checks the lookup of ground height, normal and surface in a stage's height data, and the loader
 * that accepts or refuses that data. A test builds an image of vertices, triangles, a triangle
 * list and tables of boxes, turns it into file bytes and loads it through the stage helper. A
 * lookup goes from the grid box down to a leaf, tests the triangles the leaf lists, and leaves the
 * one it found in a cache for the next call. Many tests change one part of the same two-triangle
 * square, so what differs from it is what they measure.
 */
#include "game/car/heightdata.h"

#include "game/car/gamebits.h"
#include "heightstage.h"
#include "mkdata/hpc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using mkdata::HpcBox;
using mkdata::HpcImage;
using mkdata::HpcTriangle;
using mkdata::HpcVertex;
using mkdata::kHpcOne;

namespace {

constexpr std::int32_t kOne = kHpcOne;

// One level-0 box holding the square (0..10, 0..10) as two triangles on the ground at height h.
HpcImage TwoTriangleSquare(std::int32_t h = 2 * kOne, std::int16_t surfaceA = 0, std::int16_t surfaceB = 10)
{
    HpcImage image;
    // The two triangles share the diagonal x + z = 10.0. Triangle 0 is the half at the origin and
    // triangle 1 the half at (10, 10).
    image.vertices = {{0, h, 0}, {0, h, 10 * kOne}, {10 * kOne, h, 0}, {10 * kOne, h, 10 * kOne}};
    image.triangles = {{0, 1, 2, surfaceA}, {3, 2, 1, surfaceB}};
    image.list = {0, 1};
    // A leaf holds its number of triangles and its first place in the list, here two from place 0.
    // The box counts below must match the size of this table, or the load is refused.
    image.levels[0] = {HpcBox{2, 0}};
    image.boxesX = 1;
    image.boxesZ = 1;
    return image;
}

class HeightDataTest : public testing::Test {
protected:
    void TearDown() override { m_stage.Leave(); }

    int Load(const HpcImage& image)
    {
        m_bytes = mkdata::HpcBytes(image);
        return m_stage.Load(m_bytes);
    }

    // Looks up with the fixture's own out values, which carry over from call to call. The cache in
    // particular steers the next lookup, so a test that wants a fresh search sets it to -1.
    std::int32_t Ground(std::int32_t x, std::int32_t z, std::int32_t reference, int* found = nullptr)
    {
        QV_VECTOR point{x, 0, z};
        return HeightData_GroundUnder(&point, &m_normal, &m_surface, &m_cache, reference, found);
    }

    std::vector<std::uint8_t> m_bytes;
    HeightStage m_stage;
    // Values no lookup in these tests gives, so one that should leave the normal and surface alone
    // can be told from one that wrote them. A cache of -1 names no triangle.
    QV_VECTOR m_normal{7, 7, 7};
    std::int16_t m_surface = 99;
    std::int16_t m_cache = -1;
};

TEST_F(HeightDataTest, FlatSquareGivesItsHeightNormalAndSurface)
{
    ASSERT_EQ(Load(TwoTriangleSquare()), 1);
    int found = 0;
    // 2 + 3 is under 10, so the point is in triangle 0. The later point has 8 + 9 = 17 and lies in
    // triangle 1, which also shows that a cached triangle not holding the point is given up.
    EXPECT_EQ(Ground(2 * kOne, 3 * kOne, 0, &found), 2 * kOne);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(m_cache, 0);
    EXPECT_EQ(m_surface, 0);
    EXPECT_EQ(m_normal.x, 0);
    EXPECT_NEAR(m_normal.y, kOne, 8) << "the square-root table's precision";
    EXPECT_EQ(m_normal.z, 0);

    EXPECT_EQ(Ground(8 * kOne, 9 * kOne, 0), 2 * kOne);
    EXPECT_EQ(m_cache, 1);
    EXPECT_EQ(m_surface, 10);
}

TEST_F(HeightDataTest, LeavingTheStageHandsTheDataBack)
{
    ASSERT_EQ(Load(TwoTriangleSquare()), 1);
    EXPECT_EQ(HeightData_IsLoaded(), 1);
    m_stage.Leave();
    EXPECT_EQ(HeightData_IsLoaded(), 0);
    // With no data loaded the reference height is the answer.
    EXPECT_EQ(Ground(kOne, kOne, 4321), 4321);
}

TEST_F(HeightDataTest, SlopeHeightFollowsThePlane)
{
    HpcImage image = TwoTriangleSquare();
    // Rises 0.5 per unit along x.
    for (HpcVertex& v : image.vertices)
        v.y = v.x / 2;
    ASSERT_EQ(Load(image), 1);
    // The plane is x / 2, so x = 4.0 gives 2.0. The margin allows for rounding in the normal.
    EXPECT_NEAR(Ground(4 * kOne, 5 * kOne, 0), 2 * kOne, 8);
    EXPECT_LT(m_normal.x, 0);
    EXPECT_GT(m_normal.y, 0);
}

TEST_F(HeightDataTest, PointOnSharedEdgeTakesTheNearerMeanThenTheEarlierTriangle)
{
    HpcImage image = TwoTriangleSquare();
    // Raise vertex 3 so triangle 1's mean is higher than triangle 0's.
    image.vertices[3].y = 8 * kOne;
    ASSERT_EQ(Load(image), 1);
    QV_VECTOR onEdge{5 * kOne, 0, 5 * kOne};
    EXPECT_EQ(HeightData_PointInTriangle(&onEdge, 0), 1);
    EXPECT_EQ(HeightData_PointInTriangle(&onEdge, 1), 1);
    Ground(5 * kOne, 5 * kOne, 8 * kOne);
    EXPECT_EQ(m_cache, 1);
    // Without this the cached triangle 1, which also holds the point, would be kept and the
    // reference not looked at.
    m_cache = -1;
    Ground(5 * kOne, 5 * kOne, 0);
    EXPECT_EQ(m_cache, 0);

    m_stage.Leave();
    ASSERT_EQ(Load(TwoTriangleSquare()), 1);
    m_cache = -1;
    Ground(5 * kOne, 5 * kOne, 0);
    EXPECT_EQ(m_cache, 0) << "a tie keeps the earlier triangle of the list";
}

TEST_F(HeightDataTest, StackedTrianglesFollowTheReferenceHeight)
{
    HpcImage image = TwoTriangleSquare(0);
    image.vertices.push_back({0, 5 * kOne, 0});
    image.vertices.push_back({0, 5 * kOne, 10 * kOne});
    image.vertices.push_back({10 * kOne, 5 * kOne, 0});
    image.triangles.push_back({4, 5, 6, 60});
    // The upper triangle comes first in the list, so finding the ground at 0 below it has to come
    // from the reference height and not from list order.
    image.list = {2, 0, 1};
    image.levels[0] = {HpcBox{3, 0}};
    ASSERT_EQ(Load(image), 1);
    EXPECT_EQ(Ground(kOne, kOne, kOne), 0);
    EXPECT_EQ(m_cache, 0);
    EXPECT_EQ(Ground(kOne, kOne, 4 * kOne), 0) << "a cached triangle holding the point is kept";
    // With the cache cleared the same reference decides afresh: 4.0 is 1.0 from the upper triangle
    // and 4.0 from the ground.
    m_cache = -1;
    EXPECT_EQ(Ground(kOne, kOne, 4 * kOne), 5 * kOne);
    EXPECT_EQ(m_surface, 60);
}

TEST_F(HeightDataTest, PointsWithoutGroundKeepTheReferenceAndTheOutValues)
{
    HpcImage image = TwoTriangleSquare();
    // A second level-0 box with no triangles.
    image.levels[0].push_back(HpcBox{0, 0});
    // The table now has two boxes, so the count must say so. Each box is 256.0 wide, which puts x
    // = 300.0 in the empty one and x = 768.0 past both.
    image.boxesX = 2;
    ASSERT_EQ(Load(image), 1);
    struct Case {
        const char* what;
        std::int32_t x, z;
    };
    const Case cases[] = {
        {"left of the grid", -kOne, kOne},
        {"beyond the boxes along x", 3 * 256 * kOne, kOne},
        {"beyond the boxes along z", kOne, 257 * kOne},
        {"empty leaf", 300 * kOne, kOne},
        {"leaf whose triangles miss the point", 20 * kOne, 20 * kOne},
    };
    for (const Case& c : cases) {
        m_normal = QV_VECTOR{7, 7, 7};
        m_surface = 99;
        // The cache starts on a real triangle and found on 1, so both have to be written by the
        // failed lookup to pass.
        m_cache = 0;
        int found = 1;
        EXPECT_EQ(Ground(c.x, c.z, 1234567, &found), 1234567) << c.what;
        EXPECT_EQ(found, 0) << c.what;
        EXPECT_EQ(m_cache, -1) << c.what;
        EXPECT_EQ(m_surface, 99) << c.what;
        EXPECT_EQ(m_normal.x, 7) << c.what;
    }
}

TEST_F(HeightDataTest, CacheFollowsThePointIntoANeighbouringBox)
{
    mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
        0, 0, 16, 16, 16 * kOne, [](std::int32_t x, std::int32_t) { return x / 8; },
        [](int, int) { return std::int16_t{0}; });
    HpcImage image = mkdata::HpcBuild(mesh, 4);
    // On a single undivided leaf the second lookup would not have to move to another box, and the
    // test would show nothing.
    ASSERT_FALSE(image.levels[1].empty()) << "the fixture must be subdivided";
    ASSERT_EQ(Load(image), 1);
    Ground(kOne, kOne, 0);
    std::int16_t first = m_cache;
    EXPECT_GE(first, 0);
    std::int32_t h = Ground(100 * kOne, 200 * kOne, 0);
    EXPECT_NE(m_cache, first);
    // The ground rises an eighth of x, so x = 100.0 gives 12.5.
    EXPECT_NEAR(h, 100 * kOne / 8, 16);
    QV_VECTOR p{100 * kOne, 0, 200 * kOne};
    EXPECT_EQ(HeightData_PointInTriangle(&p, m_cache), 1);
}

TEST_F(HeightDataTest, AStaleCacheFromAnotherStageIsIgnored)
{
    ASSERT_EQ(Load(TwoTriangleSquare()), 1);
    // The data has two triangles, so this index must be checked against their number before it is
    // used to read one.
    m_cache = 30000;
    EXPECT_EQ(Ground(kOne, kOne, 0), 2 * kOne);
    EXPECT_EQ(m_cache, 0);
}

TEST_F(HeightDataTest, VerticalTriangleGivesTheReferenceAndAFlatNormal)
{
    HpcImage image;
    // All three vertices have z = 0, so the triangle stands upright. Its normal has no y part, and
    // such a plane gives no single height for a point, hence the reference.
    image.vertices = {{0, 0, 0}, {0, 10 * kOne, 0}, {10 * kOne, 0, 0}};
    image.triangles = {{0, 1, 2, 0}};
    image.list = {0};
    image.levels[0] = {HpcBox{1, 0}};
    image.boxesX = image.boxesZ = 1;
    ASSERT_EQ(Load(image), 1);
    QV_VECTOR point{5 * kOne, 0, 0};
    QV_VECTOR normal;
    std::int16_t surface = 0;
    EXPECT_EQ(HeightData_TriangleHeight(&point, 0, 4321, &normal, &surface), 4321);
    EXPECT_EQ(normal.y, 0);
}

TEST_F(HeightDataTest, BoxStillSubdividedAtTheLastLevelFindsNothing)
{
    HpcImage image = TwoTriangleSquare();
    // A count of -1 marks a box divided further, and its second value then leads to 16 children in
    // the next table. Here the first child is divided again at each level down to level 4, which
    // has no table below it.
    image.levels[0] = {HpcBox{-1, 0}};
    for (int level = 1; level < 4; ++level) {
        image.levels[level].assign(16, HpcBox{0, 0});
        image.levels[level][0] = HpcBox{-1, 0};
    }
    image.levels[4].assign(16, HpcBox{0, 0});
    image.levels[4][0] = HpcBox{-1, 0};
    ASSERT_EQ(Load(image), 1);
    std::int16_t tri = 5;
    QV_VECTOR point{kOne / 4, 0, kOne / 4};
    EXPECT_EQ(HeightData_FindTriangle(&point, &tri, 0), 0);
    // The failed search leaves the caller's triangle as it was.
    EXPECT_EQ(tri, 5);
}

// Vertices and points at the ends of the 32-bit range (seen by fuzzing): the inside test and the
// plane height work in 32 bits as the vector routines do, so they answer without fault (the
// sanitizer build checks the arithmetic).
TEST_F(HeightDataTest, TrianglesSpanningTheWholeRangeAreMeasuredWithoutFault)
{
    // 32767.0 in 16.16. The square's side is twice that, 65534.0, which does not fit in 32 bits
    // and wraps to -2.0.
    constexpr std::int32_t kEnd = 0x7FFF0000;
    HpcImage image;
    image.vertices = {{-kEnd, 0, -kEnd}, {-kEnd, 0, kEnd}, {kEnd, 0, -kEnd}, {kEnd, 0, kEnd}};
    image.triangles = {{0, 1, 2, 0}, {3, 2, 1, 0}};
    image.list = {0, 1};
    image.levels[0] = {HpcBox{2, 0}};
    image.boxesX = image.boxesZ = 1;
    ASSERT_EQ(Load(image), 1);
    for (const QV_VECTOR& point : {QV_VECTOR{0, 0, 0}, QV_VECTOR{-kEnd, 0, kEnd}, QV_VECTOR{kEnd, 0, kEnd}}) {
        for (int triangle = 0; triangle < 2; ++triangle) {
            const int inside = HeightData_PointInTriangle(&point, triangle);
            // Either answer will do, as wrapped differences need not give the true one. What
            // counts is that the call returns a plain 0 or 1.
            EXPECT_TRUE(inside == 0 || inside == 1);
            QV_VECTOR normal{};
            std::int16_t surface = -1;
            HeightData_TriangleHeight(&point, triangle, 0, &normal, &surface);
            EXPECT_EQ(surface, 0);
        }
    }
}

// A damaged file's grid corner at an end of the 32-bit range (seen by fuzzing): the point's
// offset into the grid wraps as the engine's sums do, so a point far from the corner is looked up
// without fault (the sanitizer build checks the arithmetic).
TEST_F(HeightDataTest, AGridCornerAtAnEndOfTheRangeIsReachedWithoutFault)
{
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = 0x7FFF0000;
    struct Case {
        std::int32_t corner, point;
    };
    // The first offset wraps to -1.0, left of the grid; the second to 6.0, inside the square's
    // box, whose triangles lie far from the point: neither finds ground.
    for (const Case c : {Case{kLow, kHigh}, Case{kHigh, kLow + 5 * kOne}}) {
        SCOPED_TRACE(c.corner);
        HpcImage image = TwoTriangleSquare();
        image.cornerX = image.cornerZ = c.corner;
        ASSERT_EQ(Load(image), 1);
        int found = -1;
        EXPECT_EQ(Ground(c.point, c.point, 1234567, &found), 1234567);
        EXPECT_EQ(found, 0);
        m_stage.Leave();
    }
}

TEST_F(HeightDataTest, LowestPointIsNeverAboveMinusFive)
{
    ASSERT_EQ(Load(TwoTriangleSquare(3 * kOne)), 1);
    // The result is the lowest vertex, or 0 if that is lower, less 5.0. Vertices at 3.0 give 0 -
    // 5.0, and one at -3.0 gives -8.0.
    EXPECT_EQ(HeightData_LowestPoint(), -5 * kOne);
    m_stage.Leave();
    HpcImage image = TwoTriangleSquare(3 * kOne);
    image.vertices[2].y = -3 * kOne;
    ASSERT_EQ(Load(image), 1);
    EXPECT_EQ(HeightData_LowestPoint(), -8 * kOne);
    m_stage.Leave();
    // A damaged file's vertex at the lowest height the data can hold: the margin stays below it.
    image.vertices[2].y = std::numeric_limits<std::int32_t>::min();
    ASSERT_EQ(Load(image), 1);
    // Taking 5.0 from the smallest value would wrap round to a large positive height, so the
    // result stays at the smallest value.
    EXPECT_EQ(HeightData_LowestPoint(), std::numeric_limits<std::int32_t>::min());
}

// Each broken file is refused as a whole and leaves no height data behind.
TEST_F(HeightDataTest, BrokenFilesAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(HpcImage&)> breakIt;
    };
    // Most cases go just one step over a limit: three triangles from a list of two, vertex 4 where
    // 3 is the last, surface 120 where 119 is the highest. A count of -2 is refused because -1 is
    // the one negative count with a meaning.
    const Case cases[] = {
        {"grid size differs from the first table", [](HpcImage& i) { i.boxesX = 2; }},
        {"no boxes along z", [](HpcImage& i) { i.boxesZ = 0; }},
        {"leaf reaches past the list", [](HpcImage& i) { i.levels[0][0] = HpcBox{3, 0}; }},
        {"leaf starts before the list", [](HpcImage& i) { i.levels[0][0] = HpcBox{1, -1}; }},
        {"negative leaf count", [](HpcImage& i) { i.levels[0][0] = HpcBox{-2, 0}; }},
        {"children past the next table", [](HpcImage& i) {
             // The next table has just 16 entries, so a group of 16 children that does not start
             // at the first one runs past its end.
             i.levels[0][0] = HpcBox{-1, 1};
             i.levels[1].assign(16, HpcBox{0, 0});
         }},
        {"list names a missing triangle", [](HpcImage& i) { i.list[1] = 2; }},
        {"triangle names a missing vertex", [](HpcImage& i) { i.triangles[1].c = 4; }},
        {"surface above 119", [](HpcImage& i) { i.triangles[0].surface = 120; }},
        {"negative surface", [](HpcImage& i) { i.triangles[0].surface = -1; }},
    };
    for (const Case& c : cases) {
        HpcImage image = TwoTriangleSquare();
        c.breakIt(image);
        // Keeps what a refusal may print out of the test's output. Each capture must be ended
        // before the next begins, hence the pair inside the loop.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Load(image), 0) << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(HeightData_IsLoaded(), 0) << c.what;
        m_cache = -1;
        // Getting the reference back shows that no part of the refused file is used for lookups.
        EXPECT_EQ(Ground(kOne, kOne, 777), 777) << c.what;
    }
}

// Each cut file is a block of exactly its size, so that a read past its end is caught (a file
// ending inside the padding after the box counts was read past its end; seen by fuzzing).
TEST_F(HeightDataTest, EveryTruncationIsRefused)
{
    std::vector<std::uint8_t> full = mkdata::HpcBytes(TwoTriangleSquare());
    testing::internal::CaptureStderr();
    for (std::size_t size = 0; size < full.size(); ++size) {
        // A new vector for each length, rather than a shorter view of the full one, puts the end
        // of the block right at the cut.
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(m_stage.Load(cut), 0) << size;
    }
    testing::internal::GetCapturedStderr();
    // The whole file still loads after all the refusals, so it was the missing bytes that had it
    // refused, and a refusal does not spoil the next load.
    EXPECT_EQ(m_stage.Load(full), 1);
}

}  // namespace
