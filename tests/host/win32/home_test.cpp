#include "host/win32/home.h"

#include "host/win32/registry.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrepareHome, RefusesFoldersLongerThanTheGameReads)
{
    // A value one character too long reads as missing: the data would be looked for on the default
    // drive, the settings kept in another folder, the music and movies left out.
    constexpr std::size_t kLongest = 40;
    const std::string fits = "d:\\" + std::string(kLongest - 4, 'x') + "\\";
    const std::string over = "c:\\" + std::string(kLongest - 3, 'y') + "\\";
    struct Case {
        std::string lines;
        std::string refused;
    };
    const Case kCases[] = {
        {"CDPath = " + fits + "\nHDPath = c:\\qvrally\\\n", ""},
        {"CDPath = d:\\\nHDPath = " + fits + "\n", ""},
        {"CDPath = " + fits + "z\nHDPath = c:\\qvrally\\\n", "CDPath of 41 characters"},
        {"CDPath = d:\\\nHDPath = " + over + "\n", "HDPath of 41 characters"},
        {"CDPath = d:\\\nWAVPath = " + fits + "\nAVIPath = " + fits + "\n", ""},
        {"CDPath = d:\\\nWAVPath = " + over + "\n", "WAVPath of 41 characters"},
        {"CDPath = d:\\\nAVIPath = " + over + "\n", "AVIPath of 41 characters"},
    };
    TempHome home;
    home.Write("d/" + std::string(kLongest - 4, 'x') + "/probe");
    for (const Case& c : kCases) {
        home.Write(kRegistryFileName, c.lines);
        const std::string problem = HostPrepareHome(kLongest);
        if (c.refused.empty())
            EXPECT_EQ(problem, "") << c.lines;
        else
            EXPECT_NE(problem.find(c.refused), std::string::npos) << c.lines << problem;
    }
}

// The refusal quotes the start of a long value, not all of it: a hand-edited value may run to
// thousands of characters, and the one line on the terminal stays readable.
TEST(PrepareHome, AHugeFolderValueIsQuotedOnlyInPart)
{
    constexpr std::size_t kLongest = 40;
    TempHome home;
    home.Write(kRegistryFileName, "CDPath = d:\\\nHDPath = " + std::string(5000, 'y') + "\n");
    const std::string problem = HostPrepareHome(kLongest);
    EXPECT_NE(problem.find("HDPath of 5000 characters"), std::string::npos) << problem;
    EXPECT_NE(problem.find("(" + std::string(kLongest, 'y') + "...)"), std::string::npos) << problem;
    EXPECT_LT(problem.size(), 400u) << problem;
}

}  // namespace
