// The one host clock behind every time source the game reads: the performance counter, the
// millisecond counters, the emulated time-stamp counter and the system time. Under the headless
// backend it is virtual: it stands still until the harness (or the program's own waits) moves it,
// so runs are repeatable.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

constexpr std::int64_t kHostPerformanceFrequency = 3579545;
constexpr std::int64_t kHostTimeStampFrequency = 200000000;

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD GetTickCount();
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
void Sleep(DWORD milliseconds);
// The standard library's time with milliseconds: seconds since 1970 and the milliseconds of the
// current second (the virtual clock's calendar under the headless backend).
void HostWallClock(std::int64_t* seconds, int* milliseconds);

// Stands in for the processor's time-stamp counter instruction.
std::uint64_t HostReadTimeStampCounter();

// Nanoseconds since the program started, on the real or the virtual clock.
std::int64_t HostClockNanoseconds();
bool HostClockIsVirtual();
// Moves the virtual clock to an absolute time; it never goes back. The timer queue calls this
// so that due events fire in order as the clock passes them, and Sleep on the timer thread, so
// that a tick can take time.
void HostSetVirtualClock(std::int64_t nanoseconds);
