// The stage's wall and event lines: barriers that keep the cars on the course, and lines that
// fire when a car crosses them (co-driver calls, splits, rally-school lines, off course,
// view-distance zones, the night event).
#pragma once

#include "engine/3d/ff.h"

#include <cstddef>
#include <cstdint>

struct CAR_DYNAMICS;
struct CAR_MECHANICS;

// One 48-byte record of the stage's ".dat" file, kept in file order in memory. The block field
// holds the line's track block as loaded; once the track blocks are built it is the index of the
// next line of the same block (-1 after the last).
struct WALL_LINE {
    QV_VECTOR vEnd0;
    QV_VECTOR vEnd1;
    QV_VECTOR vNormal;  // horizontal unit normal; its side is the front of the line
    std::int32_t nParameter;
    std::int32_t nBlock;
    std::int8_t nKind;
    std::int8_t nTwoSided;
    std::uint8_t uDoneMask;  // bit p: player p has used the line
    std::uint8_t uPad;
};
static_assert(sizeof(WALL_LINE) == 48);
static_assert(offsetof(WALL_LINE, vNormal) == 24);
static_assert(offsetof(WALL_LINE, nParameter) == 36);
static_assert(offsetof(WALL_LINE, nBlock) == 40);
static_assert(offsetof(WALL_LINE, nKind) == 44);
static_assert(offsetof(WALL_LINE, nTwoSided) == 45);
static_assert(offsetof(WALL_LINE, uDoneMask) == 46);

enum WALL_LINE_KIND : int {
    WALL_CODRIVER_CALL = 0,
    WALL_SPLIT = 1,
    WALL_BARRIER = 2,
    WALL_SCHOOL = 3,
    WALL_OFF_COURSE = 6,
    WALL_FIRST_ZONE = 7,
    WALL_LAST_ZONE = 11,
    WALL_FIRST_SOUND_BARRIER = 12,
    WALL_LAST_SOUND_BARRIER = 20,
    WALL_NIGHT_EVENT = 21,
    WALL_WHEEL_EFFECT_BARRIER = 22,
};

// The distance the last view-distance zone line asked for.
extern std::int32_t gnZoneDistance;

void TestCarAgainstWallLines(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics, int player);
void ReverseWallLines();
// Queues the lines of the block under the shown car as coloured lines at the car's height.
void DrawWallLines();

// Sets the bit in the line and in its neighbours in the table that lie at the same place with
// the same kind, so stacked copies fire once together.
void SetLineDone(WALL_LINE* line, int bit);
