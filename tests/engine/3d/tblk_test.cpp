/*
 * Checks the grid of track blocks through the global tables it lives in: how size and rows are
 * worked out from the block centres, how points, actors, fixed models and wall lines find their
 * block, which blocks a camera sees, and how queued points become an execute buffer. The tests
 * share one order of calls: fill gTrackBlocks and guNumTrackBlocks, by hand or from a generated
 * track, run QvInitialiseTrackBlocks, then ask questions or read the records back. Tests of error
 * paths open a ReportCapture before the call under test and count the messages. The execute buffer
 * tests have a fixture of their own, because they need a Direct3D device.
 */
#include "engine/3d/tblk.h"

#include "engine/3d/c3d_fake.h"
#include "engine/3d/cameras.h"
#include "engine/3d/device_fixture.h"
#include "engine/3d/drawprim.h"
#include "engine/sys/destruct.h"
#include "support/report_capture.h"
#include "mkdata/c3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

// Coordinates are 16.16 fixed point, so 10 * kOne stands for 10.0 and whole numbers up to 32767
// fit in 32 bits.
constexpr std::int32_t kOne = QV_FIXED_ONE;
// A mean distance of 32767.0 from the grid's nearest block (0, 0, 0): out of every block's reach.
constexpr QV_VECTOR kBeyondReach{-32767 * kOne, 32767 * kOne, -32767 * kOne};

// Keeps no state of its own: the helpers write straight into the global tables, so each test has
// to build its grid before it calls QvInitialiseTrackBlocks.
class TrackBlocks : public C3dTest {
protected:
    // Blocks by hand: centres at x = 0, 10, 20 ... in rows from the highest z down, no models.
    static void MakeGrid(int columns, int rows)
    {
        // Starting again from zero lets one test build several grids in turn, a smaller one after
        // a larger one included.
        guNumTrackBlocks = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // Blocks are numbered along a row first, so a block's index is row * columns +
                // column.
                QV_TRACK_BLOCK& block = gTrackBlocks[guNumTrackBlocks++];
                // Blanking the whole record drops the actors, models and wall lines that an
                // earlier grid filed in it.
                block = QV_TRACK_BLOCK{};
                // In a 3 x 3 grid block 0 is at (0, 0, 20), block 2 at (20, 0, 20) and block 8 at
                // (20, 0, 0).
                block.Centre = QV_VECTOR{c * 10 * kOne, 0, (rows - 1 - r) * 10 * kOne};
            }
    }

    // Same numbering as MakeGrid, but the blocks come with models, which the corner heights and
    // the visible set depend on.
    void LoadTrack(int columns, int rows)
    {
        Load(WriteC3d(MakeTrackC3d(columns, rows, 10 * kOne)), QV_C3D_TRACK_DAY, 0);
    }

    // Writes the world matrix directly, position in row 3 and view direction in row 2, so no actor
    // update is needed before the visible set is computed. The other rows stay as created,
    // whatever the direction.
    QV_ACTOR* CameraAt(std::int32_t x, std::int32_t z, QV_VECTOR forward)
    {
        QV_ACTOR* camera = QvCreateActor(root);
        camera->uId = QV_CAMERA_ACTOR_ID;
        camera->WorldMatrix.m[3][0] = x;
        camera->WorldMatrix.m[3][2] = z;
        camera->WorldMatrix.m[2][0] = forward.x;
        camera->WorldMatrix.m[2][1] = forward.y;
        camera->WorldMatrix.m[2][2] = forward.z;
        return camera;
    }

    // Only the first guNumVisibleTrackBlocks entries of the list belong to the current set. The
    // std::set forgets their order and would merge a block listed twice.
    static std::set<int> VisibleSet()
    {
        return std::set<int>(gnVisibleTrackBlocks, gnVisibleTrackBlocks + guNumVisibleTrackBlocks);
    }
};

TEST_F(TrackBlocks, AThreeByThreeGridFindsTheBlockOfAPoint)
{
    MakeGrid(3, 3);
    QvInitialiseTrackBlocks();
    EXPECT_EQ(gnTrackBlockSize, 10 * kOne);
    EXPECT_EQ(gnHalfTrackBlockSize, 5 * kOne);
    EXPECT_EQ(gnTrackBlocksPerRow, 3);
    EXPECT_EQ(gnTrackBlockRows, 3);
    struct Case {
        double x, z;
        int block;
    };
    // Columns change at x = 5 and 15, rows at z = 15 and 5, so (12, 14) is row 1, column 1: block
    // 1 * 3 + 1 = 4. A point off the grid can also give 0, so that result alone does not prove
    // that the point lies in block 0.
    const Case cases[] = {
        {12.0, 14.0, 4},   // the middle
        {-8.0, 14.0, 3},   // mirrored in from the left
        {0.0, 20.0, 0},    {20.0, 0.0, 8},
        {5.1, 14.0, 4},    // just over the edge into the next column
        {12.0, -40.0, 0},  // beyond the last row
        {1e4, 1e4, 0},     // far away: nothing wraps into the grid
    };
    for (const Case& c : cases) {
        const QV_VECTOR p{static_cast<std::int32_t>(c.x * kOne), 0, static_cast<std::int32_t>(c.z * kOne)};
        EXPECT_EQ(QvFindTrackBlockForPoint(&p), c.block) << c.x << ", " << c.z;
    }
}

TEST_F(TrackBlocks, TheCleanUpEmptiesTheRecordsAndLeavesTheCount)
{
    MakeGrid(3, 3);
    QvInitialiseTrackBlocks();
    QvCallAllDestructors();
    // Block 8 is the one to ask: its centre was at x = 20.0, so a zero here can only come from the
    // clean-up, whereas block 0 had x = 0 from the start.
    EXPECT_EQ(gTrackBlocks[8].Centre.x, 0);
    EXPECT_EQ(guNumTrackBlocks, 9u);
}

TEST_F(TrackBlocks, OneBlockOrOneRowMakesAGridWithoutDividingByNothing)
{
    struct Case {
        int columns, rows;
        int perRow, numRows;
        std::int32_t size;
    };
    // The block size is the spacing of centres along a row. A single column has no spacing to
    // measure and gets 32767.0, even in the 1 x 3 case where the rows are 10.0 apart.
    const Case cases[] = {{1, 1, 1, 1, 32767 * kOne}, {4, 1, 4, 1, 10 * kOne}, {1, 3, 1, 3, 32767 * kOne}};
    for (const Case& c : cases) {
        MakeGrid(c.columns, c.rows);
        ReportCapture capture;
        QvInitialiseTrackBlocks();
        // With four columns x = 32 falls in column (32 + 5) / 10 = 3. With a size of 32767.0 the
        // point stays in block 0, and in the 1 x 3 grid that holds although the point is level
        // with the last row.
        const QV_VECTOR p{32 * kOne, 0, 0};
        const int block = QvFindTrackBlockForPoint(&p);
        EXPECT_EQ(ReportCapture::Count(capture.Text(), "DIVIDE BY ZERO"), 0) << c.columns << "x" << c.rows;
        EXPECT_EQ(gnTrackBlocksPerRow, c.perRow);
        EXPECT_EQ(gnTrackBlockRows, c.numRows);
        EXPECT_EQ(gnTrackBlockSize, c.size);
        EXPECT_EQ(block, c.columns == 4 ? 3 : 0);
    }
}

TEST_F(TrackBlocks, TheNearestBlockIsTheFirstWithTheLeastMeanDistance)
{
    MakeGrid(3, 3);
    // Blocks 0 and 1 are both 5.0 away along x, and the tie goes to the lower index.
    const QV_VECTOR between{5 * kOne, 0, 20 * kOne};  // as near block 0 as block 1
    EXPECT_EQ(QvFindNearestTrackBlock(&between), 0);
    // The height adds the same amount to each block's distance, since the centres are all at y =
    // 0, so block 8 straight below still wins.
    const QV_VECTOR high{20 * kOne, 30 * kOne, 0};
    EXPECT_EQ(QvFindNearestTrackBlock(&high), 8);
    // Out of reach gives QV_TRACK_BLOCK_NONE here, unlike QvFindTrackBlockForPoint, which falls
    // back to block 0.
    EXPECT_EQ(QvFindNearestTrackBlock(&kBeyondReach), QV_TRACK_BLOCK_NONE);
}

TEST_F(TrackBlocks, TheGridFilesActorsFixedModelsAndWallLines)
{
    MakeGrid(3, 3);
    QV_ACTOR* near = QvCreateActor(root);
    // Only the local matrix is filled in, so the set-up has to place actors from that one.
    // QvAddActorToTrackBlock is tested further down with the world matrix instead.
    near->LocalMatrix.m[3][0] = 21 * kOne;  // block 2
    near->LocalMatrix.m[3][2] = 19 * kOne;
    QV_ACTOR* lost = QvCreateActor(root);
    SetMatrixPos(&kBeyondReach, &lost->LocalMatrix);  // no block within reach: left unlinked
    QV_ACTOR* camera = QvCreateActor(root);
    // The camera is not moved out of reach as the lost actor is, so it is the id that keeps it out
    // of the blocks' lists.
    camera->uId = QV_CAMERA_ACTOR_ID;
    QV_FIXED_MODEL* fixed = QvCreateFixedModel();
    fixed->Centre = QV_VECTOR{10 * kOne, 0, 0};  // block 7

    std::uint8_t lines[4][QV_WALL_LINE_SIZE] = {};
    const std::int32_t blocks[4] = {4, 4, 99, -1};
    for (int i = 0; i < 4; ++i)
        std::memcpy(lines[i] + QV_WALL_LINE_BLOCK_OFFSET, &blocks[i], 4);
    // The table has to be handed over before the set-up, which files the lines by rewriting these
    // very bytes. The array must therefore stay alive while the grid uses it.
    QvSetTrackWallLines(&lines[0][0], 4);

    ReportCapture capture;
    QvInitialiseTrackBlocks();
    const std::string text = capture.Text();

    EXPECT_EQ(gTrackBlocks[2].pFirstActor, near);
    EXPECT_EQ(gTrackBlocks[2].pLastActor, near);
    EXPECT_EQ(near->nTrackBlock, 2);
    EXPECT_EQ(lost->nTrackBlock, QV_TRACK_BLOCK_NONE);
    EXPECT_EQ(camera->nTrackBlock, QV_TRACK_BLOCK_NONE);
    EXPECT_EQ(gTrackBlocks[7].pFirstFixedModel, fixed);
    EXPECT_EQ(gTrackBlocks[7].nNumFixedModels, 1);

    // The last line filed comes first; lines naming no block are reported and ignored.
    EXPECT_EQ(gTrackBlocks[4].nNumWallLines, 2);
    EXPECT_EQ(gTrackBlocks[4].nFirstWallLine, 1);
    std::int32_t link;
    std::memcpy(&link, lines[1] + QV_WALL_LINE_BLOCK_OFFSET, 4);
    EXPECT_EQ(link, 0);
    std::memcpy(&link, lines[0] + QV_WALL_LINE_BLOCK_OFFSET, 4);
    EXPECT_EQ(link, QV_TRACK_BLOCK_NONE);
    std::memcpy(&link, lines[2] + QV_WALL_LINE_BLOCK_OFFSET, 4);
    EXPECT_EQ(link, QV_TRACK_BLOCK_NONE);
    EXPECT_EQ(ReportCapture::Count(text, "names track block 99"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "names track block -1"), 1);
}

TEST_F(TrackBlocks, CornerHeightsAndBoundsComeFromTheLoadedTrack)
{
    LoadTrack(4, 3);
    QvInitialiseTrackBlocks();
    // The generated ground rises by z / 8; a grid vertex is the least nearby height + 1.0.
    const QV_TRACK_BLOCK& block = gTrackBlocks[5];  // row 1, column 1: centre (10, 0, 10)
    // Corners go round the block from low x and high z: with the centre at (10, 10) and a half
    // size of 5 they are (5, 15), (15, 15), (15, 5) and (5, 5).
    const std::int32_t expected[4][2] = {{5, 15}, {15, 15}, {15, 5}, {5, 5}};
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(block.Corners[corner].x, expected[corner][0] * kOne);
        EXPECT_EQ(block.Corners[corner].z, expected[corner][1] * kOne);
        // Multiplying before dividing keeps the fraction: at z = 15 the height is 1.875 + 1.0 =
        // 2.875, where 15 / 8 in whole numbers would give 1.
        EXPECT_EQ(block.Corners[corner].y, expected[corner][1] * kOne / 8 + kOne) << corner;
    }
    // Bound points hold x and z only, with no height; points 0 and 2 are opposite corners of the
    // block.
    EXPECT_EQ(block.BoundPoints[0][0], 5 * kOne);
    EXPECT_EQ(block.BoundPoints[0][1], 15 * kOne);
    EXPECT_EQ(block.BoundPoints[2][0], 15 * kOne);
    EXPECT_EQ(block.BoundPoints[2][1], 5 * kOne);
    // Outer grid vertices belong to one block only.
    EXPECT_EQ(gTrackBlocks[0].Corners[0].y, 25 * kOne / 8 + kOne);
}

TEST_F(TrackBlocks, CornerHeightQuestionsWithoutAnAnswerAreReported)
{
    LoadTrack(2, 2);
    QvInitialiseTrackBlocks();
    // Taken away after the set-up, so that the gap is met only by the direct question below.
    gTrackBlocks[1].pModel = nullptr;
    struct Case {
        int corner, block;
        const char* report;
    };
    // Four blocks and four corners make 4 the first bad index for both. The texts must match the
    // reports letter for letter, spelling included.
    const Case cases[] = {
        {0, 4, "QvCheckBlockHeight(): Block Index out of range!: 4"},
        {0, -1, "QvCheckBlockHeight(): Block Index out of range!: -1"},
        {0, 1, "QvCheckBlockHeight(): vertex Block doens't have a model!"},
        {4, 0, "QvCheckBlockHeight(): Incorrect corner"},
    };
    for (const Case& c : cases) {
        ReportCapture capture;
        // The answer is 0 in each failing case, so only the report tells a failure from a real
        // height of 0.
        EXPECT_EQ(QvCheckBlockHeight(c.corner, c.block), 0);
        EXPECT_EQ(ReportCapture::Count(capture.Text(), c.report), 1) << c.report;
    }
}

TEST_F(TrackBlocks, TheCameraSeesItsNeighboursAndWhatLiesAhead)
{
    LoadTrack(20, 20);
    QvInitialiseTrackBlocks();
    // The far clip distance limits how far ahead blocks are taken, so the expectations below hold
    // only for this value.
    gFarClipDistance = 100 * kOne;
    // Row 10, column 10: centre (100, 0, 90), looking towards +z (lower rows).
    QV_ACTOR* camera = CameraAt(100 * kOne, 90 * kOne, QV_VECTOR{0, 0, kOne});
    QvComputeVisibleTrackBlocks(camera, 0);
    const std::set<int> visible = VisibleSet();
    const int c = 10 * 20 + 10;
    // The block under the camera and its eight neighbours count as visible whatever the direction,
    // so c + 19 to c + 21, the row behind, are expected too.
    for (int k : {c, c - 1, c + 1, c - 20, c + 20, c - 21, c - 19, c + 19, c + 21})
        EXPECT_TRUE(visible.count(k)) << k;
    EXPECT_TRUE(visible.count(5 * 20 + 10));   // 50 ahead
    EXPECT_TRUE(visible.count(2 * 20 + 10));   // 80 ahead
    EXPECT_FALSE(visible.count(15 * 20 + 10));  // behind
    // Block 100 is 50.0 ahead but 100.0 to the left, about 63 degrees off the view direction,
    // where a right angle reaches 45 to each side.
    EXPECT_FALSE(visible.count(5 * 20 + 0));   // ahead but outside the right angle
    EXPECT_TRUE(QvIsTrackBlockVisible(c));
    EXPECT_FALSE(QvIsTrackBlockVisible(15 * 20 + 10));
    // Visibility is kept twice, in the list and as a flag in each record, and the two have to
    // agree.
    for (int k : visible)
        EXPECT_EQ(gTrackBlocks[k].nVisible, 1);

    QvSortVisibleTrackBlocks();
    // Writing i + 1 < count avoids count - 1, which would wrap round to a huge number if the
    // unsigned count were 0.
    for (std::uint32_t i = 0; i + 1 < guNumVisibleTrackBlocks; ++i)
        EXPECT_GE(gTrackBlocks[gnVisibleTrackBlocks[i]].nDistanceKey,
                  gTrackBlocks[gnVisibleTrackBlocks[i + 1]].nDistanceKey);
}

// The stage's generated grid (10 x 12 blocks of 10.0, centres x = 0..90, z = 110..0) seen by a
// camera actor placed as the game places one and updated before the frame, as the stage display
// does: wherever it stands and whichever way it looks, the block under it and the blocks around
// it are in the set, so the ground beside and below a near camera never goes missing.
TEST_F(TrackBlocks, TheBlocksUnderAndAroundTheCameraAreAlwaysVisible)
{
    constexpr int kColumns = 10;
    constexpr int kRows = 12;
    LoadTrack(kColumns, kRows);
    QvInitialiseTrackBlocks();
    gFarClipDistance = 80 * kOne;
    // Chosen for the awkward spots: on the edge between two columns, on a block's middle line, at
    // grid corners, and outside the outermost centres but still within the outer blocks.
    const double places[][2] = {{45, 4}, {50, 4}, {0, 0}, {94, 114}, {-4, 60}, {33.3, 71.9}, {90, -4}};
    for (const auto& place : places)
        for (int heading = 0; heading < 4096; heading += 256) {
            const QV_VECTOR eye{static_cast<std::int32_t>(place[0] * kOne), 4 * kOne,
                                static_cast<std::int32_t>(place[1] * kOne)};
            const QV_ANGLES angles{0, static_cast<std::int16_t>(heading), 0, 0};
            QV_ACTOR* camera = QvCreateCamera(&eye, &angles, nullptr, root);
            ASSERT_NE(camera, nullptr);
            // The camera was placed by position and angles, and the visible set is computed from
            // the world matrix, which this update fills in.
            QvUpdateActorAndAncestors(camera);
            QvComputeVisibleTrackBlocks(camera, 0);
            const std::set<int> visible = VisibleSet();
            // Adding the half size of 5 turns centres into edges, and rows count down from z = 110
            // + 5. For (33.3, 71.9) that gives column 3 and row 4, block 43, centred on (30, 70).
            const int column = std::clamp(static_cast<int>((place[0] + 5) / 10), 0, kColumns - 1);
            const int row = std::clamp(static_cast<int>((115 - place[1]) / 10), 0, kRows - 1);
            // The neighbourhood is cut off at the grid's edge: from (0, 0), in row 11 and column
            // 0, only four blocks are required.
            for (int r = std::max(0, row - 1); r <= std::min(kRows - 1, row + 1); ++r)
                for (int k = std::max(0, column - 1); k <= std::min(kColumns - 1, column + 1); ++k)
                    EXPECT_TRUE(visible.count(r * kColumns + k))
                        << "block " << r * kColumns + k << " from (" << place[0] << ", " << place[1] << ") heading "
                        << heading;
            // Without this the 7 x 16 cameras would pile up under the root.
            QvDeleteObject(camera);
        }
}

TEST_F(TrackBlocks, TheSortPutsTheFarthestFirstAndKeepsTiesInOrder)
{
    MakeGrid(3, 2);
    // The two 9s are blocks 1 and 4, the three 5s are blocks 0, 2 and 5, and the 1 is block 3, so
    // a stable descending sort gives 1, 4, 0, 2, 5, 3. No set-up is needed, as the sort works from
    // the keys and the list alone.
    const std::int32_t keys[6] = {5, 9, 5, 1, 9, 5};
    for (int k = 0; k < 6; ++k) {
        gTrackBlocks[k].nDistanceKey = keys[k];
        gnVisibleTrackBlocks[k] = static_cast<std::int16_t>(k);
    }
    guNumVisibleTrackBlocks = 6;
    QvSortVisibleTrackBlocks();
    EXPECT_EQ(std::vector<int>(gnVisibleTrackBlocks, gnVisibleTrackBlocks + 6), (std::vector<int>{1, 4, 0, 2, 5, 3}));
}

TEST_F(TrackBlocks, ACameraLookingStraightDownSeesOnlyTheNineAroundIt)
{
    LoadTrack(20, 20);
    QvInitialiseTrackBlocks();
    gFarClipDistance = 100 * kOne;
    // The direction has no x or z part, so no block lies ahead on the ground and only the
    // neighbourhood of block 210 is left.
    QvComputeVisibleTrackBlocks(CameraAt(100 * kOne, 90 * kOne, QV_VECTOR{0, -kOne, 0}), 0);
    EXPECT_EQ(VisibleSet(), (std::set<int>{189, 190, 191, 209, 210, 211, 229, 230, 231}));
}

TEST_F(TrackBlocks, AllVisibleTakesEveryBlockWithAModel)
{
    LoadTrack(3, 3);
    QvInitialiseTrackBlocks();
    gTrackBlocks[4].pModel = nullptr;
    QvSetAllTrackBlocksVisible(2);  // changes nothing
    // The low 16 bits of this value are 1, and it switches the mode on.
    QvSetAllTrackBlocksVisible(0x10001);
    QvComputeVisibleTrackBlocks(CameraAt(0, 0, QV_VECTOR{0, 0, kOne}), 0);
    EXPECT_EQ(guNumVisibleTrackBlocks, 8u);
    EXPECT_FALSE(VisibleSet().count(4));
    // Block 4 is missing from the list, having no model, yet the question is answered yes: in this
    // mode it does not depend on the list.
    EXPECT_TRUE(QvIsTrackBlockVisible(4));
}

TEST_F(TrackBlocks, AnActorNearTheEdgesNamesItsNeighboursAndMovesBetweenLists)
{
    LoadTrack(3, 3);
    QvInitialiseTrackBlocks();
    QV_ACTOR* actor = QvCreateActor(root);
    actor->WorldMatrix.m[3][0] = 7 * kOne;  // block 4 spans x 5..15 and z 5..15
    actor->WorldMatrix.m[3][2] = 13 * kOne;
    QvAddActorToTrackBlock(actor);
    ASSERT_EQ(actor->nTrackBlock, 4);
    QvUpdateActorTrackBlock(actor);
    // The actor is 2.0 from the left edge at x = 5 and 2.0 from the top edge at z = 15. That names
    // block 3 to the left, block 1 above and block 0 across the corner, in this order.
    EXPECT_EQ(actor->nFurtherBlocks[0], 3);
    EXPECT_EQ(actor->nFurtherBlocks[1], 1);
    EXPECT_EQ(actor->nFurtherBlocks[2], 0);

    std::int16_t further[3];
    const QV_VECTOR point{7 * kOne, 0, 13 * kOne};
    EXPECT_EQ(QvFindTrackBlocksForModel(&point, &further[0], &further[1], &further[2]), 4);
    EXPECT_EQ(std::vector<int>(further, further + 3), (std::vector<int>{3, 1, 0}));

    actor->WorldMatrix.m[3][0] = 20 * kOne;  // into block 5
    actor->WorldMatrix.m[3][2] = 10 * kOne;
    // The update also moves the actor between lists: it leaves block 4, which must end up empty,
    // and becomes the first actor of block 5.
    QvUpdateActorTrackBlock(actor);
    EXPECT_EQ(actor->nTrackBlock, 5);
    EXPECT_EQ(gTrackBlocks[4].nNumActors, 0);
    EXPECT_EQ(gTrackBlocks[4].pFirstActor, nullptr);
    EXPECT_EQ(gTrackBlocks[5].pFirstActor, actor);

    EXPECT_EQ(QvRemoveActorFromTrackBlock(actor), actor);
    EXPECT_EQ(actor->nTrackBlock, QV_TRACK_BLOCK_NONE);
    EXPECT_EQ(gTrackBlocks[5].nNumActors, 0);
    ReportCapture capture;
    // After the first removal the actor's block is -1, which must be reported and not used as an
    // index.
    QvRemoveActorFromTrackBlock(actor);
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "TBlock Index out of range!: -1"), 1);
}

TEST_F(TrackBlocks, ASegmentCrossesABlockEnlargedByTwoAndAHalf)
{
    MakeGrid(3, 3);
    QvInitialiseTrackBlocks();
    // Block 4 reaches from 2.5 to 17.5 with the margin.
    struct Case {
        double x1, z1, x2, z2;
        int crosses;
    };
    // The segment from (0, 30) to (30, 0) has both ends outside, but it is at x = 12.5 when it
    // reaches the top edge z = 17.5, which is between 2.5 and 17.5, so it crosses.
    const Case cases[] = {
        {10, 10, 50, 50, 1},    // starts inside
        {-10, 10, 30, 10, 1},   // straight through
        {-10, 30, -5, -10, 0},  // wholly to the left
        {-10, 25, 30, 25, 0},   // above, one common side
        {0, 30, 30, 0, 1},      // across a corner, through the top edge
        {-5, 25, 5, 30, 0},     // outside both ways, misses
    };
    for (const Case& c : cases) {
        const QV_VECTOR a{static_cast<std::int32_t>(c.x1 * kOne), 0, static_cast<std::int32_t>(c.z1 * kOne)};
        const QV_VECTOR b{static_cast<std::int32_t>(c.x2 * kOne), 0, static_cast<std::int32_t>(c.z2 * kOne)};
        EXPECT_EQ(QvSegmentCrossesTrackBlock(&a, &b, 4), c.crosses) << c.x1 << "," << c.z1 << " " << c.x2 << "," << c.z2;
    }
}

// The grid's low-level execute buffer, made on the device of a real display.
class LowLevelTrack : public SceneDeviceTest {
protected:
    // The base class goes first because the device must exist before the grid's set-up makes its
    // buffer and material on it. The tests rely on that set-up and do not make the buffer
    // themselves.
    void SetUp() override
    {
        SceneDeviceTest::SetUp();
        guNumTrackBlocks = 4;
        // The casts to a signed type come before the multiplication: an unsigned row number times
        // -10 would wrap. The centres form a 2 x 2 grid with the highest z first, as in MakeGrid.
        for (std::uint32_t i = 0; i < guNumTrackBlocks; ++i)
            gTrackBlocks[i].Centre = QV_VECTOR{static_cast<std::int32_t>(i % 2) * 10 * kOne, 0,
                                               static_cast<std::int32_t>(i / 2) * -10 * kOne};
        QvInitialiseTrackBlocks();
    }

    void TearDown() override
    {
        // The buffer's set-up is cleared while the device still exists. Tests that have already
        // cleared it are no problem, since a second call only reports.
        QvDestroyLowLevelTBlockEB();
        SceneDeviceTest::TearDown();
    }

    // Searches the whole table, as the slot is not fixed, and returns null if there is no buffer.
    // The pointer is borrowed: no reference is added for the caller.
    static IDirect3DExecuteBuffer* OnlyBuffer()
    {
        IDirect3DExecuteBuffer* found = nullptr;
        for (IDirect3DExecuteBuffer* buffer : gpExecuteBuffers) {
            if (buffer) {
                EXPECT_EQ(found, nullptr) << "one buffer only";
                found = buffer;
            }
        }
        return found;
    }

    // Queues the corners of `quads` unit squares, square q at height q.
    static void QueueQuads(std::uint32_t quads, std::uint32_t extra = 0)
    {
        constexpr std::int32_t corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // A nonzero extra of 1 to 3 leaves the last quad incomplete. Vertex 5 is corner 1 of quad
        // 1, at (1.0, 1.0, 0.5); the half added to z shows whether fractions survive the
        // conversion to float.
        guNumLowLevelTrackVertices = 4 * quads + extra;
        for (std::uint32_t v = 0; v < guNumLowLevelTrackVertices; ++v)
            gLowLevelTrackVertices[v] = QV_VECTOR{corners[v % 4][0] * kOne, static_cast<std::int32_t>(v / 4) * kOne,
                                                  corners[v % 4][1] * kOne + kOne / 2};
    }

    static D3DEXECUTEDATA ExecuteData()
    {
        D3DEXECUTEDATA data{};
        data.dwSize = sizeof data;
        EXPECT_EQ(OnlyBuffer()->GetExecuteData(&data), D3D_OK);
        return data;
    }

    // The buffer's bytes while it is locked.
    static std::vector<BYTE> Bytes()
    {
        // The data pointer is valid only between Lock and Unlock, so the bytes are copied out and
        // the tests read the copy.
        D3DEXECUTEBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(OnlyBuffer()->Lock(&desc), D3D_OK);
        const auto* data = static_cast<const BYTE*>(desc.lpData);
        std::vector<BYTE> bytes(data, data + desc.dwBufferSize);
        EXPECT_EQ(OnlyBuffer()->Unlock(), D3D_OK);
        return bytes;
    }

    // Copies the record out because an offset into a byte buffer need not suit the record's
    // alignment. The caller has to keep offset plus record size within the buffer.
    template <typename Record>
    static Record At(const std::vector<BYTE>& bytes, std::size_t offset)
    {
        Record record;
        std::memcpy(&record, bytes.data() + offset, sizeof record);
        return record;
    }
};

TEST_F(LowLevelTrack, TheGridSetsUpOneBufferAndAGreyMaterial)
{
    ASSERT_NE(OnlyBuffer(), nullptr);
    EXPECT_EQ(guNumExecuteBuffers, 1u);
    EXPECT_EQ(Bytes().size(), QV_LOWLEVEL_EB_SIZE);
    ASSERT_EQ(guNumMaterials, 1u);
    const QV_MATERIAL* material = nullptr;
    // The slot the material landed in is not assumed; the first one in use must be the right one,
    // since the count above is 1.
    for (int slot = 0; slot < QV_MAX_MATERIALS && !material; ++slot)
        material = QvGetMaterial(slot);
    ASSERT_NE(material, nullptr);
    D3DMATERIAL data{};
    data.dwSize = sizeof data;
    ASSERT_EQ(material->lpD3DMaterial2->GetMaterial(&data), D3D_OK);
    EXPECT_FLOAT_EQ(data.diffuse.r, 150 / 255.0f);
    EXPECT_FLOAT_EQ(data.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(data.ambient.g, 150 / 255.0f);
    EXPECT_FLOAT_EQ(data.specular.b, 0.0f);
    EXPECT_FLOAT_EQ(data.dvPower, 20.0f);
    EXPECT_EQ(data.dwRampSize, 16u);

    ReportCapture capture;
    QvInitialiseLowLevelTBlockEB();
    EXPECT_TRUE(capture.Has("QvInitialiseLowLevelTBlockEB(): Already Initialised!"));
    EXPECT_EQ(guNumExecuteBuffers, 1u) << "a second set-up makes no second buffer";
}

TEST_F(LowLevelTrack, QueuedPointsBecomeGreyQuadsAndTheInstructionsThatDrawThem)
{
    QueueQuads(2);
    ReportCapture capture;
    QvProcessLowLevelTrackBlocks();
    const std::string text = capture.Text();
    EXPECT_EQ(ReportCapture::Count(text, "USING EB's! Need to change to drawprim if you want to use these"), 1);
    // The warning about execute buffers raises one failed ASSERT on a run that otherwise succeeds,
    // so 1 is the normal count here, not 0.
    EXPECT_EQ(ReportCapture::Count(text, "ASSERT() failed!"), 1) << text;
    EXPECT_EQ(guNumLowLevelTrackVertices, 0u);

    const D3DEXECUTEDATA data = ExecuteData();
    EXPECT_EQ(data.dwVertexOffset, 0u);
    EXPECT_EQ(data.dwVertexCount, 8u);
    EXPECT_EQ(data.dwInstructionOffset, 8 * sizeof(D3DLVERTEX));
    // Five headers of 4 bytes, a status of 24, a vertex record of 16, a light state of 8 and four
    // triangles of 8 make 20 + 24 + 16 + 8 + 32 = 100.
    EXPECT_EQ(data.dwInstructionLength, 100u);

    const std::vector<BYTE> bytes = Bytes();
    constexpr float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 8; ++i) {
        const auto vertex = At<D3DLVERTEX>(bytes, i * sizeof(D3DLVERTEX));
        // Processing resets the queue's count but leaves its entries in place, so they can still
        // be compared with the buffer.
        EXPECT_FLOAT_EQ(vertex.x, gLowLevelTrackVertices[i].x / 65536.0f) << i;
        EXPECT_FLOAT_EQ(vertex.y, static_cast<float>(i / 4)) << i;
        EXPECT_FLOAT_EQ(vertex.z, gLowLevelTrackVertices[i].z / 65536.0f) << i;
        // 0x96 is 150, the same grey as the material, with full alpha.
        EXPECT_EQ(vertex.color, 0xFF969696u) << i;
        EXPECT_EQ(vertex.specular, 0xFF000000u) << i;
        EXPECT_EQ(vertex.tu, u[i % 4]) << i;
        EXPECT_EQ(vertex.tv, v[i % 4]) << i;
    }

    std::size_t at = data.dwInstructionOffset;
    // Checks the header at the current offset and steps past it. The caller then reads the data
    // that follow and moves the offset on by their size.
    const auto instruction = [&](BYTE opcode, BYTE size, WORD count) {
        const auto header = At<D3DINSTRUCTION>(bytes, at);
        EXPECT_EQ(header.bOpcode, opcode) << "at " << at;
        EXPECT_EQ(header.bSize, size) << "at " << at;
        EXPECT_EQ(header.wCount, count) << "at " << at;
        at += sizeof header;
    };
    instruction(D3DOP_SETSTATUS, sizeof(D3DSTATUS), 1);
    EXPECT_EQ(At<D3DSTATUS>(bytes, at).dwFlags, D3DSETSTATUS_ALL);
    at += sizeof(D3DSTATUS);
    instruction(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
    const auto process = At<D3DPROCESSVERTICES>(bytes, at);
    // D3DLVERTEX carries its own colours, so the vertices are transformed but not lit.
    EXPECT_EQ(process.dwFlags, D3DPROCESSVERTICES_TRANSFORM);
    EXPECT_EQ(process.wStart, 0);
    EXPECT_EQ(process.wDest, 0);
    EXPECT_EQ(process.dwCount, 8u);
    at += sizeof process;
    instruction(D3DOP_STATELIGHT, sizeof(D3DSTATE), 1);
    const auto state = At<D3DSTATE>(bytes, at);
    EXPECT_EQ(state.dwState, static_cast<DWORD>(D3DLIGHTSTATE_MATERIAL));
    EXPECT_NE(state.dwArg, 0u) << "the grey material's handle";
    at += sizeof state;
    instruction(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 4);
    EXPECT_EQ(at % 8, 0u) << "triangle data start on a multiple of 8";
    // Each quad is split along the diagonal from its first to its third corner, and the second
    // quad repeats the pattern 4 vertices further on.
    const WORD triangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    for (const auto& t : triangles) {
        const auto triangle = At<D3DTRIANGLE>(bytes, at);
        EXPECT_EQ(triangle.v1, t[0]);
        EXPECT_EQ(triangle.v2, t[1]);
        EXPECT_EQ(triangle.v3, t[2]);
        EXPECT_EQ(triangle.wFlags, D3DTRIFLAG_EDGEENABLETRIANGLE);
        at += sizeof triangle;
    }
    instruction(D3DOP_EXIT, 0, 0);
    EXPECT_EQ(at, data.dwInstructionOffset + data.dwInstructionLength);
}

TEST_F(LowLevelTrack, OddQueuesAndQueuesTooLongForTheBufferAreReported)
{
    struct Case {
        std::uint32_t quads, extra;
        const char* report;  // null: only the warning that execute buffers are used
        DWORD vertexCount;   // described afterwards; 4 when the buffer keeps the first description
    };
    // 227 quads and their instructions still fit in the 32768 bytes; 228 do not.
    const Case cases[] = {
        {1, 2, "QvProcessLowLevelTrackBlocks(): Invalid number of vertices!", 4},
        {227, 0, nullptr, 908},
        {228, 0, "Execute buffer size exceeded!!!", 4},
        {256, 0, "Execute buffer size exceeded!!!", 4},
    };
    for (const Case& c : cases) {
        // A good run of one quad comes first, so a refused queue can be recognised by the vertex
        // count of 4 it leaves in place. The capture opens after it and does not see its warning.
        QueueQuads(1);
        QvProcessLowLevelTrackBlocks();
        QueueQuads(c.quads, c.extra);
        ReportCapture capture;
        QvProcessLowLevelTrackBlocks();
        const std::string text = capture.Text();
        EXPECT_EQ(ReportCapture::Count(text, "ASSERT() failed!"), c.report ? 2 : 1) << c.quads << ": " << text;
        if (c.report) {
            EXPECT_EQ(ReportCapture::Count(text, c.report), 1) << c.quads;
        }
        EXPECT_EQ(ExecuteData().dwVertexCount, c.vertexCount) << c.quads;
        // The queue is emptied even when it is refused, so bad vertices are not carried into the
        // next run.
        EXPECT_EQ(guNumLowLevelTrackVertices, 0u);
    }
    ReportCapture capture;
    QvProcessLowLevelTrackBlocks();
    EXPECT_EQ(capture.Text(), "") << "an empty queue is left alone";
}

TEST_F(LowLevelTrack, TheKillOffReleasesTheBufferAndTheQueueHasNothingToDrawInto)
{
    IDirect3DExecuteBuffer* buffer = OnlyBuffer();
    ASSERT_NE(buffer, nullptr);
    // The extra reference keeps the object alive through the kill-off. That is what provokes the
    // report below, and it lets the final Release show that exactly one reference was given back.
    buffer->AddRef();  // a holder besides the table
    {
        ReportCapture capture;
        EXPECT_EQ(ObjectsDestructor(), 1);
        EXPECT_EQ(ReportCapture::Count(capture.Text(), "E.B. Released, but it is not NULL"), 1);
    }
    EXPECT_EQ(guNumExecuteBuffers, 0u);
    EXPECT_EQ(OnlyBuffer(), nullptr) << "the slot is forgotten, so no later kill-off releases it again";
    EXPECT_EQ(buffer->Release(), 0u) << "the kill-off gave back exactly the table's reference";

    QueueQuads(1);
    ReportCapture capture;
    QvProcessLowLevelTrackBlocks();
    EXPECT_TRUE(capture.Has("QvProcessLowLevelTrackBlocks(): Not Initialised!"));
    EXPECT_EQ(guNumLowLevelTrackVertices, 0u);
}

TEST_F(LowLevelTrack, TheDestructorClearsTheSetUpOnceAndTheGridMakesItAgain)
{
    {
        ReportCapture capture;
        EXPECT_EQ(QvDestroyLowLevelTBlockEB(), 1);
        EXPECT_EQ(capture.Count(), 0);
    }
    {
        ReportCapture capture;
        // The return value is 1 both times, so only the report shows that there was nothing left
        // to clear.
        EXPECT_EQ(QvDestroyLowLevelTBlockEB(), 1);
        EXPECT_TRUE(capture.Has("QvDestroyLowLevelTBlockEB(): Not Initialised!"));
    }
    // Emptying the object tables first leaves no earlier buffer that could be mistaken for the new
    // one.
    ObjectsDestructor();
    QvInitialiseLowLevelTBlockEB();
    EXPECT_NE(OnlyBuffer(), nullptr);
}

}  // namespace
