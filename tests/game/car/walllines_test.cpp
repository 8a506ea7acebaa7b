/*
 * Moves a box-shaped car across hand-made wall lines and checks what each kind of line does: push
 * the car back, queue a call, record a split, set a view distance, start an event or ask for
 * recovery. A test files its lines with UseLines, sets the last and present positions with Drive,
 * then calls Test, which runs the real line test for one player. Most results land in globals, so
 * the fixture sets the ones it relies on before each test and detaches its own memory afterwards.
 * The parameterised suites share one body per behaviour and vary the line's kind and the path.
 */
#include "game/car/walllines.h"

#include "common/gamedata.h"
#include "engine/3d/line.h"
#include "engine/3d/rendr.h"
#include "engine/3d/tblk.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/car/points.h"
#include "game/car/wallcalls.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamedisp.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagefiles.h"
#include "game/fx/codriver.h"
#include "game/fx/particles.h"
#include "game/hud/catseyes.h"
#include "game/testscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;

// A vertical line along z at x = 5 from z = -10 to 10, its front toward -x, its band from
// height -5 to 5 unless a case says otherwise.
WALL_LINE LineAtFive(int kind, std::int32_t parameter = 0, std::int32_t low = -5 * kOne,
                     std::int32_t high = 5 * kOne)
{
    WALL_LINE line{};
    // The two ends' heights double as the band: vEnd0.y is its bottom and vEnd1.y its top.
    line.vEnd0 = {5 * kOne, low, -10 * kOne};
    line.vEnd1 = {5 * kOne, high, 10 * kOne};
    line.vNormal = {-kOne, 0, 0};
    line.nParameter = parameter;
    line.nKind = static_cast<std::int8_t>(kind);
    return line;
}

class WallLineTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&mGameData, 0, sizeof(mGameData));
        mSavedGameData = gpGame_Data;
        // The global points into the fixture from here on, so TearDown has to put the saved
        // pointer back before the fixture is destroyed.
        gpGame_Data = &mGameData;
        // No earlier car's damage parts: an impact would deform the models they pointed into.
        std::memset(gaDamage, 0, sizeof(gaDamage));
        // A day stage, whatever an earlier test's stage was: a night changes what lines do.
        PutOnStage(false);
        gboInRallySchool = 0;
        gboFiftyHertz = 0;
        // One viewport, one car: every call crossed goes into the co-driver's queue.
        gnNumViewports = 1;
        gnNumMechCars = 1;
        // Equal read and write positions mean an empty queue, which is how QueuedCalls sees it.
        gnCallWrite = 0;
        gnCallRead = 0;
        gaEffectCar[0].Barrier = BARRIER_REQUEST{};
        // Ten markers make 0 to 9 the valid split parameters; the tests for unknown markers and
        // for reversing depend on this count.
        gnNumCatsEyes = 10;
        // Minus one matches no marker, so the first valid split crossed by player 0 is stamped.
        gnLeadStampIndex = -1;
        gboLeadFinishStamped = 0;
        gaCatsEyePlayer[0].nCurrent = 0;
        gaCatsEyePlayer[1].nCurrent = 0;
        guNumTrackBlocks = 1;
        gTrackBlocks[0] = QV_TRACK_BLOCK{};
        mCar = CAR_DYNAMICS{};
        mCar.nTrackBlock = 0;
    }

    void TearDown() override
    {
        // A day stage's conditions again: a night left behind would keep later tests' stages dark.
        PutOnStage(false);
        gpGame_Data = mSavedGameData;
        guNumTrackBlocks = 0;
        gTrackBlocks[0] = QV_TRACK_BLOCK{};
        // The stage's table pointer leads into mLines, which goes away with the fixture.
        ResetStageLines(nullptr, 0);
        CatsEye_Destructor();
    }

    // The calls waiting in the co-driver's queue, oldest first.
    static std::vector<std::int32_t> QueuedCalls()
    {
        std::vector<std::int32_t> calls;
        // The index wraps at the ring's size, so the walk also works when the write position has
        // come round below the read position.
        for (int i = gnCallRead; i != gnCallWrite; i = (i + 1) % kCallRingSize)
            calls.push_back(gaCallRing[i]);
        return calls;
    }

    // Files the lines into block 0 as the track-block set-up does: each pushed onto the front.
    void UseLines(std::vector<WALL_LINE> lines)
    {
        // The stage keeps a pointer into this vector, so a test may change records in place
        // afterwards but must not resize it.
        mLines = std::move(lines);
        // Counting also copies the first parameter across lines stacked at one place, so a test
        // that wants different parameters must move a line or edit it after this call. The reset
        // that follows clears the done masks and sets the split count to zero.
        CountSplitLines(mLines.data(), static_cast<std::uint32_t>(mLines.size()));
        ResetStageLines(mLines.data(), static_cast<std::uint32_t>(mLines.size()));
        gTrackBlocks[0].nFirstWallLine = QV_TRACK_BLOCK_NONE;
        for (std::size_t i = 0; i < mLines.size(); ++i) {
            // nBlock is the link to the next line. Two lines end up chained as 1, then 0, then
            // QV_TRACK_BLOCK_NONE, so the last one filed is met first.
            mLines[i].nBlock = gTrackBlocks[0].nFirstWallLine;
            gTrackBlocks[0].nFirstWallLine = static_cast<std::int32_t>(i);
        }
    }

    // Puts the car's box (2 long, 1 high, 1 wide, facing +x) at x on the last tick and x2 on
    // this one, at height y.
    void Drive(std::int32_t x, std::int32_t x2, std::int32_t y = 0, QV_VECTOR velocity = {kOne, 0, 0})
    {
        mCar.vBox = {2 * kOne, kOne, kOne};
        mCar.vHalfBox = {kOne, kOne / 2, kOne / 2};
        // About 1.144 units, slightly more than the box's half diagonal seen from above, the root
        // of 1 + 0.25, or 1.118.
        mCar.nRadius = 75000;
        mCar.avRow[0] = {kOne, 0, 0};
        mCar.avRow[1] = {0, kOne, 0};
        mCar.avRow[2] = {0, 0, kOne};
        mCar.mCar = QV_MATRIX{};
        for (int i = 0; i < 4; ++i)
            mCar.mCar.m[i][i] = kOne;
        mCar.vStartPosition = {x, y, 0};
        mCar.vPosition = {x2, y, 0};
        mCar.vVelocity = velocity;
        // The wall corners hold the box at the start of the step and avCorner holds it at the end;
        // the line test needs both to see the movement.
        PlaceCorners(mCar.avWallCorner, mCar.vStartPosition);
        PlaceCorners(mCar.avCorner, mCar.vPosition);
    }

    static void PlaceCorners(QV_VECTOR* corners, const QV_VECTOR& at)
    {
        // The bits of the index choose the corner: 2 is the tail, 4 the top and 1 the negative z
        // side. Corner 0 is therefore the lower front one, at x + 1.
        for (int i = 0; i < kCarCorners; ++i) {
            const std::int32_t dx = (i & 2) ? -kOne : kOne;
            const std::int32_t dy = (i & 4) ? kOne / 2 : -kOne / 2;
            const std::int32_t dz = (i & 1) ? -kOne / 2 : kOne / 2;
            corners[i] = {at.x + dx, at.y + dy, at.z + dz};
        }
    }

    void Test(int player = 0) { TestCarAgainstWallLines(&mCar, &mMechanics, player); }

    // The game on the first stage whose time of day is night, or is not.
    void PutOnStage(bool night)
    {
        // Searching for a suitable stage keeps the tests independent of which stages are dark. The
        // rally goes in the low four bits and the stage in the high four, and the conditions are
        // worked out again from that byte.
        for (int rally = 0; rally < 8; ++rally) {
            for (int stage = 0; stage < 16; ++stage) {
                if ((LookUpStageTimeOfDay(rally, stage) == kTimeOfDayNight) == night) {
                    mGameData.uRallyStage = static_cast<BYTE>(rally | stage << 4);
                    InitStageConditions();
                    return;
                }
            }
        }
        // Reached when all 128 combinations were tried without a match.
        FAIL() << "no stage with that time of day";
    }

    GAME_DATA mGameData{};
    GAME_DATA* mSavedGameData = nullptr;
    CAR_DYNAMICS mCar{};
    CAR_MECHANICS mMechanics{};
    std::vector<WALL_LINE> mLines;
};

// One drive at a barrier: the line, the path and speed of the car, then whether it is pushed and
// the position and speed along x it must end with.
struct BARRIER_CASE {
    const char* name;
    WALL_LINE line;
    std::int32_t fromX, toX, height;
    QV_VECTOR velocity;
    bool pushed;
    std::int32_t endX;
    std::int32_t endVelocityX;
};

class BarrierCase : public WallLineTest, public testing::WithParamInterface<BARRIER_CASE> {};

TEST_P(BarrierCase, PushesBackOnlyACarThatEntersTheBandFromTheFront)
{
    const BARRIER_CASE& c = GetParam();
    UseLines({c.line});
    Drive(c.fromX, c.toX, c.height, c.velocity);
    Test();
    EXPECT_EQ(mCar.boTouchingBarrier != 0, c.pushed);
    EXPECT_EQ(mCar.boTouchedBarrier, mCar.boTouchingBarrier) << "the touching flag rolls over";
    EXPECT_EQ(mCar.vPosition.x, c.endX);
    EXPECT_EQ(mCar.vVelocity.x, c.endVelocityX);
    // Corner 0 is at the nose, one unit ahead of the centre, so this fails if the push moves the
    // position but leaves the corners behind.
    EXPECT_EQ(mCar.avCorner[0].x, mCar.vPosition.x + kOne) << "the corners move with the car";
}

// In the head-on cases the centre goes from 3.5 to 4.5, taking the nose from 4.5 to 5.5. The line
// is at 5, so the centre goes back to 4.0, and a speed of 65536 becomes -6553. From behind, the
// box also straddles the line but came from the far side. At height 10 it spans 9.5 to 10.5, above
// the band's top of 5.
INSTANTIATE_TEST_SUITE_P(
    Barriers, BarrierCase,
    testing::Values(
        // The nose 0.5 through the line: put back on it, the speed into it reversed and cut to a tenth.
        BARRIER_CASE{"HeadOn", LineAtFive(WALL_BARRIER), 3 * kOne + kOne / 2, 4 * kOne + kOne / 2, 0, {kOne, 0, 0},
                     true, 4 * kOne, -6553},
        BARRIER_CASE{"SoundKindHeadOn", LineAtFive(13), 3 * kOne + kOne / 2, 4 * kOne + kOne / 2, 0, {kOne, 0, 0},
                     true, 4 * kOne, -6553},
        BARRIER_CASE{"UnknownKindIsABarrier", LineAtFive(40), 3 * kOne + kOne / 2, 4 * kOne + kOne / 2, 0,
                     {kOne, 0, 0}, true, 4 * kOne, -6553},
        // Sliding along it: only held on the plane.
        BARRIER_CASE{"Sliding", LineAtFive(WALL_BARRIER), 4 * kOne + kOne / 2, 4 * kOne + kOne / 2, 0,
                     {0, 0, kOne}, true, 4 * kOne, 0},
        BARRIER_CASE{"FromBehindDrivesThrough", LineAtFive(WALL_BARRIER), 6 * kOne + kOne / 2, 5 * kOne + kOne / 2,
                     0, {-kOne, 0, 0}, false, 5 * kOne + kOne / 2, -kOne},
        BARRIER_CASE{"EqualHeightsNeverAct", LineAtFive(WALL_BARRIER, 0, kOne, kOne), 3 * kOne + kOne / 2,
                     4 * kOne + kOne / 2, 0, {kOne, 0, 0}, false, 4 * kOne + kOne / 2, kOne},
        BARRIER_CASE{"AboveTheBand", LineAtFive(WALL_BARRIER), 3 * kOne + kOne / 2, 4 * kOne + kOne / 2, 10 * kOne,
                     {kOne, 0, 0}, false, 4 * kOne + kOne / 2, kOne}),
    [](const testing::TestParamInfo<BARRIER_CASE>& info) { return info.param.name; });

TEST_F(WallLineTest, ACarWithoutATrackBlockTestsNoLines)
{
    UseLines({LineAtFive(WALL_BARRIER)});
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
    // With a single block in the table, -1 and 1 are the indices just outside either end of the
    // valid range.
    for (std::int16_t block : {std::int16_t{-1}, std::int16_t{1}}) {
        mCar.nTrackBlock = block;
        Test();
        EXPECT_FALSE(mCar.boTouchingBarrier);
        EXPECT_EQ(mCar.vPosition.x, 4 * kOne + kOne / 2);
    }
}

// A line filed under the car's block but lying on the world's far edge: the car's distance from
// it, along each axis or along the normal, once overflowed 32 bits.
TEST_F(WallLineTest, ALineAcrossTheWorldFromTheCarLeavesItAlone)
{
    // 16384 units is 2^30 in fixed point, so two points on opposite edges are 2^31 apart, one more
    // than a signed 32-bit number holds.
    constexpr std::int32_t kEdge = 16384 * kOne;
    struct Case {
        const char* name;
        std::int32_t lineZ;
        QV_VECTOR normal;
        std::int32_t carX;
    };
    // In the first case the centre is 32769 units from the line along x. In the second the normal
    // is about (-0.6, 0, -0.8) and the distance along it about 0.6 * 32766 + 0.8 * 16384 =
    // 32766.8; the earlier position and the box's corners take that past 32768.
    const Case cases[] = {
        {"past the edge along x", 0, {-kOne, 0, 0}, -kEdge - kOne},
        {"slanted across the corner", kEdge, {-39321, 0, -52429}, -kEdge + 2 * kOne},
    };
    for (const Case& c : cases) {
        std::vector<WALL_LINE> lines;
        for (const int kind : {WALL_BARRIER, WALL_CODRIVER_CALL, WALL_OFF_COURSE}) {
            WALL_LINE line = LineAtFive(kind);
            line.vEnd0 = {kEdge, -5 * kOne, c.lineZ};
            line.vEnd1 = {kEdge, 5 * kOne, c.lineZ - 10 * kOne};
            line.vNormal = c.normal;
            // Two-sided lines act from either side, so the direction the line faces cannot be what
            // spares the car.
            line.nTwoSided = 1;
            lines.push_back(line);
        }
        UseLines(lines);
        Drive(c.carX - kOne, c.carX);
        Test();
        EXPECT_FALSE(mCar.boTouchingBarrier) << c.name;
        EXPECT_EQ(mCar.vPosition.x, c.carX) << c.name;
        EXPECT_TRUE(QueuedCalls().empty()) << c.name;
        EXPECT_EQ(mCar.boRecoveryRequest, 0) << c.name;
    }
}

// A car driving almost straight at the end post of a two-sided barrier (found by fuzzing): the way
// out through its sides, across a direction only just off them, is too far for 32 bits and once
// wrapped negative, throwing the car thousands of units; the way out through its nose is taken.
TEST_F(WallLineTest, AnEndPostStraightAheadPushesTheCarBackOffItsNose)
{
    // The line runs away from the car along x, from a post at x = 5, so the car meets its end and
    // not its face.
    WALL_LINE line = LineAtFive(WALL_BARRIER);
    line.vEnd0 = {5 * kOne, -5 * kOne, 0};
    line.vEnd1 = {15 * kOne, 5 * kOne, 0};
    line.vNormal = {0, 0, kOne};
    line.nTwoSided = 1;
    UseLines({line});
    // With no velocity, a change of position can come only from the push out of the line. The nose
    // starts at 5.5, so the shortest way back is half a unit, to a centre of 4.0.
    Drive(3 * kOne, 4 * kOne + kOne / 2, 0, {0, 0, 0});
    // Three and a half units wide, come from 1/16384 off the post's line: the side direction is
    // -1/65536.
    for (int i = 0; i < kCarCorners; ++i)
        mCar.avCorner[i].z = mCar.avWallCorner[i].z = (i & 1) ? -7 * kOne / 4 : 7 * kOne / 4;
    mCar.vStartPosition.z = -4;
    Test();
    EXPECT_TRUE(mCar.boTouchingBarrier);
    EXPECT_NEAR(mCar.vPosition.x, 4 * kOne, 8) << "the post on the box's nose";
}

TEST_F(WallLineTest, ScrapingAWheelEffectBarrierPassesTheScrapingSpeed)
{
    UseLines({LineAtFive(WALL_WHEEL_EFFECT_BARRIER)});
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2, 0, {kOne, 0, kOne / 4});
    // Starting a quarter unit back along z makes the distance moved agree with the velocity's z of
    // a quarter.
    mCar.vStartPosition.z = -kOne / 4;
    mCar.boTouchedBarrier = 1;  // contact began on an earlier tick
    Test();
    ASSERT_TRUE(gaEffectCar[0].Barrier.boSet);
    EXPECT_NEAR(gaEffectCar[0].Barrier.nValue, kOne / 4, 8) << "the motion along the wall";
}

TEST_F(WallLineTest, TheCrossingIsJudgedFromThePositionAtTheStartOfTheStep)
{
    UseLines({LineAtFive(WALL_BARRIER)});
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
    // Taken from this position the car would seem to come from behind and would drive through; the
    // push below shows that vStartPosition is used instead.
    mCar.vPrevPosition = {6 * kOne, 0, 0};  // the display's copy, behind the line
    Test();
    EXPECT_TRUE(mCar.boTouchingBarrier);
    EXPECT_EQ(mCar.vPosition.x, 4 * kOne);
}

struct SPARK_CASE {
    const char* name;
    int kind;
    bool touchedBefore;
    std::int32_t scrape;  // motion along the wall this tick
    bool sparks;
};

class Sparks : public WallLineTest, public testing::WithParamInterface<SPARK_CASE> {};

// A barrier that is touched must also have been touched on the tick before, and the car must be
// moving fast enough along it, before its emitter is switched on.
TEST_P(Sparks, FlyOnlyWhileScrapingFastEnoughAfterTheFirstContact)
{
    const SPARK_CASE& c = GetParam();
    // The emitter is a global and is cleared so that an earlier case's sparks can't be mistaken
    // for this one's.
    gaSparkEmitter[0] = SPARK_EMITTER{};
    UseLines({LineAtFive(c.kind)});
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2, 0, {kOne, 0, c.scrape});
    mCar.vStartPosition.z = -c.scrape;
    mCar.boTouchedBarrier = c.touchedBefore;
    Test();
    ASSERT_TRUE(mCar.boTouchingBarrier);
    EXPECT_EQ(gaSparkEmitter[0].boActive != 0, c.sparks);
    if (c.sparks) {
        EXPECT_EQ(gaSparkEmitter[0].vCarMotion.z, c.scrape);
        EXPECT_NEAR(gaSparkEmitter[0].vDirection.z, -kOne, 32) << "away from the motion";
        // A scrape of 0.25 gives 2 * 0.25 / 1.5, about a third, or roughly 21845 in fixed point.
        EXPECT_NEAR(gaSparkEmitter[0].nIntensity, 2 * QvFixedDiv(c.scrape, kOne + kOne / 2), 16);
    }
}

// A quarter unit a tick is fast enough and 0.01 (655) is not, so the threshold lies between them.
// The last two cases keep the fast scrape and change just the earlier contact or the kind.
INSTANTIATE_TEST_SUITE_P(
    Scrapes, Sparks,
    testing::Values(SPARK_CASE{"Scraping", 14, true, kOne / 4, true}, SPARK_CASE{"SparkKind18", 18, true, kOne / 4, true},
                    SPARK_CASE{"TooSlow", 14, true, 655, false},
                    SPARK_CASE{"FirstContact", 14, false, kOne / 4, false},
                    SPARK_CASE{"KindWithoutSparks", 13, true, kOne / 4, false}),
    [](const testing::TestParamInfo<SPARK_CASE>& info) { return info.param.name; });

TEST_F(WallLineTest, TheNightEventStartsOnceOnANightStage)
{
    struct Case {
        bool night, fiftyHertz;
        std::int16_t before, after;
    };
    // The counter starts at 300, or at 600 with the fifty-hertz flag set. On a day stage it stays
    // at zero, and a value other than zero, such as -20, is left alone so that the event doesn't
    // start again.
    constexpr Case kCases[] = {
        {true, false, 0, 300}, {true, true, 0, 600}, {false, false, 0, 0}, {true, false, -20, -20},
    };
    for (const Case& c : kCases) {
        UseLines({LineAtFive(WALL_NIGHT_EVENT)});
        PutOnStage(c.night);
        gboFiftyHertz = c.fiftyHertz;
        Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
        mCar.nNightEvent = c.before;
        Test();
        EXPECT_EQ(mCar.nNightEvent, c.after) << c.night << c.fiftyHertz << c.before;
    }
}

struct CROSSING_CASE {
    const char* name;
    std::int32_t fromX, toX;
    bool fires;
};

class EventLineCrossing : public WallLineTest, public testing::WithParamInterface<CROSSING_CASE> {};

// An event line is judged differently from a barrier: a box across the line sets it off from
// either side, but one that jumps clean over it in a single step does so just when coming from
// behind.
TEST_P(EventLineCrossing, FiresWhenStraddlingOrPassingWhollyFromBehind)
{
    const CROSSING_CASE& c = GetParam();
    UseLines({LineAtFive(WALL_CODRIVER_CALL, 77)});
    Drive(c.fromX, c.toX);
    Test();
    EXPECT_EQ(QueuedCalls().size(), c.fires ? 1u : 0u);
}

// The box reaches one unit either way. Going from 6.5 to 3.5 it moves from 5.5..7.5 to 2.5..4.5,
// so it is wholly on one side at each end of the step.
INSTANTIATE_TEST_SUITE_P(
    Crossings, EventLineCrossing,
    testing::Values(CROSSING_CASE{"StraddlingFromTheFront", 3 * kOne + kOne / 2, 4 * kOne + kOne / 2, true},
                    CROSSING_CASE{"StraddlingFromBehind", 6 * kOne + kOne / 2, 5 * kOne + kOne / 2, true},
                    CROSSING_CASE{"WhollyFromBehindToFront", 6 * kOne + kOne / 2, 3 * kOne + kOne / 2, true},
                    CROSSING_CASE{"WhollyFromFrontToBehind", 3 * kOne + kOne / 2, 6 * kOne + kOne / 2, false},
                    CROSSING_CASE{"StayingInFront", 2 * kOne, 3 * kOne, false}),
    [](const testing::TestParamInfo<CROSSING_CASE>& info) { return info.param.name; });

TEST_F(WallLineTest, ACoDriverCallFiresOncePerPlayerWithItsStackedCopies)
{
    // The two lines lie at the same place, so filing them gives the second the parameter 77 in
    // place of 12.
    UseLines({LineAtFive(WALL_CODRIVER_CALL, 77), LineAtFive(WALL_CODRIVER_CALL, 12)});
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
    Test(0);
    Test(0);
    Test(1);
    EXPECT_EQ(QueuedCalls(), (std::vector<std::int32_t>{77, 77})) << "the copy took the first line's call at load";
    // Each player has a bit of the mask: 1 for player 0 and 2 for player 1, together 3. The
    // stacked copy is marked along with the line whose call was queued, which keeps it from
    // queuing a second one.
    EXPECT_EQ(mLines[0].uDoneMask, 3);
    EXPECT_EQ(mLines[1].uDoneMask, 3);
}

TEST_F(WallLineTest, ARollingCarHearsNoCallButUsesTheLine)
{
    UseLines({LineAtFive(WALL_CODRIVER_CALL, 77)});
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
    mCar.boRolling = 1;
    Test();
    EXPECT_TRUE(QueuedCalls().empty());
    // The line is used up for player 0 though nothing was queued, so the call isn't made later
    // when the car is upright again.
    EXPECT_EQ(mLines[0].uDoneMask, 1);
}

TEST_F(WallLineTest, ASplitLineRecordsEachPlayersMarkerAndStampsPlayerOneOnce)
{
    UseLines({LineAtFive(WALL_SPLIT, 3)});
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
    Test(0);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 3);
    EXPECT_EQ(gnLeadStampIndex, 3);
    // A recognisable value is planted in the stamp's time; if it is still there afterwards, no new
    // stamp was written.
    gnLeadStampTime = -5;
    Test(0);
    EXPECT_EQ(gnLeadStampTime, -5) << "the same marker is stamped once";
    // Player 1 gets a marker of their own, but the lead stamp is left as it was.
    Test(1);
    EXPECT_EQ(gaCatsEyePlayer[1].nCurrent, 3);
    EXPECT_EQ(gnLeadStampTime, -5);
    EXPECT_EQ(mLines[0].uDoneMask, 0) << "split lines are never marked done";
}

TEST_F(WallLineTest, ASplitLineNamingNoMarkerIsIgnored)
{
    UseLines({LineAtFive(WALL_SPLIT, 10), LineAtFive(WALL_SPLIT + 40, 0)});
    mLines[1] = LineAtFive(WALL_SPLIT, -1);
    mLines[1].vEnd0.z = -9 * kOne;
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
    Test(0);
    EXPECT_EQ(gaCatsEyePlayer[0].nCurrent, 0);
    EXPECT_EQ(gnLeadStampIndex, -1);
}

TEST_F(WallLineTest, ReversingMirrorsOnlyTheSplitLinesByTheMarkerCount)
{
    UseLines({LineAtFive(WALL_SPLIT, 2), LineAtFive(WALL_CODRIVER_CALL, 2)});
    mLines[1].vEnd0.z = -9 * kOne;
    ReverseWallLines();
    // With ten markers numbered from 0, marker 2 becomes 10 - 1 - 2 = 7. The call has the same
    // parameter and keeps it, since it doesn't name a marker.
    EXPECT_EQ(mLines[0].nParameter, 7);
    EXPECT_EQ(mLines[1].nParameter, 2);
}

struct ZONE_CASE {
    const char* name;
    int kind;
    std::int32_t fromX, toX;
    std::int32_t distance;
};

class ZoneLine : public WallLineTest, public testing::WithParamInterface<ZONE_CASE> {};

TEST_P(ZoneLine, SetsTheDrawDistanceWhenEnteredFromItsFront)
{
    const ZONE_CASE& c = GetParam();
    // Starting from zero lets the case from behind show that nothing was set.
    gnZoneDistance = 0;
    UseLines({LineAtFive(c.kind)});
    Drive(c.fromX, c.toX);
    Test();
    EXPECT_EQ(gnZoneDistance, c.distance);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneLine,
    testing::Values(ZONE_CASE{"Nearest", 7, 3 * kOne + kOne / 2, 4 * kOne + kOne / 2, 50 * kOne},
                    ZONE_CASE{"Farthest", 11, 3 * kOne + kOne / 2, 4 * kOne + kOne / 2, 250 * kOne},
                    ZONE_CASE{"FromBehind", 9, 6 * kOne + kOne / 2, 5 * kOne + kOne / 2, 0}),
    [](const testing::TestParamInfo<ZONE_CASE>& info) { return info.param.name; });

// Each view-distance line's distance is scaled by the draw distance option as it is entered, even
// when it equals what the line before came to after its scaling.
TEST_F(WallLineTest, EachViewDistanceLineIsScaledByTheDrawDistanceOption)
{
    // The lowest detail setting is used for both entries; the distances shown below are half of
    // what the lines ask for.
    mGameData.Options.Graphics.auViewDetail[0] = mGameData.Options.Graphics.auViewDetail[1] = 0;
    // Both ceilings are raised to 250 units so that they don't cut off the distances under test.
    const std::int32_t savedCeiling = std::exchange(gnObjectClipCeiling, 250 * kOne);
    const std::int32_t savedTrackClip = std::exchange(gHorizonSettings.nTrackClipDistance, 250 * kOne);
    QV_2D_DEVICE screen{};
    screen.Width = 640;
    screen.Height = 480;
    // The display pointer leads to a local here and must be put back before the function returns.
    QV_2D_DEVICE* const savedScreen = std::exchange(d2d, &screen);
    // Kind 9 comes to 50 after halving, and kind 7 asks for 50 before it. If an equal number were
    // taken as already scaled, the second step would show 50 instead of 25.
    const struct {
        int kind;
        std::int32_t shown;
    } kLines[] = {{9, 50 * kOne}, {7, 25 * kOne}, {9, 50 * kOne}};
    for (const auto& line : kLines) {
        UseLines({LineAtFive(line.kind)});
        Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
        Test();
        // The crossing just stores the wanted distance; this call turns it into the clip distances
        // checked next.
        CameraFieldOfView(0);
        EXPECT_EQ(gnTrackClipDistance, line.shown) << "line kind " << line.kind;
        EXPECT_EQ(gnObjectClipDistance, line.shown) << "line kind " << line.kind;
    }
    d2d = savedScreen;
    gHorizonSettings.nTrackClipDistance = savedTrackClip;
    gnObjectClipCeiling = savedCeiling;
}

TEST_F(WallLineTest, AnOffCourseLineAsksForRecovery)
{
    UseLines({LineAtFive(WALL_OFF_COURSE)});
    Drive(3 * kOne + kOne / 2, 4 * kOne + kOne / 2);
    Test();
    EXPECT_EQ(mCar.boRecoveryRequest, 1);
}

TEST_F(WallLineTest, TheBlockUnderTheShownCarIsDrawnLineByLine)
{
    // This entry marks how far to unwind: whatever is registered after it is cleaned up by the
    // call at the end.
    const int base = QvAddDestructor([] { return 1; }, "Line test base");
    RegisterMaterialCleanUp();
    QvInitialiseLines();
    // The grid goes back as it was: a grid left by an earlier stage with no block size would
    // divide by zero in a later test that places objects on it.
    const std::int32_t blockSize = std::exchange(gnTrackBlockSize, 100 * kOne);
    const auto blocksPerRow = std::exchange(gnTrackBlocksPerRow, 1);
    UseLines({LineAtFive(WALL_CODRIVER_CALL), LineAtFive(WALL_SPLIT), LineAtFive(WALL_BARRIER)});
    DrawWallLines();
    // The three lines lie at one place but are of different kinds, and each is counted, so stacked
    // lines are not merged for drawing.
    EXPECT_EQ(QvCountLines(), 3);
    QvCallDestructorsDownTo(base);
    gnTrackBlockSize = blockSize;
    gnTrackBlocksPerRow = blocksPerRow;
}

TEST(StageLines, StackedRecordsCountAsOneSplitAndShareTheFirstParameter)
{
    std::vector<WALL_LINE> lines(5);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].nParameter = static_cast<std::int32_t>(10 + i);
        // All bits are set so that the reset further down has something to clear.
        lines[i].uDoneMask = 0xFF;
    }
    lines[0].nKind = WALL_SPLIT;
    lines[1].nKind = WALL_SPLIT;
    lines[2].nKind = WALL_BARRIER;  // the same place: part of the first run
    lines[3].vEnd1.x = kOne;        // a new place, of another kind
    lines[3].nKind = WALL_BARRIER;
    lines[4] = lines[3];
    lines[4].nKind = WALL_SPLIT;    // follows another kind at its place: not counted
    lines[4].nParameter = 99;
    CountSplitLines(lines.data(), static_cast<std::uint32_t>(lines.size()));
    // The first three records share a place and begin with a split, so they count as one. The last
    // two begin with a barrier and count as none, even though a split follows it.
    EXPECT_EQ(GetSplitLineCount(), 1);
    // Each run takes the parameter of its first record: 10 for records 0 to 2, and 13 for records
    // 3 and 4, which replaces the 99.
    const std::int32_t expected[] = {10, 10, 10, 13, 13};
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].nParameter, expected[i]) << i;
    ResetStageLines(lines.data(), static_cast<std::uint32_t>(lines.size()));
    EXPECT_EQ(GetSplitLineCount(), 0);
    for (const WALL_LINE& line : lines)
        EXPECT_EQ(line.uDoneMask, 0);
    // The vector is local, so the stage must let go of it before the test ends.
    ResetStageLines(nullptr, 0);
}

}  // namespace
