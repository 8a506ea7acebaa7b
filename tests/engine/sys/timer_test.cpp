/*
 * Drives the one global timer by moving a virtual clock and checking when its callback ran, on
 * which thread and at what priority. The callbacks append to lists at file scope, which the tests
 * read back once HostAdvanceVirtualClock has returned. The third argument of the start chooses the
 * kind of timer: zero ticks every period, anything else is a rate in ticks per second, with the
 * period used just for the first wait. A timer has to be stopped before the next one can start, so
 * the fixture clears the lists before each test and stops the timer after it.
 */
#include "engine/sys/timer.h"

#include "engine/sys/destruct.h"
#include "host/win32/clock.h"
#include "host/win32/process.h"
#include "host/winmm/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<DWORD> gTicks;
std::vector<std::thread::id> gTickThreads;
std::vector<DWORD> gOtherTicks;
// Holds the priority seen by the latest tick. SetUp does not reset it, so read it only after a
// tick has run in the same test.
int gTickPriority = THREAD_PRIORITY_NORMAL;

void RecordTick()
{
    gTicks.push_back(timeGetTime());
    gTickThreads.push_back(std::this_thread::get_id());
    gTickPriority = GetThreadPriority(GetCurrentThread());
}

// A tick that takes 30 ms of the clock.
void RecordSlowTick()
{
    RecordTick();
    Sleep(30);
}

void RecordOtherTick()
{
    gOtherTicks.push_back(timeGetTime());
}

class Timer : public testing::Test {
protected:
    void SetUp() override
    {
        gTicks.clear();
        gTickThreads.clear();
        gOtherTicks.clear();
    }
    // The timer's clean-up, registered by its start, stops it.
    void TearDown() override { QvCallAllDestructors(); }
};

// baseWait is 1000 / rate cut to whole milliseconds: rate 43 gives 23.26, so 23, while 25 and 50
// divide evenly into 40 and 20.
struct RateCase {
    UINT rate;
    UINT period;
    int baseWait;
};

class ExactRate : public Timer, public testing::WithParamInterface<RateCase> {};

// The system timer waits whole milliseconds: the rate comes from single waits of one millisecond
// more or less whenever the drift passes a millisecond, and averages out to the rate itself.
TEST_P(ExactRate, WholeMillisecondWaitsAverageToTheRate)
{
    const RateCase& c = GetParam();
    DWORD start = timeGetTime();
    ASSERT_TRUE(QvStartTimerprocedure(c.period, RecordTick, c.rate));
    // The first tick comes after the period and the one numbered rate * 10 ten seconds later, so
    // the clock has to cover both stretches.
    HostAdvanceVirtualClock(c.period + 10000);
    ASSERT_FALSE(gTicks.empty());
    EXPECT_EQ(gTicks[0], start + c.period);
    EXPECT_EQ(gTickPriority, THREAD_PRIORITY_HIGHEST);
    bool lastWasCorrection = false;
    for (size_t i = 1; i < gTicks.size(); ++i) {
        int wait = static_cast<int>(gTicks[i] - gTicks[i - 1]);
        ASSERT_GE(wait, c.baseWait - 1) << "tick " << i;
        ASSERT_LE(wait, c.baseWait + 1) << "tick " << i;
        bool correction = wait != c.baseWait;
        // At rate 43 each wait of 23 ms falls about 0.26 ms short, so a wait of 24 is due roughly
        // every fourth tick. Two corrections running would mean that the drift is overcorrected.
        EXPECT_FALSE(correction && lastWasCorrection) << "two corrections in a row at tick " << i;
        lastWasCorrection = correction;
    }
    // Ten seconds' worth of ticks take ten seconds, to the millisecond the waits are made of.
    ASSERT_GT(gTicks.size(), c.rate * 10);
    EXPECT_NEAR(static_cast<int>(gTicks[c.rate * 10] - gTicks[0]), 10000, 1);
    // The interval counts about 3579 units to the millisecond; the integer division drops the
    // remainder and leaves the whole milliseconds between the last two ticks.
    EXPECT_EQ(QvGetLastTimerInterval() / 3579, static_cast<DWORD>(gTicks.back() - gTicks[gTicks.size() - 2]));
}

INSTANTIATE_TEST_SUITE_P(Rates, ExactRate,
                         testing::Values(RateCase{43, 33, 23}, RateCase{25, 33, 40},
                                         RateCase{50, 33, 20}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                             return "Rate" + std::to_string(info.param.rate);
                         });

TEST_F(Timer, PeriodicTimerTicksEveryPeriod)
{
    DWORD start = timeGetTime();
    ASSERT_TRUE(QvStartTimerprocedure(40, RecordTick, 0));
    HostAdvanceVirtualClock(200);
    // A tick due exactly when the advance ends still runs, hence five ticks in 200 ms and not
    // four.
    EXPECT_EQ(gTicks, (std::vector<DWORD>{start + 40, start + 80, start + 120, start + 160, start + 200}));
    EXPECT_EQ(gTickPriority, THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(QvGetAverageInterruptPercentage(), 0);
}

// Overruns of 60 % of the period, counted from the 31st tick, slow a periodic timer down by
// 10 ms once they make up a tenth of the ticks: at the 34th.
TEST_F(Timer, PeriodicTimerThatKeepsOverrunningIsRestartedSlower)
{
    ASSERT_TRUE(QvStartTimerprocedure(40, RecordSlowTick, 0));
    HostAdvanceVirtualClock(1400);
    // The tick sleeps 30 ms of a 40 ms period, which is 75 %. The 34th tick starts at 1360 ms and
    // returns at 1390, so the slower timer has not ticked yet at 1400.
    EXPECT_EQ(QvGetAverageInterruptPercentage(), 75);
    HostAdvanceVirtualClock(400);
    ASSERT_GE(gTicks.size(), 36u);
    // Three overruns in 33 ticks are 9 %, still under a tenth; the fourth makes 4 in 34, nearly 12
    // %, and brings on the restart.
    EXPECT_EQ(gTicks[33] - gTicks[0], 33u * 40u);
    EXPECT_EQ(gTicks[34] - gTicks[33], 30u + 50u) << "restarted when the 34th tick returned";
    EXPECT_EQ(gTicks[35] - gTicks[34], 50u);
    EXPECT_EQ(gTicks.back() - gTicks[35], 50u * (gTicks.size() - 36)) << "60 % of 50 ms is no overrun";
    EXPECT_TRUE(QvIsTimerRunning());
}

// Each screen starts its own timer: the ticks of the one stopped before are not in its figure.
TEST_F(Timer, ANewTimerMeasuresOnlyItsOwnTicks)
{
    ASSERT_TRUE(QvStartTimerprocedure(40, RecordSlowTick, 0));
    HostAdvanceVirtualClock(400);
    ASSERT_GT(QvGetAverageInterruptPercentage(), 0);
    // Stops the first timer, without which the second start would be refused.
    QvCallAllDestructors();
    ASSERT_TRUE(QvStartTimerprocedure(40, RecordTick, 0));
    HostAdvanceVirtualClock(40);
    EXPECT_EQ(QvGetAverageInterruptPercentage(), 0);
}

TEST_F(Timer, ExactRateTimerIsNeverRestarted)
{
    ASSERT_TRUE(QvStartTimerprocedure(33, RecordSlowTick, 25));
    // One tick after 33 ms and a hundred more 40 ms apart make 101. These ticks use 75 % of their
    // interval, enough to get a periodic timer slowed down.
    HostAdvanceVirtualClock(33 + 40 * 100);
    ASSERT_EQ(gTicks.size(), 101u);
    for (size_t i = 1; i < gTicks.size(); ++i)
        ASSERT_LE(gTicks[i] - gTicks[i - 1], 41u) << "tick " << i;
}

TEST_F(Timer, TicksDueInsideTheSectionRunOnceOnLeavingIt)
{
    ASSERT_TRUE(QvStartTimerprocedure(10, RecordTick, 0));
    QvEnterCriticalSection();
    // Ticks fall due at 10, 20, 30, 40 and 50 ms, yet leaving the section runs a single one for
    // all five.
    HostAdvanceVirtualClock(55);
    EXPECT_TRUE(gTicks.empty());
    QvExitCriticalSection();
    ASSERT_EQ(gTicks.size(), 1u);
    EXPECT_EQ(gTickThreads[0], std::this_thread::get_id()) << "the held-back tick runs on the thread leaving";
    QvEnterCriticalSection();
    QvExitCriticalSection();
    EXPECT_EQ(gTicks.size(), 1u) << "entering forgets nothing owed, leaving runs nothing more";
    // The clock goes from 55 to 65 ms, past the regular tick at 60, which runs on the timer's own
    // thread again.
    HostAdvanceVirtualClock(10);
    ASSERT_EQ(gTicks.size(), 2u);
    EXPECT_NE(gTickThreads[1], std::this_thread::get_id());
}

TEST_F(Timer, FractionMeasuresTheTickIntervalAndStopsAtOne)
{
    ASSERT_TRUE(QvStartTimerprocedure(40, RecordTick, 0));
    HostAdvanceVirtualClock(80);
    EXPECT_LE(QvGetTimerFraction(), 1);
    HostAdvanceVirtualClock(20);
    // The fraction is fixed point with 65536 for a whole interval: 20 of 40 ms gives 32768, and 39
    // of 40 gives 63897.6, so about 63898.
    EXPECT_NEAR(QvGetTimerFraction(), 32768, 2);
    HostAdvanceVirtualClock(19);
    EXPECT_NEAR(QvGetTimerFraction(), 63898, 2);
    QvEnterCriticalSection();
    // No tick can run inside the section, so the time since the last one grows to 139 ms, well
    // past the interval, and the fraction must stay at its limit.
    HostAdvanceVirtualClock(100);
    EXPECT_EQ(QvGetTimerFraction(), 65536);
    QvExitCriticalSection();
}

TEST_F(Timer, SecondStartIsRefusedAndStopsOnlyOnce)
{
    ASSERT_TRUE(QvStartTimerprocedure(33, RecordTick, 43));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(QvStartTimerprocedure(33, RecordOtherTick, 43));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("interrupt already set,\ncannot have another!!!"),
              std::string::npos);
    HostAdvanceVirtualClock(100);
    // The first timer goes on undisturbed, with ticks at about 33, 56 and 79 ms; the fourth would
    // come after 102.
    EXPECT_EQ(gTicks.size(), 3u);
    EXPECT_TRUE(gOtherTicks.empty());
    EXPECT_TRUE(QvIsTimerRunning());
    EXPECT_TRUE(QvStopTimerProcedure());
    EXPECT_FALSE(QvIsTimerRunning());
    EXPECT_FALSE(QvStopTimerProcedure());
    EXPECT_EQ(QvGetAverageInterruptPercentage(), -1);
}

// A start soon after a stop must not meet the old timer's pending event, which would start a
// second chain of ticks.
TEST_F(Timer, StopCancelsThePendingExactRateEvent)
{
    ASSERT_TRUE(QvStartTimerprocedure(33, RecordTick, 43));
    // The tick at 33 ms has already armed the next one for about 56 ms, so an event is pending
    // when the stop comes at 40.
    HostAdvanceVirtualClock(40);
    ASSERT_EQ(gTicks.size(), 1u);
    ASSERT_TRUE(QvStopTimerProcedure());
    DWORD restart = timeGetTime();
    ASSERT_TRUE(QvStartTimerprocedure(33, RecordOtherTick, 43));
    HostAdvanceVirtualClock(200);
    EXPECT_EQ(gTicks.size(), 1u);
    ASSERT_FALSE(gOtherTicks.empty());
    EXPECT_EQ(gOtherTicks[0], restart + 33);
    // The shortest proper wait at rate 43 is 22 ms. Ticks from a second chain would fall between
    // these and leave smaller gaps.
    for (size_t i = 1; i < gOtherTicks.size(); ++i)
        EXPECT_GE(gOtherTicks[i] - gOtherTicks[i - 1], 22u);
}

TEST_F(Timer, BadStartsAreReported)
{
    testing::internal::CaptureStderr();
    // One start yields both messages: the range check only reports, and the zero period still goes
    // on to the system call, whose failure makes the start return false.
    EXPECT_FALSE(QvStartTimerprocedure(0, RecordTick, 0));
    std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find("'uInterruptPeriod >= 1 && uInterruptPeriod <= 1000' FAILED!!!"), std::string::npos);
    EXPECT_NE(reports.find("timeSetEvent() failed!"), std::string::npos);
    EXPECT_FALSE(QvIsTimerRunning());

    testing::internal::CaptureStderr();
    // A null function is reported too, but the timer starts all the same and its ticks call
    // nothing.
    EXPECT_TRUE(QvStartTimerprocedure(20, nullptr, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ARGH - 'pFunc' == NULL"), std::string::npos);
    HostAdvanceVirtualClock(100);
    EXPECT_TRUE(gTicks.empty());
}

TEST_F(Timer, HeldBackTickOfAStoppedTimerIsReportedNotRun)
{
    ASSERT_TRUE(QvStartTimerprocedure(20, RecordTick, 0));
    QvEnterCriticalSection();
    HostAdvanceVirtualClock(20);
    // Stopping takes the function away while a tick is still owed, so leaving the section finds
    // nothing to call.
    QvStopTimerProcedure();
    testing::internal::CaptureStderr();
    QvExitCriticalSection();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Argh - interrupt enabled but no function to call!!!"),
              std::string::npos);
    EXPECT_TRUE(gTicks.empty());
}

TEST_F(Timer, MillisecondsFollowThePerformanceCounter)
{
    DWORD before = QvGetMilliseconds();
    HostAdvanceVirtualClock(1234);
    EXPECT_NEAR(QvGetMilliseconds() - before, 1234u, 1);
}

}  // namespace
