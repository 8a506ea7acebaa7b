#include "engine/sys/qtime.h"

#include "engine/sys/destruct.h"
#include "support/report_capture.h"
#include "host/win32/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::int64_t kNanosecondsPerCycle = 1000000000 / kHostTimeStampFrequency;

// Moves the virtual clock on by a number of time-stamp cycles.
void Spend(std::int64_t cycles)
{
    HostSetVirtualClock(HostClockNanoseconds() + cycles * kNanosecondsPerCycle);
}

void Time(const char* name, std::int64_t cycles)
{
    QuickTime_Start(name);
    Spend(cycles);
    ASSERT_EQ(QuickTime_End(name), 1);
}

class QuickTimers : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HostClockIsVirtual())
            GTEST_SKIP() << "needs the headless clock";
        QuickTime_Init();
    }
    void TearDown() override { QvCallAllDestructors(); }
};

TEST_F(QuickTimers, TimesLessTheirOwnCostAndRanksThem)
{
    for (std::int64_t cycles : {30, 1035, 535, 100035, 35})
        Time("Mechanics", cycles);
    const QTIMER* timer = QuickTime_Find("Mechanics");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->count, 5u);
    EXPECT_EQ(timer->total, 101500u);
    const std::vector<DWORD> fastest(timer->fastest, timer->fastest + 6);
    const std::vector<DWORD> slowest(timer->slowest, timer->slowest + 6);
    EXPECT_EQ(fastest, (std::vector<DWORD>{0, 0, 500, 1000, 100000, 0xFFFFFFFF}));
    EXPECT_EQ(slowest, (std::vector<DWORD>{100000, 1000, 500, 0, 0, 0}));
}

TEST_F(QuickTimers, ALowWordThatWrapsCountsAcrossTheWrap)
{
    const std::int64_t now = HostClockNanoseconds() / kNanosecondsPerCycle;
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
    Spend(1000);
    EXPECT_EQ(QuickTime_End("timer 19"), 1);
    EXPECT_EQ(QuickTime_Find("timer 19")->total, 1000u - QTIMER_OVERHEAD_CYCLES);
}

TEST_F(QuickTimers, ClockMeasuresOneSecondAndAddsOneMegahertz)
{
    const std::int64_t before = HostClockNanoseconds();
    EXPECT_EQ(QvGetCpuClockSpeed(), 201000000u);
    EXPECT_EQ(HostClockNanoseconds() - before, 1000000000);
}

TEST(QuickTimersBeforeSetUp, StartAndEndAreReported)
{
    ReportCapture reports;
    QuickTime_Start("early");
    EXPECT_EQ(QuickTime_End("early"), 0);
    EXPECT_TRUE(reports.Has("QuickTime_Start() : Quick timer not yet initialised"));
}

}  // namespace
