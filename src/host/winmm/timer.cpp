/*
 * Runs timer events on a single thread. timeSetEvent stores an event with an absolute deadline and
 * starts the thread on first use; TimerThreadMain waits for the earliest deadline, then runs the
 * callback with the mutex released. One condition variable in gQueue signals new and killed
 * events, finished callbacks, clock moves and shutdown, so each waiter rechecks its own condition
 * after waking.
 */
#include "host/winmm/timer.h"

#include "host/win32/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kNanosPerMilli = 1000000;
constexpr UINT kMaxDelay = 1000000;

struct TimerEvent {
    UINT id;
    std::int64_t due;
    std::int64_t period;  // 0 for a one-shot event
    LPTIMECALLBACK callback;
    DWORD_PTR user;
};

// Everything below is guarded by mutex; the callbacks run with it released.
struct TimerQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TimerEvent> events;
    UINT nextId = 1;
    // 0 means that no callback is running, which works because no event gets id 0.
    UINT runningId = 0;
    DWORD callbacksRun = 0;
    bool stopping = false;
    std::thread thread;

    // stopping is set under the mutex so the thread cannot miss it between its check and its wait.
    // The join comes after the release, because the thread needs the mutex to leave.
    ~TimerQueue()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

TimerQueue gQueue;
thread_local bool tIsTimerThread = false;

// Equal deadlines go to the lower id. The list must not be empty when the result is dereferenced.
std::vector<TimerEvent>::iterator Earliest(std::vector<TimerEvent>& events)
{
    return std::min_element(events.begin(), events.end(), [](const TimerEvent& a, const TimerEvent& b) {
        return a.due < b.due || (a.due == b.due && a.id < b.id);
    });
}

bool EventDue(std::vector<TimerEvent>& events)
{
    return !events.empty() && Earliest(events)->due <= HostClockNanoseconds();
}

void WaitForDueEvent(std::unique_lock<std::mutex>& lock)
{
    while (!gQueue.stopping && !EventDue(gQueue.events)) {
        // A virtual clock does not move by itself, so a timed wait would be pointless;
        // HostAdvanceVirtualClock signals after each move.
        if (gQueue.events.empty() || HostClockIsVirtual()) {
            gQueue.changed.wait(lock);
        } else {
            std::int64_t wait = Earliest(gQueue.events)->due - HostClockNanoseconds();
            gQueue.changed.wait_for(lock, std::chrono::nanoseconds(wait));
        }
    }
}

void TimerThreadMain()
{
    tIsTimerThread = true;
    std::unique_lock lock(gQueue.mutex);
    for (;;) {
        WaitForDueEvent(lock);
        if (gQueue.stopping)
            return;
        auto due = Earliest(gQueue.events);
        TimerEvent fired = *due;
        // The event is rescheduled or erased before its callback, which may itself set or kill
        // events. Counting from the old deadline avoids drift, and a late event is not made up
        // for: due at 100 ms with a 10 ms period, it next falls due at 110 if woken at 105, but at
        // 135 if woken at 135.
        if (fired.period > 0)
            due->due = std::max(due->due + fired.period, HostClockNanoseconds());
        else
            gQueue.events.erase(due);
        gQueue.runningId = fired.id;
        lock.unlock();
        fired.callback(fired.id, 0, fired.user, 0, 0);
        lock.lock();
        gQueue.runningId = 0;
        ++gQueue.callbacksRun;
        gQueue.changed.notify_all();
    }
}

}  // namespace

bool HostIsTimerThread()
{
    return tIsTimerThread;
}

DWORD timeGetTime()
{
    return static_cast<DWORD>(HostClockNanoseconds() / kNanosPerMilli);
}

MMRESULT timeBeginPeriod(UINT period)
{
    return period >= 1 && period <= kMaxDelay ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT period)
{
    return period >= 1 && period <= kMaxDelay ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (!callback || delay < 1 || delay > kMaxDelay)
        return 0;
    std::lock_guard lock(gQueue.mutex);
    if (!gQueue.thread.joinable())
        gQueue.thread = std::thread(TimerThreadMain);
    UINT id = gQueue.nextId++;
    // Skips 0 on wrap-around, since 0 is the failure result.
    if (gQueue.nextId == 0)
        gQueue.nextId = 1;
    std::int64_t period = (flags & TIME_PERIODIC) ? std::int64_t{delay} * kNanosPerMilli : 0;
    gQueue.events.push_back({id, HostClockNanoseconds() + std::int64_t{delay} * kNanosPerMilli, period, callback, user});
    gQueue.changed.notify_all();
    return id;
}

MMRESULT timeKillEvent(UINT timerId)
{
    std::unique_lock lock(gQueue.mutex);
    auto found = std::find_if(gQueue.events.begin(), gQueue.events.end(),
                              [timerId](const TimerEvent& e) { return e.id == timerId; });
    bool pending = found != gQueue.events.end();
    if (pending) {
        gQueue.events.erase(found);
        // A virtual-clock advance may be waiting for this event to have run.
        gQueue.changed.notify_all();
    }
    // A running one-shot has already left the list, so it is found only through runningId. The
    // timer thread must not wait here: it would be waiting for its own callback to end.
    bool running = gQueue.runningId == timerId && timerId != 0;
    if (running && !tIsTimerThread)
        gQueue.changed.wait(lock, [timerId] { return gQueue.runningId != timerId; });
    return pending || running ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

DWORD HostTimerCallbacksRun()
{
    std::lock_guard lock(gQueue.mutex);
    return gQueue.callbacksRun;
}

std::int64_t HostNanosecondsToNextTimerEvent()
{
    std::lock_guard lock(gQueue.mutex);
    if (gQueue.events.empty())
        return -1;
    return std::max<std::int64_t>(Earliest(gQueue.events)->due - HostClockNanoseconds(), 0);
}

void HostAdvanceVirtualClock(DWORD milliseconds)
{
    if (!HostClockIsVirtual() || tIsTimerThread)
        return;
    std::unique_lock lock(gQueue.mutex);
    std::int64_t target = HostClockNanoseconds() + std::int64_t{milliseconds} * kNanosPerMilli;
    // Steps from deadline to deadline: with a 10 ms periodic event set at 0, advancing by 25 stops
    // at 10 and 20, then ends at 25. The wait releases the mutex so the callback can run, and the
    // earliest event is looked up again because callbacks may change the list.
    for (;;) {
        if (gQueue.events.empty())
            break;
        std::int64_t due = Earliest(gQueue.events)->due;
        if (due > target)
            break;
        HostSetVirtualClock(due);
        gQueue.changed.notify_all();
        gQueue.changed.wait(lock, [] { return gQueue.runningId == 0 && !EventDue(gQueue.events); });
    }
    HostSetVirtualClock(target);
}
