#include "engine/sys/timebar.h"

#include "host/win32/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeBars, MeasureCounterUnitsAndRefuseNumbersOutsideTheTable)
{
    if (!HostClockIsVirtual())
        GTEST_SKIP() << "needs the headless clock";
    for (int bar : {-1, QV_NUM_TIME_BARS}) {
        EXPECT_EQ(QvStartTimeBar(bar, 1, "outside"), 0) << bar;
        EXPECT_EQ(QvStopTimeBar(bar), 0) << bar;
    }
    ASSERT_EQ(QvStartTimeBar(20, 0x1F, "physics"), 1);
    HostSetVirtualClock(HostClockNanoseconds() + 1000000000);
    ASSERT_EQ(QvStopTimeBar(20), 1);
    EXPECT_EQ(QvGetTimeBar(20)->counter, 3579545u) << "one second of the performance counter";
    EXPECT_STREQ(QvGetTimeBar(20)->name, "physics");
    EXPECT_EQ(QvGetTimeBar(20)->colour, 0x1F);
}

TEST(TimeBars, ResetAndClearStopAtTheFirstFreeBar)
{
    for (int bar : {0, 1, 3})
        QvStartTimeBar(bar, 5, "bar");
    QvClearTimeBars();
    EXPECT_EQ(QvGetTimeBar(1)->colour, QV_TIME_BAR_FREE);
    EXPECT_STREQ(QvGetTimeBar(1)->name, "");
    EXPECT_EQ(QvGetTimeBar(3)->colour, 5) << "bar 2 was free, so the clearing stopped there";
    EXPECT_STREQ(QvGetTimeBar(3)->name, "bar");

    for (int bar : {0, 1, 2})
        QvStartTimeBar(bar, 6, "again");
    QvResetTimeBars();
    for (int bar : {0, 1, 2, 3})
        EXPECT_EQ(QvGetTimeBar(bar)->colour, QV_TIME_BAR_FREE) << bar;
    EXPECT_STREQ(QvGetTimeBar(0)->name, "again") << "a reset keeps the names";
}

}  // namespace
