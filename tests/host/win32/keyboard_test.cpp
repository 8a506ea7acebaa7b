#include "host/win32/keyboard.h"

#include "host/win32/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Keyboard, HighBitWhileDownLowBitOncePerPress)
{
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    HostSetKeyState(VK_ESCAPE, true);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_ESCAPE)), 0x8001);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_ESCAPE)), 0x8000);
    HostSetKeyState(VK_ESCAPE, true);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_ESCAPE)), 0x8000) << "a repeat is not a press";
    HostSetKeyState(VK_ESCAPE, false);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

TEST(Keyboard, PressAndReleaseBetweenReadsStillCounts)
{
    HostSetKeyState(VK_F10, true);
    HostSetKeyState(VK_F10, false);
    EXPECT_EQ(GetAsyncKeyState(VK_F10), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_F10), 0);
}

// A key the window system lets go sooner than 50 ms after it went down still reads as down, to
// every poll, until it has lasted 50 ms; one held longer goes up as it is let go. The key
// messages and the key held now follow the window system at once.
TEST(Keyboard, AShortPressReadsAsDownUntilItHasLastedFiftyMilliseconds)
{
    ASSERT_TRUE(HostClockIsVirtual());
    HostReleaseAllKeys();
    constexpr std::int64_t kMs = 1'000'000;
    const std::int64_t start = HostClockNanoseconds() + kMs;
    HostSetVirtualClock(start);
    HostKeyEvent(VK_DOWN, true);
    HostSetVirtualClock(start + 5 * kMs);
    HostKeyEvent(VK_DOWN, false);
    EXPECT_FALSE(HostIsKeyDown(VK_DOWN));
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_DOWN)), 0x8001);
    HostSetVirtualClock(start + 49 * kMs);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_DOWN)), 0x8000);
    BYTE keys[256];
    GetKeyboardState(keys);
    EXPECT_EQ(keys[VK_DOWN] & 0x80, 0x80);
    HostSetVirtualClock(start + 50 * kMs);
    EXPECT_EQ(GetAsyncKeyState(VK_DOWN), 0);

    HostKeyEvent(VK_LSHIFT, true);
    HostSetVirtualClock(start + 60 * kMs);
    HostKeyEvent(VK_LSHIFT, false);
    EXPECT_EQ(static_cast<std::uint16_t>(GetKeyState(VK_SHIFT)) & 0x8000, 0x8000) << "the combined key is held with it";
    HostSetVirtualClock(start + 100 * kMs);
    EXPECT_EQ(static_cast<std::uint16_t>(GetKeyState(VK_SHIFT)) & 0x8000, 0);

    HostKeyEvent(VK_UP, true);
    HostSetVirtualClock(start + 200 * kMs);
    HostKeyEvent(VK_UP, false);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_UP)), 0x0001) << "a long press goes up at once";

    HostKeyEvent(VK_LEFT, true);
    HostReleaseAllKeys();
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_LEFT)) & 0x8000, 0) << "losing the focus lets every key go";
}

// A key let go and pressed again reads as up for 30 ms between the two presses: the second press
// is put off until then, reads as down for at least 30 ms and until it has lasted 50 ms, and is
// forgotten with the rest when the keyboard is let go.
TEST(Keyboard, AReleaseBeforeTheNextPressReadsAsUpForThirtyMilliseconds)
{
    ASSERT_TRUE(HostClockIsVirtual());
    HostReleaseAllKeys();
    constexpr std::int64_t kMs = 1'000'000;
    const std::int64_t start = HostClockNanoseconds() + kMs;
    const auto at = [start](int ms) { HostSetVirtualClock(start + ms * kMs); };
    const auto down = [](int key) { return (static_cast<std::uint16_t>(GetAsyncKeyState(key)) & 0x8000) != 0; };
    // The window system's events and the polls' reads of L, in time order.
    struct Step {
        int at;
        enum { Press, Release, ReadsDown, ReadsUp } what;
    };
    const Step kSteps[] = {
        {0, Step::Press},    {5, Step::Release},  {49, Step::ReadsDown},  {50, Step::ReadsUp},
        {60, Step::Press},   {70, Step::Release}, {79, Step::ReadsUp},    {80, Step::ReadsDown},
        {109, Step::ReadsDown}, {110, Step::ReadsUp},
    };
    for (const Step& step : kSteps) {
        at(step.at);
        if (step.what == Step::Press || step.what == Step::Release)
            HostKeyEvent('L', step.what == Step::Press);
        else
            EXPECT_EQ(down('L'), step.what == Step::ReadsDown) << "at " << step.at << " ms";
    }

    at(200);
    HostKeyEvent(VK_LSHIFT, true);
    at(300);
    HostKeyEvent(VK_LSHIFT, false);
    at(310);
    HostKeyEvent(VK_LSHIFT, true);
    at(320);
    EXPECT_FALSE(down(VK_SHIFT)) << "the combined key reads as its side does";
    at(330);
    EXPECT_TRUE(down(VK_SHIFT));
    HostReleaseAllKeys();
    EXPECT_FALSE(down(VK_LSHIFT));

    at(400);
    HostKeyEvent('M', true);
    HostKeyEvent('M', false);
    HostKeyEvent('M', true);
    HostReleaseAllKeys();
    at(490);
    EXPECT_FALSE(down('M')) << "a press put off is forgotten when the keyboard is let go";
}

TEST(Keyboard, EitherSideHoldsTheCombinedKey)
{
    HostSetKeyState(VK_LSHIFT, true);
    HostSetKeyState(VK_RSHIFT, true);
    HostSetKeyState(VK_LSHIFT, false);
    EXPECT_TRUE(HostIsKeyDown(VK_SHIFT));
    HostSetKeyState(VK_RSHIFT, false);
    EXPECT_FALSE(HostIsKeyDown(VK_SHIFT));
    EXPECT_EQ(HostMessageKey(VK_RMENU), VK_MENU);
    EXPECT_EQ(HostMessageKey('Q'), 'Q');
}

TEST(Keyboard, CodesOutsideTheTableReadAsUp)
{
    for (int code : {-1, 256, 100000}) {
        HostSetKeyState(code, true);
        EXPECT_EQ(GetAsyncKeyState(code), 0) << code;
    }
}

}  // namespace
