#include "frontend/nameentry.h"

#include "common/records.h"
#include "frontend/setupmenus.h"
#include "frontend/stageselect.h"
#include "frontend_fixture.h"
#include "game/flow/gamestates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using frontend_fixture::FrontendTest;

std::string Code(int number)
{
    char code[16];
    std::snprintf(code, sizeof code, "VEV%04d%c", number, ComputeEntrantCodeCheckChar(number));
    return code;
}

TEST(EntrantCode, VevThenFourDigitsAndTheirCheckDigit)
{
    const std::string good = Code(1234);
    std::string wrongDigit = good;
    wrongDigit[7] = wrongDigit[7] == '9' ? '0' : static_cast<char>(wrongDigit[7] + 1);
    const struct {
        std::string line;
        bool code;
    } kCases[] = {
        {good, true},          {Code(0), true},         {Code(9999), true},       {wrongDigit, false},
        {good.substr(0, 7), false}, {good + "1", false}, {"vev" + good.substr(3), false},
        {"VEW" + good.substr(3), false}, {"VEV12 4" + good.substr(7), false}, {"", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CheckEntrantCode(c.line.c_str()), c.code) << c.line;
    EXPECT_EQ(EntrantCodeNumber(good.c_str()), 1234);
    // 5090's check character is no digit, so no line can enter it.
    for (char digit = '0'; digit <= '9'; ++digit)
        EXPECT_FALSE(CheckEntrantCode((std::string("VEV5090") + digit).c_str())) << digit;
}

TEST(BonusNames, TwentySixDistinctLinesThatCanBeTyped)
{
    std::set<std::string> names;
    for (int entry = 1; entry <= BONUS_NAMES; ++entry) {
        const std::string name = BonusName(entry);
        EXPECT_GE(name.size(), 1u) << entry;
        EXPECT_LE(name.size(), static_cast<std::size_t>(NAME_LINE_LENGTH)) << name;
        EXPECT_EQ(name.find_first_not_of(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."), std::string::npos) << name;
        EXPECT_FALSE(CheckEntrantCode(name.c_str())) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(BONUS_NAMES));
    EXPECT_STREQ(BonusName(0), "");
    EXPECT_STREQ(BonusName(BONUS_NAMES + 1), "");
}

// Every name but the first switches something on and, typed again, puts the record back as it
// was; the first opens everything and stays on.
TEST(BonusNames, EachSwitchesItsBonusOnAndTheSecondTimeOff)
{
    for (int entry = 1; entry <= BONUS_NAMES; ++entry) {
        // The names come unscrambled in one buffer that every check overwrites: keep a copy.
        const std::string name = BonusName(entry);
        *pGameInfo = GAME_INFO{};
        const GAME_INFO before = *pGameInfo;
        ASSERT_TRUE(CheckCheatName(name.c_str())) << name;
        EXPECT_TRUE(GetLastBonusState()) << name;
        EXPECT_NE(std::memcmp(pGameInfo, &before, sizeof before), 0) << name;
        const GAME_INFO once = *pGameInfo;
        ASSERT_TRUE(CheckCheatName(name.c_str()));
        if (entry == 1) {
            EXPECT_TRUE(GetLastBonusState());
            EXPECT_EQ(std::memcmp(pGameInfo, &once, sizeof once), 0) << "opening everything is not undone";
        } else {
            EXPECT_FALSE(GetLastBonusState()) << name;
            EXPECT_EQ(std::memcmp(pGameInfo, &before, sizeof before), 0) << name;
        }
    }
    EXPECT_FALSE(CheckCheatName("NOBODY"));
    EXPECT_FALSE(GetLastBonusState());
    std::string lower = BonusName(2);
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    EXPECT_FALSE(CheckCheatName(lower.c_str())) << "names match exactly";
}

// What the names open is what the menus offer: the four bonus cars, the two single bonus cars,
// every country and special stage, and a secret stage in the stage select.
TEST(BonusNames, TheMenusOfferWhatTheyOpen)
{
    *pGameInfo = GAME_INFO{};
    pGameInfo->Options.uLanguageSkill = 1 << OPTIONS_SKILL_SHIFT;
    BuildSetupCarList();
    ASSERT_EQ(SetupCarCount(), 8);
    ASSERT_TRUE(CheckCheatName("SHOWROOM"));
    BuildSetupCarList();
    EXPECT_EQ(SetupCarCount(), 12);
    ASSERT_TRUE(CheckCheatName("MILLENNIUM"));
    ASSERT_TRUE(CheckCheatName("ZEPHYR"));
    BuildSetupCarList();
    EXPECT_EQ(SetupCarAt(12), 12);
    EXPECT_EQ(SetupCarAt(13), 13);

    SetTimeTrialCountryRules(false);
    EXPECT_FALSE(IsCountryAvailable(5));
    EXPECT_FALSE(IsCountryAvailable(SUPER_SPECIAL_COUNTRY));
    ASSERT_TRUE(CheckCheatName("OPEN ROADS"));
    for (int country = 0; country <= SUPER_SPECIAL_COUNTRY; ++country)
        EXPECT_TRUE(IsCountryAvailable(country)) << country;
    EXPECT_EQ(pGameInfo->GameData.uSchoolProgress & 0x1F, 2 | (4 << 2)) << "the whole rally school";
}

TEST(NameLine, HoldsElevenCharactersAndNothingAfterThem)
{
    SetNameLine("ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(GetNameLine(), "ABCDEFGHIJK");
    AppendNameChar('Z');
    EXPECT_STREQ(GetNameLine(), "ABCDEFGHIJK") << "a twelfth character is refused";
    SetNameLine("");
    RemoveNameChar();
    EXPECT_STREQ(GetNameLine(), "");
    AppendNameChar('A');
    AppendNameChar('.');
    EXPECT_STREQ(GetNameLine(), "A.");
    RemoveNameChar();
    EXPECT_STREQ(GetNameLine(), "A");
    for (int i = 2; i < NAME_LINE_SIZE; ++i)
        EXPECT_EQ(GetNameLine()[i], '\0') << i;
}

class NameEntryTest : public FrontendTest {
protected:
    // Opens the name-entry menu from the menu shown, once that takes input, and waits until the
    // entry reads keys.
    void Open(QV_MENU* menu)
    {
        for (int tick = 0; tick < 60 && gnFrontendTickState != TICK_INPUT; ++tick)
            Tick();
        QvChangeToMenu(menu);
        WaitForEntry(menu);
    }

    static void WaitForEntry(QV_MENU* menu)
    {
        for (int tick = 0; tick < 40 && (gpCurrentMenu != menu || gnFrontendTickState != TICK_INPUT); ++tick)
            Tick();
        ASSERT_EQ(gpCurrentMenu, menu);
        for (int tick = 0; tick < 20; ++tick)
            Tick();
    }

    static void Key(int key)
    {
        HostSetKeyState(key, true);
        Tick();
        HostSetKeyState(key, false);
        Tick();
    }

    static void Type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c)
            Key(*c == '.' ? VK_OEM_PERIOD : *c);
    }

    static void SetName(int player, const char* name)
    {
        std::snprintf(pGameInfo->aPlayers[player].szName, kPlayerNameSize, "%s", name);
    }
};

// The entry starts with the stored name: Return alone keeps it, the first typed key replaces it,
// and a key already held when the entry opens types nothing.
TEST_F(NameEntryTest, TheStoredNameIsKeptOrReplacedAndAHeldKeyIsNotTyped)
{
    StartOnMainMenu();
    pGameInfo->uArrangement = ONE_PLAYER;
    SetName(0, "STORED");
    ResetNameEntryPlayers();
    HostSetKeyState('X', true);
    Open(&RallyNameEntryMenu);
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    EXPECT_STREQ(GetNameLine(), "STORED") << "the key held from before is not taken";
    HostSetKeyState('X', false);
    Tick();
    Type("JO.9");
    Key(VK_BACK);
    Type("E");
    EXPECT_STREQ(GetNameLine(), "JO.E");
    QvChangeToMenu(&RallyNameEntryMenu);
    WaitForEntry(&RallyNameEntryMenu);
    EXPECT_STREQ(GetNameLine(), "STORED") << "an entry left unfinished keeps the stored name";
    Key(VK_RETURN);
    EXPECT_STREQ(pGameInfo->aPlayers[0].szName, "STORED");
}

// Two players on one machine type a name each: Escape on the second player's entry goes back to
// the first's, Escape there to the set-up; the second player's Return starts the game with both
// names in the game's data.
TEST_F(NameEntryTest, TwoPlayersEnterTheirNamesInTurn)
{
    StartOnMainMenu();
    pGameInfo->uMode = GAME_MODE_SINGLE_RALLY;
    pGameInfo->uArrangement = TWO_PLAYERS_TAKING_TURNS;
    SetName(0, "ONE");
    SetName(1, "TWO");
    ResetNameEntryPlayers();
    Open(&RallyNameEntryMenu);
    EXPECT_EQ(GetNameEntryPlayer(), 0);
    Type("ANN");
    Key(VK_RETURN);
    WaitForEntry(&RallyNameEntryMenu);
    EXPECT_EQ(GetNameEntryPlayer(), 1);
    EXPECT_STREQ(GetNameLine(), "TWO");
    Key(VK_ESCAPE);
    WaitForEntry(&RallyNameEntryMenu);
    EXPECT_EQ(GetNameEntryPlayer(), 0);
    EXPECT_STREQ(GetNameLine(), "ANN");
    Key(VK_ESCAPE);
    for (int tick = 0; tick < 20 && gpCurrentMenu != &RallySetupMenu; ++tick)
        Tick();
    EXPECT_EQ(gpCurrentMenu, &RallySetupMenu);

    ResetNameEntryPlayers();
    Open(&RallyNameEntryMenu);
    Key(VK_RETURN);
    WaitForEntry(&RallyNameEntryMenu);
    Type("BEN");
    Key(VK_RETURN);
    for (int tick = 0; tick < 10 && gboInFrontend; ++tick)
        Tick();
    EXPECT_FALSE(gboInFrontend);
    EXPECT_TRUE(gboGoIntoGame);
    EXPECT_STREQ(gpGame_Data->aPlayers[0].szName, "ANN");
    EXPECT_STREQ(gpGame_Data->aPlayers[1].szName, "BEN");
    EXPECT_STREQ(gpGame_Data->aPlayers[1].szShortName, "BEN");
}

// A bonus name or an entrant code starts the entry over with the stored name; only a name leads
// on, here to the stage select of a one-player time trial.
TEST_F(NameEntryTest, ABonusNameOrAnEntrantCodeStartsTheEntryOver)
{
    StartOnMainMenu();
    pGameInfo->uMode = GAME_MODE_TIME_TRIAL;
    pGameInfo->uArrangement = ONE_PLAYER;
    SetName(0, "KEPT");
    ResetNameEntryPlayers();
    Open(&TimeTrialNameEntryMenu);
    Type("SHOWROOM");
    Key(VK_RETURN);
    WaitForEntry(&TimeTrialNameEntryMenu);
    EXPECT_TRUE(pGameInfo->auBonus[5] & 0x08);
    EXPECT_STREQ(GetNameLine(), "KEPT");
    Type(Code(4321).c_str());
    Key(VK_RETURN);
    WaitForEntry(&TimeTrialNameEntryMenu);
    EXPECT_EQ(pGameInfo->uEntrantCode, 4321);
    EXPECT_STREQ(pGameInfo->aPlayers[0].szName, "KEPT");
    Type("LONGER THAN ELEVEN");
    Key(VK_RETURN);
    for (int tick = 0; tick < 20 && gpCurrentMenu != &SelectYourStageMenu; ++tick)
        Tick();
    EXPECT_EQ(gpCurrentMenu, &SelectYourStageMenu);
    EXPECT_STREQ(pGameInfo->aPlayers[0].szName, "LONGER THAN");
    EXPECT_STREQ(pGameInfo->aPlayers[0].szShortName, "LON");
}

}  // namespace
