// The stage clock, the players' stage timers and the split times.
#pragma once

#include "host/win32/windef.h"

constexpr int kSplitTimeEntries = 9;

extern std::int32_t gnStoredStageTime[2];
extern std::int32_t gSplitTimeTable[2][kSplitTimeEntries];

void StartTimer(int player);
void StopTimer(int player);
void ResetStageClock();
void AdvanceStageClock(std::int32_t step);
std::int32_t GetTimerHundredths(int unused, int player);
void ResetSplitTimes();
void EnableSplitTimes(const char* path);
void DrawSplitTimes(int player, int showSplit, int notPaused);
void StoreStageTimes();
void LoadTimeDigitFont();
void LoadSplitTimeSounds();
