// The finale's credits: the list as the championship's result builds it, what a won championship
// opens, the roll that wraps until Return or Escape, and the demo's ticker of lines 10 to 55.
#include "game/hud/credits.h"

#include "common/gameinfo.h"
#include "engine/sys/display2d.h"
#include "engine/sys/input.h"
#include "engine/sys/text.h"
#include "game/flow/welcome.h"
#include "game/hud/endpages.h"
#include "host/win32/keyboard.h"
#include "support/numbered_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphWidth = 10;
constexpr int kFontHeight = 14;

class CreditsTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseNumberedTexts();
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        InitialiseGameInfo(pGameInfo);
        HostReleaseAllKeys();
        // Read once with nothing held: no button an earlier test wrote stays in a record.
        QvReadAllControllers();
        mScreen.Width = 640;
        mScreen.Height = 480;
        mSavedScreen = d2d;
        d2d = &mScreen;
        // Every character a glyph 10 pixels wide with a pixel between.
        mGlyph.width = kGlyphWidth;
        mFont.pChars = &mGlyph;
        mFont.nHeight = kFontHeight;
        mFont.nHSpacing = 1;
        mFont.nSpaceWidth = 6;
        std::memset(mFont.aCharMap, 0, sizeof mFont.aCharMap);
        *ResultFontSlot(kTitleFont) = &mFont;
    }

    void TearDown() override
    {
        *ResultFontSlot(kTitleFont) = nullptr;
        d2d = mSavedScreen;
        HostReleaseAllKeys();
        ResetCredits();
    }

    static void SetSkill(int skill)
    {
        gpGame_Data->Options.uLanguageSkill =
            static_cast<BYTE>((gpGame_Data->Options.uLanguageSkill & ~OPTIONS_SKILL_MASK) | skill << OPTIONS_SKILL_SHIFT);
    }

    static int Skill() { return (gpGame_Data->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT; }

    QV_2D_DEVICE mScreen{};
    QV_2D_DEVICE* mSavedScreen = nullptr;
    QV_FONT_CHAR mGlyph{};
    QV_FONT mFont{};
};

TEST_F(CreditsTest, TheHeadingTellsTheSkillAndAWinnerReadsTheHiddenLines)
{
    struct Case {
        int skill;
        int won;
        const char* heading;
    };
    const Case kCases[] = {
        {1, 1, "T294T295"},
        {1, 0, "T294"},
        {2, 1, "T296T297^^THANK YOU^FOR DRIVING^WITH US"},
        {2, 0, "T296"},
        {0, 1, "T296T297^^THANK YOU^FOR DRIVING^WITH US"},
    };
    for (const Case& c : kCases) {
        SetSkill(c.skill);
        BuildCreditsList(c.won);
        EXPECT_EQ(std::string(CreditLine(2)), c.heading) << c.skill << " " << c.won;
    }
    const std::vector<std::pair<int, std::string>> kLines = {
        {0, "T119"}, {10, "T293"}, {11, "---"}, {12, "T300"}, {43, "Q.A.:"}, {56, "T317"}, {68, "*"}, {69, "  "},
        {1, ""},     {70, "T119"}};
    for (const auto& [line, text] : kLines)
        EXPECT_EQ(std::string(CreditLine(line)), text) << line;
    EXPECT_FALSE(CreditsRunning()) << "the list is built, the roll not yet started";
}

// A won championship opens the next skill, and at the middle skill the bonus once; a lost one
// opens nothing, even when the credits start.
TEST_F(CreditsTest, WinningTheChampionshipRaisesTheSkillAndOpensTheBonusOnce)
{
    struct Case {
        int skill;
        int won;
        bool bonusBefore;
        int skillAfter;
        bool bonusAfter;
        BYTE optionBits;
    };
    const Case kCases[] = {
        {0, 1, false, 1, false, 0},       {1, 1, false, 2, true, 0xC0}, {1, 1, true, 2, true, 0},
        {2, 1, false, 2, false, 0},       {1, 0, false, 1, false, 0},
    };
    for (const Case& c : kCases) {
        SetSkill(c.skill);
        gpGame_Data->Options.uLanguageSkill &= static_cast<BYTE>(~0xC0);
        gpGame_Data->auBonus[0] = c.bonusBefore ? 1 : 0;
        BuildCreditsList(c.won);
        StartCredits();
        EXPECT_TRUE(CreditsRunning());
        EXPECT_EQ(Skill(), c.skillAfter) << c.skill << " won " << c.won;
        EXPECT_EQ((gpGame_Data->auBonus[0] & 1) != 0, c.bonusAfter) << c.skill << " won " << c.won;
        EXPECT_EQ(gpGame_Data->Options.uLanguageSkill & 0xC0, c.optionBits) << c.skill << " won " << c.won;
        ResetCredits();
        EXPECT_FALSE(CreditsRunning());
    }
}

// The roll rises two pixels a tick from the foot of the screen; a line that has left the top makes
// way for the next, a seventh of the screen lower, and after line 69 comes line 0 again. Return
// starts the fade-out and says so, while the roll still moves that tick.
TEST_F(CreditsTest, TheRollRisesWrapsAfterTheLastLineAndEndsOnReturn)
{
    BuildCreditsList(0);
    EXPECT_EQ(CreditsRollY(), 480);
    UpdateCredits();
    EXPECT_EQ(CreditsRollY(), 478);
    std::vector<int> firstLines = {CreditsFirstLine()};
    for (int tick = 0; tick < 6000 && firstLines.size() <= kCreditLines; ++tick) {
        ASSERT_EQ(UpdateCredits(), 0);
        if (CreditsFirstLine() == firstLines.back())
            continue;
        firstLines.push_back(CreditsFirstLine());
        if (firstLines.size() == 2) {
            EXPECT_EQ(CreditsRollY(), -kFontHeight + 480 / 7) << "the next line stands a seventh lower";
        }
    }
    ASSERT_EQ(firstLines.size(), static_cast<std::size_t>(kCreditLines + 1));
    for (int i = 0; i < kCreditLines; ++i)
        EXPECT_EQ(firstLines[i], i);
    EXPECT_EQ(firstLines.back(), 0) << "line 69 is followed by line 0";

    const int y = CreditsRollY();
    HostSetKeyState(VK_RETURN, true);
    EXPECT_EQ(UpdateCredits(), 1);
    EXPECT_EQ(CreditsRollY(), y - 2);
    EXPECT_FALSE(IsFadeFinished()) << "the screen fades out";
}

// The ticker slides each line in from the right to the middle, holds it, slides it out to the
// left and pauses; it shows lines 10 to 55 and starts again at 10.
TEST_F(CreditsTest, TheTickerShowsLinesTenToFiftyFiveInTurn)
{
    BuildCreditsList(0);
    ResetCreditsTicker();
    UpdateCreditsTicker();
    const int firstWidth = (kGlyphWidth + 1) * static_cast<int>(std::strlen(CreditLine(kTickerFirstLine)));
    const int offRight = 640 + firstWidth / 2;
    EXPECT_EQ(CreditsFirstLine(), kTickerFirstLine);
    EXPECT_EQ(CreditsTickerX(), offRight - 40) << "it comes in from off the right edge";
    SetCreditsTickerBlend(0x8000);
    EXPECT_EQ(CreditsTickerDrawnX(), offRight - 20) << "the display blends between the last two ticks";
    SetCreditsTickerBlend(0x4000);
    EXPECT_EQ(CreditsTickerDrawnX(), offRight - 10);
    std::vector<int> lines = {CreditsFirstLine()};
    for (int tick = 0; tick < 20000 && lines.size() < 48; ++tick) {
        UpdateCreditsTicker();
        if (CreditsFirstLine() != lines.back())
            lines.push_back(CreditsFirstLine());
    }
    ASSERT_EQ(lines.size(), 48u);
    for (int i = 0; i < 46; ++i)
        EXPECT_EQ(lines[i], kTickerFirstLine + i);
    EXPECT_EQ(lines[46], kTickerFirstLine) << "after line 55 the ticker starts again";
}

}  // namespace
