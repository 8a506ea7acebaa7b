// Preparation of a freshly loaded wall-line table for the stage: the split lines are counted,
// stacked copies of a line share its parameter, and every done mask is cleared.
#pragma once

#include <cstdint>

struct WALL_LINE;

// The stage's wall-line table and its record count.
extern WALL_LINE* gpStageLines;
extern std::uint32_t guNumStageLines;

void CountSplitLines(WALL_LINE* table, std::uint32_t count);
void ResetStageLines(WALL_LINE* table, std::uint32_t count);
void ClearLineDoneMask(WALL_LINE* line);
std::int16_t GetSplitLineCount();
int FreeStageLinesBlock();
