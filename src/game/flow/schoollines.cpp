#include "game/flow/schoollines.h"

#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "game/car/knockobjects.h"
#include "game/car/walllines.h"
#include "game/flow/school.h"
#include "game/flow/schoolmarks.h"
#include "game/flow/schoolspeech.h"
#include "game/flow/stageclock.h"
#include "host/win32/output.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSource = "rs_score";
constexpr int kHalfTurn = 2048;
constexpr int kFirstSilentHardTask = 2;

SCHOOL_LINE_STATE InitialLineState()
{
    SCHOOL_LINE_STATE state{};
    std::fill(std::begin(state.anRecentIds), std::end(state.anRecentIds), -1);
    state.nLastOrderId = 999;
    state.nLastRecorded = -1;
    return state;
}

int Loops()
{
    return gSchoolLines.nLoopsCompleted;
}

int Lines()
{
    return gSchoolLines.nLines;
}

// An id that names a line of this stage; any other id is never pending and indexes nothing.
bool ValidLineId(int lineId)
{
    return lineId >= 0 && lineId < std::min(Lines(), kSchoolRecordedLines);
}

void SetAllPending()
{
    for (int id = 0; id < kSchoolRecordedLines; ++id)
        gSchoolLines.boPending[id] = Lines() > 0;
}

void ClearPending(int lineId)
{
    if (ValidLineId(lineId))
        gSchoolLines.boPending[lineId] = FALSE;
}

bool IsPending(int lineId)
{
    return ValidLineId(lineId) && gSchoolLines.boPending[lineId];
}

int StartLineId()
{
    return gSchoolReference.aLines[0].nLineId;
}

// The finish line of a looping task is a school line that no crossing of the first loop uses.
bool IsFinishLine(int lineId)
{
    for (int k = 1; k < Lines() && k < kSchoolReferenceRecords; ++k) {
        if (gSchoolReference.aLines[k].nLineId == lineId)
            return false;
    }
    return true;
}

// How many of the newest recent ids a crossing may not repeat. A loop of no more lines than the
// ids hold needs each of its lines again before five others are taken: there the ids reach back
// over the loop's other lines only.
int RecentIdsHeld()
{
    if (!gSchoolRun.boLooping)
        return kRecentLineIds;
    return std::clamp(Lines() - 2, 0, kRecentLineIds);
}

bool IsRecentId(int lineId)
{
    const int* recent = gSchoolLines.anRecentIds;
    const int* end = recent + RecentIdsHeld();
    return std::find(recent, end, lineId) != end;
}

void PushRecentId(int lineId)
{
    int* recent = gSchoolLines.anRecentIds;
    std::copy_backward(recent, recent + kRecentLineIds - 1, recent + kRecentLineIds);
    recent[0] = lineId;
}

// A line skipped on the way to the one crossed goes among the recent ids as if it had been
// crossed just before it, behind the crossed line's own id: a loop that missed lines leaves the
// recent ids a whole loop leaves, so that the next loop's first lines are not still held when the
// car comes to them.
void PushSkippedId(int lineId)
{
    int* recent = gSchoolLines.anRecentIds;
    std::copy_backward(recent + 1, recent + kRecentLineIds - 1, recent + kRecentLineIds);
    recent[1] = lineId;
}

// Six crossings whose reference indexes fall from the oldest to the newest went backwards.
void CheckCrossingOrder(int lineId, int index)
{
    SCHOOL_LINE_STATE& s = gSchoolLines;
    if (!gSchoolRun.boLooping || !IsTimerRunning(0) || lineId == s.nLastOrderId)
        return;
    std::copy_backward(s.anOrder, s.anOrder + kOrderHistory - 1, s.anOrder + kOrderHistory);
    s.anOrder[0] = index;
    s.nLastOrderId = lineId;
    bool backwards = true;
    for (int k = 0; k + 1 < kOrderHistory; ++k)
        backwards = backwards && s.anOrder[k] < s.anOrder[k + 1];
    s.boWrongWay = backwards;
    if (backwards)
        s.boLoopCounts = FALSE;
}

// A looping run crossed a line more often than the reference allows.
bool StrayCrossing(int index)
{
    SCHOOL_LINE_STATE& s = gSchoolLines;
    const bool stray = gSchoolRun.boLooping && index > 0 && Lines() > 0 &&
                       (index / (Loops() + 1)) % Lines() == 0 && !s.boHeadingForFinish && IsTimerRunning(0);
    if (!stray) {
        s.boStrayNoted = FALSE;
        return false;
    }
    if (!s.boStrayNoted) {
        s.boWrongWay = TRUE;
        s.boStrayNoted = TRUE;
        s.boStrayPenalty = TRUE;
    }
    return true;
}

// The crossing after the last line of a loop, or of a single pass; true when the call ends.
bool FinishLoop()
{
    SCHOOL_LINE_STATE& s = gSchoolLines;
    if (!gSchoolRun.boLooping) {
        StopSchoolRecording();
        gboSchoolCourseFinished = TRUE;
        return false;
    }
    if (s.boLoopCounts) {
        ++s.nLoopsCompleted;
        QvLog(QvFormatString("RS               loop: %d", s.nLoopsCompleted));
        if (s.nLoopsCompleted >= kSchoolLoops) {
            SayLapsDone();
            s.boHeadingForFinish = TRUE;
            return true;
        }
        s.boHeadingForFinish = FALSE;
    } else {
        s.boLoopCounts = TRUE;
    }
    // The loop's lines are pending again, while the recent ids keep the lines just crossed: a car
    // that turns back over them is not taken round the next loop.
    SetAllPending();
    return true;
}

std::int32_t MeanConeDistance(const QV_VECTOR& position)
{
    if (gnNumMovingObjects <= 0)
        return 0;
    std::int64_t sum = 0;
    // Held at the ends of 32 bits: a car beyond the world's edge would take a plain difference
    // past them.
    for (int k = 0; k < gnNumMovingObjects; ++k) {
        const QV_VECTOR& centre = gaMovingObjects[k].vCentre;
        const QV_VECTOR d = {HeldDifference(position.x, centre.x), HeldDifference(position.y, centre.y),
                             HeldDifference(position.z, centre.z)};
        sum += QvVecLength(&d);
    }
    return static_cast<std::int32_t>(sum / gnNumMovingObjects);
}

}  // namespace

SCHOOL_REFERENCE gSchoolReference = {};
SCHOOL_RECORDING gSchoolRecording = {};
SCHOOL_LINE_STATE gSchoolLines = InitialLineState();

void CountRallySchoolLines(WALL_LINE* lines, int count)
{
    int n = 0;
    for (int first = 0; first < count;) {
        WALL_LINE& group = lines[first];
        if (group.nKind == WALL_SCHOOL)
            group.nParameter = n++;
        int next = first + 1;
        while (next < count && lines[next].vEnd0.x == group.vEnd0.x && lines[next].vEnd0.z == group.vEnd0.z &&
               lines[next].vEnd1.x == group.vEnd1.x && lines[next].vEnd1.z == group.vEnd1.z) {
            lines[next].nParameter = group.nParameter;
            ++next;
        }
        first = next;
    }
    gSchoolLines.nLines = n;
    QvLog(QvFormatString("%d Rally School Lines found", n));
}

int LoadRallySchoolReference(const char* path)
{
    ClearRallySchoolReference();
    if (Lines() > kMaxSchoolLines) {
        QvTryBoolFailed(QvFormatString("%d school lines, at most %d can be told apart", Lines(), kMaxSchoolLines),
                        __LINE__, kSource);
        return 0;
    }
    void* file = QvMallocLoadFile(path, QV_PATH_FULL);
    if (file == nullptr)
        return 0;
    const DWORD size = QvGetLastFileSize();
    constexpr DWORD kTimeSize = sizeof(std::int32_t);
    const bool whole = size >= kTimeSize && size <= sizeof(SCHOOL_REFERENCE) &&
                       (size - kTimeSize) % sizeof(RALLY_SCHOOL_LINE) == 0;
    if (whole)
        std::memcpy(&gSchoolReference, file, size);
    QvHeapFree(file);
    const int records = whole ? static_cast<int>((size - kTimeSize) / sizeof(RALLY_SCHOOL_LINE)) : 0;
    for (int k = 0; whole && k < records; ++k) {
        const int id = gSchoolReference.aLines[k].nLineId;
        if (id < 0 || (Lines() > 0 && id >= Lines())) {
            QvTryBoolFailed(QvFormatString("Reference record %d names line %d of %d", k, id, Lines()), __LINE__,
                            kSource);
            ClearRallySchoolReference();
            return 0;
        }
    }
    if (!whole) {
        QvTryBoolFailed(QvFormatString("Rally school reference %s is not a whole run (%u bytes)", path,
                                       static_cast<unsigned>(size)),
                        __LINE__, kSource);
        ClearRallySchoolReference();
        return 0;
    }
    std::int32_t fastest = 0;
    GetFastestLap(&fastest);
    for (int k = 0; k < Lines() && k < kSchoolReferenceRecords; ++k)
        QvLog(QvFormatString("line index %d = %d", k, gSchoolReference.aLines[k].nLineId));
    return 1;
}

void ClearRallySchoolReference()
{
    std::memset(&gSchoolReference, 0, sizeof gSchoolReference);
}

void GetFastestLap(std::int32_t* out)
{
    *out = gSchoolReference.nTime;
    gSchoolLines.nFastestLap = gSchoolReference.nTime;
    QvLog(QvFormatString("GetFastestLap() - Fastest time is %d", static_cast<int>(*out)));
}

std::int32_t GetReferenceTime()
{
    return gSchoolReference.nTime;
}

int GetNumSchoolLines()
{
    return Lines();
}

void StartSchoolRecording()
{
    SCHOOL_LINE_STATE& s = gSchoolLines;
    ClearSchoolRecording();
    // A lesson's crossings are judged by that lesson alone: ids and order left by an earlier
    // lesson would take its lines for repeats or its first crossings for a drive backwards, and
    // the stray crossing of a lesson quit before its marks would mark this one down.
    const SCHOOL_LINE_STATE fresh = InitialLineState();
    std::copy(std::begin(fresh.anRecentIds), std::end(fresh.anRecentIds), s.anRecentIds);
    std::copy(std::begin(fresh.anOrder), std::end(fresh.anOrder), s.anOrder);
    s.nLastOrderId = fresh.nLastOrderId;
    s.boWrongWay = fresh.boWrongWay;
    s.boStrayNoted = fresh.boStrayNoted;
    s.boStrayPenalty = fresh.boStrayPenalty;
    if (Lines() > 0)
        SetAllPending();
    s.boRecording = TRUE;
    s.nLastRecorded = -1;
    s.nCurrentIndex = 0;
    s.boLoopCounts = TRUE;
    StopTimer(0);
}

void ClearSchoolRecording()
{
    std::memset(&gSchoolRecording, 0, sizeof gSchoolRecording);
}

void StopSchoolRecording()
{
    OutputDebugString("RS-  stopping rally school recording\n");
    gSchoolLines.boRecording = FALSE;
    QvLog(QvFormatString("RS               %d moving objects, which are hopefully all cones",
                         static_cast<int>(gnNumMovingObjects)));
    const std::int32_t time = GetTimerHundredths(0, 0);
    gSchoolRecording.nTime = time;
    QvLog(QvFormatString("time of run is: %d:%d:%d", time / 6000, (time / 100) % 60, time % 100));
}

int IsSchoolLineRecording()
{
    return gSchoolLines.boRecording;
}

int GetSchoolLineIndex(int lineId)
{
    const int wanted = Loops() + 1;
    const int end = std::min(wanted * Lines(), kSchoolReferenceRecords);
    int seen = 0;
    for (int k = 0; k < end; ++k) {
        if (gSchoolReference.aLines[k].nLineId == static_cast<std::int8_t>(lineId) && ++seen == wanted)
            return k;
    }
    return wanted * Lines();
}

BOOL AllLinesCrossed(int index)
{
    if (Lines() == 0)
        return FALSE;
    if (gSchoolRun.boLooping)
        return index == (Lines() - 1) * (Loops() + 1) - 1;
    return index >= Lines() - 1;
}

void RallySchoolLineCrossed(int lineId)
{
    SCHOOL_LINE_STATE& s = gSchoolLines;
    s.nLastCrossedId = lineId;
    const int index = GetSchoolLineIndex(lineId);
    if (StrayCrossing(index))
        return;
    if (s.boHeadingForFinish && IsPending(lineId)) {
        if (IsFinishLine(lineId)) {
            StopSchoolRecording();
            gboSchoolCourseFinished = TRUE;
            s.boHeadingForFinish = FALSE;
        }
        return;
    }
    CheckCrossingOrder(lineId, index);
    if (!IsPending(lineId) || IsRecentId(lineId))
        return;
    PushRecentId(lineId);
    if (!IsTimerRunning(0) && lineId != StartLineId())
        return;
    const int current = GetSchoolLineIndex(lineId);
    if (current >= kSchoolRecordedLines)
        return;
    const int old = s.nCurrentIndex;
    s.nCurrentIndex = current;
    RecordSchoolLine(lineId);
    QvLog(QvFormatString("Line Index: %d,  OldLineIndex: %d,  do line ? %d, current line %d", current, old,
                         IsPending(lineId) ? 1 : 0, lineId));
    ClearPending(lineId);
    if (AllLinesCrossed(current) && FinishLoop())
        return;
    if (gboSchoolCourseFinished)
        return;
    std::int32_t differences[kLineDifferences];
    CompareSchoolLine(differences, current);
    ScaleLineDifferences(differences);
    LogLineDifferences(differences);
    const bool silent = gSchoolRun.nLevel == kSchoolHard && gSchoolRun.nTask >= kFirstSilentHardTask;
    if (!silent && IsTimerRunning(0) && lineId != StartLineId() && !IsFirstEasyTask(gSchoolRun.nLevel, gSchoolRun.nTask))
        ChooseLineAdvice(differences);
}

void RecordSchoolLine(int lineId)
{
    SCHOOL_LINE_STATE& s = gSchoolLines;
    const int k = s.nCurrentIndex;
    if (k < 0 || k >= kSchoolRecordedLines)
        return;
    s.nSkipped = 0;
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    const CAR_MECHANICS& mechanics = gaCarMechanics[0];
    const std::int32_t cones = gSchoolRun.boLooping ? MeanConeDistance(car.vPosition) : 0;
    const std::int32_t sliding = QvVecDot(&car.avRow[2], &car.vVelocity);
    SetSchoolLineRecord(&gSchoolRecording.aLines[k], car.vPosition, FoldSchoolDirection(car.avRow[0]),
                        mechanics.nSteerAngle, sliding < 0 ? -sliding : sliding, car.nSpeed, mechanics.nBrake,
                        mechanics.nHandbrake, cones, mechanics.nGear, static_cast<std::int8_t>(lineId));
    if (s.nLastRecorded + 1 != k) {
        for (int j = s.nLastRecorded + 1; j < k; ++j) {
            if (j < 0)
                continue;
            gSchoolRecording.aLines[j] = {};
            ClearPending(gSchoolReference.aLines[j].nLineId);
            PushSkippedId(gSchoolReference.aLines[j].nLineId);
            ++s.nSkipped;
        }
    }
    s.nLastRecorded = k;
}

void SetSchoolLineRecord(RALLY_SCHOOL_LINE* record, const QV_VECTOR& position, std::int16_t direction,
                         std::int16_t steerAngle, std::int32_t sliding, std::int32_t speed, std::int32_t brake,
                         std::int32_t handbrake, std::int32_t coneDistance, std::int8_t gear, std::int8_t lineId)
{
    *record = {};
    record->vPosition = position;
    record->nDirection = direction;
    record->nSteerAngle = steerAngle;
    record->nSliding = sliding;
    record->nSpeed = speed;
    record->nBrake = brake;
    record->nHandbrake = handbrake;
    record->nConeDistance = coneDistance;
    record->nGear = gear;
    record->nLineId = lineId;
}

void LogLineDifferences(const std::int32_t* d)
{
    QvLog(QvFormatString("postn %d,dirctn %d,slide %d,brakw %d,h.brake %d,speed %d,cone dist %d\n",
                         static_cast<int>(d[LINE_POSITION]), static_cast<int>(d[LINE_DIRECTION]),
                         static_cast<int>(d[LINE_SLIDING]), static_cast<int>(d[LINE_BRAKE]),
                         static_cast<int>(d[LINE_HANDBRAKE]), static_cast<int>(d[LINE_SPEED]),
                         static_cast<int>(d[LINE_CONE])));
}

std::int16_t FoldSchoolDirection(const QV_VECTOR& forward)
{
    int heading = QvFixedArcTan(forward.x, forward.z);
    while (heading < 0)
        heading += kHalfTurn;
    while (heading >= kHalfTurn)
        heading -= kHalfTurn;
    return static_cast<std::int16_t>(heading);
}

const RALLY_SCHOOL_LINE* SchoolReferenceAt(int index)
{
    return index >= 0 && index < kSchoolReferenceRecords ? &gSchoolReference.aLines[index] : nullptr;
}

const RALLY_SCHOOL_LINE* SchoolRecordAt(int index)
{
    return index >= 0 && index < kSchoolRecordedLines ? &gSchoolRecording.aLines[index] : nullptr;
}
