#include "host/win32/clock.h"

#include "host/winmm/timer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Every clock reads the one virtual time, which only moves when it is advanced.
TEST(VirtualClock, AllClocksFollowTheAdvance)
{
    ASSERT_TRUE(HostClockIsVirtual());
    LARGE_INTEGER before;
    QueryPerformanceCounter(&before);
    DWORD ticksBefore = GetTickCount();
    std::uint64_t stampBefore = HostReadTimeStampCounter();
    HostAdvanceVirtualClock(1000);
    LARGE_INTEGER after;
    QueryPerformanceCounter(&after);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(frequency.QuadPart, 3579545);
    EXPECT_EQ(after.QuadPart - before.QuadPart, 3579545);
    EXPECT_EQ(GetTickCount() - ticksBefore, 1000u);
    EXPECT_EQ(timeGetTime(), GetTickCount());
    EXPECT_EQ(HostReadTimeStampCounter() - stampBefore, 200000000u);
}

TEST(VirtualClock, SleepIsTimePassing)
{
    DWORD before = timeGetTime();
    Sleep(250);
    EXPECT_EQ(timeGetTime() - before, 250u);
}

// The calendar starts at midnight on 1 January 2000, a Saturday, and runs with the clock, which
// earlier tests may have moved on already.
TEST(VirtualClock, CalendarStartsAtAFixedMoment)
{
    using namespace std::chrono;
    HostAdvanceVirtualClock(3723004);
    const milliseconds now = duration_cast<milliseconds>(nanoseconds{HostClockNanoseconds()});
    SYSTEMTIME time;
    GetLocalTime(&time);
    const sys_days date = floor<days>(sys_days{2000y / January / 1} + now);
    const year_month_day expected{date};
    const hh_mm_ss<milliseconds> clock{now % days{1}};
    EXPECT_EQ(time.wYear, static_cast<int>(expected.year()));
    EXPECT_EQ(time.wMonth, static_cast<unsigned>(expected.month()));
    EXPECT_EQ(time.wDay, static_cast<unsigned>(expected.day()));
    EXPECT_EQ(time.wDayOfWeek, weekday{date}.c_encoding());
    EXPECT_EQ(time.wHour, clock.hours().count());
    EXPECT_EQ(time.wMinute, clock.minutes().count());
    EXPECT_EQ(time.wSecond, clock.seconds().count());
    EXPECT_EQ(time.wMilliseconds, clock.subseconds().count());
}

}  // namespace
