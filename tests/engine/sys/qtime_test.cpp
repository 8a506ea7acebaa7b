/*
 * Checks the named cycle timers and the processor clock measurement against a virtual clock that
 * moves only when a test or the measured code advances it, so that exact cycle counts can be
 * expected. QuickTime_Init must come before a start, and a start before its end; each end adds one
 * timing, less a fixed overhead, to the timer of that name. The report is written when the
 * destructors run, so the log has to be open at that moment.
 */
#include "engine/sys/qtime.h"

#include "engine/sys/destruct.h"
#include "support/report_capture.h"
#include "engine/sys/debug.h"
#include "host/win32/clock.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The division has to come out even, or the cycles spent through Spend would drift from those the
// timers read.
constexpr std::int64_t kNanosecondsPerCycle = 1000000000 / kHostTimeStampFrequency;
// The performance counter's rate.
constexpr std::uint64_t kCountsPerSecond = 3579545;

// Moves the virtual clock on by a number of time-stamp cycles.
void Spend(std::int64_t cycles)
{
    HostSetVirtualClock(HostClockNanoseconds() + cycles * kNanosecondsPerCycle);
}

// Moves the virtual clock on to where the next second neither takes the time stamp's low word
// past its sign or its wrap (the measurement then takes a second again) nor the counter's low
// word past its wrap (the measurement first waits for it): the tests before leave the clock
// anywhere.
void ClearOfTheLowWordsEnds()
{
    // Half the range of the low word, so one remainder covers both the change of sign and the
    // wrap.
    constexpr std::uint64_t kHalfRange = std::uint64_t{1} << 31;
    for (;;) {
        const std::uint64_t stamp = HostReadTimeStampCounter() % kHalfRange;
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        const std::uint64_t counter = count.LowPart;
        // Two seconds of room are asked for, twice what the measurement needs.
        if (stamp + 2 * kHostTimeStampFrequency < kHalfRange && counter + 2 * kCountsPerSecond <= 0xFFFFFFFFu)
            return;
        // Jumps just past the next half-range boundary. The counter has moved on as well, so both
        // conditions are tested again.
        Spend(static_cast<std::int64_t>(kHalfRange - stamp) + 1000);
    }
}

void Time(const char* name, std::int64_t cycles)
{
    QuickTime_Start(name);
    Spend(cycles);
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_EQ(QuickTime_End(name), 1);
}

class QuickTimers : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping returns from here before the timers are set up, and the test body does not run.
        if (!HostClockIsVirtual())
            GTEST_SKIP() << "needs the headless clock";
        QuickTime_Init();
    }
    void TearDown() override { QvCallAllDestructors(); }
};

TEST_F(QuickTimers, TimesLessTheirOwnCostAndRanksThem)
{
    // The overhead is 35 cycles, so these count as 0, 1000, 500, 100000 and 0, with 30 held at 0
    // instead of going negative. Their sum is 101500.
    for (std::int64_t cycles : {30, 1035, 535, 100035, 35})
        Time("Mechanics", cycles);
    const QTIMER* timer = QuickTime_Find("Mechanics");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->count, 5u);
    EXPECT_EQ(timer->total, 101500u);
    const std::vector<DWORD> fastest(timer->fastest, timer->fastest + 6);
    const std::vector<DWORD> slowest(timer->slowest, timer->slowest + 6);
    // Unused places hold 0xFFFFFFFF among the fastest and 0 among the slowest, so that any real
    // timing ranks ahead of them.
    EXPECT_EQ(fastest, (std::vector<DWORD>{0, 0, 500, 1000, 100000, 0xFFFFFFFF}));
    EXPECT_EQ(slowest, (std::vector<DWORD>{100000, 1000, 500, 0, 0, 0}));
}

TEST_F(QuickTimers, ALowWordThatWrapsCountsAcrossTheWrap)
{
    const std::int64_t now = HostClockNanoseconds() / kNanosecondsPerCycle;
    // Brings the low word to 100 cycles before its wrap, so a timing of 200 cycles starts at 2^32
    // - 100 and ends at 100.
    Spend((std::int64_t{1} << 32) - 100 - (now & 0xFFFFFFFF));
    Time("Wrap", 200);
    EXPECT_EQ(QuickTime_Find("Wrap")->total, 199u - QTIMER_OVERHEAD_CYCLES);
}

TEST_F(QuickTimers, TheTwentyFirstNameIsRefusedAndTheOthersKeepWorking)
{
    for (int i = 0; i < MAX_QTIMERS; ++i)
        QuickTime_Start(("timer " + std::to_string(i)).c_str());
    ReportCapture reports;
    QuickTime_Start("one too many");
    EXPECT_EQ(QuickTime_End("one too many"), 0);
    EXPECT_TRUE(reports.Has("QuickTime_Start() : Too many timers added. Increase MAX_QTIMERS"));
    EXPECT_TRUE(reports.Has("QuickTime_End() : Couldn't match the name to an existing timer\nCheck for case!"));
    EXPECT_EQ(QuickTime_End("TIMER 3"), 0) << "names compare with case";
    // The virtual clock has stood still since the timers were started, so these 1000 cycles are
    // all that "timer 19" measures.
    Spend(1000);
    EXPECT_EQ(QuickTime_End("timer 19"), 1);
    EXPECT_EQ(QuickTime_Find("timer 19")->total, 1000u - QTIMER_OVERHEAD_CYCLES);
}

TEST_F(QuickTimers, ClockMeasuresOneSecondAndAddsOneMegahertz)
{
    ClearOfTheLowWordsEnds();
    const std::int64_t before = HostClockNanoseconds();
    EXPECT_EQ(QvGetCpuClockSpeed(), 201000000u);
    EXPECT_EQ(HostClockNanoseconds() - before, 1000000000);
}

TEST_F(QuickTimers, ClockWaitsForTheCounterToWrapBeforeItsSecond)
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const std::uint64_t now = static_cast<std::uint64_t>(count.QuadPart);
    // Setting the low 32 bits and adding one gives the next wrap. Starting half a second before
    // it, a one-second measurement would run across the wrap.
    const std::uint64_t halfASecondBeforeTheWrap = (now | 0xFFFFFFFFu) + 1 - kCountsPerSecond / 2;
    if (halfASecondBeforeTheWrap > now)
        Sleep(static_cast<DWORD>((halfASecondBeforeTheWrap - now) * 1000 / kCountsPerSecond));
    EXPECT_EQ(QvGetCpuClockSpeed(), 201000000u);
}

TEST_F(QuickTimers, ReportAtExitListsEveryTimerInTheLog)
{
    TempHome home;
    // Set before the log is opened and removed afterwards, since the environment is shared by the
    // whole test process.
    setenv("QV_LOG", "1", 1);
    ASSERT_TRUE(QvOpenLog("c:\\error.txt"));
    // Started but never ended, which gives the report a timer without any timing.
    QuickTime_Start("Idle");
    for (int run = 0; run < 2; ++run)
        Time("Mechanics", 1035);
    // This writes the report, so it has to come before the log is closed.
    QvCallAllDestructors();
    QvCloseLog();
    unsetenv("QV_LOG");
    const std::string log = home.Read("c/error.txt");
    // Each run of 1035 cycles counts as 1000, and 1000 / 201000000 Hz is 0.000004975 s. With two
    // runs recorded, the tenth slowest place is still at its initial 0.
    constexpr const char* kLines[] = {
        "PC Clock speed : 201MHz\r\n",
        "\n--- QUICK-TIME REPORT ---\r\n",
        "Idle not timed (QUICKTIME_END() not called)\r\n",
        ("Average Clock Ticks for 'Mechanics' : 1000 cycles\r\n"
         "Time : 0.000004975s\n\r\n"
         "10 Fastest Clock Times:\r\n"
         "\t\t1: 1000 cycles (0)\r\n"
         "\t\t2: 1000 cycles (0)\r\n"),
        ("10 Slowest Clock Times:\r\n"
         "\t\t1: 1000 cycles (0)\r\n"),
        "\t\t10: 0 cycles (1000)\r\n-------------------------------------\r\n",
    };
    for (const char* line : kLines)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
}

// Uses no fixture, so QuickTime_Init is not called. It also depends on the destructors run by
// earlier tests having returned the timers to their state before set-up.
TEST(QuickTimersBeforeSetUp, StartAndEndAreReported)
{
    ReportCapture reports;
    QuickTime_Start("early");
    EXPECT_EQ(QuickTime_End("early"), 0);
    EXPECT_TRUE(reports.Has("QuickTime_Start() : Quick timer not yet initialised"));
}

}  // namespace
