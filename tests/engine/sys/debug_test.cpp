#include "engine/sys/debug.h"

#include <gtest/gtest.h>

#include <string>

TEST(Debug, FormatStringUsesOneBufferPerThread)
{
    char* first = QvFormatString("%d-%s", 42, "x");
    EXPECT_STREQ(first, "42-x");
    char* second = QvFormatString("%08X", 0xBEEFu);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "0000BEEF");
}

TEST(Debug, LogIsSilentWhileSwitchedOff)
{
    EXPECT_EQ(QvLog("nothing"), 1);
}

TEST(Debug, ReportReachesDebuggerOutputWithAndWithoutMessage)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvTryBoolFailed("disc missing", 12, "Lowlevel/Pc/qv_file"), 0);
    EXPECT_EQ(QvTryBoolFailed(nullptr, 13, "Lowlevel/Pc/qv_file"), 0);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("ASSERT() failed!\nLine 12, in Lowlevel/Pc/qv_file\nTRYBOOL failed on line 12, in file Lowlevel/Pc/qv_file\n\ndisc missing\n"), std::string::npos);
    EXPECT_NE(out.find("TRYBOOL failed on line 13, in file Lowlevel/Pc/qv_file\n\n\nClick ABORT"), std::string::npos);
}
