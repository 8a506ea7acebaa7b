/*
 * Checks the builders of settings files and saved slots by feeding them known input and reading
 * the resulting records back. One part writes a GAME_INFO to disk and compares the file with the
 * record in memory byte for byte. The rest pass lists of "key=value" options to MakeTestSettings
 * or MakeTestSlot, then pick the packed fields apart with masks and shifts. Option tests end with
 * malformed or out-of-range options, each passed alone so that a refusal can be blamed on that one
 * text.
 */
#include "mkdata/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

TEST(SettingsWriter, WritesTheWholeRecordImage)
{
    GAME_INFO info;
    // Clears padding bytes as well as fields, because the whole record is later compared as raw
    // memory.
    std::memset(&info, 0, sizeof info);
    info.uMagic = GAME_INFO_MAGIC;
    info.uEntrantCode = 2468;
    info.uKeyComplement = 0x12345678;
    // The process id keeps test processes running at the same time from sharing a file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qv_settings_" + std::to_string(::getpid()) + ".cfg");

    ASSERT_TRUE(WriteSettingsFile(path.c_str(), info));
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Removed before the assertions, since a failing ASSERT leaves the test at once and would
    // leave the file behind.
    std::filesystem::remove(path);
    // The size has to hold before the comparison and the fixed offsets below may read the buffer.
    ASSERT_EQ(bytes.size(), 7712u);
    EXPECT_EQ(std::memcmp(bytes.data(), &info, sizeof info), 0);
    // Low bytes come first: 2468 is 0x9A4, so offset 40 holds 0xA4, and 0x12345678 starts with
    // 0x78 in the last four bytes.
    EXPECT_EQ(static_cast<unsigned char>(bytes[40]), 2468 & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[7708]), 0x78);
}

TEST(SettingsWriter, ReportsAPathThatCannotBeWritten)
{
    GAME_INFO info{};
    EXPECT_FALSE(WriteSettingsFile("/nonexistent-folder/zeVurud.cfg", info));
}

TEST(SettingsWriter, TestSettingsChangeTheDefaultsTheyName)
{
    static GAME_INFO info;
    // The record option takes eight numbers: seven splits, 10 to 70, then the time, 800.
    ASSERT_TRUE(MakeTestSettings({"screen=3", "car=8", "view=4", "display=1", "record=10,20,30,40,50,60,70,800",
                                  "players=4", "name=HOSTESS", "school=2,3"},
                                 &info));
    EXPECT_EQ(info.uMagic, GAME_INFO_MAGIC);
    EXPECT_EQ(info.Options.Graphics.uScreenSize, 3);
    EXPECT_EQ(info.aPlayers[0].uCarType & 0x0F, 8);
    // The view sits in bits 2 to 6, so view 4 is stored as 16.
    EXPECT_EQ((info.aPlayers[0].uViewFlags >> 2) & 0x1F, 4);
    EXPECT_EQ((info.Options.Graphics.uDisplayBits & GRAPHICS_INFO_LEVEL_MASK) >> GRAPHICS_INFO_LEVEL_SHIFT, 1);
    EXPECT_EQ(info.Records.aStage[0][0].auSplits[6], 70);
    EXPECT_EQ(info.Records.aStage[0][0].uTime, 800);
    EXPECT_EQ(info.uArrangement & ARRANGEMENT_PLAYERS_MASK, 4);
    EXPECT_STREQ(info.aPlayers[0].szName, "HOSTESS");
    EXPECT_STREQ(info.aPlayers[0].szShortName, "HOS");
    EXPECT_EQ(info.GameData.uSchoolState, 2 << 3 | 3 << 5) << "the menus on the hard level's fourth task";
    EXPECT_EQ(info.GameData.uSchoolProgress, 2 | 3 << 2) << "opened up to it";
    // Covers values just past a limit, a non-number, too few or too many numbers, an unknown key
    // and a twelve-letter name; school numbers start at 1.
    for (const char* bad : {"screen=4", "car=x", "record=1,2,3", "record=1,2,3,4,5,6,7,8,9", "speed=2", "players=6",
                            "name=TWELVELETTER", "school=0,3", "school=3,0", "school=1"})
        EXPECT_FALSE(MakeTestSettings({bad}, &info)) << bad;
}

TEST(SettingsWriter, BonusBitsAreSetByByteAndBit)
{
    static GAME_INFO info;
    ASSERT_TRUE(MakeTestSettings({"bonus=38.1", "bonus=38.7", "bonus=35.0"}, &info));
    // Options for one byte add up: bits 1 and 7 give 0x02 | 0x80. The array starts at byte 35, so
    // byte 38 is index 3.
    EXPECT_EQ(info.auBonus[38 - 35], 0x82);
    EXPECT_EQ(info.auBonus[0], 1);
    for (const char* bad : {"bonus=41.0", "bonus=34.0", "bonus=38.8", "bonus=38", "bonus=38.1.2"})
        EXPECT_FALSE(MakeTestSettings({bad}, &info)) << bad;
}

// The second player is named as on a fresh home's first run, in the game record and in its
// in-game copy, from the front end's English word.
TEST(SettingsWriter, TestSettingsNameTheSecondPlayerAsAFreshHomeDoes)
{
    static GAME_INFO info;
    ASSERT_TRUE(MakeTestSettings({}, &info));
    EXPECT_STREQ(info.aPlayers[1].szName, "PLAYER 2");
    EXPECT_STREQ(info.GameData.aPlayers[1].szName, "PLAYER 2");
}

// A saved championship for the whole-program runs: the place after the stage just driven, the
// skill, the player's car, points for driver rows in the rallies before, and a repair left to
// make with its damage carried; a bad option is refused.
TEST(SlotWriter, TestSlotsHoldTheChampionshipAtTheirPlace)
{
    static SaveSlotRecord record;
    ASSERT_TRUE(MakeTestSlot({"country=7", "stage=5", "skill=1", "car=4", "points=1:10", "points=3:6",
                              "repair=3,40,36"},
                             &record));
    EXPECT_TRUE(SaveSlots_RecordIsValid(record));
    const SAVED_GAME_BLOCK& game = record.Game;
    // The rally is in the low four bits and the stage above them: 7 + 5 * 16 = 87.
    EXPECT_EQ(game.uRallyStage, 7 | 5 << 4);
    EXPECT_EQ(game.uMode & MODE_GAME_MASK, GAME_MODE_CHAMPIONSHIP);
    EXPECT_NE(game.uStageCounter & STAGE_COUNTER_MASK, 0) << "a game under way";
    EXPECT_EQ(game.StageSet.uStageCount & 0x0F, 7) << "the last rally ends with its super-special stage";
    EXPECT_EQ(record.uSkill, 1);
    EXPECT_EQ(game.aPlayers[0].uCarType & PLAYER_CAR_TYPE_MASK, 4);
    EXPECT_STREQ(game.aPlayers[0].szName, "DRIVER");
    for (int rally = 0; rally < 8; ++rally) {
        // Points go to each rally before country 7, so rallies 0 to 6 have them and rally 7 has
        // none.
        EXPECT_EQ(game.aEntrants[1].auPoints[rally], rally < 7 ? 10 : 0) << rally;
        EXPECT_EQ(game.aEntrants[3].auPoints[rally], rally < 7 ? 6 : 0) << rally;
    }
    const REPAIR_GROUP& engine = game.aPlayers[0].aRepair[3];
    EXPECT_EQ(engine.uCondition & kConditionMask, 40);
    EXPECT_EQ(engine.uRepairMinutes & kRepairMinutesMask, 36);
    // Carried damage has its own index, 7 here, unlike the repair group's 3.
    EXPECT_EQ(game.aPlayers[0].auCarriedDamage[7], 60) << "the engine's damage is carried";

    for (const char* bad : {"country=8", "stage=7", "points=16:1", "repair=5,40,36", "repair=3,40", "lap=1"})
        EXPECT_FALSE(MakeTestSlot({bad}, &record)) << bad;
}
