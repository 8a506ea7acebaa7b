// A stage's files written into a temporary home, an in-game data block of the test's own, and
// the clean-up functions the loaders register unwound and the heap wiped after each test (the
// main heap and the angle tables are set up once for the whole test program).
#pragma once

#include "common/gamedata.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/stagestart.h"
#include "game/flow/trackcams.h"
#include "game/testscreen.h"
#include "mkdata/qvpr.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class StageFixture : public testing::Test {
protected:
    void SetUp() override
    {
        m_screen.Enter();
        QvInitialiseTempHeap(1 << 16);
        std::memset(&m_gameData, 0, sizeof m_gameData);
        m_saved = gpGame_Data;
        gpGame_Data = &m_gameData;
        std::memset(gaCarDynamics, 0, sizeof gaCarDynamics);
        gboInRallySchool = 0;
        gnNumViewports = 1;
        ForgetDamagedStageFile();
    }
    void TearDown() override
    {
        m_screen.Leave();
        gpGame_Data = m_saved;
        // Track cameras a test loaded lay in the heap the screen wiped.
        gpTrackCameras = nullptr;
        gnNumTrackCameras = 0;
    }

    // Writes the bytes as "c:\s\<name>" and returns that path, with room to rewrite its ending.
    char* Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        EXPECT_TRUE(mkdata::WriteBytes(home.Make("c/s/" + name), bytes));
        std::snprintf(m_path, sizeof m_path, "c:\\s\\%s", name.c_str());
        return m_path;
    }
    char* Path() { return m_path; }
    // The path of a file that is not there.
    char* Missing(const std::string& name)
    {
        std::snprintf(m_path, sizeof m_path, "c:\\s\\%s", name.c_str());
        return m_path;
    }

    // A data disc in the drive, so that a load from the data path that finds no file fails at once
    // instead of asking for the disc.
    void InsertDataDisc()
    {
        home.Write("registry.ini", "CDPath = d:\\\n");
        home.Write("d/game/objects/cars/kestra.c3d", "disc");
        QvSetCDPath("d:\\game");
    }

    void SetBonus(int byte, int bit, bool on)
    {
        BYTE& value = m_gameData.auBonus[byte - 35];
        value = static_cast<BYTE>(on ? value | (1 << bit) : value & ~(1 << bit));
    }

    GAME_DATA m_gameData;
    GAME_DATA* m_saved = nullptr;
    TempHome home;

private:
    TestScreen m_screen;
    char m_path[96] = {};
};
