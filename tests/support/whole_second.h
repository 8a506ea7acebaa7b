// Moves the virtual clock on to the next whole second, where a test run on its own starts. The
// performance counter reads a millisecond short at some instants within a second, so a test that
// times work to the millisecond would otherwise pass or fail by where an earlier test left the
// clock.
#pragma once

#include "host/win32/clock.h"

#include <cstdint>

inline void StartOnAWholeSecond()
{
    constexpr std::int64_t kNanosPerSecond = 1000000000;
    HostSetVirtualClock((HostClockNanoseconds() / kNanosPerSecond + 1) * kNanosPerSecond);
}
