// The stage clock, the players' stage timers and the split-time display state.
#pragma once

#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>

struct QV_FONT;

constexpr int kSplitTimeEntries = 9;
constexpr std::int32_t kStageClockLimit = 3600 << 16;
constexpr int kSplitShowFrames = 120;

// What the split line of a player shows.
struct SPLIT_DISPLAY {
    std::int16_t nSplit;       // -1 none, 1 to 8
    std::int32_t nFrame;       // 0 to 119
    std::uint32_t uTimeAtSplit;
    std::int32_t nResult;      // 0 slower, 1 faster, 2 equal
    char szLine[40];
    BYTE aColour[4];
};

extern std::int32_t gnStageClock;
extern std::int32_t gnStoredStageTime[2];
extern std::int32_t gSplitTimeTable[2][kSplitTimeEntries];
extern SPLIT_DISPLAY gaSplitDisplay[2];
extern std::int32_t gnLastSplitDifference;
extern BOOL gboSplitTimesEnabled;
extern std::uint32_t guFastestTime;

void ResetStageClock();
void AdvanceStageClock(std::int32_t step);
void StartTimer(int player);
void StopTimer(int player);
BOOL IsTimerRunning(int player);
std::int32_t GetTimerSeconds(int player);
// The first argument is not read; the timer is the second.
std::int32_t GetTimerHundredths(int unused, int player);
void StoreStageTimes();
void ResetSplitTimes();
void EnableSplitTimes(const char* path);
// The stage-time digit font of the screen width, once loaded.
extern QV_FONT* gpTimeDigitFont;
void LoadTimeDigitFont();
void LoadSplitTimeSounds();
// Advances the player's split display by one frame; the best time at each split comes from the
// track markers.
void DrawSplitTimes(int player, int showSplit, int notPaused);
// The pixel place of the player's stage time on the screen.
void SplitTimePosition(int player, int* pX, int* pY);
int AbsTimeDifference(std::uint32_t* out, std::uint32_t a, std::uint32_t b);
void LoadFastestTime(char* path);
BOOL SaveFastestTime(char* path);
std::uint32_t* FastestTimeRef();
// Car 0's speed in miles an hour at the top right of the screen.
void DrawSpeedMph();
// Stage time as minutes, seconds and hundredths with two digits each.
void FormatStageTime(char* out, std::size_t size, const char* sign, std::uint32_t hundredths);
