/*
 * Drives the set-up menus through their own callbacks and checks what they offer, what they start
 * from and what they write. Progress, skill and bonus bits go into the shared game record first; a
 * menu's initialise callback then turns them into item values, drawing settles which items are
 * shown or enabled, and leaving writes the choices back. The car items hold positions in the built
 * car list, not car numbers, so tests convert with SetupCarAt and FindCarInList. Each opened menu
 * is closed before the next case.
 */
#include "frontend/setupmenus.h"

#include "frontend/carselect.h"
#include "frontend/nameentry.h"
#include "frontend_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using frontend_fixture::FrontendTest;

// Packs the two country counts into one byte, lowest in the low four bits and every in the high
// four, and puts special into bits 1 to 3 of the first bonus byte. SetProgress(5, 1, 4) gives 0x15
// and the bonus bits 0x08. The counts must stay below 16 and special below 8, or they run into
// their neighbours.
void SetProgress(int lowest, int every, int special)
{
    pGameInfo->uProgress = static_cast<BYTE>(lowest | (every << 4));
    pGameInfo->auBonus[0] = static_cast<BYTE>((pGameInfo->auBonus[0] & ~0x0E) | (special << 1));
}

// Replaces the skill bits alone, since the language shares the byte.
void SetSkill(int skill)
{
    BYTE& options = pGameInfo->Options.uLanguageSkill;
    options = static_cast<BYTE>((options & ~OPTIONS_SKILL_MASK) | (skill << OPTIONS_SKILL_SHIFT));
}

// A time trial offers the first four countries from the start and the special countries once a
// special stage is open; a rally offers what the player has opened, at the lowest skill also
// what was opened there.
TEST(CountryAvailability, ByTheRulesOfTheModeTheSkillAndTheProgress)
{
    // The counts are numbers of countries, so a count of 7 opens countries 0 to 6. With lowest 5
    // and every 1, a rally at skill 0 has country 4, while at skill 1 even country 1 is closed.
    // For country 8 a time trial needs only special 1; a rally is refused with special 4 and
    // allowed with 5. Countries -1 and 10 lie outside the table and are refused whatever is open.
    const struct {
        bool timeTrial;
        int skill, lowest, every, special, country;
        bool available;
    } kCases[] = {
        {true, 1, 1, 1, 0, 3, true},   {true, 1, 1, 1, 0, 4, false},  {true, 1, 6, 1, 0, 5, true},
        {true, 1, 1, 7, 0, 6, true},   {true, 1, 1, 7, 0, 7, false},  {true, 1, 8, 8, 0, 8, false},
        {true, 1, 1, 1, 1, 8, true},   {true, 1, 1, 1, 1, 9, true},   {false, 1, 1, 1, 0, 0, true},
        {false, 1, 5, 1, 0, 1, false}, {false, 0, 5, 1, 0, 4, true},  {false, 0, 5, 1, 0, 5, false},
        {false, 2, 1, 3, 0, 2, true},  {false, 2, 1, 3, 7, 3, false}, {false, 1, 1, 8, 4, 8, false},
        {false, 1, 1, 1, 5, 8, true},  {false, 2, 8, 8, 7, 10, false}, {true, 2, 8, 8, 7, -1, false},
    };
    for (const auto& c : kCases) {
        *pGameInfo = GAME_INFO{};
        SetSkill(c.skill);
        SetProgress(c.lowest, c.every, c.special);
        // The mode is kept apart from the game record, so resetting the record does not reset it
        // and each case has to set it.
        SetTimeTrialCountryRules(c.timeTrial);
        EXPECT_EQ(IsCountryAvailable(c.country), c.available)
            << (c.timeTrial ? "time trial" : "rally") << " skill " << c.skill << " open " << c.lowest << "/"
            << c.every << " special " << c.special << " country " << c.country;
    }
}

TEST(SetupCarList, TheBonusCarsFollowTheBaseCarsAsTheyAreUnlocked)
{
    // The order matters, because a menu item stores a position in this list. Either byte can bring
    // in cars 5, 4, 8 and 3, and a car unlocked by both appears once, as with 0x05 and 0x08. In
    // 0xC2 bit 1 adds car 4 and the top two bits add nothing.
    const std::vector<int> base = {0, 6, 10, 9, 11, 1, 7, 2};
    const struct {
        BYTE bonusCars;
        BYTE fourCars;
        std::vector<int> added;
    } kCases[] = {
        {0x00, 0x00, {}},
        {0x30, 0x00, {12, 13}},
        {0x00, 0x08, {5, 4, 8, 3}},
        {0x05, 0x08, {5, 4, 8, 3}},
        {0x3F, 0x00, {5, 4, 8, 3, 12, 13}},
        {0xC2, 0x00, {4}},
    };
    for (const auto& c : kCases) {
        *pGameInfo = GAME_INFO{};
        pGameInfo->auBonus[1] = c.bonusCars;
        pGameInfo->auBonus[5] = c.fourCars;
        BuildSetupCarList();
        std::vector<int> expected = base;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        std::vector<int> list;
        for (int position = 0; position < SetupCarCount(); ++position)
            list.push_back(SetupCarAt(position));
        EXPECT_EQ(list, expected) << static_cast<int>(c.bonusCars) << " " << static_cast<int>(c.fourCars);
        EXPECT_EQ(FindCarInList(expected.back()), static_cast<int>(expected.size()) - 1);
    }
    // The list still stands from the last case, which has no car 13. Position 0 is also the true
    // place of car 0, so the result alone does not tell a missing car from the first one.
    EXPECT_EQ(FindCarInList(13), 0) << "a car not in the list is found at the first position";
}

// A stored car that cannot be chosen gives way to the first car of the list that can; a stored
// country beyond the country item's values gives way to the first country.
TEST_F(FrontendTest, TheSetupMenusStartFromTheStoredChoicesThatCanStillBeMade)
{
    StartOnMainMenu();
    // Being in the list is not enough: car 5 is unlocked by 0x01, yet a rally at skill 1 gives it
    // up for car 0 while a time trial keeps it. At skill 0 the search passes over 0, 6, 10 and 9
    // and stops at 11. A stored car that can be chosen stays, as 7 does, even though 11 comes
    // earlier.
    const struct {
        QV_MENU* menu;
        int skill;
        BYTE bonusCars;
        int storedCar;
        int car;
    } kCars[] = {
        {&RallySetupMenu, 0, 0x00, 5, 11},     {&RallySetupMenu, 2, 0x00, 5, 0},
        {&TimeTrialSetupMenu, 1, 0x01, 5, 5},  {&RallySetupMenu, 1, 0x01, 5, 0},
        {&ChampionshipSetupMenu, 0, 0x00, 7, 7}, {&ChampionshipSetupMenu, 1, 0x3F, 13, 0},
    };
    for (const auto& c : kCars) {
        SetSkill(c.skill);
        pGameInfo->auBonus[1] = c.bonusCars;
        pGameInfo->aPlayers[0].uCarType = static_cast<BYTE>(c.storedCar);
        c.menu->pInitialise(c.menu, 0);
        EXPECT_EQ(SetupCarAt(QvGetMenuItemValue(c.menu, SETUP_CAR1_ITEM)), c.car)
            << c.menu->pTitleText << " skill " << c.skill << " stored " << c.storedCar;
        c.menu->pClose(c.menu);
    }

    // The item has 8 values, 9 with the first special country and 10 with the second. Bit 0x40
    // adds the tenth only when a special stage is open too: 0xF0 with special 0 still gives 8.
    // Stored country 9 is beyond a count of 9, so it falls back to 0.
    const struct {
        QV_MENU* menu;
        int special;
        BYTE secretStages;
        int stored;
        int count, country;
    } kCountries[] = {
        {&RallySetupMenu, 0, 0x00, 9, 8, 0},     {&RallySetupMenu, 5, 0x00, 8, 9, 8},
        {&RallySetupMenu, 5, 0x00, 9, 9, 0},     {&TimeTrialSetupMenu, 1, 0x00, 9, 9, 0},
        {&TimeTrialSetupMenu, 1, 0x40, 9, 10, 9}, {&TimeTrialSetupMenu, 0, 0xF0, 3, 8, 3},
    };
    for (const auto& c : kCountries) {
        SetProgress(1, 1, c.special);
        pGameInfo->auBonus[4] = c.secretStages;
        pGameInfo->uRallyStage = static_cast<BYTE>(c.stored);
        c.menu->pInitialise(c.menu, 0);
        const QV_MENU_ITEM* item = QvGetMenuItem(c.menu, SETUP_COUNTRY_ITEM);
        EXPECT_EQ(item->nValueCount, c.count) << c.menu->pTitleText << " special " << c.special;
        EXPECT_EQ(item->nValue, c.country) << c.menu->pTitleText << " stored " << c.stored;
        c.menu->pClose(c.menu);
    }
}

// Leaving a set-up menu writes its choices: the championship is one player at the first stage of
// the first country; the others write the arrangement, both players' cars and the country with its
// special-country bits, and the name entry starts at the first player.
TEST_F(FrontendTest, LeavingTheSetupWritesTheArrangementCarsAndCountry)
{
    StartOnMainMenu();
    SetSkill(2);
    // The arrangement byte starts as 0x25: 0x20 is kept and the rest rewritten. Country 8 adds
    // 0x10 and country 9 adds 0x18, so arrangement 4 with country 9 gives 0x1C beside the kept
    // bit. The stage byte starts as 0x34 and keeps its high half, so country 8 gives 0x38; the
    // championship clears both halves.
    const struct {
        QV_MENU* menu;
        int arrangement, country, car1, gearbox1, car2;
        BYTE written386;
        BYTE written385;
    } kCases[] = {
        {&ChampionshipSetupMenu, 3, 5, 6, 1, 1, 0x00, 0x00},
        {&RallySetupMenu, 3, 8, 10, 0, 9, 0x13, 0x38},
        {&TimeTrialSetupMenu, 4, 9, 2, 1, 11, 0x1C, 0x39},
        {&TimeTrialSetupMenu, 0, 2, 7, 0, 7, 0x00, 0x32},
    };
    for (const auto& c : kCases) {
        SetProgress(8, 8, 7);
        pGameInfo->auBonus[4] = 0xF0;
        pGameInfo->uArrangement = 0x25;
        pGameInfo->uRallyStage = 0x34;
        // Starts from the second player, so that finding player 0 afterwards proves that leaving
        // the menu reset it.
        SetNextNameEntryPlayer(1);
        c.menu->pInitialise(c.menu, 0);
        // Skips an item the menu does not have, so one table of cases serves menus with different
        // items.
        auto set = [&](int id, int value) {
            if (QV_MENU_ITEM* item = QvGetMenuItem(c.menu, id))
                item->nValue = value;
        };
        set(SETUP_PLAYERS_ITEM, c.arrangement);
        set(SETUP_COUNTRY_ITEM, c.country);
        set(SETUP_CAR1_ITEM, FindCarInList(c.car1));
        set(SETUP_GEAR1_ITEM, c.gearbox1);
        set(SETUP_CAR2_ITEM, FindCarInList(c.car2));
        SetupMenu_Exit(c.menu, 0);
        const PLAYER_INFO* players = pGameInfo->aPlayers;
        EXPECT_EQ(pGameInfo->uArrangement, 0x20 | c.written386) << c.menu->pTitleText;
        EXPECT_EQ(pGameInfo->uRallyStage, c.written385) << c.menu->pTitleText;
        EXPECT_EQ(players[0].uCarType & PLAYER_CAR_TYPE_MASK, c.car1);
        EXPECT_EQ((players[0].uCarType & PLAYER_GEARBOX_BIT) != 0, c.gearbox1 != 0);
        if (c.menu != &ChampionshipSetupMenu) {
            EXPECT_EQ(players[1].uCarType & PLAYER_CAR_TYPE_MASK, c.car2);
        }
        c.menu->pClose(c.menu);
        ChampionshipNameEntryMenu_Initialise(&ChampionshipNameEntryMenu, 0);
        EXPECT_EQ(GetNameEntryPlayer(), 0) << "the name entry starts at the first player again";
        NameEntryMenu_Close(&ChampionshipNameEntryMenu);
    }
}

// One pass of drawing decides which items stand and whether the start item may be chosen: the
// second car belongs to two players on this machine, a network join takes the host's country,
// and the start item is enabled only when every shown choice can be made.
TEST_F(FrontendTest, TheDrawingShowsTheItemsOfTheArrangementAndEnablesStartOnlyForChoicesThatCanBeMade)
{
    StartOnMainMenu();
    SetSkill(0);
    SetProgress(1, 1, 0);
    QV_MENU* menu = &RallySetupMenu;
    // At skill 0 car 0 cannot be chosen, and only country 0 is open. A bad choice blocks the start
    // only while its item is shown: car 0 as the second car is ignored in arrangement 0 but blocks
    // arrangement 1, and country 3 blocks arrangement 0 but not 5, where the country is hidden.
    const struct {
        int arrangement, car1, car2, country;
        bool secondCarShown, countryShown, start;
    } kCases[] = {
        {0, 1, 0, 0, false, true, true},   {0, 0, 1, 0, false, true, false}, {1, 1, 0, 0, true, true, false},
        {2, 1, 2, 0, true, true, true},    {0, 1, 1, 3, false, true, false}, {5, 1, 1, 3, false, false, true},
        {4, 11, 7, 0, false, true, true},
    };
    for (const auto& c : kCases) {
        menu->pInitialise(menu, 0);
        QvGetMenuItem(menu, SETUP_PLAYERS_ITEM)->nValue = c.arrangement;
        QvGetMenuItem(menu, SETUP_CAR1_ITEM)->nValue = FindCarInList(c.car1);
        QvGetMenuItem(menu, SETUP_CAR2_ITEM)->nValue = FindCarInList(c.car2);
        QvGetMenuItem(menu, SETUP_COUNTRY_ITEM)->nValue = c.country;
        // The values above were written straight into the items, so the shown and enabled flags
        // match them only after this draw.
        QvDrawMenu(menu);
        EXPECT_EQ(QvGetMenuItem(menu, SETUP_CAR2_ITEM)->boShown == 1, c.secondCarShown) << c.arrangement;
        EXPECT_EQ(QvGetMenuItem(menu, SETUP_GEAR2_ITEM)->boShown == 1, c.secondCarShown) << c.arrangement;
        EXPECT_EQ(QvGetMenuItem(menu, SETUP_COUNTRY_ITEM)->boShown == 1, c.countryShown) << c.arrangement;
        EXPECT_EQ(QvGetMenuItem(menu, SETUP_START_ITEM)->boEnabled != 0, c.start)
            << "arrangement " << c.arrangement << " cars " << c.car1 << "/" << c.car2 << " country " << c.country;
        menu->pClose(menu);
    }
}

}  // namespace
