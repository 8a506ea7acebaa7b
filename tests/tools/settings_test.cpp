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
