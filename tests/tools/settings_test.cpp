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
    std::memset(&info, 0, sizeof info);
    info.uMagic = GAME_INFO_MAGIC;
    info.uEntrantCode = 2468;
    info.uKeyComplement = 0x12345678;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qv_settings_" + std::to_string(::getpid()) + ".cfg");

    ASSERT_TRUE(WriteSettingsFile(path.c_str(), info));
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_EQ(bytes.size(), 7712u);
    EXPECT_EQ(std::memcmp(bytes.data(), &info, sizeof info), 0);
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
    ASSERT_TRUE(MakeTestSettings({"screen=3", "car=8", "view=4", "display=1", "record=10,20,30,40,50,60,70,800",
                                  "players=4", "name=HOSTESS"},
                                 &info));
    EXPECT_EQ(info.uMagic, GAME_INFO_MAGIC);
    EXPECT_EQ(info.Options.Graphics.uScreenSize, 3);
    EXPECT_EQ(info.aPlayers[0].uCarType & 0x0F, 8);
    EXPECT_EQ((info.aPlayers[0].uViewFlags >> 2) & 0x1F, 4);
    EXPECT_EQ((info.Options.Graphics.uDisplayBits & GRAPHICS_INFO_LEVEL_MASK) >> GRAPHICS_INFO_LEVEL_SHIFT, 1);
    EXPECT_EQ(info.Records.aStage[0][0].auSplits[6], 70);
    EXPECT_EQ(info.Records.aStage[0][0].uTime, 800);
    EXPECT_EQ(info.uArrangement & ARRANGEMENT_PLAYERS_MASK, 4);
    EXPECT_STREQ(info.aPlayers[0].szName, "HOSTESS");
    EXPECT_STREQ(info.aPlayers[0].szShortName, "HOS");
    for (const char* bad : {"screen=4", "car=x", "record=1,2,3", "record=1,2,3,4,5,6,7,8,9", "speed=2", "players=6",
                            "name=TWELVELETTER"})
        EXPECT_FALSE(MakeTestSettings({bad}, &info)) << bad;
}
