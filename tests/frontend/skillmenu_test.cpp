#include "frontend/skillmenu.h"

#include "frontend_fixture.h"

#include <gtest/gtest.h>

namespace {

using frontend_fixture::FrontendTest;

void SetSkill(int skill)
{
    BYTE& options = pGameInfo->Options.uLanguageSkill;
    options = static_cast<BYTE>((options & ~OPTIONS_SKILL_MASK) | (skill << OPTIONS_SKILL_SHIFT));
}

// The cursor opens on the level set; the third level is offered once a championship has been won
// at the second.
TEST_F(FrontendTest, TheSkillMenuOpensOnTheLevelSetAndOffersTheThirdOnlyWhenEarned)
{
    StartOnMainMenu();
    QV_MENU& menu = SkillLevelMenu;
    const struct {
        int skill;
        bool won;
        int cursorId;
    } kCases[] = {{0, false, 24}, {1, false, 25}, {2, true, 26}, {3, true, 25}, {2, false, 26}};
    for (const auto& c : kCases) {
        SetSkill(c.skill);
        pGameInfo->auBonus[0] = c.won ? 1 : 0;
        menu.pInitialise(&menu, 0);
        EXPECT_EQ(menu.aItems[menu.nCurrentItem].nId, c.cursorId) << c.skill;
        EXPECT_EQ(QvGetMenuItem(&menu, 26)->boEnabled != 0, c.won) << c.skill;
        menu.pClose(&menu);
    }
}

// Choosing a level, even the one already set, starts the championship over: the stage counter,
// country and stage are cleared and the mode kept. The framework then goes back to the options.
TEST_F(FrontendTest, ChoosingALevelStartsTheChampionshipOver)
{
    StartOnMainMenu();
    QV_MENU& menu = SkillLevelMenu;
    pGameInfo->auBonus[0] = 1;
    for (int id : {24, 25, 26, 25}) {
        SetSkill(1);
        pGameInfo->Options.uLanguageSkill |= OPTIONS_LANGUAGE_SETTLED | 2;
        pGameInfo->uMode = 0x5E;
        pGameInfo->uRallyStage = 0x53;
        menu.pInitialise(&menu, 0);
        QvSetMenuCurrentItem(&menu, QvFindMenuItem(&menu, id));
        QvSetMenuInputs(&menu, 1, 1, 1, 1);
        EXPECT_EQ(QvProcessMenuInput(&menu, QV_MENU_SELECT), &OptionsMenu) << id;
        EXPECT_EQ((pGameInfo->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT, id - 24);
        EXPECT_EQ(pGameInfo->Options.uLanguageSkill & ~OPTIONS_SKILL_MASK, OPTIONS_LANGUAGE_SETTLED | 2);
        EXPECT_EQ(pGameInfo->uMode, 0x02);
        EXPECT_EQ(pGameInfo->uRallyStage, 0);
        menu.pClose(&menu);
    }
    pGameInfo->uMode = 0x5E;
    menu.pInitialise(&menu, 0);
    QvSetMenuInputs(&menu, 1, 1, 1, 1);
    EXPECT_EQ(QvProcessMenuInput(&menu, QV_MENU_BACK), &OptionsMenu);
    EXPECT_EQ(pGameInfo->uMode, 0x5E) << "going back changes nothing";
    menu.pClose(&menu);
}

}  // namespace
