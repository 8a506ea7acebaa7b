#include "frontend/stageselect.h"

#include "frontend/nameentry.h"
#include "frontend/setupmenus.h"
#include "frontend_fixture.h"

#include <gtest/gtest.h>

namespace {

using frontend_fixture::FrontendTest;

// Bit i set when the stage item i has the property.
template <typename Property>
int Mask(const QV_MENU& menu, Property property)
{
    int mask = 0;
    for (int i = 0; i < STAGE_ITEMS; ++i)
        mask |= (property(menu.aItems[i]) ? 1 : 0) << i;
    return mask;
}

bool Shown(const QV_MENU_ITEM& item)
{
    return item.boShown != 0;
}

bool Enabled(const QV_MENU_ITEM& item)
{
    return item.boEnabled != 0;
}

// Which stages a country shows and which are open: all of an opened country, the first three of
// one opened at the lowest skill, otherwise the first; the special stages as far as they are
// won; the secret stages by their bits, the third and fourth crosswise.
TEST_F(FrontendTest, TheStageSelectOpensTheStagesTheRecordOpened)
{
    StartOnMainMenu();
    QV_MENU& menu = SelectYourStageMenu;
    const struct {
        int country, lowest, every, special;
        BYTE secret;
        int shown, enabled;
    } kCases[] = {
        {0, 1, 1, 0, 0x00, 0x3F, 0x3F}, {1, 2, 1, 0, 0x00, 0x7F, 0x07}, {3, 1, 1, 0, 0x00, 0x7F, 0x01},
        {6, 8, 8, 0, 0x00, 0x3F, 0x3F}, {8, 1, 1, 3, 0x00, 0x07, 0x07}, {8, 1, 1, 7, 0x00, 0x0F, 0x0F},
        {9, 1, 1, 1, 0x90, 0x0F, 0x05}, {9, 1, 1, 1, 0x60, 0x0F, 0x0A},
    };
    for (const auto& c : kCases) {
        pGameInfo->uProgress = static_cast<BYTE>(c.lowest | (c.every << 4));
        pGameInfo->auBonus[0] = static_cast<BYTE>(c.special << 1);
        pGameInfo->auBonus[4] = c.secret;
        pGameInfo->uRallyStage = static_cast<BYTE>(c.country);
        pGameInfo->aStageSets[c.country].uStageMask = 0x05;
        menu.pInitialise(&menu, 0);
        EXPECT_EQ(Mask(menu, Shown), c.shown) << "country " << c.country;
        EXPECT_EQ(Mask(menu, Enabled), c.enabled) << "country " << c.country;
        EXPECT_EQ(menu.aItems[2].nValue, 1) << "the ticks are the country's stored ones";
        menu.pClose(&menu);
    }
}

// With only the first stage open it is ticked for the player, but not in the secret country;
// the start item is enabled and leads to the game (or to the network menus of a host) only
// while a stage is ticked.
TEST_F(FrontendTest, TheStartItemNeedsATickedStage)
{
    StartOnMainMenu();
    QV_MENU& menu = SelectYourStageMenu;
    pGameInfo->uProgress = 0x11;
    pGameInfo->auBonus[0] = 0x02;
    pGameInfo->auBonus[4] = 0x10;
    for (int country : {3, SECRET_COUNTRY}) {
        pGameInfo->uRallyStage = static_cast<BYTE>(country);
        pGameInfo->aStageSets[country].uStageMask = 0;
        menu.pInitialise(&menu, 0);
        menu.pHandler(&menu);
        EXPECT_EQ(menu.aItems[0].nValue, country == SECRET_COUNTRY ? 0 : 1) << country;
        QvDrawMenu(&menu);
        QV_MENU_ITEM* start = QvGetMenuItem(&menu, STAGE_SELECT_START_ITEM);
        EXPECT_EQ(start->boEnabled != 0, country != SECRET_COUNTRY) << country;
        EXPECT_EQ(start->pSubmenu, country != SECRET_COUNTRY ? &StartGameMenu : nullptr) << country;
        menu.pClose(&menu);
    }
    pGameInfo->uArrangement = NETWORK_HOST;
    pGameInfo->uRallyStage = 3;
    menu.pInitialise(&menu, 0);
    menu.pHandler(&menu);
    QvDrawMenu(&menu);
    EXPECT_EQ(QvGetMenuItem(&menu, STAGE_SELECT_START_ITEM)->pSubmenu, &NetConnectionMenu);
    menu.pClose(&menu);
}

// The picture of the stage under the cursor swings in; a move of the cursor lets a swing-in end,
// swings the picture out and then the new stage's in; on the start item no picture shows.
TEST_F(FrontendTest, TheStagePictureFollowsTheCursorOnceItHasSwungIn)
{
    StartOnMainMenu();
    QV_MENU& menu = SelectYourStageMenu;
    pGameInfo->uProgress = 0x88;
    pGameInfo->uRallyStage = 0;
    menu.pInitialise(&menu, 0);
    QvSetMenuCurrentItem(&menu, 2);
    int ticks = 0;
    for (; ticks < 40 && ShownStage() == 0; ++ticks)
        menu.pHandler(&menu);
    EXPECT_EQ(ShownStage(), 2);
    EXPECT_GE(ticks, 15 + 10) << "the swing-in ran out and a swing-out followed before the new picture";
    QvSetMenuCurrentItem(&menu, STAGE_SELECT_START_ITEM);
    for (int tick = 0; tick < 40; ++tick)
        menu.pHandler(&menu);
    EXPECT_EQ(ShownStage(), NO_STAGE_SHOWN);
    QvSetMenuCurrentItem(&menu, 4);
    menu.pHandler(&menu);
    EXPECT_EQ(ShownStage(), 4) << "with no picture shown the new one swings in at once";
    menu.pClose(&menu);
}

// Leaving keeps the ticks of the country's stages; forward the choices go to the game, back
// returns to the second player's name entry when two players share the machine.
TEST_F(FrontendTest, LeavingTheStageSelectKeepsTheTicks)
{
    StartOnMainMenu();
    QV_MENU& menu = SelectYourStageMenu;
    pGameInfo->uProgress = 0x88;
    const struct {
        int country, arrangement;
        BYTE back;
        int nextPlayer;
    } kCases[] = {{1, ONE_PLAYER, 0, 0}, {1, TWO_PLAYERS_SPLIT_SCREEN, 1, 1}, {4, ONE_PLAYER, 1, 0}};
    for (const auto& c : kCases) {
        pGameInfo->uRallyStage = static_cast<BYTE>(c.country);
        pGameInfo->uArrangement = static_cast<BYTE>(c.arrangement);
        pGameInfo->aStageSets[c.country].uStageMask = 0;
        gpGame_Data->StageSet.uStageMask = 0;
        ResetNameEntryPlayers();
        menu.pInitialise(&menu, 0);
        for (int i = 0; i < STAGE_ITEMS; ++i)
            menu.aItems[i].nValue = i == 2 || i == 6 ? 1 : 0;
        menu.pExit(&menu, c.back);
        const int expected = c.country == 1 ? 0x44 : 0x04;
        EXPECT_EQ(pGameInfo->aStageSets[c.country].uStageMask, expected) << c.country;
        EXPECT_EQ(gpGame_Data->StageSet.uStageMask, c.back ? 0 : expected) << c.country;
        TimeTrialNameEntryMenu_Initialise(&TimeTrialNameEntryMenu, 0);
        EXPECT_EQ(GetNameEntryPlayer(), c.nextPlayer) << c.arrangement;
        NameEntryMenu_Close(&TimeTrialNameEntryMenu);
        menu.pClose(&menu);
    }
}

// A stage kept ticked from an earlier visit but closed since (a secret stage's bonus name typed
// again switches it off) is not raced and not kept: the player could not untick it, and a closed
// stage's tick alone does not enable the start item.
TEST_F(FrontendTest, AStageClosedSinceItWasTickedIsNotRaced)
{
    StartOnMainMenu();
    QV_MENU& menu = SelectYourStageMenu;
    pGameInfo->uProgress = 0x11;
    pGameInfo->auBonus[0] = 0x02;
    const struct {
        int country;
        BYTE secret, stored, raced;
    } kCases[] = {
        {SECRET_COUNTRY, 0x20, 0x03, 0x02},
        {SECRET_COUNTRY, 0x10, 0x03, 0x01},
        {SECRET_COUNTRY, 0x20, 0x01, 0x00},
        {SUPER_SPECIAL_COUNTRY, 0x00, 0x05, 0x01},
        {3, 0x00, 0x03, 0x01},
    };
    for (const auto& c : kCases) {
        pGameInfo->auBonus[4] = c.secret;
        pGameInfo->uRallyStage = static_cast<BYTE>(c.country);
        pGameInfo->aStageSets[c.country].uStageMask = c.stored;
        menu.pInitialise(&menu, 0);
        menu.pHandler(&menu);
        QvDrawMenu(&menu);
        EXPECT_EQ(QvGetMenuItem(&menu, STAGE_SELECT_START_ITEM)->boEnabled != 0, c.raced != 0)
            << "country " << c.country;
        menu.pExit(&menu, 0);
        EXPECT_EQ(pGameInfo->aStageSets[c.country].uStageMask, c.raced) << "country " << c.country;
        EXPECT_EQ(gpGame_Data->StageSet.uStageMask, c.raced) << "country " << c.country;
        menu.pClose(&menu);
    }
}

}  // namespace
