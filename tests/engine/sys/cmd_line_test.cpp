/*
 * Checks how a command line is split into a small table of words and how the words are read back
 * by index. ParseCommandLine fills the table and sets gnNumCommandLineParams, which Words uses to
 * collect the result through GetCommandLineParameter. That state is global and lasts until the
 * destructors run, so the tests clear it between parses unless a second parse is the very thing
 * they check.
 */
#include "engine/sys/cmd_line.h"

#include "engine/sys/destruct.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CommandLine : public testing::Test {
protected:
    void TearDown() override
    {
        QvCallAllDestructors();
        FreeCommandLine();
    }

    static std::vector<std::string> Words()
    {
        std::vector<std::string> words;
        for (int i = 0; i < gnNumCommandLineParams; ++i)
            words.emplace_back(GetCommandLineParameter(static_cast<unsigned>(i)));
        return words;
    }
};

TEST_F(CommandLine, SplitsOnSpacesOnly)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Spaces before a word are skipped, however many, but one space after the last word adds an
    // empty word: "one two " gives three. Tabs and quotes count as ordinary characters, so a
    // quoted phrase is still split.
    const Case kCases[] = {
        {"stages\\fin01.c3d", {"stages\\fin01.c3d"}},
        {"   3    7", {"3", "7"}},
        {"a\tb \"c d\"", {"a\tb", "\"c", "d\""}},
        {"one two ", {"one", "two", ""}},
        {"1 2 3 4 5", {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : kCases) {
        // Forgets the words of the pass before; otherwise the parse would report that the line was
        // already parsed and the count of reports would not be 0.
        QvCallAllDestructors();
        ReportCapture reports;
        EXPECT_EQ(ParseCommandLine(c.text), static_cast<int>(c.words.size())) << c.text;
        EXPECT_EQ(Words(), c.words) << c.text;
        EXPECT_EQ(reports.Count(), 0) << c.text;
    }
}

TEST_F(CommandLine, KeepsFiveWordsAndCutsLongOnes)
{
    std::string longWord(300, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // Words after the fifth are dropped and do not raise the returned count. A word of 300
    // characters keeps its first 259, and the word after it is still found.
    const Case kCases[] = {
        {"1 2 3 4 5 6", {"1", "2", "3", "4", "5"}},
        {"1 2 3 4 5 6 7 8", {"1", "2", "3", "4", "5"}},
        {longWord + " next", {std::string(259, 'x'), "next"}},
    };
    for (const Case& c : kCases) {
        QvCallAllDestructors();
        ReportCapture reports;
        EXPECT_EQ(ParseCommandLine(c.text.c_str()), static_cast<int>(c.words.size()));
        EXPECT_EQ(Words(), c.words);
    }
}

TEST_F(CommandLine, AnEmptyLineParsesNothing)
{
    // Null and an empty text both leave the parser in its unparsed state, which the lookup of word
    // 0 then reports.
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        ReportCapture reports;
        EXPECT_EQ(ParseCommandLine(text), 0);
        EXPECT_EQ(GetCommandLineParameter(0), nullptr);
        EXPECT_EQ(reports.Count(), 1);
        EXPECT_TRUE(reports.Has("Command line has not been parsed"));
    }
}

TEST_F(CommandLine, RefusesWordsOutsideTheTable)
{
    ParseCommandLine("stage 2");
    struct Case {
        unsigned index;
        const char* report;
    };
    // Two words are stored, so 2 and 4 lie inside the table of five but past the count, while 5 is
    // past the table. The last index is -1 as an unsigned number and is caught by the same upper
    // limit.
    constexpr Case kCases[] = {
        {2, "GetCommandLineParameter() : Parameter number is > gnNumCommandLineParams"},
        {4, "GetCommandLineParameter() : Parameter number is > gnNumCommandLineParams"},
        {5, "GetCommandLineParameter() : Parameter number is > MAX_PARAMS"},
        {0xFFFFFFFFu, "GetCommandLineParameter() : Parameter number is > MAX_PARAMS"},
    };
    for (const Case& c : kCases) {
        ReportCapture reports;
        EXPECT_EQ(GetCommandLineParameter(c.index), nullptr) << c.index;
        EXPECT_TRUE(reports.Has(c.report)) << c.index;
    }
}

TEST_F(CommandLine, ASecondParseReplacesTheWords)
{
    ParseCommandLine("first line");
    ReportCapture reports;
    // The second parse is reported, yet it goes ahead: the count drops from 2 to 1 and no old word
    // stays behind.
    EXPECT_EQ(ParseCommandLine("second"), 1);
    EXPECT_EQ(Words(), std::vector<std::string>{"second"});
    EXPECT_TRUE(reports.Has("Command line already parsed"));
}

TEST_F(CommandLine, TheCleanUpForgetsTheWords)
{
    ParseCommandLine("stage");
    QvCallAllDestructors();
    ReportCapture reports;
    EXPECT_EQ(gnNumCommandLineParams, 0);
    EXPECT_EQ(GetCommandLineParameter(0), nullptr);
    EXPECT_TRUE(reports.Has("Command line has not been parsed"));
}

}  // namespace
