// The rally school's lines: the school-kind wall lines of a lesson's stage, numbered when the
// wall lines load; the reference driver's crossings of them (the stage's ".rsf" file); the
// pupil's recording of the same crossings; and the rules that turn crossings into loops, a
// finished course or ignored crossings.
#pragma once

#include "engine/3d/ff.h"
#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

struct WALL_LINE;

// One crossing of a school line, the same in the ".rsf" file and in memory.
struct RALLY_SCHOOL_LINE {
    QV_VECTOR vPosition;
    std::int16_t nDirection;      // heading folded into 0..2047
    std::int16_t nSteerAngle;     // recorded, never compared
    std::int32_t nSliding;        // |velocity . lateral row|
    std::int32_t nSpeed;
    std::int32_t nBrake;
    std::int32_t nHandbrake;
    std::int32_t nConeDistance;   // looping tasks: mean distance to the cones
    std::int8_t nGear;            // 0 neutral, 1-6, 7 reverse
    std::int8_t nLineId;
    std::uint8_t aPad[2];
};
static_assert(sizeof(RALLY_SCHOOL_LINE) == 40);
static_assert(offsetof(RALLY_SCHOOL_LINE, nDirection) == 12);
static_assert(offsetof(RALLY_SCHOOL_LINE, nSteerAngle) == 14);
static_assert(offsetof(RALLY_SCHOOL_LINE, nSliding) == 16);
static_assert(offsetof(RALLY_SCHOOL_LINE, nSpeed) == 20);
static_assert(offsetof(RALLY_SCHOOL_LINE, nBrake) == 24);
static_assert(offsetof(RALLY_SCHOOL_LINE, nHandbrake) == 28);
static_assert(offsetof(RALLY_SCHOOL_LINE, nConeDistance) == 32);
static_assert(offsetof(RALLY_SCHOOL_LINE, nGear) == 36);
static_assert(offsetof(RALLY_SCHOOL_LINE, nLineId) == 37);

constexpr int kSchoolReferenceRecords = 800;
constexpr int kSchoolRecordedLines = 200;
// Line ids are told apart as signed bytes.
constexpr int kMaxSchoolLines = 128;
constexpr int kSchoolLoops = 4;
constexpr int kRecentLineIds = 5;
constexpr int kOrderHistory = 6;

// The reference run as the file holds it: its time, then its crossings in order.
struct SCHOOL_REFERENCE {
    std::int32_t nTime;  // hundredths of a second
    RALLY_SCHOOL_LINE aLines[kSchoolReferenceRecords];
};
static_assert(sizeof(SCHOOL_REFERENCE) == 32004);

// The pupil's run: record k is the crossing that answers reference record k.
struct SCHOOL_RECORDING {
    std::int32_t nTime;
    RALLY_SCHOOL_LINE aLines[kSchoolRecordedLines];
};

struct SCHOOL_LINE_STATE {
    int nLines;  // N, the school lines of the stage
    BOOL boPending[kSchoolRecordedLines];
    int anRecentIds[kRecentLineIds];
    int anOrder[kOrderHistory];
    int nLastOrderId;
    BOOL boRecording;
    int nCurrentIndex;
    int nLastRecorded;
    int nSkipped;
    int nLoopsCompleted;
    BOOL boLoopCounts;
    BOOL boHeadingForFinish;
    BOOL boWrongWay;
    BOOL boStrayNoted;
    BOOL boStrayPenalty;
    int nLastCrossedId;
    std::int32_t nFastestLap;
};

extern SCHOOL_REFERENCE gSchoolReference;
extern SCHOOL_RECORDING gSchoolRecording;
extern SCHOOL_LINE_STATE gSchoolLines;

// Numbers the school lines of the stage's table; copies of one line in several track blocks
// (same x and z at both ends) share its number.
void CountRallySchoolLines(WALL_LINE* lines, int count);
// The ".rsf" file whole; 0 (with the reference cleared) when it is missing or not a whole run.
int LoadRallySchoolReference(const char* path);
void ClearRallySchoolReference();
void GetFastestLap(std::int32_t* out);
std::int32_t GetReferenceTime();
int GetNumSchoolLines();

void StartSchoolRecording();
void ClearSchoolRecording();
void StopSchoolRecording();
int IsSchoolLineRecording();

// Player one's car crossed the school line with that number.
void RallySchoolLineCrossed(int lineId);
int GetSchoolLineIndex(int lineId);
void RecordSchoolLine(int lineId);
BOOL AllLinesCrossed(int index);
void SetSchoolLineRecord(RALLY_SCHOOL_LINE* record, const QV_VECTOR& position, std::int16_t direction,
                         std::int16_t steerAngle, std::int32_t sliding, std::int32_t speed, std::int32_t brake,
                         std::int32_t handbrake, std::int32_t coneDistance, std::int8_t gear, std::int8_t lineId);
void LogLineDifferences(const std::int32_t* differences);
// The car's heading folded so that headings half a turn apart meet.
std::int16_t FoldSchoolDirection(const QV_VECTOR& forward);
// The reference record of a line id, or none for an id that names no recorded index.
const RALLY_SCHOOL_LINE* SchoolReferenceAt(int index);
const RALLY_SCHOOL_LINE* SchoolRecordAt(int index);
