// The quick timers: named sections of code timed with the processor's time-stamp counter,
// with the average, the ten fastest and the ten slowest runs of each reported in the log at
// exit; and the measurement of the processor's clock.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

constexpr int MAX_QTIMERS = 20;
constexpr int QTIMER_NAME_SIZE = 32;
constexpr int QTIMER_LIST_SIZE = 10;
// What a start and an end of a quick timer cost between their two counter reads.
constexpr DWORD QTIMER_OVERHEAD_CYCLES = 35;

struct QTIMER {
    BOOL inUse;
    DWORD start;
    DWORD slowest[QTIMER_LIST_SIZE];
    DWORD fastest[QTIMER_LIST_SIZE];
    char name[QTIMER_NAME_SIZE];
    DWORD count;
    std::uint64_t total;
};

void QuickTime_Init();
void QuickTime_Start(const char* name);
int QuickTime_End(const char* name);
int QuickTime_Destroy();
// The record timing that name, or null.
const QTIMER* QuickTime_Find(const char* name);

// The processor clock in Hz, measured over one second of the performance counter.
DWORD QvGetCpuClockSpeed();
