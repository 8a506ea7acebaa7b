/*
 * Keeps a fixed table of named timers and adds up the cycles spent between QuickTime_Start and
 * QuickTime_End calls that give the same name. QuickTime_Init has to run first: it empties the
 * table and registers QuickTime_Destroy, which measures the processor clock and logs a report on
 * each timer in use. Each end adds to its timer's total and sorts the time into the fastest and
 * slowest lists, so the report only has to divide and print.
 */
#include "engine/sys/qtime.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "host/win32/clock.h"
#include "host/win32/process.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_qtime";
constexpr DWORD kCyclesPerMegahertz = 1000000;
// Held in 64 bits so that a cycle count multiplied by it is also worked out in 64 bits.
constexpr std::uint64_t kNanosecondsPerSecond = 1000000000;
constexpr const char* kReportRule = "-------------------------------------";

std::array<QTIMER, MAX_QTIMERS> gTimers{};
bool gQuickTimeInitialised = false;

// Only the low 32 bits are kept, so a difference of two readings holds for spans under 2^32
// cycles, about 1.4 seconds at 3 GHz.
DWORD ReadTimeStampLow()
{
    return static_cast<DWORD>(HostReadTimeStampCounter());
}

DWORD ReadPerformanceCounterLow()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.LowPart;
}

// Free slots are skipped by their inUse flag, because a cleared slot has an empty name that could
// otherwise match. The comparison is case-sensitive.
QTIMER* FindTimer(const char* name)
{
    for (QTIMER& timer : gTimers) {
        if (timer.inUse && std::strncmp(timer.name, name, QTIMER_NAME_SIZE) == 0)
            return &timer;
    }
    return nullptr;
}

// The fastest list starts at the largest DWORD and the slowest at 0, so real times push the
// starting values out.
void ClearTimer(QTIMER& timer)
{
    timer = QTIMER{};
    for (DWORD& fastest : timer.fastest)
        fastest = 0xFFFFFFFF;
}

// Puts the time before the first entry that ranks after it; the last entry drops out.
template <typename RanksBefore>
void SortIntoList(DWORD (&list)[QTIMER_LIST_SIZE], DWORD time, RanksBefore ranksBefore)
{
    for (int i = 0; i < QTIMER_LIST_SIZE; ++i) {
        if (ranksBefore(time, list[i])) {
            // The entries from i to the last but one move down a place: at i = 7, entries 7 and 8
            // move to 8 and 9. At i = 9 nothing moves and the last entry is just overwritten.
            std::memmove(&list[i + 1], &list[i], sizeof(DWORD) * (QTIMER_LIST_SIZE - 1 - i));
            list[i] = time;
            return;
        }
    }
}

// With fewer than ten runs the tail of the list shows the starting values, 4294967295 for the
// fastest and 0 for the slowest.
void LogTimeList(const char* heading, const DWORD (&list)[QTIMER_LIST_SIZE], DWORD averageInSecond)
{
    QvLog(QvFormatString(heading, QTIMER_LIST_SIZE));
    for (int i = 0; i < QTIMER_LIST_SIZE; ++i) {
        QvLog(QvFormatString("\t\t%u: %u cycles (%i)", static_cast<unsigned>(i + 1), list[i],
                             static_cast<int>(averageInSecond - list[i])));
    }
}

void LogTimer(const QTIMER& timer, DWORD clock)
{
    // Leaving here also keeps the division below from a count of 0.
    if (timer.count == 0) {
        QvLog(QvFormatString("%s not timed (QUICKTIME_END() not called)", timer.name));
        return;
    }
    const std::uint64_t average = timer.total / timer.count;
    QvLog(QvFormatString("Average Clock Ticks for '%s' : %d cycles", timer.name, static_cast<int>(average)));
    DWORD averageInSecond = static_cast<DWORD>(average);
    if (clock == 0) {
        QvTryBoolFailed("DBZ error", __LINE__, kSource);
        QvLog(QvFormatString("Time : %s\n", "MulDiv() error! Cannot calculate time."));
    } else {
        // Splits the average into whole seconds and a remainder. At a clock of 3000000000, an
        // average of 3750000000 cycles leaves 750000000, which is 250000000 nanoseconds, and
        // prints as 1.250000000s. The nine-digit precision keeps the leading zeros of small
        // fractions.
        averageInSecond = static_cast<DWORD>(average % clock);
        const std::uint64_t nanoseconds = averageInSecond * kNanosecondsPerSecond / clock;
        char time[64];
        std::snprintf(time, sizeof time, "%lu.%.9lus", static_cast<unsigned long>(average / clock),
                      static_cast<unsigned long>(nanoseconds));
        QvLog(QvFormatString("Time : %s\n", time));
    }
    LogTimeList("%i Fastest Clock Times:", timer.fastest, averageInSecond);
    LogTimeList("%i Slowest Clock Times:", timer.slowest, averageInSecond);
    QvLog(kReportRule);
}

}  // namespace

void QuickTime_Init()
{
    if (gQuickTimeInitialised)
        QvTryBoolFailed("Quick timer already inited", __LINE__, kSource);
    for (QTIMER& timer : gTimers)
        ClearTimer(timer);
    QvAddDestructor(QuickTime_Destroy, "QuickTime_Destroy");
    gQuickTimeInitialised = true;
}

void QuickTime_Start(const char* name)
{
    if (!gQuickTimeInitialised) {
        QvTryBoolFailed("QuickTime_Start() : Quick timer not yet initialised", __LINE__, kSource);
        return;
    }
    // A known name reuses its record, and a new one claims the first free slot. Slots are given
    // back only by QuickTime_Init.
    QTIMER* timer = FindTimer(name);
    for (std::size_t i = 0; !timer && i < gTimers.size(); ++i) {
        if (!gTimers[i].inUse) {
            timer = &gTimers[i];
            timer->inUse = TRUE;
            // Copies at most 31 characters; the terminator is the zero left in the last byte by
            // ClearTimer.
            std::strncpy(timer->name, name, QTIMER_NAME_SIZE - 1);
        }
    }
    if (!timer) {
        QvTryBoolFailed("QuickTime_Start() : Too many timers added. Increase MAX_QTIMERS", __LINE__, kSource);
        return;
    }
    // Read last, so that finding or claiming the slot isn't counted in the timed section.
    timer->start = ReadTimeStampLow();
}

int QuickTime_End(const char* name)
{
    // Read before anything else, so that the checks and the search below aren't timed.
    const DWORD end = ReadTimeStampLow();
    if (!gQuickTimeInitialised)
        QvTryBoolFailed("QuickTime_End() : Quick timer not yet initialised", __LINE__, kSource);
    QTIMER* timer = FindTimer(name);
    if (!timer) {
        QvTryBoolFailed("QuickTime_End() : Couldn't match the name to an existing timer\nCheck for case!", __LINE__,
                        kSource);
        return 0;
    }
    ++timer->count;
    const DWORD elapsed = end >= timer->start ? end - timer->start : (0xFFFFFFFF - timer->start) + end;
    // Takes off the cost of the timing itself and stops at 0 rather than wrapping: 135 cycles
    // count as 100, and 20 count as 0.
    const DWORD time = elapsed < QTIMER_OVERHEAD_CYCLES ? 0 : elapsed - QTIMER_OVERHEAD_CYCLES;
    timer->total += time;
    SortIntoList(timer->fastest, time, [](DWORD a, DWORD b) { return a < b; });
    SortIntoList(timer->slowest, time, [](DWORD a, DWORD b) { return a > b; });
    return 1;
}

int QuickTime_Destroy()
{
    gQuickTimeInitialised = false;
    // This takes a second or more and logs a line of its own, so it comes before the report's
    // heading. The records aren't cleared, and QuickTime_Find still finds them afterwards.
    const DWORD clock = QvGetCpuClockSpeed();
    QvLog("\n--- QUICK-TIME REPORT ---");
    for (const QTIMER& timer : gTimers) {
        if (timer.inUse)
            LogTimer(timer, clock);
    }
    return TRUE;
}

const QTIMER* QuickTime_Find(const char* name)
{
    return FindTimer(name);
}

DWORD QvGetCpuClockSpeed()
{
    // The raised priority keeps other processes from stretching the measured second. The process
    // ends up at normal priority, whatever class it had before.
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const DWORD countsPerSecond = frequency.LowPart;
    DWORD first = 0;
    DWORD last = 0;
    do {
        // A second that would run past the counter's low 32 bits waits for them to wrap first,
        // sleeping so that a virtual clock gets there too.
        DWORD start = ReadPerformanceCounterLow();
        // The sum comes out below start only when it wraps. At 10000000 counts a second, a start
        // of 4290000000 is 4967296 counts short of the wrap, so it sleeps 497 ms and reads again.
        while (start + countsPerSecond < start) {
            Sleep(static_cast<DWORD>(((std::uint64_t{1} << 32) - start) * 1000 / countsPerSecond + 1));
            start = ReadPerformanceCounterLow();
        }
        // Can't wrap after the loop above, so a plain comparison with the counter works. The
        // sleeps towards it are rounded up to at least 1 ms.
        const DWORD target = start + countsPerSecond;
        first = ReadTimeStampLow();
        // Sleeping rather than spinning lets a virtual clock move on to the target at once;
        // the counter and the time-stamp counter run from one clock, so the count is the same.
        for (DWORD now = ReadPerformanceCounterLow(); now < target; now = ReadPerformanceCounterLow())
            Sleep(static_cast<DWORD>((static_cast<std::uint64_t>(target - now) * 1000 + countsPerSecond - 1) /
                                     countsPerSecond));
        last = ReadTimeStampLow();
    } while (static_cast<std::int32_t>(last) < static_cast<std::int32_t>(first));
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    // Drops the part megahertz and adds one: 2999500000 cycles give 2999 + 1 = 3000 MHz.
    const DWORD megahertz = (last - first) / kCyclesPerMegahertz + 1;
    QvLog(QvFormatString("PC Clock speed : %dMHz", static_cast<int>(megahertz)));
    return megahertz * kCyclesPerMegahertz;
}
