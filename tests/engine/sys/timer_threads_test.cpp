#include "engine/sys/debug.h"
#include "engine/sys/timer.h"
#include "host/winmm/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

std::atomic<int> gTickCount{0};
std::atomic<bool> gTickStarted{false};
std::atomic<bool> gTickFinished{false};

void CountTick()
{
    ++gTickCount;
}

void SlowTick()
{
    gTickStarted = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gTickFinished = true;
}

void ReportingTick()
{
    QvTryBoolFailed("reported inside a tick", __LINE__, "tests/timer");
    ++gTickCount;
}

class Section : public testing::Test {
protected:
    void SetUp() override
    {
        gTickCount = 0;
        gTickStarted = false;
        gTickFinished = false;
    }
    void TearDown() override { QvStopTimerProcedure(); }
};

TEST_F(Section, EnteringWaitsForARunningTick)
{
    ASSERT_TRUE(QvStartTimerprocedure(33, SlowTick, 0));
    std::thread harness([] { HostAdvanceVirtualClock(33); });
    while (!gTickStarted)
        std::this_thread::yield();
    QvEnterCriticalSection();
    EXPECT_TRUE(gTickFinished);
    QvExitCriticalSection();
    harness.join();
}

TEST_F(Section, AReportInsideATickDoesNotDeadlock)
{
    ASSERT_TRUE(QvStartTimerprocedure(33, ReportingTick, 43));
    testing::internal::CaptureStderr();
    HostAdvanceVirtualClock(60);
    std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gTickCount, 2);
    EXPECT_NE(reports.find("reported inside a tick"), std::string::npos);
    QvEnterCriticalSection();
    HostAdvanceVirtualClock(30);
    EXPECT_EQ(gTickCount, 2);
    QvExitCriticalSection();
    EXPECT_EQ(gTickCount, 3);
}

TEST_F(Section, AnotherThreadCannotEndTheMainThreadsSection)
{
    ASSERT_TRUE(QvStartTimerprocedure(33, CountTick, 0));
    QvEnterCriticalSection();
    std::thread([] { QvExitCriticalSection(); }).join();
    HostAdvanceVirtualClock(33);
    EXPECT_EQ(gTickCount, 0);
    QvExitCriticalSection();
    EXPECT_EQ(gTickCount, 1);
}

// The report's own entry waits until the main thread leaves; its exit then leaves only its own.
TEST_F(Section, AReportFromAnotherThreadWaitsAndKeepsTheSectionWhole)
{
    ASSERT_TRUE(QvStartTimerprocedure(33, CountTick, 0));
    testing::internal::CaptureStderr();
    QvEnterCriticalSection();
    std::atomic<bool> reported{false};
    std::thread reporter([&reported] {
        QvTryBoolFailed("reported from the timer side", __LINE__, "tests/timer");
        reported = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    HostAdvanceVirtualClock(33);
    EXPECT_EQ(gTickCount, 0);
    EXPECT_FALSE(reported);
    QvExitCriticalSection();
    reporter.join();
    EXPECT_TRUE(reported);
    EXPECT_EQ(gTickCount, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("reported from the timer side"), std::string::npos);
}

}  // namespace
