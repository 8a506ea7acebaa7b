// The marking's arithmetic on reference runs whose numbers reach the ends of 32 bits.
#include "game/flow/schoolmarks.h"

#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "game/flow/school.h"
#include "game/flow/schoollines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

class SchoolMarks : public testing::Test {
protected:
    void SetUp() override
    {
        gSchoolRun = {};
        gSchoolMarks = {};
        gSchoolLines = {};
        std::memset(&gSchoolReference, 0, sizeof gSchoolReference);
        std::memset(&gSchoolRecording, 0, sizeof gSchoolRecording);
        gaDamage[0] = {};
        gaCarMechanics[0] = {};
        gaCarMechanics[0].nGearboxMode = 1;
    }

    static void Lesson(int level, int task)
    {
        gSchoolRun.nLevel = static_cast<std::int8_t>(level);
        gSchoolRun.nTask = static_cast<std::int8_t>(task);
        gSchoolRun.boLooping = IsSchoolLoopingTask(level, task);
        gSchoolLines.nLines = 1;
    }
};

// The pupil's numbers minus the reference's, and their sums over the lines, are held at the ends
// of 32 bits instead of wrapping round to a good mark (the sanitizer build checks the arithmetic):
// each such difference is the worst penalty.
TEST_F(SchoolMarks, DifferencesBeyondThirtyTwoBitsAreHeldAndMarkedWorst)
{
    Lesson(0, 2);
    RALLY_SCHOOL_LINE& pupil = gSchoolRecording.aLines[0];
    RALLY_SCHOOL_LINE& reference = gSchoolReference.aLines[0];
    pupil.vPosition = {kMost, kMost, 0};
    reference.vPosition = {kLeast, 0, 0};
    pupil.nSpeed = kMost;
    reference.nSpeed = kLeast;
    pupil.nSliding = kLeast;
    pupil.nBrake = kLeast;
    reference.nBrake = kMost;
    pupil.nHandbrake = kMost;
    reference.nHandbrake = kLeast;
    std::int32_t d[kLineDifferences];
    for (int line = 0; line < 3; ++line)
        CompareSchoolLine(d, 0);
    EXPECT_EQ(d[LINE_SPEED], kMost);
    EXPECT_EQ(d[LINE_SLIDING], kMost);
    EXPECT_EQ(d[LINE_POSITION], kMost);
    EXPECT_EQ(d[LINE_BRAKE], -kMost);
    EXPECT_EQ(d[LINE_HANDBRAKE], kMost);
    EXPECT_EQ(gSchoolMarks.nSpeed, kMost);
    EXPECT_EQ(gSchoolMarks.nSliding, kMost);
    EXPECT_EQ(gSchoolMarks.nPosition, kMost);
    EXPECT_EQ(gSchoolMarks.nBrakes, kMost);
    EXPECT_EQ(gSchoolMarks.nDirection, 0);
    ComputeSchoolMarks();
    const int expected[8] = {0, 10, 0, 10, 0, 0, 11, 5};
    for (int category = 0; category < 8; ++category)
        EXPECT_EQ(StoredSchoolScore(category), expected[category]) << category;

    SetUp();
    Lesson(0, 2);
    gSchoolRecording.aLines[0].nSpeed = kLeast;
    gSchoolReference.aLines[0].nSpeed = kMost;
    CompareSchoolLine(d, 0);
    CompareSchoolLine(d, 0);
    EXPECT_EQ(gSchoolMarks.nSpeed, -kMost) << "a pupil slower by more than 32 bits say";
    ComputeSchoolMarks();
    EXPECT_EQ(StoredSchoolScore(4), 0) << "too slow is as bad as too fast";
}

// The stop-point task marks the run's time and the stopping point against the reference's.
TEST_F(SchoolMarks, AStopPointRunAgainstAReferenceAtTheEndsOfThirtyTwoBitsScoresNothing)
{
    Lesson(0, 0);
    gSchoolRecording.nTime = kMost;
    gSchoolReference.nTime = kLeast;
    gSchoolRecording.aLines[0].vPosition = {kMost, 0, kLeast};
    gSchoolReference.aLines[0].vPosition = {kLeast, 0, kMost};
    gSchoolRecording.aLines[0].nSpeed = kMost;
    gSchoolReference.aLines[0].nSpeed = kLeast;
    ComputeSchoolMarks();
    for (int category : {0, 2, 4, 5})
        EXPECT_EQ(StoredSchoolScore(category), 0) << category;
}

}  // namespace
