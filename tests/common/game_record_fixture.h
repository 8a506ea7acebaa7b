// A zeroed game record, as at program start, and a hard-disk folder in a temporary home for
// the settings file.
#pragma once

#include "common/engine_services.h"
#include "common/gameinfo.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

class GameRecordTest : public ::testing::Test {
protected:
    static constexpr DWORD kHeapSize = 1 << 20;

    void SetUp() override
    {
        std::memset(&gGameInfo, 0, sizeof gGameInfo);
        pGameInfo = &gGameInfo;
        gpGame_Data = &gGameInfo.GameData;
        gboInRallySchool = FALSE;
        boThisIsPodiumStage = FALSE;
        QvInitialiseHeap(kHeapSize);
        QvSetHardDrivePath("c:\\qvrally\\");
        SettingsPath();  // the save folder, as an installed game has it
    }

    // A text table a test loaded lies in the heap the next test sets up afresh.
    void TearDown() override { QvFreeLanguageText(); }

    std::filesystem::path SettingsPath() const { return home_.Make("c/qvrally/save/zeVurud.cfg"); }

private:
    TempHome home_;
};
