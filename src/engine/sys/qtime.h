// Quick timers: sections of code timed with the time-stamp counter, and the processor's clock.
#pragma once

#include "host/win32/windef.h"

void QuickTime_Init();
// The processor clock in Hz, measured over one second of the performance counter.
DWORD QvGetCpuClockSpeed();
