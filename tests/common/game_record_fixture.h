// A zeroed game record, as at program start, and a settings-file layer over a temporary folder.
#pragma once

#include "common/engine_services.h"
#include "common/gameinfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace game_record_fixture {

inline std::filesystem::path gHome;
inline DWORD gLastSize = 0;

inline std::filesystem::path HomePath(const char* name)
{
    std::string relative = name;
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
    }
    return gHome / relative;
}

inline void* Load(const char* name, int pathKind)
{
    std::FILE* file = std::fopen(HomePath(name).c_str(), "rb");
    if (!file)
        return nullptr;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    void* block = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
    const size_t read = std::fread(block, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    gLastSize = static_cast<DWORD>(read);
    return block;
}

inline DWORD LastSize()
{
    return gLastSize;
}

inline int Save(const char* name, int pathKind, const void* buffer, DWORD count)
{
    const std::filesystem::path path = HomePath(name);
    std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(buffer, 1, count, file) == count;
    return std::fclose(file) == 0 && written;
}

inline int Free(void* block)
{
    std::free(block);
    return 1;
}

}  // namespace game_record_fixture

class GameRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fx = game_record_fixture;
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        pGameInfo = &gGameInfo;
        gpGame_Data = &gGameInfo.GameData;
        gboInRallySchool = FALSE;
        boThisIsPodiumStage = FALSE;
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test) {
            if (c == '/')
                c = '_';
        }
        fx::gHome = std::filesystem::temp_directory_path() /
                    ("qv_records_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::remove_all(fx::gHome);
        std::filesystem::create_directories(fx::gHome / "save");
        SetSettingsFileIo({fx::Load, fx::LastSize, fx::Save, fx::Free});
    }

    void TearDown() override
    {
        std::filesystem::remove_all(game_record_fixture::gHome);
        SetSettingsFileIo({});
    }

    static std::filesystem::path SettingsPath()
    {
        return game_record_fixture::HomePath(SETTINGS_FILE_NAME);
    }
};
