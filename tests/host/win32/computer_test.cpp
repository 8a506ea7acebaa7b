/*
 * Checks the computer name in two settings: taken from QV_PLAYER_NAME, and with that variable set
 * but empty.
 */
#include "host/win32/computer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

TEST(ComputerName, PlayerNameVariableStandsInForTheMachine)
{
    ::setenv("QV_PLAYER_NAME", "Rally Ace", 1);
    char name[32];
    DWORD size = sizeof name;
    EXPECT_TRUE(GetComputerNameA(name, &size));
    EXPECT_STREQ(name, "Rally Ace");
    EXPECT_EQ(size, 9u);

    // Nine characters fit but their terminator does not. On failure the size comes back as the 10
    // bytes needed, terminator included, while on success it is the 9 characters alone.
    DWORD small = 9;
    EXPECT_FALSE(GetComputerNameA(name, &small));
    EXPECT_EQ(small, 10u);
    ::unsetenv("QV_PLAYER_NAME");
}

TEST(ComputerName, HostNameIsShownAsAComputerName)
{
    ::setenv("QV_PLAYER_NAME", "", 1);
    char name[64];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_GE(size, 1u);
    EXPECT_LE(size, MAX_COMPUTERNAME_LENGTH);
    for (const char* c = name; *c; ++c) {
        EXPECT_NE(*c, '.');
        EXPECT_EQ(*c, std::toupper(static_cast<unsigned char>(*c)));
    }
    ::unsetenv("QV_PLAYER_NAME");
}
