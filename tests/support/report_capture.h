// Collects what failure reports write to the debugger output while it lives.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Captures stderr through gtest from construction until the text is first asked for. That first
// reading ends the capture and keeps the text, so later output is missed and further queries see
// the same string.
class ReportCapture {
public:
    ReportCapture() { testing::internal::CaptureStderr(); }
    // Ends a capture nobody read, since gtest allows one stderr capture at a time.
    ~ReportCapture() { Text(); }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    const std::string& Text()
    {
        if (!mDone) {
            mText = testing::internal::GetCapturedStderr();
            mDone = true;
        }
        return mText;
    }
    int Count() { return Occurrences("ASSERT() failed!\n"); }
    bool Has(const std::string& part) { return Text().find(part) != std::string::npos; }
    int Occurrences(const std::string& part) { return Count(Text(), part); }

    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

private:
    std::string mText;
    bool mDone = false;
};
