// The multimedia timer: one timer thread that sleeps to absolute deadlines and calls each due
// event's callback. On the virtual clock the thread waits for the clock to be advanced, and an
// advance fires every event that falls due on the way, in order, each at its own deadline.
#pragma once

#include "host/win32/windef.h"

using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOCANDO = 97;

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;

DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
// Returns the new event's id, or 0 when the delay is outside 1..1,000,000 ms or there is no
// callback.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Once this returns, the event's callback is not running (unless the caller is that callback)
// and will not run again.
MMRESULT timeKillEvent(UINT timerId);

bool HostIsTimerThread();
// How many event callbacks have returned so far.
DWORD HostTimerCallbacksRun();
// The time until the earliest event falls due (0 when it is due already), or -1 when no event is
// set.
std::int64_t HostNanosecondsToNextTimerEvent();
// Virtual clock only: moves the clock on by the given time, firing each due event on the timer
// thread at its deadline and waiting for its callback to return before going on.
void HostAdvanceVirtualClock(DWORD milliseconds);
