// Scripted moving scenery: the ".moj" file read by the loader, each record bound to the actor at
// its start point, stepped by the tick and placed by the display.
#include "game/car/movingscenery.h"

#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "game/car/gamebits.h"
#include "game/flow/stagefixture.h"
#include "heightstage.h"
#include "mkdata/hpc.h"
#include "mkdata/stage.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One world unit; positions, distances and the tolerances below are written as multiples or
// fractions of it.
constexpr std::int32_t kOne = QV_FIXED_ONE;

// Builds a record from a zeroed struct, so the spins and boOnGround stay off unless a test sets
// them afterwards. The defaults give a 2 second period and a distance of 20 units. Direction 0
// runs along +z and 1024, a quarter turn, along +x, as the samples further down show.
MOVING_SCENERY Record(std::int32_t kind, std::int32_t x, std::int32_t z, std::int32_t period = 2,
                      std::int32_t distance = 20 * kOne, std::int16_t direction = 0)
{
    MOVING_SCENERY record{};
    record.nKind = kind;
    record.nX = x;
    record.nZ = z;
    record.nPeriod = period;
    record.nDistance = distance;
    record.nDirection = direction;
    return record;
}

// Gives each test an empty actor world with one root, at 25 ticks a second. Tests write records
// through Load, hang actors under the root with ActorAt, bind the two by position, step them, and
// read the result from the state table or the actor's matrix.
class MovingSceneryTest : public StageFixture {
protected:
    // The base fixture goes first. Actors left from elsewhere are destroyed before the new root is
    // made, because the same call afterwards would take the root with them.
    void SetUp() override
    {
        StageFixture::SetUp();
        ObjectsDestructor();
        m_root = QvCreateWorldActor();
        gboFiftyHertz = 0;
    }
    // The record count drops to zero before the actors are destroyed, so no counted record still
    // refers to one of them. The base fixture is torn down last, mirroring SetUp.
    void TearDown() override
    {
        gnNumMovingScenery = 0;
        ObjectsDestructor();
        StageFixture::TearDown();
    }

    // Goes through a real file rather than filling the table directly, so records used by the
    // movement tests also pass the loader's checks.
    void Load(const std::vector<MOVING_SCENERY>& records)
    {
        MovingScenery_Load(Write("s.moj", mkdata::MakeMovingSceneryFile(records)));
    }

    // Row 3 of the matrix holds the translation. The identity must come first, since it would wipe
    // the x and z written after it; y stays 0, which lets the ground test see a height that can
    // only have come from the display.
    QV_ACTOR* ActorAt(std::int32_t x, std::int32_t z)
    {
        QV_ACTOR* actor = QvCreateActor(m_root);
        MatrixIdentity(&actor->LocalMatrix);
        actor->LocalMatrix.m[3][0] = x;
        actor->LocalMatrix.m[3][2] = z;
        return actor;
    }

    // Reads the pose left by the latest step. The actor's own matrix is a different thing:
    // MovingScenery_Update writes that one, between two ticks.
    static QV_VECTOR Position(int record)
    {
        const QV_MATRIX& pose = gaMovingSceneryState[record].mNew;
        return {pose.m[3][0], pose.m[3][1], pose.m[3][2]};
    }

    QV_ACTOR* m_root = nullptr;
};

TEST_F(MovingSceneryTest, TheLoaderKeepsOnlyWholeRecordsOfAKnownKindAndAPositivePeriod)
{
    // The count is how many records stay in the table, and reports is how many messages the load
    // gives. They differ on purpose: a still record is dropped silently, while an unknown kind or
    // a zero period is reported.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int count;
        int reports;
    };
    const MOVING_SCENERY still = Record(MOVING_SCENERY_STILL, 0, 0);
    const MOVING_SCENERY circle = Record(MOVING_SCENERY_CIRCLE_DOWN, 0, 0);
    const MOVING_SCENERY odd = Record(7, 0, 0);
    const MOVING_SCENERY timeless = Record(MOVING_SCENERY_SLIDE_BACK, 0, 0, 0);
    // Periods whose ticks overflow 32 bits (a spin the other way included), and a slide whose end
    // lies past the largest 16.16 position.
    const MOVING_SCENERY endless = Record(MOVING_SCENERY_CIRCLE_UP, 0, 0, 0x7fff0000);
    // The lowest 32-bit value, spelled as a subtraction because its positive counterpart does not
    // fit in an int. Negating it to get the length of the spin would overflow, so it must be
    // refused.
    MOVING_SCENERY spinning = circle;
    spinning.nSpinY = -0x7fffffff - 1;
    // Starts at 32767 units with a distance of 16, and the sum of 32783 is beyond what 16.16 can
    // hold.
    const MOVING_SCENERY far = Record(MOVING_SCENERY_SLIDE_ONCE, 0x7fff0000, 0, 2, 0x00100000);
    // The upper edge of what is accepted: 0x7fffffff / 50 is 42949672 seconds, and 50 ticks for
    // each gives 2147483600, just under the limit of 2147483647. The spin tests the same edge on
    // the negative side.
    MOVING_SCENERY longest = Record(MOVING_SCENERY_CIRCLE_UP, 0, 0, 0x7fffffff / 50);
    longest.nSpinX = -0x7fffffff / 50;
    // Three records too many still give a single report, not one for each record left out.
    std::vector<MOVING_SCENERY> many(kMaxMovingScenery + 3, circle);
    std::vector<std::uint8_t> cut = mkdata::MakeMovingSceneryFile(std::vector<MOVING_SCENERY>{circle, circle});
    // Cuts a two-record file short; the fragment must give neither a record nor a report.
    cut.resize(100);
    const Case cases[] = {
        {"a still record and a circling one", mkdata::MakeMovingSceneryFile(std::vector<MOVING_SCENERY>{still, circle}),
         1, 0},
        {"100 bytes", cut, 0, 0},
        {"an unknown kind and no period", mkdata::MakeMovingSceneryFile(std::vector<MOVING_SCENERY>{odd, timeless}), 0,
         2},
        {"more than the table holds", mkdata::MakeMovingSceneryFile(many), kMaxMovingScenery, 1},
        {"periods too long to count in ticks", mkdata::MakeMovingSceneryFile(std::vector<MOVING_SCENERY>{endless, spinning}),
         0, 2},
        {"a slide beyond the world", mkdata::MakeMovingSceneryFile(std::vector<MOVING_SCENERY>{far}), 0, 1},
        {"the longest periods at fifty ticks a second", mkdata::MakeMovingSceneryFile(std::vector<MOVING_SCENERY>{longest}),
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that each case counts its own reports from zero.
        ReportCapture reports;
        MovingScenery_Load(Write("s.moj", c.file));
        EXPECT_EQ(gnNumMovingScenery, c.count);
        EXPECT_EQ(reports.Count(), c.reports);
    }
    // The last case left one record in the table, so a zero here shows that a missing file also
    // clears what was loaded before.
    MovingScenery_Load(Missing("none.moj"));
    EXPECT_EQ(gnNumMovingScenery, 0);
}

// The record's x and z must match the actor's exactly; one record left without an actor stops
// all the moving scenery.
TEST_F(MovingSceneryTest, RecordsBindByTheirExactStartPointOrNothingMoves)
{
    Load({Record(MOVING_SCENERY_CIRCLE_UP, 10 * kOne, 20 * kOne), Record(MOVING_SCENERY_SLIDE_ONCE, 30 * kOne, 40 * kOne)});
    QV_ACTOR* first = ActorAt(10 * kOne, 20 * kOne);
    MovingScenery_Bind(0, first);
    // Off by the smallest step a 16.16 number has, 1/65536 of a unit, which is enough to leave the
    // second record unbound.
    MovingScenery_Bind(0, ActorAt(30 * kOne, 40 * kOne + 1));
    EXPECT_EQ(gaMovingSceneryState[0].apActor[0], first);
    EXPECT_EQ(gaMovingSceneryState[1].apActor[0], nullptr);
    ReportCapture reports;
    // The check returns 0 and empties the table, although record 0 did find its actor.
    EXPECT_EQ(MovingScenery_Check(), 0);
    EXPECT_TRUE(reports.Has("Some moving objects are not set as movable (or have bounding boxes) - moving objects "
                            "deactivated"));
    EXPECT_EQ(gnNumMovingScenery, 0);
}

// The first step leaves a record at its start, so step n shows the position after n - 1 ticks. At
// 25 ticks a second a 4 second circle takes 100 ticks: step 26 is a quarter round, 51 the far side
// and 101 the start again. A 2 second slide out and back turns at step 26, or at step 51 when
// there are 50 ticks a second.
TEST_F(MovingSceneryTest, EachKindMovesAsItsScriptSays)
{
    struct Sample {
        int step;  // 1 = the first tick
        double x, z;
    };
    struct Case {
        const char* what;
        MOVING_SCENERY record;
        int fiftyHertz;
        std::vector<Sample> samples;
    };
    // The circle starts on its own rim: its centre is at (0, 10) with radius 10, so it passes
    // (-10, 10), (0, 20) and (10, 10). The single slide must stay last, because the check after
    // the loop reads the record it leaves behind.
    const Case cases[] = {
        {"circle of diameter 20 along +z",
         Record(MOVING_SCENERY_CIRCLE_UP, 0, 0, 4),
         0,
         {{1, 0, 0}, {26, -10, 10}, {51, 0, 20}, {76, 10, 10}, {101, 0, 0}}},
        {"out and back over 2 seconds", Record(MOVING_SCENERY_SLIDE_BACK, 0, 0, 2, 10 * kOne, 1024), 0,
         {{1, 0, 0}, {26, 10, 0}, {51, 0, 0}}},
        {"the same at 50 ticks a second", Record(MOVING_SCENERY_SLIDE_BACK, 0, 0, 2, 10 * kOne, 1024), 1,
         {{51, 10, 0}, {101, 0, 0}}},
        {"one slide, then still", Record(MOVING_SCENERY_SLIDE_ONCE, 0, 0, 2, 10 * kOne, 1024), 0,
         {{26, 5, 0}, {51, 10, 0}, {200, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set ahead of Load and Bind, so that both work with the tick rate the samples were
        // written for.
        gboFiftyHertz = c.fiftyHertz;
        Load({c.record});
        MovingScenery_Bind(0, ActorAt(0, 0));
        // Carries on from sample to sample within a case, so the samples must be listed in rising
        // order of step.
        int step = 0;
        for (const Sample& sample : c.samples) {
            while (step < sample.step) {
                MovingScenery_Step(0);
                ++step;
            }
            EXPECT_NEAR(Position(0).x, sample.x * kOne, kOne / 50) << "step " << step;
            EXPECT_NEAR(Position(0).z, sample.z * kOne, kOne / 50) << "step " << step;
        }
    }
    // A finished single slide turns its own record into a still one, which is why step 200 finds
    // it where step 51 left it.
    EXPECT_EQ(gaMovingScenery[0].nKind, MOVING_SCENERY_STILL) << "the slide is over";
}

// A spin makes a whole turn a period, the other way for a negative one; the second view's tick
// does not step anything again.
TEST_F(MovingSceneryTest, SpinsTurnOnceAPeriodAndTheSecondViewDoesNotStepAgain)
{
    MOVING_SCENERY record = Record(MOVING_SCENERY_SLIDE_BACK, 0, 0, 8, kOne);
    // One turn every 4 seconds, backwards. That is 100 ticks, so 25 ticks make a quarter turn.
    record.nSpinY = -4;
    Load({record});
    MovingScenery_Bind(0, ActorAt(0, 0));
    // Runs 26 steps, since the first one leaves the pose at the start. If view 1 stepped as well,
    // the object would be about half way round and the cosine below would be near -1 instead of 0.
    for (int step = 0; step <= 25; ++step) {
        MovingScenery_Step(0);
        MovingScenery_Step(1);
    }
    const QV_MATRIX& pose = gaMovingSceneryState[0].mNew;
    EXPECT_NEAR(pose.m[0][0], 0, kOne / 50) << "a quarter turn after a second";
    EXPECT_NEAR(pose.m[0][2], kOne * 1, kOne / 50) << "turned the negative way";
}

TEST_F(MovingSceneryTest, TheDisplayPlacesEveryViewsActorBetweenTheTicksOnTheGround)
{
    // A flat grid of 8 by 8 squares, 16 units each, from -64 to 64 on both axes and 3 units high
    // everywhere, so the expected height does not depend on where the slide has got to.
    const std::vector<std::uint8_t> ground = mkdata::HpcBytes(mkdata::HpcBuild(mkdata::HpcGridMesh(
        -64 * kOne, -64 * kOne, 8, 8, 16 * kOne, [](std::int32_t, std::int32_t) { return 3 * kOne; },
        [](int, int) { return std::int16_t{0}; }), 8));
    HeightStage stage;
    ASSERT_EQ(stage.Load(ground), 1);
    MOVING_SCENERY record = Record(MOVING_SCENERY_SLIDE_BACK, 0, 0, 2, 10 * kOne, 1024);
    record.boOnGround = 1;
    Load({record});
    QV_ACTOR* first = ActorAt(0, 0);
    QV_ACTOR* second = ActorAt(0, 0);
    MovingScenery_Bind(0, first);
    MovingScenery_Bind(1, second);
    // One view does the stepping for both. The two updates then place each view's own actor from
    // that shared state.
    for (int step = 0; step < 3; ++step)
        MovingScenery_Step(0);
    MovingScenery_Update(0, kOne / 2);
    MovingScenery_Update(1, kOne / 2);
    // Ten units in half of the 50 tick period is 0.4 a tick, so the second and third steps stand
    // at 0.4 and 0.8. Half way between them is 0.6.
    const double expected = 0.5 * (10.0 / 25 + 10.0 * 2 / 25);
    for (const QV_ACTOR* actor : {first, second}) {
        EXPECT_NEAR(actor->LocalMatrix.m[3][0], expected * kOne, kOne / 100);
        EXPECT_EQ(actor->LocalMatrix.m[3][1], 3 * kOne) << "kept on the ground";
    }
}

// Files that broke the binding when fuzzed: a main period, and a spin, of hundreds of millions
// of seconds, whose ticks at fifty a second overflowed 32 bits. Their records are refused with a
// report; what is left binds and steps.
TEST_F(MovingSceneryTest, FilesSeenByFuzzingLoadBindAndStepWithoutFault)
{
    const std::vector<std::vector<std::uint8_t>> kFiles = {
        {0xff, 0x03, 0xff, 0xff, 0xff, 0x27, 0x00, 0x01, 0x00, 0x7f, 0xfe, 0xd3, 0x63, 0x34, 0xb0, 0x00, 0x00, 0x00,
         0x53, 0x00, 0x00, 0xc0, 0x04, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0xfd, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x00, 0x04,
         0x00, 0x00, 0x80, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7e, 0x53, 0x00, 0x00, 0x40, 0x28, 0x00,
         0x00, 0x6c, 0x7c, 0xbe, 0xca, 0x16, 0x56, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe1,
         0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0xc0, 0x0d, 0x00, 0x00, 0x01, 0x00, 0x7f, 0xfe, 0xd3,
         0x63, 0x34, 0xb0, 0x00, 0x00, 0x00, 0x53, 0x00, 0x00, 0xc0, 0x04, 0x00, 0x2d, 0x00, 0x01, 0x00, 0x00, 0x00},
        {0xff, 0x03, 0xff, 0xff, 0xff, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0x53, 0x00, 0x00, 0xc0, 0x04, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0xfd, 0xff, 0xff, 0xff, 0x00, 0x00, 0x02, 0x2b, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x00, 0x04,
         0x00, 0x00, 0x80, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7e, 0x53, 0x00, 0x00, 0x40, 0x07, 0x00,
         0x00, 0x6c, 0x7c, 0xbe, 0xca, 0x16, 0x56, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe1,
         0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0xc0, 0x0d, 0x00, 0x00, 0x00, 0x46, 0x00, 0x08, 0x00,
         0x00, 0x00, 0x46, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
    };
    // The higher rate doubles the ticks in a period, so it is the one that overflows first.
    gboFiftyHertz = 1;
    for (const std::vector<std::uint8_t>& file : kFiles) {
        ReportCapture reports;
        MovingScenery_Load(Write("s.moj", file));
        EXPECT_TRUE(reports.Has("too long to count in ticks")) << reports.Text();
        // Places an actor at the start point of every whole record in the file, refused ones
        // included, so whatever the loader kept finds a match. The bound on at leaves out a
        // partial record at the end.
        for (std::size_t at = 0; at + kMovingSceneryRecordSize <= file.size(); at += kMovingSceneryRecordSize) {
            MOVING_SCENERY record;
            // Copied instead of cast, because a byte buffer promises no alignment for the struct.
            // The loop bound covers this read as long as the struct is no larger than
            // kMovingSceneryRecordSize.
            std::memcpy(&record, file.data() + at, sizeof record);
            MovingScenery_Bind(0, ActorAt(record.nX, record.nZ));
        }
        for (int tick = 0; tick < 60; ++tick) {
            MovingScenery_Step(0);
            MovingScenery_Update(0, kOne / 2);
        }
        // An overflowed main period could come out zero or negative. A spin period is whole
        // seconds times 50; one wrap by 4294967296, which leaves 46 when divided by 50, would
        // break the multiple and show up as a remainder.
        for (int i = 0; i < gnNumMovingScenery; ++i) {
            EXPECT_GT(gaMovingSceneryState[i].nMainPeriod, 0) << i;
            for (std::int32_t spin : gaMovingSceneryState[i].anSpinPeriod)
                EXPECT_EQ(spin % 50, 0) << i;
        }
    }
}

}  // namespace
