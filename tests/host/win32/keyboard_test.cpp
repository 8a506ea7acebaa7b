#include "host/win32/keyboard.h"

#include <gtest/gtest.h>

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
