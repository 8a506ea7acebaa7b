// The rally school's marking: every compared line adds the pupil's differences from the
// reference run to running sums, and the end of the run turns them into eight penalties from 0
// (best) to 10, stored as 4-bit scores (10 - penalty) in the game record.
#pragma once

#include <cstdint>

// The seven differences of one compared line, in the order they are handed on.
enum LINE_DIFFERENCE : int {
    LINE_SPEED = 0,
    LINE_DIRECTION = 1,
    LINE_SLIDING = 2,
    LINE_POSITION = 3,
    LINE_BRAKE = 4,
    LINE_HANDBRAKE = 5,
    LINE_CONE = 6,
};
constexpr int kLineDifferences = 7;

// Position, direction, sliding, car sympathy, speed, brakes, gears, instruction: running sums
// during the run, penalties after ComputeSchoolMarks.
struct SCHOOL_MARKS {
    std::int32_t nPosition;
    std::int32_t nDirection;
    std::int32_t nSliding;
    std::int32_t nSympathy;
    std::int32_t nSpeed;
    std::int32_t nBrakes;
    std::int32_t nGears;
    std::int32_t nInstruction;
};

extern SCHOOL_MARKS gSchoolMarks;

std::int32_t* CompareSchoolLine(std::int32_t* out, int k);
void ComputeSchoolMarks();
void ScaleSchoolMarks(SCHOOL_MARKS* marks);
void ClampSchoolMarks(SCHOOL_MARKS* marks);
std::int32_t AverageSchoolMarks();
std::int32_t SetupSchoolMark(int task);
std::int32_t SchoolConeScore();
// The total of the shown categories passes at three quarters of their maximum.
bool SchoolRunPassed(int total, int maximum);
// The stored score of a category, 0 to 15, in the order of SCHOOL_MARKS.
int StoredSchoolScore(int category);
