/*
 * Turns a lesson's crossings into eight penalties and stores them as four-bit scores, where a
 * higher score is better. During the run CompareSchoolLine sets a recorded crossing against the
 * reference record of the same index and adds the differences to gSchoolMarks. At the end
 * ComputeSchoolMarks reworks those sums in place: it averages them, scales them to penalty points
 * by the task's table row, adds cone, stray and missed-line points, caps them and stores 10 minus
 * each. Because the sums are overwritten, it has to run once per lesson, after the last
 * comparison. StoredSchoolScore reads single scores back.
 */
#include "game/flow/schoolmarks.h"

#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/debug.h"
#include "engine/sys/rand.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "game/flow/school.h"
#include "game/flow/schoollines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kSource = "rs_score";
constexpr int kTaskRows = 12;
constexpr int kMaxPenalty = 10;
constexpr int kFailurePenalty = 3;
constexpr int kFailureBelow = 7;
constexpr int kFewLines = 5;
constexpr int kDirectionFoldLow = 512;
constexpr int kDirectionFoldHigh = 1536;
constexpr int kHalfTurn = 2048;
constexpr int kSetupChoices = 5;
constexpr int kFirstSetupTask = 3;
constexpr int kLastSetupTask = 4;

// Columns: position, direction, sliding, sympathy, speed, brakes.
enum Column { P, D, S, Y, V, B, kColumns };
using Row = std::array<std::int32_t, kColumns>;

// The part of each averaged difference that costs nothing: ScaleSchoolMarks subtracts it and holds
// the result at 0 or above. Rows follow TaskRow, columns follow Column.
constexpr std::array<Row, kTaskRows> kOffsets = {{
    {100000, 0, 1, 0, 0, 0},
    {80000, 0, 1000, 0, 4000, 0},
    {100000, 0, 3000, 0, 4000, 1000},
    {40000, 0, 1000, 0, 3000, 0},
    {140000, 0, 1200, 0, 24000, 0},
    {110000, 0, 5000, 0, 2400, 500},
    {110000, 0, 5000, 0, 2400, 500},
    {40000, 0, 1000, 0, 3000, 0},
    {140000, 0, 1200, 0, 24000, 0},
    {110000, 0, 5000, 0, 2400, 500},
    {110000, 0, 5000, 0, 2400, 500},
    {110000, 0, 5000, 0, 2400, 500},
}};

// How much of the remaining difference makes one penalty point. A new entry must not be 0, since
// ScaleSchoolMarks divides by it.
constexpr std::array<Row, kTaskRows> kDivisors = {{
    {200000, 40, 1, 6500, 1, 1},
    {30000, 60, 3000, 6500, 2000, 3000},
    {70000, 40, 5000, 30000, 1500, 500},
    {20000, 100, 3000, 3500, 1100, 4000},
    {60000, 50, 800, 6500, 20000, 3000},
    {20000, 50, 2000, 40000, 1500, 600},
    {20000, 50, 2000, 40000, 1500, 600},
    {20000, 100, 3000, 3500, 1100, 4000},
    {40000, 35, 600, 5500, 18000, 2000},
    {20000, 50, 2000, 40000, 1500, 600},
    {20000, 50, 2000, 40000, 1500, 600},
    {20000, 50, 2000, 40000, 1500, 600},
}};

// Scores of the set-up choices 0 to 4 on the two set-up tasks; -1 where a choice does not exist.
constexpr std::array<std::int32_t, kSetupChoices> kTyreScores[2] = {{3, 4, 10, 7, -1}, {3, 10, 7, 6, 0}};
// One row for each set-up pair after the first, which kTyreScores covers; the row is the pair's
// number less 1.
constexpr std::array<std::array<std::int32_t, kSetupChoices>, 4> kSetupScores = {{
    {5, 10, 5, -1, -1},
    {10, 6, 2, -1, -1},
    {2, 6, 10, -1, -1},
    {2, 3, 6, 10, 7},
}};

// Rows 0 to 2 are the easy tasks, 3 to 6 the medium and 7 to 11 the hard ones, so hard task 3 uses
// row 10. An index outside the tables falls back to row 0.
int TaskRow()
{
    const int level = gSchoolRun.nLevel;
    const int task = gSchoolRun.nTask;
    const int row = level == kSchoolEasy ? task : level == kSchoolMedium ? 3 + task : 7 + task;
    return row >= 0 && row < kTaskRows ? row : 0;
}

// The records' numbers come from the reference file and may be any 32-bit values: differences and
// sums are taken in 64 bits and held within +-(2^31 - 1), where every penalty is already the
// worst, so that magnitudes stay representable too.
constexpr std::int64_t kHeldLimit = std::numeric_limits<std::int32_t>::max();

std::int32_t Held(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp(value, -kHeldLimit, kHeldLimit));
}

std::int32_t Difference(std::int32_t a, std::int32_t b)
{
    return Held(std::int64_t{a} - b);
}

std::int32_t Magnitude(std::int32_t value)
{
    return Held(std::abs(std::int64_t{value}));
}

void Add(std::int32_t& sum, std::int64_t value)
{
    sum = Held(sum + value);
}

// Points further apart than a 16.16 vector can say are as far apart as can be.
std::int32_t Distance(const QV_VECTOR& a, const QV_VECTOR& b)
{
    const std::int64_t apart[3] = {std::int64_t{a.x} - b.x, std::int64_t{a.y} - b.y, std::int64_t{a.z} - b.z};
    // Held changes a value only when it lies outside the limit, so this finds any axis too long
    // for the narrowing casts below.
    if (std::any_of(std::begin(apart), std::end(apart), [](std::int64_t v) { return Held(v) != v; }))
        return static_cast<std::int32_t>(kHeldLimit);
    const QV_VECTOR v = {static_cast<std::int32_t>(apart[0]), static_cast<std::int32_t>(apart[1]),
                         static_cast<std::int32_t>(apart[2])};
    return Held(QvVecLength(&v));
}

// The order of the pointers must match Column, because the same number picks the field here and
// the entry in the offset and divisor tables. Gears and instruction have no column and are never
// scaled.
std::int32_t* Field(SCHOOL_MARKS* marks, int column)
{
    std::int32_t* fields[kColumns] = {&marks->nPosition, &marks->nDirection, &marks->nSliding,
                                      &marks->nSympathy, &marks->nSpeed,    &marks->nBrakes};
    return fields[column];
}

// The values are passed in a fixed order, so a format must name them in that order; it may leave
// out the last ones.
void LogMarks(const char* format, const SCHOOL_MARKS& m)
{
    QvLog(QvFormatString(format, m.nPosition, m.nDirection, m.nSliding, m.nSympathy, m.nSpeed, m.nBrakes, m.nGears,
                         m.nInstruction));
}

std::int32_t DamageSum()
{
    std::int32_t sum = 0;
    for (std::int32_t part : gaDamage[0].PartDamage)
        Add(sum, part);
    return sum;
}

std::int32_t Positive(std::int32_t v)
{
    return v < 0 ? 0 : v;
}

// The stop-point task is marked on where and how fast the pupil stopped against the reference.
void MarkStopPoint(SCHOOL_MARKS& m)
{
    // Replaces the summed position difference with the distance at record 0 alone. It stays a raw
    // distance, which ScaleSchoolMarks later turns into points.
    m.nPosition = Distance(SchoolRecordAt(0)->vPosition, SchoolReferenceAt(0)->vPosition);
    const int last = gSchoolLines.nLastCrossedId;
    const RALLY_SCHOOL_LINE* lastRecord = SchoolRecordAt(last);
    const RALLY_SCHOOL_LINE* lastReference = SchoolReferenceAt(last);
    const std::int32_t playerSpeed = lastRecord != nullptr ? lastRecord->nSpeed : 0;
    const std::int32_t referenceSpeed = lastReference != nullptr ? lastReference->nSpeed : 0;
    // Times are in hundredths, so each full half second behind the reference costs a point; being
    // faster costs nothing.
    const std::int32_t time = Positive(Difference(gSchoolRecording.nTime, gSchoolReference.nTime)) / 50;
    const std::int32_t speed = Positive(Difference(playerSpeed, referenceSpeed)) / 10000;
    QvLog(QvFormatString("timediff: %d, speeddiff: %d, line index %d", time, speed, last));
    QvLog(QvFormatString("current time: %d, ref: %d", gSchoolRecording.nTime, gSchoolReference.nTime));
    QvLog(QvFormatString("player speed: %d, ref: %d", playerSpeed, referenceSpeed));
    m.nSpeed = time + speed;
    // Time and speed are already points here, while the distance gives one point per 400000. With
    // 150 hundredths lost, 20000 too much speed and a distance of 800000, speed is 3 + 2 = 5,
    // brakes 3 + 2 = 5 and sliding (5 + 5) / 2 = 5.
    m.nBrakes = static_cast<std::int32_t>(static_cast<std::uint32_t>(time) +
                                          static_cast<std::uint32_t>(m.nPosition) /
                                              static_cast<std::uint32_t>(2 * kDivisors[0][P]));
    m.nSliding = (m.nBrakes + m.nSpeed) / 2;
}

// A run that reached fewer than five lines has too few comparisons behind its averages, so five
// penalties each get a random extra smaller than the lines missed: 4 reached of 12 adds at most 7
// to each. Sympathy is left alone, as it comes from damage and not from the lines.
void AddFewLinesPenalty(SCHOOL_MARKS& m, int reached, int missed)
{
    if (reached >= kFewLines)
        return;
    QvLog(QvFormatString("%d lines missed in school", missed));
    // Also keeps the remainder below from dividing by zero on a stage with very few lines.
    if (missed <= 0)
        return;
    for (std::int32_t* field : {&m.nPosition, &m.nDirection, &m.nSliding, &m.nSpeed, &m.nBrakes})
        Add(*field, QvRand() % missed);
    LogMarks("\nposition %d\ndirection %d\nsliding %d\ncar symp %d\nspeed %d\nbrakes %d\ngears %d\ninstruction %d",
             m);
}

void StoreSchoolScores(const SCHOOL_MARKS& m)
{
    // Penalties must not exceed 10 here, or the mask would wrap them into high scores: 11 would
    // become 15. A gears penalty of -1 gives 11, which still fits four bits.
    auto score = [](std::int32_t penalty) { return static_cast<BYTE>((kMaxPenalty - penalty) & 15); };
    BYTE* stored = gpGame_Data->auSchoolMarks;
    // The even category takes the low half of the byte and the odd one the high half: penalties 3
    // and 4 become scores 7 and 6, stored as 0x67. StoredSchoolScore relies on this layout.
    stored[0] = static_cast<BYTE>(score(m.nPosition) | score(m.nDirection) << 4);
    stored[1] = static_cast<BYTE>(score(m.nSliding) | score(m.nSympathy) << 4);
    stored[2] = static_cast<BYTE>(score(m.nSpeed) | score(m.nBrakes) << 4);
    stored[3] = static_cast<BYTE>(score(m.nGears) | score(m.nInstruction) << 4);
    int total = 0;
    for (int category = 0; category < 8; ++category)
        total += StoredSchoolScore(category);
    QvLog(QvFormatString("\n\nposition %d\ndirection %d\nsliding %d\ncar symp %d\nspeed %d\nbrakes %d\ngears "
                         "%d\ninstruction %d",
                         StoredSchoolScore(0), StoredSchoolScore(1), StoredSchoolScore(2), StoredSchoolScore(3),
                         StoredSchoolScore(4), StoredSchoolScore(5), StoredSchoolScore(6), StoredSchoolScore(7)));
    QvLog(QvFormatString("\n total score: %d", total));
}

}  // namespace

// Holds raw sums while the lesson runs and penalty points once ComputeSchoolMarks is done.
SCHOOL_MARKS gSchoolMarks = {};

// Fills out, which needs room for kLineDifferences values, with the differences for this one
// crossing and adds them to the running marks. An index without a record on either side gives all
// zeros and leaves the marks unchanged.
std::int32_t* CompareSchoolLine(std::int32_t* out, int k)
{
    const RALLY_SCHOOL_LINE* p = SchoolRecordAt(k);
    const RALLY_SCHOOL_LINE* r = SchoolReferenceAt(k);
    if (p == nullptr || r == nullptr) {
        QvTryBoolFailed(QvFormatString("No school line record %d to compare", k), __LINE__, kSource);
        for (int i = 0; i < kLineDifferences; ++i)
            out[i] = 0;
        return out;
    }
    SCHOOL_MARKS& m = gSchoolMarks;
    const bool looping = gSchoolRun.boLooping;
    const std::int32_t cone = looping ? Difference(p->nConeDistance, r->nConeDistance) : 0;
    const std::int32_t distance = Distance(p->vPosition, r->vPosition);
    // Looping tasks are marked on how far the car keeps from the cones, not on its exact place.
    // That difference is signed, so too near at one line and too far at another cancel out; the
    // plain distance cannot cancel.
    Add(m.nPosition, looping ? cone : distance);
    const int a = p->nDirection;
    int b = r->nDirection;
    if ((a < kDirectionFoldLow && b > kDirectionFoldHigh) || (a > kDirectionFoldHigh && b < kDirectionFoldLow))
        b = kHalfTurn - b;
    Add(m.nDirection, std::abs(a - b));
    const std::int32_t speed = Difference(p->nSpeed, r->nSpeed);
    // Summed with its sign, so only the overall pace counts: 3000 too fast and 3000 too slow add
    // up to 0. ScaleSchoolMarks takes the magnitude at the end. Sliding and brakes are summed as
    // magnitudes and never cancel.
    Add(m.nSpeed, speed);
    const std::int32_t sliding = Difference(Magnitude(p->nSliding), Magnitude(r->nSliding));
    Add(m.nSliding, Magnitude(sliding));
    const std::int32_t brake = Difference(p->nBrake, r->nBrake);
    const std::int32_t handbrake = Difference(p->nHandbrake, r->nHandbrake);
    Add(m.nBrakes, Magnitude(brake));
    Add(m.nBrakes, Magnitude(handbrake));
    out[LINE_SPEED] = speed;
    out[LINE_DIRECTION] = a - b;
    out[LINE_SLIDING] = sliding;
    out[LINE_POSITION] = distance;
    out[LINE_BRAKE] = brake;
    out[LINE_HANDBRAKE] = handbrake;
    out[LINE_CONE] = cone;
    return out;
}

// The order of steps matters: averaging and scaling work on raw differences, while everything
// added afterwards is already in points. The cap comes before the instruction mark, so that one
// huge penalty cannot dominate the average.
void ComputeSchoolMarks()
{
    SCHOOL_MARKS& m = gSchoolMarks;
    const int lines = GetNumSchoolLines();
    // A loop uses all school lines but the finish line, so four loops over 6 lines expect 4 * 6 -
    // 4 = 20 crossings.
    const int expected = gSchoolRun.boLooping ? kSchoolLoops * lines - kSchoolLoops : lines;
    // The index of the last recorded crossing plus one, so lines skipped on the way count as
    // reached. Recording starts at index 0, which makes this at least 1 and a valid divisor below.
    const int reached = gSchoolLines.nCurrentIndex + 1;
    const int missed = expected - reached;
    if (gSchoolRun.boAbandoned) {
        m = {kMaxPenalty, kMaxPenalty, kMaxPenalty, kMaxPenalty, kMaxPenalty, kMaxPenalty, kMaxPenalty, kMaxPenalty};
    } else {
        // Damage to the first car replaces whatever the field held; it is a total for the run and
        // is not averaged over the lines.
        m.nSympathy = DamageSum();
        m.nGears = gaCarMechanics[0].nGearboxMode == 0 ? 3 : -1;
        if (IsFirstEasyTask(gSchoolRun.nLevel, gSchoolRun.nTask)) {
            // Sets position, speed, brakes and sliding afresh, dropping their sums; only direction
            // keeps its sum and is averaged below.
            MarkStopPoint(m);
        } else {
            for (std::int32_t* field : {&m.nPosition, &m.nSpeed, &m.nBrakes, &m.nSliding})
                *field /= reached;
        }
        m.nDirection /= reached;
        LogMarks("\nposition %d\ndirection %d\nsliding %d\ncar symp %d\nspeed %d\nbrakes %d\ngears %d\n", m);
        ScaleSchoolMarks(&m);
        if (gSchoolRun.boLooping) {
            // Seven cones on an easy task give 3 points: 3 more for position, 3 for sympathy and,
            // being above 2, 1 for direction.
            const std::int32_t cones = SchoolConeScore();
            Add(m.nPosition, cones);
            if (cones > 2)
                Add(m.nDirection, 1);
            Add(m.nSympathy, cones);
        }
        if (gSchoolLines.boStrayPenalty) {
            for (std::int32_t* field : {&m.nPosition, &m.nDirection, &m.nSpeed, &m.nSympathy, &m.nSliding, &m.nBrakes})
                Add(*field, 2);
            // Cleared once charged, so that one stray crossing is not counted again by a later
            // run.
            gSchoolLines.boStrayPenalty = FALSE;
        }
        AddFewLinesPenalty(m, reached, missed);
        ClampSchoolMarks(&m);
        const int task = gSchoolRun.nTask;
        const bool setupTask = gSchoolRun.nLevel == kSchoolHard && (task == kFirstSetupTask || task == kLastSetupTask);
        // AverageSchoolMarks still sees the instruction value held before this assignment, and
        // that value is part of its sum.
        m.nInstruction = setupTask ? SetupSchoolMark(task) : AverageSchoolMarks();
    }
    // Only penalties below 7 are raised, so none ends above 9 through this step and the four-bit
    // store stays valid. The tens of an abandoned run stay as they are, and gears are not touched.
    if (gSchoolRun.boFailed) {
        for (std::int32_t* field :
             {&m.nPosition, &m.nDirection, &m.nSliding, &m.nSympathy, &m.nSpeed, &m.nBrakes, &m.nInstruction}) {
            if (*field < kFailureBelow)
                *field += kFailurePenalty;
        }
    }
    StoreSchoolScores(m);
}

// On easy task 1 an average distance of 170000 becomes 170000 - 80000 = 90000, and 90000 / 30000 =
// 3 points. Divisions drop the remainder, and results may still exceed 10 until ClampSchoolMarks
// runs.
void ScaleSchoolMarks(SCHOOL_MARKS* marks)
{
    const int row = TaskRow();
    const Row& offsets = kOffsets[row];
    const Row& divisors = kDivisors[row];
    for (int column = 0; column < kColumns; ++column) {
        std::int32_t* field = Field(marks, column);
        *field = Positive(Difference(Magnitude(*field), offsets[column]));
    }
    QvLog(QvFormatString("position: %d", divisors[P]));
    QvLog(QvFormatString("direction: %d", divisors[D]));
    QvLog(QvFormatString("sliding: %d", divisors[S]));
    QvLog(QvFormatString("sympathy: %d", divisors[Y]));
    QvLog(QvFormatString("speed: %d", divisors[V]));
    QvLog(QvFormatString("brakes: %d", divisors[B]));
    for (int column : {P, D, S, Y})
        *Field(marks, column) /= divisors[column];
    // For the first easy task MarkStopPoint has already put speed and brakes into points.
    if (!IsFirstEasyTask(gSchoolRun.nLevel, gSchoolRun.nTask)) {
        marks->nSpeed /= divisors[V];
        marks->nBrakes /= divisors[B];
    }
    LogMarks("\nSCALE: \nposition %d\ndirection %d\nsliding %d\ncar symp %d\nspeed %d\nbrakes %d\ngears "
             "%d\ninstruction %d",
             *marks);
}

void ClampSchoolMarks(SCHOOL_MARKS* marks)
{
    for (std::int32_t* field : {&marks->nPosition, &marks->nDirection, &marks->nSliding, &marks->nSympathy,
                                &marks->nSpeed, &marks->nBrakes, &marks->nGears, &marks->nInstruction}) {
        if (*field > kMaxPenalty)
            *field = kMaxPenalty;
    }
}

// The mean of seven penalties, rounded down; gears are left out because they depend only on the
// gearbox mode.
std::int32_t AverageSchoolMarks()
{
    const SCHOOL_MARKS& m = gSchoolMarks;
    const std::int32_t sum = m.nPosition + m.nDirection + m.nSliding + m.nSympathy + m.nSpeed + m.nBrakes +
                             m.nInstruction;
    QvLog(QvFormatString("total %d\n", sum));
    QvLog(QvFormatString("total %d\n", sum));
    const std::int32_t average = sum / 7;
    QvLog(QvFormatString("total %d\n", average));
    return average;
}

// Adds up the scores of the chosen settings and turns them into a penalty: a sum of 37 gives 10 -
// 37 / 5 = 3.
std::int32_t SetupSchoolMark(int task)
{
    if (task != kFirstSetupTask && task != kLastSetupTask) {
        QvTryBoolFailed(QvFormatString("we shouldn't be doing car setup mark for lvl %d task %d", gSchoolRun.nLevel,
                                       task),
                        __LINE__, kSource);
        return kMaxPenalty;
    }
    const PLAYER_INFO& player = gpGame_Data->aPlayers[0];
    // The low three bits can say 0 to 7 but the tables have five columns, so higher values are
    // taken as choice 4.
    auto choice = [&](int pair) { return std::min(player.aSetup[pair].uSetting & 7, kSetupChoices - 1); };
    std::int32_t sum = kTyreScores[task - kFirstSetupTask][choice(0)];
    QvLog(QvFormatString("mark total: %d", sum));
    for (int pair = 1; pair < kSetupPairs; ++pair) {
        sum += kSetupScores[pair - 1][choice(pair)];
        QvLog(QvFormatString("mark total: %d", sum));
    }
    return kMaxPenalty - sum / kSetupChoices;
}

// One point per cone, or per two cones on the easy level, and never more than 5.
std::int32_t SchoolConeScore()
{
    const int divisor = gSchoolRun.nLevel == kSchoolEasy ? 2 : 1;
    std::int32_t score = gSchoolRun.nConesHit / divisor;
    if (score > 5)
        score = 5;
    QvLog(QvFormatString("%d cones hit in school, score = %d", gSchoolRun.nConesHit, score));
    return score;
}

// The pass mark is 49152 / 65536, three quarters of the maximum, and reaching it exactly passes:
// 60 of 80 does, 59 does not. The products are taken in 64 bits because a total of 32768 would
// already overflow 32.
bool SchoolRunPassed(int total, int maximum)
{
    return static_cast<std::int64_t>(total) * 65536 >= static_cast<std::int64_t>(maximum) * 49152;
}

// Categories run from 0 to 7: position, direction, sliding, sympathy, speed, brakes, gears,
// instruction. Category 5 is the high half of byte 2; any number outside the range reads as 0.
int StoredSchoolScore(int category)
{
    if (category < 0 || category >= 8)
        return 0;
    const BYTE byte = gpGame_Data->auSchoolMarks[category / 2];
    return category % 2 == 0 ? byte & 15 : byte >> 4;
}
