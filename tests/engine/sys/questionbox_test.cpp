/*
 * Tests the two-answer question box, from building its menu through cursor input to its drawn
 * width, together with the byte swap helper. QvInitQuestionBox turns a QV_QUESTION_BOX into the
 * shared QuestionBoxMenu; QvProcessQuestionBox then takes one set of input bits per call and
 * returns true once an answer is selected, and QvIsQuestionBoxOnFirst tells which one. The sound
 * callbacks record what happened in gSounds, which lets the tests check the order of events as
 * well as the outcome.
 */
#include "engine/sys/questionbox.h"

#include "display_fixture.h"
#include "engine/sys/destruct.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "mkdata/fon.h"
#include "support/numbered_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gSounds;

void OnCursor(QV_MENU*, QV_MENU_ITEM* item, BYTE moved)
{
    // The pointer difference gives the answer's index, 0 or 1. The moved value is 1 when the
    // cursor changed place and 0 when it was already at the end.
    gSounds.push_back("cursor " + std::to_string(item - QuestionBoxMenu.aItems) + " " + std::to_string(moved));
}
void OnAnswer(QV_MENU*, QV_MENU_ITEM* item, BYTE)
{
    gSounds.push_back("answer " + std::to_string(item - QuestionBoxMenu.aItems));
}
void OnBack(QV_MENU*, QV_MENU_ITEM*, BYTE) { gSounds.push_back("back"); }

// The second callback is null, and pressing left and right in the tests leaves no entry in
// gSounds.
MenuSoundSet gBoxSounds = {OnCursor, nullptr, OnAnswer, OnBack};

constexpr BYTE kYellow[4] = {255, 255, 0, 255};
constexpr BYTE kGrey[4] = {128, 128, 128, 255};
constexpr BYTE kRed[4] = {255, 0, 0, 255};

QV_FONT* gQuestionFont = nullptr;
QV_FONT* gCurrentFont = nullptr;
QV_FONT* gOtherFont = nullptr;

// The end-of-stage quit question: centred, hung from the top.
QV_QUESTION_BOX Box(const char* question, const char* first, const char* second, int startOnFirst)
{
    // A text id of -1 means the literal string is used. The fonts are passed as addresses of the
    // globals, so the box sees whichever fonts a fixture has put there.
    return QV_QUESTION_BOX{0x8000, 0x6666, question, -1, 2, 0x8000, 0x8000, first, -1, 2, 0x8000, 0x8CCC,
                           second, -1, 2, &gQuestionFont, &gCurrentFont, &gOtherFont, kYellow, kGrey, kRed,
                           &gBoxSounds, startOnFirst};
}

class QuestionBox : public testing::Test {
protected:
    void SetUp() override
    {
        // The menu pointers are globals, so whatever an earlier test left in them is cleared
        // first.
        gpActiveMenu = nullptr;
        gpNextMenu = nullptr;
        gSounds.clear();
        QvInitialiseHeap(1 << 20);
    }

    void TearDown() override
    {
        QvFreeLanguageText();
        QvCallAllDestructors();
    }
};

TEST_F(QuestionBox, BuildsAMenuOfTwoAnswersOnTheChosenStart)
{
    UseNumberedTexts();
    QV_QUESTION_BOX box = Box("Quit?", "Yes", "No", 1);
    // A text id takes precedence over the literal: 13 shows "T13" instead of "Quit?", while the
    // first answer keeps -1 and so stays "Yes".
    box.nQuestionTextId = 13;
    box.nSecondTextId = 15;
    QvInitQuestionBox(&box);
    // The module keeps the address and not a copy, so a box must live for as long as it is in use.
    EXPECT_EQ(gpQuestionBox, &box);
    EXPECT_STREQ(QuestionBoxMenu.pTitleText, "T13");
    EXPECT_STREQ(QuestionBoxMenu.aItems[0].pText, "Yes");
    EXPECT_STREQ(QuestionBoxMenu.aItems[1].pText, "T15");
    EXPECT_EQ(QuestionBoxMenu.nItemCount, 2);
    EXPECT_EQ(QuestionBoxMenu.pParent, nullptr);
    EXPECT_EQ(QuestionBoxMenu.boAdoptParent, 0);
    EXPECT_EQ(QuestionBoxMenu.apColours[QV_MENU_TITLE], kYellow);
    EXPECT_EQ(QuestionBoxMenu.apColours[QV_MENU_NORMAL], kGrey);
    EXPECT_EQ(QuestionBoxMenu.apColours[QV_MENU_CURRENT], kRed);
    EXPECT_EQ(QuestionBoxMenu.apColours[QV_MENU_DISABLED], nullptr);
    EXPECT_TRUE(QvIsQuestionBoxOnFirst());

    box.nStartOnFirst = 0;
    QvInitQuestionBox(&box);
    EXPECT_FALSE(QvIsQuestionBoxOnFirst()) << "a new question rebuilds the menu";
    EXPECT_EQ(gpActiveMenu, nullptr) << "the box is never activated";
}

TEST_F(QuestionBox, SelectAnswersWithTheAnswerUnderTheCursor)
{
    QV_QUESTION_BOX box = Box("Quit?", "Yes", "No", 0);
    QvInitQuestionBox(&box);
    // The box starts on the second answer, so a select with no movement answers 1.
    EXPECT_TRUE(QvProcessQuestionBox(QV_MENU_SELECT));
    EXPECT_FALSE(QvIsQuestionBoxOnFirst());
    EXPECT_EQ(gSounds, std::vector<std::string>{"answer 1"});

    box.nStartOnFirst = 1;
    QvInitQuestionBox(&box);
    gSounds.clear();
    EXPECT_FALSE(QvProcessQuestionBox(QV_MENU_DOWN));
    EXPECT_FALSE(QvProcessQuestionBox(QV_MENU_DOWN));
    EXPECT_FALSE(QvProcessQuestionBox(QV_MENU_LEFT | QV_MENU_RIGHT));
    EXPECT_TRUE(QvProcessQuestionBox(QV_MENU_SELECT));
    EXPECT_FALSE(QvIsQuestionBoxOnFirst());
    EXPECT_EQ(gSounds, (std::vector<std::string>{"cursor 1 1", "cursor 1 0", "answer 1"}))
        << "down on the second answer stays";

    gSounds.clear();
    // The box is not initialised again, so the cursor is still on the second answer from the last
    // select. The first up moves to answer 0 and the second stays there.
    EXPECT_FALSE(QvProcessQuestionBox(QV_MENU_UP));
    EXPECT_FALSE(QvProcessQuestionBox(QV_MENU_UP));
    EXPECT_TRUE(QvProcessQuestionBox(QV_MENU_SELECT));
    EXPECT_TRUE(QvIsQuestionBoxOnFirst());
    EXPECT_EQ(gSounds, (std::vector<std::string>{"cursor 0 1", "cursor 0 0", "answer 0"})) << "no wrap";
}

TEST_F(QuestionBox, BackNeverAnswers)
{
    QV_QUESTION_BOX box = Box("Quit?", "Yes", "No", 1);
    QvInitQuestionBox(&box);
    // Going back is never taken as an answer, however often it is pressed, and it leaves the
    // cursor where it was.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_FALSE(QvProcessQuestionBox(QV_MENU_BACK));
    EXPECT_FALSE(QvProcessQuestionBox(QV_MENU_BACK | QV_MENU_SELECT)) << "back wins";
    EXPECT_TRUE(QvIsQuestionBoxOnFirst());
    EXPECT_EQ(gSounds.front(), "back");
}

TEST(SwapBytes, ExchangesTheFirstLengthBytes)
{
    std::array<BYTE, 5> a = {1, 2, 3, 4, 5};
    std::array<BYTE, 5> b = {10, 20, 30, 40, 50};
    SwapBytes(a.data(), b.data(), 3);
    EXPECT_EQ(a, (std::array<BYTE, 5>{10, 20, 30, 4, 5}));
    EXPECT_EQ(b, (std::array<BYTE, 5>{1, 2, 3, 40, 50}));
    // A length of zero or below swaps nothing.
    SwapBytes(a.data(), b.data(), 0);
    SwapBytes(a.data(), b.data(), -4);
    EXPECT_EQ(a, (std::array<BYTE, 5>{10, 20, 30, 4, 5}));
    // Swapping a buffer with itself must leave it unchanged; a swap by exclusive-or would fill it
    // with zeros.
    SwapBytes(a.data(), a.data(), 5);
    EXPECT_EQ(a, (std::array<BYTE, 5>{10, 20, 30, 4, 5})) << "one buffer with itself";
}

// The demo font advances 6 pixels a glyph at scale 1 and 12 at scale 2, on a 640-wide screen.
int Wide(int pixels)
{
    // Widths are fractions of the screen with 65536 as the full width. Multiplying first keeps the
    // precision: 60 pixels give 6144.
    return pixels * 65536 / 640;
}

class QuestionBoxDrawing : public DisplayTest {
protected:
    void SetUp() override
    {
        QvInitialiseHeap(1 << 20);
        Open(8);
        QvInitialiseFonts(3);
        // The question and the other answer share the small font while the current answer gets the
        // large one, so the measured width reveals which font was used.
        gQuestionFont = gOtherFont = MakeFont(1);
        gCurrentFont = MakeFont(2);
        ASSERT_NE(gQuestionFont, nullptr);
        ASSERT_NE(gCurrentFont, nullptr);
        // The hardware class is global, so the fixture saves it and TearDown puts it back.
        hardwareClass_ = QvGetHardwareClass();
        gpNextMenu = nullptr;
    }

    void TearDown() override
    {
        QvSetHardwareClass(hardwareClass_);
        QvCallAllDestructors();
        DisplayTest::TearDown();
    }

    static QV_FONT* MakeFont(int scale)
    {
        // The file bytes last only until this function returns, so the font must not depend on
        // them afterwards.
        const std::vector<std::uint8_t> file = mkdata::MakeDemoFont(scale, 1, {255, 255, 255, 0});
        return QvCreateFont(file.data(), static_cast<DWORD>(file.size()), 128);
    }

    int hardwareClass_ = 0;
};

TEST_F(QuestionBoxDrawing, WidthIsTheWidestTextInTheAnswersFonts)
{
    QvSetHardwareClass(2);
    QV_QUESTION_BOX box = Box("A", "AAA", "AAAAA", 1);
    QvInitQuestionBox(&box);
    // The texts measure 6, 36 and 60 pixels, and the widest decides.
    EXPECT_EQ(QvDrawQuestionBox(), Wide(5 * 12)) << "both answers in the current-answer font";
    EXPECT_EQ(gnQuestionBoxWidth, Wide(5 * 12));

    // On the software display the answer off the cursor takes the other-answer font.
    QvSetHardwareClass(6);
    QvInitQuestionBox(&box);
    // With the cursor on the first answer, "AAA" takes 3 * 12 = 36 pixels and "AAAAA" only 5 * 6 =
    // 30. Moving down swaps the fonts, and the second answer leads with 60.
    EXPECT_EQ(QvDrawQuestionBox(), Wide(3 * 12));
    QvProcessQuestionBox(QV_MENU_DOWN);
    EXPECT_EQ(QvDrawQuestionBox(), Wide(5 * 12));

    // A question of two lines counts its wider line.
    box.pQuestionText = "A^AAAAAAAAAAAAAAAAAAAAAAA";
    QvInitQuestionBox(&box);
    // The caret breaks the line, so the second line's 23 glyphs count alone: 23 * 6 = 138 pixels,
    // more than either answer.
    EXPECT_EQ(QvDrawQuestionBox(), Wide(23 * 6));
}

}  // namespace
