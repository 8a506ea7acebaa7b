/*
 * Checks the table of texts cut from language files, with one row per language and one string per
 * non-blank line. Load hands exact-size copies of the files to QvInitialiseLanguageText, and
 * QvGetText then reads from the row that QvSetLanguage last picked. The fixture frees the table
 * before it runs the engine's destructors.
 */
#include "engine/sys/language.h"

#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LanguageText : public testing::Test {
protected:
    void SetUp() override { QvInitialiseHeap(1 << 16); }

    void TearDown() override
    {
        QvFreeLanguageText();
        QvCallAllDestructors();
    }

    // Each file is held in a buffer of exactly its size, so a read past its end shows.
    void Load(int strings, std::vector<std::string> files)
    {
        files_.clear();
        std::vector<char*> blocks;
        std::vector<DWORD> sizes;
        for (const std::string& file : files) {
            files_.emplace_back(file.begin(), file.end());
        }
        for (std::vector<char>& file : files_) {
            // An empty file is passed as a null block of size 0, which stands for a language whose
            // file is missing.
            blocks.push_back(file.empty() ? nullptr : file.data());
            sizes.push_back(static_cast<DWORD>(file.size()));
        }
        QvInitialiseLanguageText(static_cast<int>(files.size()), strings, blocks.data(), sizes.data());
    }

    std::vector<std::vector<char>> files_;
};

}  // namespace

TEST_F(LanguageText, EachNonBlankLineIsOneString)
{
    // Runs of line ends and the leading tab are dropped, while spaces at either end of a line stay
    // in the string.
    Load(4, {"Start\r\n\r\n\r\nOptions\r\n\tQuit\n\n  Two words \r\n"});
    EXPECT_STREQ(QvGetText(0), "Start");
    EXPECT_STREQ(QvGetText(1), "Options");
    EXPECT_STREQ(QvGetText(2), "Quit");
    EXPECT_STREQ(QvGetText(3), "  Two words ");
}

TEST_F(LanguageText, NumbersOutsideTheTableGiveTheFixedText)
{
    Load(3, {"a\nb\nc\n"});
    EXPECT_STREQ(QvGetText(2), "c");
    for (int n : {3, 4, -1}) {
        EXPECT_STREQ(QvGetText(n), kInvalidTextString) << n;
    }
}

TEST_F(LanguageText, WithoutATableEveryNumberGivesTheFixedText)
{
    QvFreeLanguageText();
    EXPECT_STREQ(QvGetText(0), kInvalidTextString);
}

TEST_F(LanguageText, AShortFileEndsInEmptyStringsAndItsLastLineNeedsNoLineEnd)
{
    Load(4, {"one\ntwo"});
    EXPECT_STREQ(QvGetText(0), "one");
    EXPECT_STREQ(QvGetText(1), "two");
    EXPECT_STREQ(QvGetText(2), "");
    EXPECT_STREQ(QvGetText(3), "");
}

TEST_F(LanguageText, TheLanguageSelectsTheRowAndAnInvalidOneKeepsIt)
{
    // Rows run from 0 to 4, so 5 and -1 are both refused and row 2 stays selected.
    Load(2, {"yes\nno\n", "oui\nnon\n", "ja\nnein\n", "si\nno\n", "sì\nno\n"});
    QvSetLanguage(2);
    EXPECT_STREQ(QvGetText(1), "nein");
    QvSetLanguage(5);
    EXPECT_STREQ(QvGetText(1), "nein");
    QvSetLanguage(-1);
    EXPECT_STREQ(QvGetText(0), "ja");
    QvSetLanguage(0);
    EXPECT_STREQ(QvGetText(0), "yes");
}

TEST_F(LanguageText, AMissingLanguageFileTakesTheFirstLanguagesStrings)
{
    Load(2, {"yes\nno\n", ""});
    QvSetLanguage(1);
    EXPECT_STREQ(QvGetText(1), "no");
}

TEST(LanguageTextCut, TheCutStopsAtTheEndOfTheBlock)
{
    char text[] = {'a', 'b', '\r', '\n', '\t', 'c', '\n', '\n'};
    char* end = text + sizeof text;
    char* next = QvNextTextString(text, end);
    // The string ends at the first line end, and the carriage return, line feed and tab there are
    // skipped, so the next one starts at index 5, the 'c'.
    EXPECT_EQ(next, text + 5);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(QvNextTextString(next, end), end);
    EXPECT_EQ(QvNextTextString(end, end), end);
}
