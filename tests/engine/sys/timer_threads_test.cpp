#include "engine/sys/debug.h"
#include "engine/sys/rand.h"
#include "engine/sys/timer.h"
#include "host/winmm/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

constexpr unsigned kTickSeed = 77;
constexpr unsigned kMainSeed = 5;
std::atomic<bool> gSeedTicks{false};
std::vector<int> gTickDraws;
std::vector<std::thread::id> gDrawThreads;

void DrawingTick()
{
    if (gSeedTicks.exchange(false))
        QvSrand(kTickSeed);
    gTickDraws.push_back(QvRand());
    gDrawThreads.push_back(std::this_thread::get_id());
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
        gTickDraws.clear();
        gDrawThreads.clear();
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

// An exact-rate callback arms its successor before it ticks, so killing the pending event does
// not cover the tick in flight: stopping waits for it, or it would go on writing the timer's
// bookkeeping while the stop resets it.
TEST_F(Section, StoppingWaitsForAnExactRateTickInFlight)
{
    ASSERT_TRUE(QvStartTimerprocedure(33, SlowTick, 30));
    std::thread harness([] { HostAdvanceVirtualClock(33); });
    while (!gTickStarted)
        std::this_thread::yield();
    QvStopTimerProcedure();
    EXPECT_TRUE(gTickFinished);
    harness.join();
    EXPECT_EQ(HostNanosecondsToNextTimerEvent(), -1);
}

// Stops that fall at any point of a tick: ticks keep falling due on the timer thread while the
// main thread starts and stops the timer over and over. No stop may wait on a tick that waits on
// it, and no tick may run, nor any event be left, once its stop has returned.
TEST_F(Section, StopsAmongTicksNeitherHangNorLeaveATickBehind)
{
    std::atomic<bool> done{false};
    std::thread harness([&done] {
        while (!done)
            HostAdvanceVirtualClock(1);
    });
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        gTickCount = 0;
        if (!QvStartTimerprocedure(1, CountTick, round % 2 == 0 ? 0 : 500)) {
            ADD_FAILURE() << "the timer did not start in round " << round;
            break;
        }
        while (gTickCount == 0)
            std::this_thread::yield();
        QvStopTimerProcedure();
        EXPECT_EQ(HostNanosecondsToNextTimerEvent(), -1) << "an event outlived the stop of round " << round;
        const int afterStop = gTickCount;
        for (int k = 0; k < 100; ++k)
            std::this_thread::yield();
        EXPECT_EQ(gTickCount, afterStop) << "a tick ran after the stop of round " << round;
    }
    done = true;
    harness.join();
    EXPECT_EQ(HostNanosecondsToNextTimerEvent(), -1);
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

// A tick held back by the section runs on the main thread as it leaves, and draws the next
// numbers of the ticks' stream all the same; the main thread's own stream goes on untouched.
TEST_F(Section, AHeldBackTickDrawsFromTheTicksStream)
{
    QvSrand(kTickSeed);
    std::vector<int> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(QvRand());
    QvSrand(kMainSeed);
    const int mainNext = QvRand();
    QvSrand(kMainSeed);

    gSeedTicks = true;
    ASSERT_TRUE(QvStartTimerprocedure(10, DrawingTick, 0));
    HostAdvanceVirtualClock(10);
    QvEnterCriticalSection();
    HostAdvanceVirtualClock(10);
    QvExitCriticalSection();
    HostAdvanceVirtualClock(10);
    QvStopTimerProcedure();

    ASSERT_EQ(gDrawThreads.size(), 3u);
    EXPECT_NE(gDrawThreads[0], std::this_thread::get_id());
    EXPECT_EQ(gDrawThreads[1], std::this_thread::get_id());
    EXPECT_EQ(gTickDraws, expected);
    EXPECT_EQ(QvRand(), mainNext);
}

}  // namespace
