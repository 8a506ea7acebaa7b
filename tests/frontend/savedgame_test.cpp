// A saved championship taken back into the game record and the in-game data, as choosing its slot
// does: the players with the current controls kept, the place, the standings and the skill.
#include "frontend/savedgame.h"

#include "common/gameinfo.h"
#include "common/settingscheck.h"
#include "engine/sys/cmd_line.h"
#include "engine/sys/file.h"
#include "engine/sys/menu.h"
#include "game/flow/saveslots.h"
#include "mkdata/saveslot.h"
#include "mkdata/settings.h"
#include "support/report_capture.h"
#include "frontend_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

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

// The first command-line word names a slot, or is meant to: a slot that holds a game starts it
// quietly; an empty or damaged slot, or a word that names neither a slot nor a stage, is said in
// one line on stderr, and the menus come up instead.
class CommandLineSlot : public frontend_fixture::FrontendTest {
protected:
    void TearDown() override
    {
        FreeCommandLine();
        for (int slot : {3, 4}) {
            std::error_code ignored;
            std::filesystem::remove(SlotPath(slot), ignored);
        }
        FrontendTest::TearDown();
    }

    std::string SlotPath(int slot) const
    {
        return Home() + "/c/qvrally/save/SAVESLOT" + std::to_string(slot) + ".qvs";
    }
};

TEST_F(CommandLineSlot, WithoutAGameItIsSaidInOneLine)
{
    QvSetHardDrivePath("c:\\qvrally\\");
    SaveSlotRecord record{};
    ASSERT_TRUE(MakeTestSlot({"name=ACE"}, &record));
    ASSERT_TRUE(mkdata::WriteSaveSlot(Home(), 3, mkdata::SaveSlotBytes(record)));
    ASSERT_TRUE(mkdata::WriteSaveSlot(Home(), 4, {0x51, 0xC3, 0x07, 0x99, 0x2E}));
    const std::string menu = "; the game starts at the main menu\n";
    const std::string neither = " is neither a save slot (0 to 11) nor a stage file (a path such as "
                                "d:\\game\\AU\\1\\AU1.c3d)" + menu;
    const struct {
        const char* word;
        bool kept;
        std::string line;
    } kCases[] = {
        {"3", true, ""},
        {"5", false, "Game: save slot 5 (" + SlotPath(5) + ") is empty" + menu},
        {"4", false, "Game: save slot 4 (" + SlotPath(4) + ") is damaged (5 bytes, not 1708)" + menu},
        {"99", false, "Game: 99" + neither},
        {"hello", false, "Game: hello" + neither},
        {"d:\\game\\AU\\1\\AU1.c3d", false, ""},
    };
    for (const auto& c : kCases) {
        ParseCommandLine(c.word);
        ReportCapture stderrText;
        EXPECT_EQ(ReadCommandLineSavedGame(), c.kept) << c.word;
        EXPECT_EQ(stderrText.Occurrences("Game: "), c.line.empty() ? 0 : 1) << c.word << ": " << stderrText.Text();
        EXPECT_TRUE(stderrText.Has(c.line)) << c.word << ": " << stderrText.Text();
    }
}

}  // namespace
