// The demo car's files in a temporary home and a real 16-bit display with its 3D device, for
// loading the car through the game's car loading: its model, reflection shell, region file,
// interiors, tyre pictures and lamp glows, as the demo has them.
#pragma once

#include "engine/3d/device_fixture.h"

#include "common/gamedata.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3dservices.h"
#include "engine/sys/file.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/carload.h"
#include "game/flow/cockpit.h"
#include "game/flow/stagecond.h"
#include "game/flow/trackcams.h"
#include "game/fx/muddyup.h"
#include "game/testscreen.h"
#include "mkdata/cardata.h"
#include "mkdata/qvpr.h"
#include "support/temp_home.h"

#include <cstring>
#include <filesystem>
#include <string>

class DemoCarTest : public DeviceTest {
protected:
    void SetUp() override
    {
        m_screen.Enter();
        QvInitialiseTempHeap(1u << 20);
        std::memset(&m_gameData, 0, sizeof m_gameData);
        m_saved = gpGame_Data;
        gpGame_Data = &m_gameData;
        m_gameData.Options.Graphics.uCarResolution = 2;
        InitStageConditions();
        gnNumViewports = 1;
        gboInRallySchool = FALSE;
        boThisIsPodiumStage = FALSE;
        ClearAllCarRecords();
        ResetCarDirtState();
        gboDoInterior = TRUE;
        m_start.avPosition[0] = {0, QV_FIXED_ONE, 0};
        gpCarStartSet = &m_start;
        home.Write("registry.ini", "CDPath = d:\\\n");
        home.Write("d/game/objects/cars/kestra.c3d", "disc");
        QvSetCDPath("d:\\game");
        OpenDisplay(16, true, true);
        QvInit3D();
        QvInitialise3DBitmaps();
        QvCreateWorldActor();
    }

    void TearDown() override
    {
        gpCarStartSet = nullptr;
        gpGame_Data = m_saved;
        gboMediumDetailCar = 0;
        ObjectsDestructor();
        DeviceTest::TearDown();
        m_screen.Leave();
    }

    // The Kestra's models with their shell, region files, map and interiors, as the demo has them.
    void WriteKestra(bool shell = true, bool map = true)
    {
        const std::string folder = home.Make("d/game/objects/cars/x");
        const std::filesystem::path cars = std::filesystem::path(folder).parent_path();
        ASSERT_TRUE(mkdata::WriteCarModels(cars, 0));
        ASSERT_TRUE(mkdata::WriteCarFolderFiles(cars));
        ASSERT_TRUE(mkdata::WriteCarImages(cars.parent_path().parent_path().string()));
        if (!shell)
            std::filesystem::remove(cars / "KESDAYref.c3d");
        if (!map)
            std::filesystem::remove(cars / "ref_map.bmp");
    }

    TempHome home;
    GAME_DATA m_gameData;
    GAME_DATA* m_saved = nullptr;
    CAR_START_SET m_start{};
    TestScreen m_screen;
};
