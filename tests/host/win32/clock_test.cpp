#include "host/win32/clock.h"

#include "host/winmm/timer.h"

#include <gtest/gtest.h>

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

TEST(VirtualClock, CalendarStartsAtAFixedMoment)
{
    HostAdvanceVirtualClock(3723004);
    SYSTEMTIME time;
    GetLocalTime(&time);
    EXPECT_EQ(time.wYear, 2000);
    EXPECT_EQ(time.wMonth, 1);
    EXPECT_EQ(time.wDay, 1);
    EXPECT_EQ(time.wDayOfWeek, 6);
    EXPECT_EQ(time.wHour, 1);
    EXPECT_EQ(time.wMinute, 2);
    EXPECT_EQ(time.wSecond, 3);
    EXPECT_EQ(time.wMilliseconds, 4);
}

}  // namespace
