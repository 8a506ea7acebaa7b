// Preparation of a freshly loaded wall-line table for the stage: the split lines are counted,
// stacked copies of a line share its parameter, and every done mask is cleared. The module also
// keeps the older points format: racing lines and bare wall-line ends, with a development
// converter that writes the ends out as whole wall-line records.
#pragma once

#include <cstddef>
#include <cstdint>

struct WALL_LINE;

// Four points, then four values no reader interprets.
struct RACING_LINE {
    std::int32_t anPoint[4][3];
    std::int32_t anValue[4];
};
static_assert(sizeof(RACING_LINE) == 64);

// The stage's wall-line table and its record count.
extern WALL_LINE* gpStageLines;
extern std::uint32_t guNumStageLines;

void CountSplitLines(WALL_LINE* table, std::uint32_t count);
void ResetStageLines(WALL_LINE* table, std::uint32_t count);
void ClearLineDoneMask(WALL_LINE* line);
std::int16_t GetSplitLineCount();
int FreeStageLinesBlock();
// A points image of the given size becomes the racing-line tables and the stage's wall lines.
void LoadRacingLines(const std::uint8_t* image, std::size_t size);
void SaveRacingLines();
