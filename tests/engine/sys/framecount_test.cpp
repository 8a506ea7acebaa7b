#include "engine/sys/framecount.h"

#include "host/win32/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameCounter, ComputesOnceEveryFiftyOneFrames)
{
    if (!HostClockIsVirtual())
        GTEST_SKIP() << "needs the headless clock";
    constexpr std::int64_t kTwentyMilliseconds = 20000000;
    EXPECT_EQ(QvGetFps(), 0.0f);
    for (int frame = 1; frame < 51; ++frame) {
        QvCountFrame();
        EXPECT_EQ(QvGetFps(), 0.0f) << frame;
        HostSetVirtualClock(HostClockNanoseconds() + kTwentyMilliseconds);
    }
    QvCountFrame();
    EXPECT_FLOAT_EQ(QvGetFps(), 51.0f) << "51 frames in one second";
    for (int frame = 1; frame <= 51; ++frame)
        QvCountFrame();
    EXPECT_FLOAT_EQ(QvGetFps(), 51.0f) << "no time passed: the last figure stands";
}

}  // namespace
