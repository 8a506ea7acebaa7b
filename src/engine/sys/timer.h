// The timer interrupt: one registered tick function called at a fixed rate on the
// multimedia-timer thread while the main thread draws, and the no-interrupt section, the one
// guard between the two threads.
#pragma once

#include "host/win32/windef.h"

using QvTickFunction = void (*)();

constexpr int MAX_PERCENTAGE_INTERRUPT_TIME = 60;

// With a rate, the first tick comes after uInterruptPeriod ms and the next ones at the rate,
// kept exact against the performance counter; with rate 0 the ticks come every period.
BOOL QvStartTimerprocedure(UINT uInterruptPeriod, QvTickFunction pFunc, UINT rate);
// Also the timer's clean-up function. FALSE when the timer is not running.
int QvStopTimerProcedure();
void RestartTimerProc(UINT newPeriod);

// The section: a tick that falls due while another thread is inside is held back and run
// once, on the thread that leaves. Entering waits for a tick that is running. A thread that is
// already inside (a tick, or a report made inside the section) enters and leaves again without
// ending its outer section; a thread that is not inside cannot end another's.
void QvEnterCriticalSection();
int QvExitCriticalSection();

// The section held for the life of a scope.
class QvNoInterruptScope {
public:
    QvNoInterruptScope() { QvEnterCriticalSection(); }
    ~QvNoInterruptScope() { QvExitCriticalSection(); }
    QvNoInterruptScope(const QvNoInterruptScope&) = delete;
    QvNoInterruptScope& operator=(const QvNoInterruptScope&) = delete;
};

// 16.16, 0..65536: how far the time since the last tick has come towards the next one.
int QvGetTimerFraction();
DWORD QvGetMilliseconds();
DWORD QvGetLastTimerInterval();
BOOL QvIsTimerRunning();
BOOL QvIsInTimerCallback();
void QvSetTimerAutoRestart(BYTE value);
int QvGetAverageInterruptPercentage();

void QvTimerCallback(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);
