#include "engine/sys/debug.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// A tick on the timer thread and the main thread format at the same time; each must read back
// its own text.
TEST(DebugThreads, EachThreadKeepsItsFormattedText)
{
    auto format = [](int id, int* mismatches) {
        for (int i = 0; i < 20000; ++i) {
            std::string expected = std::to_string(id) + ":" + std::to_string(i);
            if (expected != QvFormatString("%d:%d", id, i))
                ++*mismatches;
        }
    };
    int mainMismatches = 0;
    int tickMismatches = 0;
    std::thread tick(format, 2, &tickMismatches);
    format(1, &mainMismatches);
    tick.join();
    EXPECT_EQ(mainMismatches, 0);
    EXPECT_EQ(tickMismatches, 0);
}

}  // namespace
