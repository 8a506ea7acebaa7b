#include "engine/sys/timer.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/main.h"
#include "engine/sys/rand.h"
#include "host/win32/clock.h"
#include "host/win32/process.h"
#include "host/winmm/timer.h"

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_timer";
constexpr int kRingSize = 30;
constexpr int kOverrunLevelLimit = 10;
constexpr int kOverrunPercentLimit = 10;
constexpr UINT kRestartExtraPeriod = 10;
constexpr std::int64_t kFirstIntervalBetweenEnds = 50000;

// Set by the start, read by the callback on the timer thread.
std::atomic<BOOL> gfInterruptEnabled{FALSE};
std::atomic<BOOL> gExactRate{FALSE};
std::atomic<QvTickFunction> gTickFunction{nullptr};
std::atomic<UINT> gCurrentPeriod{0};
std::atomic<UINT> gTimerEventId{0};
UINT gTimerResolution = 1;

// The exact-rate clock; the start sets it before the first event exists, then only the
// callback moves it.
DWORD gCountsPerTick = 0;
DWORD gErrorBound = 0;
std::int32_t gDrift = 0;
DWORD gLastRearmCount = 0;
std::atomic<DWORD> gLastInterval{0};
DWORD gPeriodInCounts = 0;

std::atomic<std::int64_t> gEndOfLastTick{0};
std::atomic<std::int64_t> gIntervalBetweenEnds{kFirstIntervalBetweenEnds};
std::array<std::atomic<int>, kRingSize> gPercentageRing{};
int gRingIndex = 0;
int gTickCount = 0;
int gOverrunCount = 0;
int gOverrunLevel = 0;
std::atomic<BYTE> gAutoRestart{1};
bool gPriorityRaised = false;
std::atomic<bool> gBusy{false};
std::atomic<bool> gInCallback{false};
bool gRestarting = false;
// Held by a callback from its first look at the tick function to its return.
std::mutex gCallbackMutex;

// The no-interrupt section: the thread inside (a display function on the main thread, or a
// tick on the timer thread), how deep it has entered, and whether a tick fell due meanwhile.
struct Section {
    std::mutex mutex;
    std::condition_variable left;
    std::thread::id owner;
    int depth = 0;
    bool deferred = false;
};
Section gSection;

std::int64_t ReadCounter()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

DWORD ReadCounterLow()
{
    return static_cast<DWORD>(ReadCounter());
}

DWORD ReadFrequencyLow()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.LowPart;
}

// An interval whose end is not above its start has wrapped the low 32 bits once.
DWORD IntervalBetween(DWORD start, DWORD end)
{
    return end > start ? end - start : end + (0xFFFFFFFFu - start);
}

// The tick's own entry: never waits; with another thread inside it marks the tick deferred.
bool TryEnterForTick()
{
    std::lock_guard lock(gSection.mutex);
    if (gSection.depth > 0) {
        gSection.deferred = true;
        return false;
    }
    gSection.owner = std::this_thread::get_id();
    gSection.depth = 1;
    return true;
}

void LeaveAfterTick()
{
    {
        std::lock_guard lock(gSection.mutex);
        gSection.owner = {};
        gSection.depth = 0;
    }
    gSection.left.notify_all();
}

// A tick draws from the ticks' random stream on whichever thread it runs, so that holding it
// back onto the main thread changes neither its numbers nor the main thread's.
void CallTick(QvTickFunction tick)
{
    QvTickRandStream stream;
    tick();
}

void RunDeferredTick()
{
    QvTickFunction tick = gTickFunction.load();
    if (!tick) {
        QvTryBoolFailed("QvExitCriticalSection()\nArgh - interrupt enabled but no function to call!!!", __LINE__,
                        kSource);
        return;
    }
    CallTick(tick);
}

bool BeginTimerPeriod()
{
    if (timeBeginPeriod(gTimerResolution) == TIMERR_NOERROR)
        return true;
    gTimerResolution = 2;
    QvLog("timeBeginPeriod failed, trying timer accurracy 2");
    if (timeBeginPeriod(gTimerResolution) == TIMERR_NOERROR)
        return true;
    gTimerResolution = 3;
    QvLog("timeBeginPeriod failed, trying timer accurracy 3");
    if (timeBeginPeriod(gTimerResolution) == TIMERR_NOERROR)
        return true;
    QvTryBoolFailed("Error : Cannot do timeBeginPeriod()", __LINE__, kSource);
    return false;
}

// The next one-shot event, a millisecond shorter or longer whenever the measured intervals
// have drifted by more than a millisecond from the exact rate; a stall is forgotten. The drift
// is left as it is when the wait is changed: the changed interval is measured into it at the
// next tick, and counting the correction there as well would run the timer fast.
void RearmExactRate()
{
    DWORD now = ReadCounterLow();
    DWORD interval = IntervalBetween(gLastRearmCount, now);
    gLastInterval = interval;
    gLastRearmCount = now;
    gDrift += static_cast<std::int32_t>(interval - gCountsPerTick);
    std::int32_t bound = static_cast<std::int32_t>(gErrorBound);
    if (gDrift > 2 * bound || gDrift < -2 * bound)
        gDrift = 0;
    UINT delay = gCurrentPeriod;
    if (gDrift > bound)
        delay -= 1;
    else if (gDrift < -bound)
        delay += 1;
    gTimerEventId = timeSetEvent(delay, 0, QvTimerCallback, 0, TIME_ONESHOT);
}

void RunTick(QvTickFunction tick)
{
    if (!gPriorityRaised) {
        SetThreadPriority(GetCurrentThread(), gExactRate ? THREAD_PRIORITY_HIGHEST : THREAD_PRIORITY_TIME_CRITICAL);
        gPriorityRaised = true;
    }
    std::int64_t start = ReadCounter();
    gInCallback = true;
    QvSuspendStateHandler();
    CallTick(tick);
    std::int64_t end = ReadCounter();
    gIntervalBetweenEnds = end - gEndOfLastTick.load();
    gEndOfLastTick = end;
    QvResumeStateHandler();
    gInCallback = false;
    LeaveAfterTick();

    int percentage = gPeriodInCounts ? static_cast<int>((ReadCounter() - start) * 100 / gPeriodInCounts) : 0;
    gPercentageRing[gRingIndex] = percentage;
    gRingIndex = (gRingIndex + 1) % kRingSize;
}

// A periodic tick that keeps using too much of its period makes the timer slow down.
void WatchOverruns()
{
    ++gTickCount;
    if (gTickCount <= kRingSize || !gAutoRestart || gExactRate)
        return;
    int latest = gPercentageRing[(gRingIndex + kRingSize - 1) % kRingSize];
    if (latest > MAX_PERCENTAGE_INTERRUPT_TIME) {
        ++gOverrunCount;
        ++gOverrunLevel;
        if (gOverrunLevel >= kOverrunLevelLimit || gOverrunCount * 100 / gTickCount >= kOverrunPercentLimit)
            RestartTimerProc(gCurrentPeriod + kRestartExtraPeriod);
    } else if (gOverrunLevel > 0) {
        --gOverrunLevel;
    }
}

void ClearTickCounts()
{
    gTickCount = 0;
    gOverrunCount = 0;
    gOverrunLevel = 0;
}

// Kills the pending event, and the one a callback running right now may arm meanwhile.
void KillPendingEvents()
{
    for (UINT id = gTimerEventId.exchange(0); id != 0; id = gTimerEventId.exchange(0))
        timeKillEvent(id);
}

// Returns once a callback that took the tick function before it was cleared has returned; any
// later callback finds none and ends at once. Never held while an event is killed: killing waits
// for that event's callback, which may be waiting for this.
void WaitForCallbackInFlight()
{
    std::lock_guard done(gCallbackMutex);
}

}  // namespace

BOOL QvStartTimerprocedure(UINT uInterruptPeriod, QvTickFunction pFunc, UINT rate)
{
    if (uInterruptPeriod < 1 || uInterruptPeriod > 1000)
        QvTryBoolFailed("'uInterruptPeriod >= 1 && uInterruptPeriod <= 1000' FAILED!!!", __LINE__, kSource);
    if (!pFunc)
        QvTryBoolFailed("ARGH - 'pFunc' == NULL", __LINE__, kSource);
    // A second chain of ticks would run the tick function twice as often: refused.
    if (gfInterruptEnabled) {
        QvTryBoolFailed("ARGH (QvStartTimerprocedure)- interrupt already set,\ncannot have another!!!", __LINE__,
                        kSource);
        return FALSE;
    }

    DWORD frequency = ReadFrequencyLow();
    gExactRate = rate != 0;
    if (rate) {
        gCountsPerTick = frequency / rate;
        gErrorBound = frequency / 1000;
        QvLog(QvFormatString("***--- TIMER VALUES - li.Low = %i - exact = %i - errorbound = %i",
                             static_cast<int>(frequency), static_cast<int>(gCountsPerTick),
                             static_cast<int>(gErrorBound)));
    }
    gInCallback = false;
    gAutoRestart = 1;
    if (!BeginTimerPeriod())
        return FALSE;
    gPeriodInCounts = static_cast<DWORD>(std::uint64_t{frequency} * uInterruptPeriod / 1000);

    // Everything the callback reads is in place before its event exists.
    gCurrentPeriod = rate ? 1000 / rate : uInterruptPeriod;
    gTickFunction = pFunc;
    ClearTickCounts();
    // A new timer (the next screen's) measures its own ticks; one restarted slower keeps them.
    if (!gRestarting) {
        for (std::atomic<int>& entry : gPercentageRing)
            entry = 0;
    }
    {
        std::lock_guard lock(gSection.mutex);
        gSection.deferred = false;
    }
    gfInterruptEnabled = TRUE;
    UINT id;
    if (rate) {
        gLastRearmCount = ReadCounterLow();
        id = timeSetEvent(uInterruptPeriod, 0, QvTimerCallback, 0, TIME_ONESHOT);
    } else {
        id = timeSetEvent(uInterruptPeriod, 0, QvTimerCallback, 0, TIME_PERIODIC);
    }
    // An exact-rate event can fall due, fire and arm its successor before its id is stored
    // here: the successor's id is then the one that stopping must kill.
    UINT none = 0;
    gTimerEventId.compare_exchange_strong(none, id);
    if (id == 0) {
        gfInterruptEnabled = FALSE;
        gTickFunction = nullptr;
        QvTryBoolFailed("timeSetEvent() failed!", __LINE__, kSource);
        timeEndPeriod(gTimerResolution);
        return FALSE;
    }
    if (!gRestarting)
        QvAddDestructor(QvStopTimerProcedure, "QvStopTimerProcedure");
    return TRUE;
}

int QvStopTimerProcedure()
{
    if (!gfInterruptEnabled)
        return FALSE;
    gInCallback = false;
    // With no function a callback that still fires ends at once. An exact-rate callback in
    // flight arms its successor before it ticks: that event is killed once the callback has
    // returned, so that none is left to start a second chain after the next start, and the tick
    // writes nothing below once it is reset. On the timer thread (a restart from inside the
    // callback) no other callback can be running.
    gTickFunction = nullptr;
    KillPendingEvents();
    if (!HostIsTimerThread()) {
        WaitForCallbackInFlight();
        KillPendingEvents();
    }
    timeEndPeriod(gTimerResolution);
    if (!gExactRate) {
        if (gTickCount > kRingSize)
            QvLog(QvFormatString("QvStopTimerProcedure() : Average percentage of interrupt used : %d%%\n"
                                 "(MAX_PERCENTAGE_INTERRUPT_TIME = %d)",
                                 QvGetAverageInterruptPercentage(), MAX_PERCENTAGE_INTERRUPT_TIME));
        else
            QvLog("Cannot report avg. interrupt time, not enough interrupts counted");
    }
    ClearTickCounts();
    gRingIndex = 0;
    gPriorityRaised = false;
    gfInterruptEnabled = FALSE;
    return TRUE;
}

void RestartTimerProc(UINT newPeriod)
{
    if (gExactRate) {
        QvTryBoolFailed("RestartTimerProc : Can't restart a recursive callback timer", __LINE__, kSource);
        return;
    }
    QvTickFunction tick = gTickFunction.load();
    QvStopTimerProcedure();
    QvLog(QvFormatString("Stopped the interrupt, new period is %dms.", static_cast<int>(newPeriod)));
    gRestarting = true;
    QvStartTimerprocedure(newPeriod, tick, 0);
    gRestarting = false;
}

void QvTimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (!gfInterruptEnabled && !gExactRate)
        QvTryBoolFailed("QvTimerCallback() : gfInterruptEnabled is FALSE", __LINE__, kSource);
    std::lock_guard running(gCallbackMutex);
    QvTickFunction tick = gTickFunction.load();
    if (!tick)
        return;
    if (gExactRate)
        RearmExactRate();
    if (!TryEnterForTick())
        return;
    if (gBusy.exchange(true)) {
        LeaveAfterTick();
        return;
    }
    RunTick(tick);
    WatchOverruns();
    gBusy = false;
}

void QvEnterCriticalSection()
{
    std::unique_lock lock(gSection.mutex);
    std::thread::id self = std::this_thread::get_id();
    if (gSection.depth > 0 && gSection.owner == self) {
        ++gSection.depth;
        return;
    }
    gSection.left.wait(lock, [] { return gSection.depth == 0; });
    gSection.owner = self;
    gSection.depth = 1;
    gSection.deferred = false;
}

int QvExitCriticalSection()
{
    std::unique_lock lock(gSection.mutex);
    if (gSection.depth == 0 || gSection.owner != std::this_thread::get_id())
        return 0;
    if (gSection.depth > 1) {
        --gSection.depth;
        return 0;
    }
    if (gSection.deferred) {
        // Still inside while the held-back tick runs, so that a tick falling due now is
        // dropped rather than run alongside it.
        lock.unlock();
        RunDeferredTick();
        lock.lock();
        gSection.deferred = false;
    }
    gSection.owner = {};
    gSection.depth = 0;
    lock.unlock();
    gSection.left.notify_all();
    return 0;
}

int QvGetTimerFraction()
{
    std::int64_t elapsed = ReadCounter() - gEndOfLastTick.load();
    if (elapsed <= 0)
        elapsed = 1;
    std::int64_t interval = gIntervalBetweenEnds.load();
    if (interval <= 0)
        interval = 1;
    float part = static_cast<float>(elapsed) / static_cast<float>(interval);
    long fraction = std::lround(part * 65536.0f);
    return static_cast<int>(fraction < 0 ? 0 : fraction > 65536 ? 65536 : fraction);
}

DWORD QvGetMilliseconds()
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return value;
    }();
    if (frequency.QuadPart <= 0)
        return GetTickCount();
    return static_cast<DWORD>(static_cast<double>(ReadCounter()) * 1000.0 / static_cast<double>(frequency.QuadPart));
}

DWORD QvGetLastTimerInterval()
{
    return gLastInterval;
}

BOOL QvIsTimerRunning()
{
    return gfInterruptEnabled;
}

BOOL QvIsInTimerCallback()
{
    return gInCallback;
}

void QvSetTimerAutoRestart(BYTE value)
{
    gAutoRestart = value;
}

int QvGetAverageInterruptPercentage()
{
    if (!gfInterruptEnabled)
        return -1;
    int sum = 0;
    for (const auto& entry : gPercentageRing)
        sum += entry;
    return sum / kRingSize;
}
