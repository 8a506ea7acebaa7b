// Collects the failure reports that the code under test writes to the debugger output.
#pragma once

#include <gtest/gtest.h>

#include <string>

class ReportCapture {
public:
    ReportCapture() { testing::internal::CaptureStderr(); }

    // Ends the capture; call once.
    std::string Text() { return testing::internal::GetCapturedStderr(); }

    static int Count(const std::string& text, const std::string& what = "ASSERT() failed!")
    {
        int count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
};
