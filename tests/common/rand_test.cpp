#include "engine/sys/rand.h"

#include "host/win32/clock.h"

#include <gtest/gtest.h>

TEST(Rand, ClassicSequenceFromSeedOne)
{
    QvSrand(1);
    constexpr int kExpected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : kExpected)
        EXPECT_EQ(QvRand(), value);
}

TEST(Rand, ReseedingRepeatsTheSequenceAndStaysInRange)
{
    QvSrand(0xDEADBEEF);
    int first[64];
    for (int& v : first) {
        v = QvRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, QV_RAND_MAX);
    }
    QvSrand(0xDEADBEEF);
    for (int v : first)
        EXPECT_EQ(QvRand(), v);
}

// Under the headless backend the seed comes from the virtual calendar (2000-01-01 at the start
// of the clock), never from the real time, so that a headless run draws the same every time.
TEST(Rand, SeedFromTheClockIsTheVirtualCalendarSecond)
{
    ASSERT_TRUE(HostClockIsVirtual());
    constexpr unsigned kVirtualEpoch = 946684800;
    const auto seconds = static_cast<unsigned>(HostClockNanoseconds() / 1000000000);
    QvSrand(kVirtualEpoch + seconds);
    const int expected = QvRand();
    QvSrandFromClock();
    EXPECT_EQ(QvRand(), expected);
}
