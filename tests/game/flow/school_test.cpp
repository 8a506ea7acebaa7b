#include "game/flow/school.h"

#include "common/gamedata.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "game/car/knockobjects.h"
#include "game/car/walllines.h"
#include "game/flow/schoollines.h"
#include "game/flow/schoolmarks.h"
#include "game/flow/stageclock.h"
#include "game/testscreen.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <numeric>
#include <vector>

namespace {

constexpr std::int32_t kOne = 65536;

class School : public testing::Test {
protected:
    void SetUp() override
    {
        gSchoolRun = {};
        gSchoolMarks = {};
        gSchoolLines = {};
        std::fill(std::begin(gSchoolLines.anRecentIds), std::end(gSchoolLines.anRecentIds), -1);
        gSchoolLines.nLastRecorded = -1;
        std::memset(&gSchoolReference, 0, sizeof gSchoolReference);
        std::memset(&gSchoolRecording, 0, sizeof gSchoolRecording);
        gaDamage[0] = {};
        gaCarMechanics[0] = {};
        gaCarMechanics[0].nGearboxMode = 1;
        gboSchoolCourseFinished = FALSE;
        ResetStageClock();
    }

    void Lesson(int level, int task, int lines)
    {
        gSchoolRun.nLevel = static_cast<std::int8_t>(level);
        gSchoolRun.nTask = static_cast<std::int8_t>(task);
        gSchoolRun.boLooping = IsSchoolLoopingTask(level, task);
        gSchoolLines.nLines = lines;
    }

    static int Score(int category) { return StoredSchoolScore(category); }
};

// Penalties from sums of one line reached on a task of one school line, so nothing is missed.
struct MarkCase {
    const char* what;
    int level, task;
    std::int32_t positionSum;
    bool failed;
    int positionScore;
};

TEST_F(School, PenaltiesBecomeScoresOfTenLessThePenalty)
{
    const MarkCase cases[] = {
        {"a perfect run", 0, 2, 0, false, 10},
        {"six points off", 0, 2, 100000 + 6 * 70000, false, 4},
        {"a failed run six points off", 0, 2, 100000 + 6 * 70000, true, 1},
        {"a failed run seven points off", 0, 2, 100000 + 7 * 70000, true, 3},
        {"beyond ten points", 0, 2, 100000 + 30 * 70000, false, 0},
    };
    for (const MarkCase& c : cases) {
        SetUp();
        Lesson(c.level, c.task, 1);
        gSchoolMarks.nPosition = c.positionSum;
        gSchoolRun.boFailed = c.failed;
        ComputeSchoolMarks();
        EXPECT_EQ(Score(0), c.positionScore) << c.what;
        EXPECT_EQ(Score(6), 11) << c.what << ": gears of a manual box";
    }
}

TEST_F(School, AnAbandonedRunScoresNothingAndAnAutomaticBoxScoresSevenForGears)
{
    Lesson(1, 2, 1);
    gSchoolRun.boAbandoned = TRUE;
    ComputeSchoolMarks();
    for (int category = 0; category < 8; ++category)
        EXPECT_EQ(Score(category), 0) << category;
    SetUp();
    Lesson(1, 2, 1);
    gaCarMechanics[0].nGearboxMode = 0;
    ComputeSchoolMarks();
    EXPECT_EQ(Score(6), 7);
    EXPECT_EQ(Score(7), 10) << "the instruction is the mean of the others";
}

TEST_F(School, ThreeConePointsOnALoopingTaskCostADirectionPointAndTwoDoNot)
{
    for (int cones : {2, 3}) {
        SetUp();
        Lesson(1, 0, 2);
        gSchoolLines.nCurrentIndex = 4;
        gSchoolRun.nConesHit = cones;
        ComputeSchoolMarks();
        EXPECT_EQ(Score(1), cones == 3 ? 9 : 10) << cones << " cones";
        EXPECT_EQ(Score(0), 10 - cones) << cones << " cones";
    }
}

TEST_F(School, TheSetUpTasksMarkTheCarSetUp)
{
    Lesson(2, 3, 1);
    const int choices[kSetupPairs] = {2, 1, 0, 2, 3};
    for (int pair = 0; pair < kSetupPairs; ++pair)
        gpGame_Data->aPlayers[0].aSetup[pair].uSetting = static_cast<BYTE>(choices[pair]);
    EXPECT_EQ(SetupSchoolMark(3), 0);
    gpGame_Data->aPlayers[0].aSetup[0].uSetting = 0;
    EXPECT_EQ(SetupSchoolMark(3), 10 - 43 / 5);
    EXPECT_EQ(SetupSchoolMark(1), 10) << "no set-up mark outside the set-up tasks";
}

TEST_F(School, ARunPassesAtThreeQuartersOfTheShownMaximum)
{
    EXPECT_TRUE(SchoolRunPassed(45, 60));
    EXPECT_FALSE(SchoolRunPassed(44, 60));
    EXPECT_FALSE(SchoolRunPassed(52, 70));
    EXPECT_TRUE(SchoolRunPassed(53, 70));
}

TEST_F(School, HeadingsHalfATurnApartCompareAsOne)
{
    Lesson(0, 2, 1);
    gSchoolRecording.aLines[0].nDirection = 100;
    gSchoolReference.aLines[0].nDirection = 2000;
    gSchoolRecording.aLines[0].nSpeed = 5 * kOne;
    gSchoolReference.aLines[0].nSpeed = 3 * kOne;
    std::int32_t d[kLineDifferences];
    CompareSchoolLine(d, 0);
    EXPECT_EQ(d[LINE_DIRECTION], 52);
    EXPECT_EQ(d[LINE_SPEED], 2 * kOne);
    EXPECT_EQ(gSchoolMarks.nDirection, 52);
    EXPECT_EQ(FoldSchoolDirection({0, 0, -kOne}), FoldSchoolDirection({0, 0, kOne}));
}

TEST_F(School, ALineListedInSeveralBlocksGetsOneNumber)
{
    WALL_LINE lines[5] = {};
    auto line = [](WALL_LINE& l, int x, int kind) {
        l.vEnd0 = {x * kOne, 0, 0};
        l.vEnd1 = {x * kOne, kOne, 10 * kOne};
        l.nKind = static_cast<std::int8_t>(kind);
        l.nParameter = -7;
    };
    line(lines[0], 1, WALL_SCHOOL);
    line(lines[1], 1, WALL_SCHOOL);
    line(lines[2], 1, WALL_BARRIER);
    line(lines[3], 2, WALL_BARRIER);
    line(lines[4], 3, WALL_SCHOOL);
    CountRallySchoolLines(lines, 5);
    EXPECT_EQ(GetNumSchoolLines(), 2);
    EXPECT_EQ(lines[0].nParameter, 0);
    EXPECT_EQ(lines[1].nParameter, 0);
    EXPECT_EQ(lines[2].nParameter, 0) << "a copy takes the group's number whatever its kind";
    EXPECT_EQ(lines[3].nParameter, -7) << "a line of another kind keeps its parameter";
    EXPECT_EQ(lines[4].nParameter, 1);
}

// A single pass over four lines, ids 0 to 3 in order.
class SchoolCrossings : public School {
protected:
    void SetUp() override
    {
        School::SetUp();
        Lesson(0, 2, 4);
        for (int k = 0; k < 4; ++k)
            gSchoolReference.aLines[k].nLineId = static_cast<std::int8_t>(k);
        StartSchoolRecording();
        gSchoolRun.nLevel = 2;
        gSchoolRun.nTask = 3;
    }
};

TEST_F(SchoolCrossings, BeforeTheClockOnlyTheStartLineCountsAndALineCountsOnce)
{
    RallySchoolLineCrossed(1);
    EXPECT_EQ(gSchoolLines.nLastRecorded, -1) << "the clock has not started";
    StartTimer(0);
    RallySchoolLineCrossed(0);
    RallySchoolLineCrossed(0);
    EXPECT_EQ(gSchoolLines.nLastRecorded, 0);
    EXPECT_EQ(gSchoolRecording.aLines[0].nLineId, 0);
    EXPECT_FALSE(gSchoolLines.boPending[0]);
}

TEST_F(SchoolCrossings, ASkippedLineIsClearedCountedAndNoLongerPending)
{
    StartTimer(0);
    RallySchoolLineCrossed(0);
    RallySchoolLineCrossed(2);
    EXPECT_EQ(gSchoolLines.nSkipped, 1);
    EXPECT_FALSE(gSchoolLines.boPending[1]);
    EXPECT_EQ(gSchoolRecording.aLines[1].nLineId, 0);
    EXPECT_FALSE(gboSchoolCourseFinished);
    RallySchoolLineCrossed(3);
    EXPECT_TRUE(gboSchoolCourseFinished) << "the last line ends a single pass";
    EXPECT_FALSE(IsSchoolLineRecording());
}

TEST_F(SchoolCrossings, AnIdThatNamesNoLineIsNeverRecorded)
{
    StartTimer(0);
    for (int id : {-1, 4, 127, 200})
        RallySchoolLineCrossed(id);
    EXPECT_EQ(gSchoolLines.nLastRecorded, -1);
}

TEST_F(SchoolCrossings, ALessonDrivenAgainRecordsItsLinesAgain)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        gboSchoolCourseFinished = FALSE;
        StartSchoolRecording();
        StartTimer(0);
        for (int id = 0; id < 4; ++id)
            RallySchoolLineCrossed(id);
        EXPECT_EQ(gSchoolLines.nLastRecorded, 3);
        EXPECT_EQ(gSchoolRecording.aLines[3].nLineId, 3);
        EXPECT_TRUE(gboSchoolCourseFinished);
    }
}

// A loop of three lines (0, 1, 2) driven four times, and a finish line 3; or a loop of as many
// lines as the school's courses have, and its finish line.
class SchoolLoop : public School {
protected:
    void SetUp() override { Loop(3); }

    void Loop(int loopLines)
    {
        School::SetUp();
        Lesson(0, 1, loopLines + 1);
        const int crossings = kSchoolLoops * loopLines;
        for (int k = 0; k < crossings; ++k)
            gSchoolReference.aLines[k].nLineId = static_cast<std::int8_t>(k % loopLines);
        gSchoolReference.aLines[crossings].nLineId = static_cast<std::int8_t>(loopLines);
        StartSchoolRecording();
        StartTimer(0);
    }

    static void Cross(const std::vector<int>& ids)
    {
        for (int id : ids)
            RallySchoolLineCrossed(id);
    }

    static std::vector<int> FirstLines(int count)
    {
        std::vector<int> ids(count);
        std::iota(ids.begin(), ids.end(), 0);
        return ids;
    }
};

TEST_F(SchoolLoop, EveryCrossingButAStrayOneClearsTheStrayNoteTheStartLineIncluded)
{
    RallySchoolLineCrossed(3);
    EXPECT_TRUE(gSchoolLines.boWrongWay) << "the finish line before the loops is a stray crossing";
    EXPECT_TRUE(gSchoolLines.boStrayNoted);
    RallySchoolLineCrossed(0);
    EXPECT_FALSE(gSchoolLines.boStrayNoted) << "the start line is a crossing like any other";
    EXPECT_FALSE(gSchoolLines.boWrongWay);
    RallySchoolLineCrossed(3);
    EXPECT_TRUE(gSchoolLines.boWrongWay) << "a stray crossing straight after the start line warns again";
}

// Each loop is driven again from its first line once the one before is done, though the lines of
// the loop before are among the recent ones; one missed line costs that loop its record, not the
// loops after it.
TEST_F(SchoolLoop, EveryLoopIsDrivenAgainFromItsFirstLine)
{
    struct Drive {
        const char* what;
        int loopLines;
        std::vector<int> firstLoop;
    };
    const Drive drives[] = {
        {"every line of three", 3, {0, 1, 2}},
        {"the middle line of three missed", 3, {0, 2}},
        {"every line of six", 6, {0, 1, 2, 3, 4, 5}},
        {"the fifth line of six missed", 6, {0, 1, 2, 3, 5}},
        {"two lines of six missed", 6, {0, 2, 3, 5}},
    };
    for (const Drive& drive : drives) {
        SCOPED_TRACE(drive.what);
        const int n = drive.loopLines;
        Loop(n);
        Cross(drive.firstLoop);
        ASSERT_EQ(gSchoolLines.nLoopsCompleted, 1);
        RallySchoolLineCrossed(n - 1);
        EXPECT_EQ(gSchoolLines.nLastRecorded, n - 1) << "the line that closed the loop, crossed again at once, counts once";
        for (int loop = 2; loop <= kSchoolLoops; ++loop) {
            for (int id = 0; id < n; ++id) {
                RallySchoolLineCrossed(id);
                EXPECT_EQ(gSchoolLines.nLastRecorded, n * (loop - 1) + id) << "loop " << loop << ", line " << id;
            }
            EXPECT_EQ(gSchoolLines.nLoopsCompleted, loop);
        }
        EXPECT_TRUE(gSchoolLines.boHeadingForFinish);
        RallySchoolLineCrossed(n);
        EXPECT_TRUE(gboSchoolCourseFinished);
    }
}

// The line that closed a loop stays a recent one while the next loop's first lines are taken: a
// car that swerves back over it is not taken round the loop, which goes on from where it was.
TEST_F(SchoolLoop, TheClosingLineCrossedAgainAfterTheNextLoopsFirstLineIsIgnored)
{
    for (int n : {3, 6}) {
        SCOPED_TRACE(n);
        Loop(n);
        Cross(FirstLines(n));
        RallySchoolLineCrossed(0);
        RallySchoolLineCrossed(n - 1);
        EXPECT_EQ(gSchoolLines.nLastRecorded, n);
        EXPECT_EQ(gSchoolLines.nLoopsCompleted, 1);
        EXPECT_EQ(gSchoolLines.nSkipped, 0);
        for (int id = 1; id < n; ++id) {
            RallySchoolLineCrossed(id);
            EXPECT_EQ(gSchoolLines.nLastRecorded, n + id) << "line " << id;
        }
        EXPECT_EQ(gSchoolLines.nLoopsCompleted, 2);
    }
}

// A car that turns round drives the loop backwards: whether it turns at the line that closed a
// loop or a few lines into the next, the lines it meets again count no loop.
TEST_F(SchoolLoop, AUTurnDoesNotCountALoop)
{
    struct Turn {
        const char* what;
        std::vector<int> after;  // the crossings after the first loop of six lines
    };
    const Turn turns[] = {
        {"at the closing line", {5, 4, 3, 2, 1, 0, 5, 4, 3}},
        {"three lines into the next loop", {0, 1, 2, 2, 1, 0, 5, 4, 3, 2, 1, 0, 5}},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.what);
        Loop(6);
        Cross(FirstLines(6));
        Cross(turn.after);
        EXPECT_EQ(gSchoolLines.nLoopsCompleted, 1);
        EXPECT_FALSE(gSchoolLines.boHeadingForFinish);
    }
}

// A car that turns back over the lines it has just crossed and then round again drives on: the
// lines it meets twice are recent ones, so none of them is taken out of turn, no record is
// skipped and the loop closes where it would have.
TEST_F(SchoolLoop, ACarThatTurnsBackAndRoundAgainCountsTheLoop)
{
    struct Turn {
        const char* what;
        std::vector<int> after;  // the crossings after the first loop of six lines
    };
    const Turn turns[] = {
        {"at the next loop's first line", {0, 0, 5, 4, 4, 5, 0, 1, 2, 3, 4, 5}},
        {"three lines into the next loop", {0, 1, 2, 2, 1, 0, 5, 4, 4, 5, 0, 1, 2, 3, 4, 5}},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.what);
        Loop(6);
        Cross(FirstLines(6));
        for (int id : turn.after) {
            RallySchoolLineCrossed(id);
            EXPECT_EQ(gSchoolLines.nSkipped, 0) << "line " << id;
        }
        EXPECT_EQ(gSchoolLines.nLastRecorded, 11);
        EXPECT_EQ(gSchoolLines.nLoopsCompleted, 2);
        for (int k = 6; k < 12; ++k)
            EXPECT_EQ(gSchoolRecording.aLines[k].nLineId, k - 6) << "record " << k;
    }
}

// A looping task records at each line the car's mean distance to the cones; a cone across the
// world from the car once overflowed the difference.
TEST_F(SchoolLoop, ALineRecordsTheMeanDistanceToTheCones)
{
    gnNumMovingObjects = 2;
    gaMovingObjects[0].vCentre = {3 * kOne, 0, 4 * kOne};
    gaMovingObjects[1].vCentre = {-kOne, 0, 0};
    gaCarDynamics[0].vPosition = {0, 0, 0};
    RallySchoolLineCrossed(0);
    EXPECT_NEAR(gSchoolRecording.aLines[0].nConeDistance, 3 * kOne, 64) << "(5 + 1) / 2";
    gaMovingObjects[1].vCentre = {std::numeric_limits<std::int32_t>::min() + 5, 0, 0};
    gaCarDynamics[0].vPosition = {16384 * kOne, 0, 0};
    RallySchoolLineCrossed(1);
    EXPECT_EQ(gSchoolRecording.aLines[1].nLineId, 1);
    gnNumMovingObjects = 0;
    gaCarDynamics[0] = {};
}

// The pause menu's quit during the exit pan, after the run has been marked, leaves the marks the
// instructor's verdict gave: only a run quit before its end scores nothing.
TEST_F(SchoolCrossings, AQuitAfterTheRunIsMarkedKeepsItsMarks)
{
    gboSchoolRunEnded = FALSE;
    Lesson(0, 2, 1);
    StartSchoolRecording();
    StartTimer(0);
    RallySchoolLineCrossed(0);
    ASSERT_TRUE(gboSchoolCourseFinished);
    EndSchoolRun();
    ASSERT_TRUE(gboSchoolRunEnded);
    ASSERT_EQ(Score(0), 10);
    AbandonSchoolRun();
    for (int category : {0, 1, 2, 3, 4, 5, 7})
        EXPECT_EQ(Score(category), 10) << "category " << category;
    gboSchoolRunEnded = FALSE;
}

// A failed run is marked once: a pause in its exit pan resumes to the race state for a tick, which
// must not mark the failure again from the marks already stored.
TEST_F(SchoolCrossings, AFailedRunIsMarkedOnceThoughItsExitPanIsPaused)
{
    for (const int failure : {SCHOOL_OUT_OF_TIME, SCHOOL_TOO_MANY_CONES}) {
        gboSchoolRunEnded = FALSE;
        gSchoolRun = {};
        gSchoolMarks = {};
        Lesson(0, 2, 1);
        StartSchoolRecording();
        StartTimer(0);
        RallySchoolLineCrossed(0);
        gSchoolMarks = {3 << 16, 3 << 16, 3 << 16, 3 << 16, 3 << 16, 3 << 16, 3 << 16, 3 << 16};
        SetSchoolState(failure);
        RallySchoolUpdate();
        ASSERT_TRUE(gboSchoolRunEnded) << failure;
        constexpr int kCategories = sizeof(SCHOOL_MARKS) / sizeof(std::int32_t);
        int marked[kCategories];
        for (int category = 0; category < kCategories; ++category)
            marked[category] = Score(category);
        RallySchoolUpdate();
        for (int category = 0; category < kCategories; ++category)
            EXPECT_EQ(Score(category), marked[category]) << failure << ", category " << category;
    }
    gboSchoolRunEnded = FALSE;
}

// A looping lesson crossed its finish line before the loops and was then quit from the pause; the
// next lesson, a single pass over one line driven as the reference drove it, is marked on its own
// run: no penalty and no wrong way from the lesson before.
TEST_F(SchoolLoop, AQuitLessonsStrayCrossingDoesNotMarkDownTheNextLesson)
{
    RallySchoolLineCrossed(3);
    ASSERT_TRUE(gSchoolLines.boStrayPenalty);
    AbandonSchoolRun();
    ASSERT_EQ(Score(0), 0) << "the quit lesson scores nothing";

    gSchoolRun = {};
    gSchoolMarks = {};
    gboSchoolCourseFinished = FALSE;
    Lesson(0, 2, 1);
    std::memset(&gSchoolReference, 0, sizeof gSchoolReference);
    StartSchoolRecording();
    EXPECT_FALSE(gSchoolLines.boWrongWay) << "a looping lesson's instructor would call a wrong way before its first crossing";
    StartTimer(0);
    RallySchoolLineCrossed(0);
    ASSERT_TRUE(gboSchoolCourseFinished);
    ComputeSchoolMarks();
    for (int category : {0, 1, 2, 3, 4, 5})
        EXPECT_EQ(Score(category), 10) << "category " << category;
}

TEST_F(School, AReferenceFileMustHoldAWholeRunOfThisStagesLines)
{
    TempHome home;
    TestScreen screen;
    screen.Enter();
    QvInitialiseTempHeap(0x10000);
    gSchoolLines.nLines = 3;
    auto write = [&](const char* name, std::size_t records, int badId) {
        std::ofstream out(home.Make(std::string("c/") + name), std::ios::binary);
        const std::int32_t time = 1234;
        out.write(reinterpret_cast<const char*>(&time), 4);
        for (std::size_t k = 0; k < records; ++k) {
            RALLY_SCHOOL_LINE line{};
            line.nLineId = static_cast<std::int8_t>(k == 1 && badId >= 0 ? badId : k % 3);
            out.write(reinterpret_cast<const char*>(&line), sizeof line);
        }
    };
    write("good.rsf", 3, -1);
    write("long.rsf", 801, -1);
    write("badid.rsf", 3, 5);
    {
        std::ofstream out(home.Make("c/odd.rsf"), std::ios::binary);
        out << "0123456789";
    }
    gSchoolReference.aLines[500].nLineId = 2;
    ASSERT_EQ(LoadRallySchoolReference("c:\\good.rsf"), 1);
    EXPECT_EQ(GetReferenceTime(), 1234);
    EXPECT_EQ(gSchoolReference.aLines[500].nLineId, 0) << "an earlier lesson's records are cleared";
    for (const char* name : {"c:\\long.rsf", "c:\\badid.rsf", "c:\\odd.rsf", "c:\\missing.rsf"}) {
        EXPECT_EQ(LoadRallySchoolReference(name), 0) << name;
        EXPECT_EQ(GetReferenceTime(), 0) << name;
    }
}

}  // namespace
