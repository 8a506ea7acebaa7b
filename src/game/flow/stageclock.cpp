#include "game/flow/stageclock.h"

#include "common/standin.h"

namespace {

constexpr std::int32_t kClockLimit = 3600 << 16;

std::int32_t gnStageClock = 0;
std::int32_t ganTimerStart[2] = {};
BOOL gaboTimerRunning[2] = {};

bool IsPlayer(int player)
{
    return player == 0 || player == 1;
}

}  // namespace

QV_STAND_IN std::int32_t gnStoredStageTime[2] = {};
QV_STAND_IN std::int32_t gSplitTimeTable[2][kSplitTimeEntries] = {};

QV_STAND_IN void StartTimer(int player)
{
    if (!IsPlayer(player))
        return;
    ganTimerStart[player] = gnStageClock;
    gaboTimerRunning[player] = TRUE;
}

QV_STAND_IN void StopTimer(int player)
{
    if (IsPlayer(player))
        gaboTimerRunning[player] = FALSE;
}

QV_STAND_IN void ResetStageClock()
{
    gnStageClock = 0;
    ganTimerStart[0] = ganTimerStart[1] = 0;
    gaboTimerRunning[0] = gaboTimerRunning[1] = FALSE;
    gnStoredStageTime[0] = gnStoredStageTime[1] = 0;
}

QV_STAND_IN void AdvanceStageClock(std::int32_t step)
{
    if (gnStageClock < kClockLimit)
        gnStageClock += step;
}

QV_STAND_IN std::int32_t GetTimerHundredths(int unused, int player)
{
    if (!IsPlayer(player) || !gaboTimerRunning[player])
        return 0;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(gnStageClock - ganTimerStart[player]) * 100) >> 16);
}

QV_STAND_IN void ResetSplitTimes() {}

QV_STAND_IN void EnableSplitTimes(const char* path) {}

QV_STAND_IN void DrawSplitTimes(int player, int showSplit, int notPaused) {}

QV_STAND_IN void StoreStageTimes() {}

QV_STAND_IN void LoadTimeDigitFont() {}

QV_STAND_IN void LoadSplitTimeSounds() {}
