/*
 * Runs multimedia timer events on a virtual clock that the tests advance by hand, so the expected
 * times are exact. Callbacks note the time and their user value in globals, which the fixture
 * clears before each test and the tests read once the advance has returned. Periodic events would
 * go on firing in later tests, so each test that starts one also kills it.
 */
#include "host/winmm/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::vector<DWORD> gFiredAt;
std::vector<DWORD_PTR> gFiredUser;
// Turns false at the first callback that runs on another thread and then stays false, since each
// result is combined with the one before.
bool gOnTimerThread = true;

void Record(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    // During an advance the clock stands at the event's own deadline, not at the end of the
    // advance.
    gFiredAt.push_back(timeGetTime());
    gFiredUser.push_back(user);
    gOnTimerThread = gOnTimerThread && HostIsTimerThread();
}

class MultimediaTimer : public testing::Test {
protected:
    void SetUp() override
    {
        gFiredAt.clear();
        gFiredUser.clear();
    }
};

TEST_F(MultimediaTimer, EventsFireAtTheirDeadlinesInOrderOnTheTimerThread)
{
    DWORD start = timeGetTime();
    UINT periodic = timeSetEvent(30, 0, Record, 1, TIME_PERIODIC);
    UINT once = timeSetEvent(45, 0, Record, 2, TIME_ONESHOT);
    ASSERT_NE(periodic, 0u);
    ASSERT_NE(once, 0u);
    HostAdvanceVirtualClock(100);
    // The periodic event falls due at 30, 60 and 90, with the one-shot at 45 in between; the next
    // would be at 120, past the advance of 100.
    std::vector<DWORD> expectedAt{start + 30, start + 45, start + 60, start + 90};
    EXPECT_EQ(gFiredAt, expectedAt);
    EXPECT_EQ(gFiredUser, (std::vector<DWORD_PTR>{1, 2, 1, 1}));
    EXPECT_TRUE(gOnTimerThread);
    EXPECT_EQ(timeGetTime(), start + 100);
    EXPECT_EQ(timeKillEvent(periodic), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(once), MMSYSERR_INVALPARAM) << "a one-shot event is gone once fired";
}

// What the main loop's idle wait looks at: the callbacks that have returned, and how long until
// the next event (none once the last one is killed or fired).
TEST_F(MultimediaTimer, TellsCallbacksRunAndTheTimeToTheNextEvent)
{
    // -1 means that no event is pending.
    ASSERT_EQ(HostNanosecondsToNextTimerEvent(), -1);
    const DWORD before = HostTimerCallbacksRun();
    UINT periodic = timeSetEvent(30, 0, Record, 1, TIME_PERIODIC);
    EXPECT_EQ(HostNanosecondsToNextTimerEvent(), 30 * 1000000);
    HostAdvanceVirtualClock(40);
    EXPECT_EQ(HostTimerCallbacksRun(), before + 1);
    // The event fired at 30 and is next due at 60; the clock stands at 40, which leaves 20 ms.
    EXPECT_EQ(HostNanosecondsToNextTimerEvent(), 20 * 1000000);
    UINT once = timeSetEvent(5, 0, Record, 2, TIME_ONESHOT);
    EXPECT_EQ(HostNanosecondsToNextTimerEvent(), 5 * 1000000);
    HostAdvanceVirtualClock(100);
    // This advance runs from 40 to 140: the one-shot fires at 45 and the periodic event at 60, 90
    // and 120. With the earlier callback that makes five.
    EXPECT_EQ(HostTimerCallbacksRun(), before + 5);
    EXPECT_EQ(timeKillEvent(periodic), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(once), MMSYSERR_INVALPARAM);
    EXPECT_EQ(HostNanosecondsToNextTimerEvent(), -1);
}

TEST_F(MultimediaTimer, KilledEventNeverFires)
{
    UINT id = timeSetEvent(10, 0, Record, 0, TIME_PERIODIC);
    HostAdvanceVirtualClock(25);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    HostAdvanceVirtualClock(100);
    // It fired at 10 and 20, before the kill at 25.
    EXPECT_EQ(gFiredAt.size(), 2u);
}

TEST_F(MultimediaTimer, RefusesWhatItCannotTime)
{
    // A refused event gets the id 0, here for no delay, too long a delay and no callback.
    EXPECT_EQ(timeSetEvent(0, 0, Record, 0, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(1000001, 0, Record, 0, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

// A callback that arms the next event itself runs a chain that the advance follows.
void Rearm(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    gFiredAt.push_back(timeGetTime());
    // The time is noted first, so the fifth call sees a size of 5 and ends the chain.
    if (gFiredAt.size() < 5)
        timeSetEvent(7, 0, Rearm, 0, TIME_ONESHOT);
}

TEST_F(MultimediaTimer, ChainsOfOneShotEventsFollowTheClock)
{
    DWORD start = timeGetTime();
    timeSetEvent(7, 0, Rearm, 0, TIME_ONESHOT);
    // One advance must also pick up events armed while it runs: five steps of 7 end at 35, well
    // inside 1000.
    HostAdvanceVirtualClock(1000);
    EXPECT_EQ(gFiredAt, (std::vector<DWORD>{start + 7, start + 14, start + 21, start + 28, start + 35}));
}

}  // namespace
