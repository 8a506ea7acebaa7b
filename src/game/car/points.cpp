#include "game/car/points.h"

#include "engine/sys/debug.h"
#include "engine/sys/heap.h"
#include "game/car/walllines.h"

namespace {

std::int16_t gnSplitLines;
void* gpStageLinesBlock;

bool AtSamePlace(const WALL_LINE& a, const WALL_LINE& b)
{
    return a.vEnd0.x == b.vEnd0.x && a.vEnd0.z == b.vEnd0.z && a.vEnd1.x == b.vEnd1.x && a.vEnd1.z == b.vEnd1.z;
}

}  // namespace

WALL_LINE* gpStageLines;
std::uint32_t guNumStageLines;

void CountSplitLines(WALL_LINE* table, std::uint32_t count)
{
    gnSplitLines = 0;
    std::uint32_t i = 0;
    while (table != nullptr && i < count) {
        const WALL_LINE& first = table[i];
        if (first.nKind == WALL_SPLIT)
            ++gnSplitLines;
        for (++i; i < count && AtSamePlace(table[i], first); ++i)
            table[i].nParameter = first.nParameter;
    }
    QvLog(QvFormatString("%d Split Lines found", gnSplitLines));
}

void ResetStageLines(WALL_LINE* table, std::uint32_t count)
{
    gpStageLines = table;
    guNumStageLines = table != nullptr ? count : 0;
    gpStageLinesBlock = table;
    gnSplitLines = 0;
    for (std::uint32_t i = 0; i < guNumStageLines; ++i)
        ClearLineDoneMask(&table[i]);
}

void ClearLineDoneMask(WALL_LINE* line)
{
    line->uDoneMask = 0;
}

std::int16_t GetSplitLineCount()
{
    return gnSplitLines;
}

int FreeStageLinesBlock()
{
    QvHeapFree(gpStageLinesBlock);
    gpStageLinesBlock = nullptr;
    return 1;
}
