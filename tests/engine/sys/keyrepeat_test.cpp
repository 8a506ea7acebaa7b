#include "engine/sys/keyrepeat.h"

#include "host/win32/clock.h"
#include "host/win32/keyboard.h"

#include <gtest/gtest.h>

namespace {

constexpr int kA = 'A';
constexpr int kB = 'B';

// The keys held from a moment of the virtual clock on, and the key the menus are to act on.
struct KeyStep {
    int at;
    int held;
    int reported;
};

void RunKeys(const KeyStep* steps, int count)
{
    HostReleaseAllKeys();
    const std::int64_t start = HostClockNanoseconds() + 1000000000;
    int shift = 0;
    for (int i = 0; i < count; ++i) {
        HostSetVirtualClock(start + static_cast<std::int64_t>(steps[i].at) * 1000000);
        HostReleaseAllKeys();
        if (steps[i].held != 0)
            HostSetKeyState(steps[i].held, true);
        EXPECT_EQ(ReadMenuKey(&shift), steps[i].reported) << "at " << steps[i].at << " ms";
    }
    HostReleaseAllKeys();
    ReadMenuKey(&shift);
}

// A held key counts at once, again once more than 500 ms have passed, then each time more than
// 130 ms have passed; it is tested only when asked.
TEST(MenuKeyRepeat, AHeldKeyRepeatsAfterHalfASecondAndThenEvery130Milliseconds)
{
    const KeyStep kSteps[] = {
        {0, kA, kA},   {23, kA, 0},   {500, kA, 0},  {501, kA, kA}, {600, kA, 0},
        {631, kA, 0},  {632, kA, kA}, {762, kA, 0},  {763, kA, kA}, {900, kA, kA},
    };
    RunKeys(kSteps, static_cast<int>(std::size(kSteps)));
}

TEST(MenuKeyRepeat, ANewKeyOrTheSameKeyPressedAgainCountsAtOnceAndStartsTheDelayAgain)
{
    const KeyStep kSteps[] = {
        {0, kA, kA},   {100, 0, 0},   {110, kA, kA}, {120, kB, kB},
        {300, kB, 0},  {620, kB, 0},  {621, kB, kB}, {700, kA, kA}, {1000, kA, 0},
    };
    RunKeys(kSteps, static_cast<int>(std::size(kSteps)));
}

TEST(MenuKeyRepeat, TheWallClockCountsMilliseconds)
{
    const DWORD before = GetMilliseconds();
    HostSetVirtualClock(HostClockNanoseconds() + 1234000000);
    EXPECT_EQ(GetMilliseconds() - before, 1234u);
}

}  // namespace
