/*
 * Checks the global memory calls on one block from allocation to release, then on sizes and
 * pointers they must refuse.
 */
#include "host/win32/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, ZeroFilledBlockLocksToItsAddressUntilFreed)
{
    HGLOBAL memory = GlobalAlloc(GHND, 100);
    ASSERT_NE(memory, nullptr);
    auto* bytes = static_cast<BYTE*>(GlobalLock(memory));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[99], 0);
    EXPECT_EQ(GlobalLock(memory), bytes);
    // Two locks are held. The first unlock leaves one and returns TRUE, the second leaves none and
    // returns FALSE, and a further one stays at FALSE.
    EXPECT_EQ(GlobalUnlock(memory), TRUE);
    EXPECT_EQ(GlobalUnlock(memory), FALSE);
    EXPECT_EQ(GlobalUnlock(memory), FALSE);
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(GlobalMemory, RefusesWhatItCannotServe)
{
    EXPECT_EQ(GlobalAlloc(GHND, static_cast<std::size_t>(-1)), nullptr);
    int notABlock[8] = {};
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalLock(notABlock), nullptr);
    // GlobalFree signals failure by handing the pointer back; null means success.
    EXPECT_EQ(GlobalFree(notABlock), static_cast<HGLOBAL>(notABlock));
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

}  // namespace
