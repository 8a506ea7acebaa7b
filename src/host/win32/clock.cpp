#include "host/win32/clock.h"

#include "host/backend/backend.h"
#include "host/winmm/timer.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;
constexpr std::int64_t kNanosPerMilli = 1000000;
// The virtual clock's calendar starts at a fixed moment, so that whatever is seeded from the
// date is the same on every run: 2000-01-01 00:00:00 UTC.
constexpr std::time_t kVirtualEpoch = 946684800;

std::atomic<std::int64_t> gVirtualNow{0};

std::chrono::steady_clock::time_point StartOfRun()
{
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

// Scales without overflowing for any run length: whole seconds and the remainder apart.
std::int64_t NanosToCounts(std::int64_t nanos, std::int64_t frequency)
{
    return nanos / kNanosPerSecond * frequency + nanos % kNanosPerSecond * frequency / kNanosPerSecond;
}

void FillSystemTime(SYSTEMTIME* out, const std::tm& parts, int milliseconds)
{
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    out->wSecond = static_cast<WORD>(parts.tm_sec);
    out->wMilliseconds = static_cast<WORD>(milliseconds);
}

// Seconds since 1970 and the milliseconds of the current second, on the real or the virtual
// calendar.
void ReadWallClock(std::time_t* seconds, int* millis)
{
    if (HostClockIsVirtual()) {
        std::int64_t now = gVirtualNow.load();
        *seconds = kVirtualEpoch + static_cast<std::time_t>(now / kNanosPerSecond);
        *millis = static_cast<int>(now % kNanosPerSecond / kNanosPerMilli);
    } else {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        *seconds = static_cast<std::time_t>(ms / 1000);
        *millis = static_cast<int>(ms % 1000);
    }
}

void ReadCalendar(SYSTEMTIME* out, bool local)
{
    if (!out)
        return;
    std::time_t seconds;
    int millis;
    ReadWallClock(&seconds, &millis);
    std::tm parts{};
    // The virtual clock has no time zone: its local time is its universal time.
    if (local && !HostClockIsVirtual())
        localtime_r(&seconds, &parts);
    else
        gmtime_r(&seconds, &parts);
    FillSystemTime(out, parts, millis);
}

}  // namespace

bool HostClockIsVirtual()
{
    return HostIsHeadless();
}

std::int64_t HostClockNanoseconds()
{
    if (HostClockIsVirtual())
        return gVirtualNow.load();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - StartOfRun())
        .count();
}

void HostSetVirtualClock(std::int64_t nanoseconds)
{
    std::int64_t now = gVirtualNow.load();
    while (nanoseconds > now && !gVirtualNow.compare_exchange_weak(now, nanoseconds)) {
    }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    count->QuadPart = NanosToCounts(HostClockNanoseconds(), kHostPerformanceFrequency);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = kHostPerformanceFrequency;
    return TRUE;
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(HostClockNanoseconds() / kNanosPerMilli);
}

std::uint64_t HostReadTimeStampCounter()
{
    return static_cast<std::uint64_t>(NanosToCounts(HostClockNanoseconds(), kHostTimeStampFrequency));
}

void HostWallClock(std::int64_t* seconds, int* milliseconds)
{
    std::time_t whole;
    ReadWallClock(&whole, milliseconds);
    *seconds = whole;
}

void GetSystemTime(SYSTEMTIME* time)
{
    ReadCalendar(time, false);
}

void GetLocalTime(SYSTEMTIME* time)
{
    ReadCalendar(time, true);
}

void Sleep(DWORD milliseconds)
{
    if (!HostClockIsVirtual()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    // On the virtual clock a sleep is time passing. On the timer thread the clock only moves on:
    // the thread that is advancing it fires what fell due once the callback has returned.
    if (HostIsTimerThread())
        HostSetVirtualClock(HostClockNanoseconds() + std::int64_t{milliseconds} * kNanosPerMilli);
    else
        HostAdvanceVirtualClock(milliseconds);
}
