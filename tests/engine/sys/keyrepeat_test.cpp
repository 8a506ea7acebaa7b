#include "engine/sys/keyrepeat.h"

#include "host/win32/clock.h"
#include "host/win32/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// A key as the window system reports it: down at one moment, up at another, in milliseconds.
struct WindowKeyPress {
    int key;
    int down;
    int up;
};

// The keys the front end's tick acts on, read every 23 ms from the given moment on, while the
// window system presses and lets go of the keys given.
std::string MenuKeysAtTicks(const std::vector<WindowKeyPress>& presses, int firstTick)
{
    struct Event {
        int at;
        int key;
        bool down;
    };
    std::vector<Event> events;
    for (const WindowKeyPress& press : presses) {
        events.push_back({press.down, press.key, true});
        events.push_back({press.up, press.key, false});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    HostReleaseAllKeys();
    int shift = 0;
    ReadMenuKey(&shift);
    const std::int64_t start = HostClockNanoseconds() + 1000000000;
    constexpr int kTickMs = 23;
    std::string reported;
    std::size_t next = 0;
    for (int tick = firstTick; tick < events.back().at + 200; tick += kTickMs) {
        for (; next < events.size() && events[next].at <= tick; ++next) {
            HostSetVirtualClock(start + static_cast<std::int64_t>(events[next].at) * 1000000);
            HostKeyEvent(events[next].key, events[next].down);
        }
        HostSetVirtualClock(start + static_cast<std::int64_t>(tick) * 1000000);
        if (const int key = ReadMenuKey(&shift))
            reported += static_cast<char>(key);
    }
    return reported;
}

// However the tick falls against the keys, the menus act once on every press: a tap shorter than a
// tick, and each of two presses of the same key with a short release between them, as a fast
// typist's doubled letter comes.
TEST(MenuKeyRepeat, EveryPressTheWindowSystemReportsCountsOnceWhereverTheTicksFall)
{
    struct Case {
        const char* what;
        std::vector<WindowKeyPress> presses;
        const char* reported;
    };
    const Case kCases[] = {
        {"a tap of 5 ms", {{kA, 3, 8}}, "A"},
        {"two taps of 5 ms 30 ms apart", {{kA, 0, 5}, {kA, 30, 35}}, "AA"},
        {"pressed again 10 ms after a long press", {{kA, 0, 200}, {kA, 210, 240}}, "AA"},
        {"pressed again 100 ms on", {{kA, 0, 60}, {kA, 100, 160}}, "AA"},
        {"HELLO at 51 ms a key, 25 ms each",
         {{'H', 0, 25}, {'E', 51, 76}, {'L', 102, 127}, {'L', 153, 178}, {'O', 204, 229}},
         "HELLO"},
        {"GOOD at 51 ms a key, 25 ms each", {{'G', 0, 25}, {'O', 51, 76}, {'O', 102, 127}, {'D', 153, 178}}, "GOOD"},
        {"a different key while one is held", {{kB, 0, 100}, {kA, 50, 150}}, "BA"},
    };
    for (const Case& test : kCases) {
        for (int firstTick = 0; firstTick < 23; ++firstTick)
            EXPECT_EQ(MenuKeysAtTicks(test.presses, firstTick), test.reported)
                << test.what << ", the first tick at " << firstTick << " ms";
    }
}

TEST(MenuKeyRepeat, TheWallClockCountsMilliseconds)
{
    const DWORD before = GetMilliseconds();
    HostSetVirtualClock(HostClockNanoseconds() + 1234000000);
    EXPECT_EQ(GetMilliseconds() - before, 1234u);
}

}  // namespace
