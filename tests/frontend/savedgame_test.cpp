// A saved championship taken back into the game record and the in-game data, as choosing its slot
// does: the players with the current controls kept, the place, the standings and the skill.
#include "frontend/savedgame.h"

#include "common/gameinfo.h"
#include "common/settingscheck.h"
#include "engine/sys/menu.h"
#include "mkdata/settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SavedGame, TheSlotsGameIsTakenBackWithThePlayersOwnControls)
{
    static SaveSlotRecord record;
    ASSERT_TRUE(MakeTestSlot({"country=3", "stage=2", "skill=2", "car=6", "points=1:10", "repair=3,40,36"}, &record));
    record.Game.uMode |= 2 << MODE_ARRANGEMENT_SHIFT | MODE_SUPER_SPECIAL_EVENT;
    std::memset(&gGameInfo, 0, sizeof gGameInfo);
    InitialiseGameInfo(pGameInfo);
    pGameInfo->aPlayers[0].Controls.uControllerNumber = 5;
    pGameInfo->Options.uLanguageSkill = 0;

    LoadSavedGame(record);
    EXPECT_EQ(pGameInfo->aPlayers[0].Controls.uControllerNumber, 5) << "the controls are the player's own";
    EXPECT_EQ(pGameInfo->aPlayers[0].uCarType & PLAYER_CAR_TYPE_MASK, 6);
    EXPECT_EQ(pGameInfo->uRallyStage, 3 | 2 << 4);
    EXPECT_EQ(pGameInfo->uMode >> 2, record.Game.uStageCounter) << "the stage counter beside the mode";
    EXPECT_EQ(pGameInfo->uArrangement & ARRANGEMENT_PLAYERS_MASK, 2);
    EXPECT_TRUE(pGameInfo->uArrangement & ARRANGEMENT_SUPER_SPECIAL_EVENT);
    EXPECT_EQ(pGameInfo->aStageSets[3].uStageCount & 0x0F, 7);
    EXPECT_EQ((pGameInfo->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT, 0)
        << "the options keep the player's own skill";

    const GAME_DATA& data = *gpGame_Data;
    EXPECT_TRUE(data.uMode & MODE_CONTINUED) << "the game goes on from the saved stage";
    EXPECT_EQ(data.uStageCounter & STAGE_COUNTER_MASK, record.Game.uStageCounter & STAGE_COUNTER_MASK);
    EXPECT_EQ(data.uRallyStage, 3 | 2 << 4);
    EXPECT_EQ((data.Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT, 2);
    EXPECT_EQ(data.aEntrants[1].auPoints[2], 10);
    EXPECT_EQ(data.aPlayers[0].aRepair[3].uRepairMinutes & kRepairMinutesMask, 36);
}

// A slot written by hand or damaged on disc: the names are cut to their fields and a country
// beyond the table leaves every stage set alone, whichever way the slot was chosen.
TEST(SavedGame, ARecordOutsideItsFieldsIsTakenWithinThem)
{
    static SaveSlotRecord record;
    ASSERT_TRUE(MakeTestSlot({"country=3", "stage=2"}, &record));
    for (PLAYER_INFO& player : record.Game.aPlayers)
        std::memset(player.szName, 'A', sizeof player.szName);
    record.Game.uRallyStage = 0x2C;
    std::memset(&gGameInfo, 0, sizeof gGameInfo);
    InitialiseGameInfo(pGameInfo);
    const GAME_INFO before = gGameInfo;

    LoadSavedGame(record);
    for (const PLAYER_INFO& player : pGameInfo->aPlayers)
        EXPECT_EQ(std::strlen(player.szName), sizeof player.szName - 1);
    EXPECT_EQ(std::memcmp(pGameInfo->aStageSets, before.aStageSets, sizeof before.aStageSets), 0);
}

// The names a slot hands over are written into the settings file at the next save: whatever bytes
// the slot held there, the next start must take that file rather than set it aside as damaged.
TEST(SavedGame, ASlotsNamesLeaveSettingsTheNextStartTakes)
{
    struct Case {
        const char* name;
        void (*damage)(PLAYER_INFO&);
        const char* expectedName;
        const char* expectedShortName;
    };
    const Case kCases[] = {
        {"a control character", [](PLAYER_INFO& p) { std::memcpy(p.szName, "AB\x07" "CD", 6); }, "AB CD", "ACE"},
        {"a delete", [](PLAYER_INFO& p) { std::memcpy(p.szName, "\x7F" "ACE", 5); }, " ACE", "ACE"},
        {"a line break in the short name", [](PLAYER_INFO& p) { std::memcpy(p.szShortName, "A\nE", 4); }, "ACE", "A E"},
        {"an unterminated short name", [](PLAYER_INFO& p) { std::memset(p.szShortName, 'Q', 4); }, "ACE", "QQQ"},
        {"UTF-8 is kept", [](PLAYER_INFO& p) { std::memcpy(p.szName, "JOS\xC3\x89", 6); }, "JOS\xC3\x89", "ACE"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        static SaveSlotRecord record;
        ASSERT_TRUE(MakeTestSlot({"name=ACE"}, &record));
        c.damage(record.Game.aPlayers[0]);
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        InitialiseGameInfo(pGameInfo);

        LoadSavedGame(record);
        EXPECT_EQ(SettingsImageDamage(*pGameInfo), nullptr);
        EXPECT_STREQ(pGameInfo->aPlayers[0].szName, c.expectedName);
        EXPECT_STREQ(pGameInfo->aPlayers[0].szShortName, c.expectedShortName);
    }
}

}  // namespace
