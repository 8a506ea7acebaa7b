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

// Each change of a key the window system reports waits until a poll has read the key as it was and
// 15 ms more, so that the reads of one tick read it alike, or until the key has read as it was
// for 250 ms when no poll reads it: a tap, or two, taken in one pump, reads down and up in turn.
// The key messages and the key held now follow the window system at once.
TEST(Keyboard, EachChangeWaitsForAPollToReadTheKeyAsItWas)
{
    ASSERT_TRUE(HostClockIsVirtual());
    HostReleaseAllKeys();
    constexpr std::int64_t kMs = 1'000'000;
    const std::int64_t start = HostClockNanoseconds() + kMs;
    const auto at = [start](int ms) { HostSetVirtualClock(start + ms * kMs); };
    const auto read = [](int key) { return static_cast<std::uint16_t>(GetAsyncKeyState(key)); };

    at(0);
    for (const bool down : {true, false, true, false})
        HostKeyEvent('L', down);
    EXPECT_FALSE(HostIsKeyDown('L'));
    struct Read {
        int at;
        std::uint16_t state;
    };
    for (const Read step : {Read{0, 0x8001}, Read{14, 0x8000}, Read{15, 0}, Read{29, 0}, Read{30, 0x8000},
                            Read{44, 0x8000}, Read{45, 0}, Read{200, 0}}) {
        at(step.at);
        EXPECT_EQ(read('L'), step.state) << "at " << step.at << " ms";
    }

    HostKeyEvent('M', true);
    HostKeyEvent('M', false);
    HostKeyEvent('N', true);
    HostKeyEvent('N', false);
    at(449);
    BYTE keys[256];
    GetKeyboardState(keys);
    EXPECT_EQ(keys[int{'M'}] & 0x80, 0x80) << "a change no poll has read the key before waits 250 ms";
    at(450);
    EXPECT_EQ(read('N') & 0x8000, 0);

    HostKeyEvent(VK_UP, true);
    EXPECT_EQ(read(VK_UP) & 0x8000, 0x8000);
    at(600);
    HostKeyEvent(VK_UP, false);
    EXPECT_EQ(read(VK_UP), 0) << "a key read down long ago goes up at once";

    HostKeyEvent(VK_LSHIFT, true);
    HostKeyEvent(VK_LSHIFT, false);
    EXPECT_EQ(static_cast<std::uint16_t>(GetKeyState(VK_SHIFT)) & 0x8000, 0x8000) << "the combined key reads as its side";
    at(615);
    EXPECT_EQ(static_cast<std::uint16_t>(GetKeyState(VK_SHIFT)) & 0x8000, 0);

    HostKeyEvent(VK_LEFT, true);
    HostKeyEvent(VK_LEFT, false);
    HostKeyEvent(VK_LEFT, true);
    HostReleaseAllKeys();
    EXPECT_EQ(read(VK_LEFT) & 0x8000, 0) << "losing the focus lets every key go, and its changes waiting";
    at(900);
    EXPECT_EQ(read(VK_LEFT) & 0x8000, 0);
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
