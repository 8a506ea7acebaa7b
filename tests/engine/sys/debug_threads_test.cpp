#include "engine/sys/debug.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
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

// A tick logs on the timer thread while the main thread logs: each line reaches the log whole, none
// cut into by the other thread's.
TEST(DebugThreads, LinesFromBothThreadsReachTheLogWhole)
{
    TempHome home;
    home.Write("c/error.txt");
    ::setenv("QV_LOG", "1", 1);
    ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
    constexpr int kLines = 20000;
    auto log = [](const char* text) {
        for (int i = 0; i < kLines; ++i)
            QvLog(text);
    };
    std::thread tick(log, "a line the tick logs");
    log("a line the main thread logs");
    tick.join();
    QvCloseLog();
    ::unsetenv("QV_LOG");

    const std::string text = home.Read("c/error.txt");
    std::multiset<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.insert(text.substr(at, end - at));
    EXPECT_EQ(lines.count("a line the tick logs"), static_cast<std::size_t>(kLines));
    EXPECT_EQ(lines.count("a line the main thread logs"), static_cast<std::size_t>(kLines));
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(2 * kLines));
}

}  // namespace
