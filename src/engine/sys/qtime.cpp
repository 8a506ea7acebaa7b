#include "engine/sys/qtime.h"

#include "engine/sys/debug.h"
#include "host/win32/clock.h"
#include "host/win32/process.h"

#include <cstdint>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_qtime";

bool gQuickTimeInitialised = false;

DWORD ReadCounterLow()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.LowPart;
}

// Sleeps rather than spins until the counter's low word reaches the target, so that the
// second neither burns the processor nor stands still on the virtual clock.
void WaitForCounter(DWORD target, DWORD countsPerMilli)
{
    for (DWORD now = ReadCounterLow(); now < target; now = ReadCounterLow())
        Sleep((target - now) / countsPerMilli + 1);
}

}  // namespace

void QuickTime_Init()
{
    if (gQuickTimeInitialised) {
        QvTryBoolFailed("Quick timer already inited", __LINE__, kSource);
        return;
    }
    gQuickTimeInitialised = true;
}

DWORD QvGetCpuClockSpeed()
{
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    DWORD countsPerSecond = frequency.LowPart;
    std::uint32_t first;
    std::uint32_t last;
    for (;;) {
        DWORD start = ReadCounterLow();
        DWORD target = start + countsPerSecond;
        if (target < start)
            continue;
        first = static_cast<std::uint32_t>(HostReadTimeStampCounter());
        WaitForCounter(target, countsPerSecond / 1000);
        last = static_cast<std::uint32_t>(HostReadTimeStampCounter());
        if (static_cast<std::int32_t>(last) >= static_cast<std::int32_t>(first))
            break;
    }
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    DWORD megahertz = (last - first) / 1000000 + 1;
    QvLog(QvFormatString("PC Clock speed : %dMHz", static_cast<int>(megahertz)));
    return megahertz * 1000000;
}
