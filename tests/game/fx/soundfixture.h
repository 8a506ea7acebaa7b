// A stage's sound as the sound tests see it: a fresh in-game block, a home whose data disc
// holds the generated stage sounds, the mixer open, and player 0's car at the origin facing +z
// with the camera right on it in the bonnet view (every distance factor 1000, no pan, no
// facing balance), so a channel's volume is the module's own figure.
#pragma once

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"
#include "game/fx/soundmix.h"
#include "game/testscreen.h"
#include "host/winmm/timer.h"
#include "mkdata/stagesounds.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

namespace sound_fixture {

constexpr std::int32_t kOne = QV_FIXED_ONE;

class SoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        QvBuildTrigTables();
        ClearInGameData(gpGame_Data);
        gnNumViewports = 1;
        gnNumMechCars = 1;
        gboInRallySchool = FALSE;
        SetEffectsVolume(100);
        SetSpeechVolume(100);
        SetMusicVolume(100);
        mScreen.Enter();
        QvSetCDPath("d:\\game");
        QvInitQSound();
        gaCarDynamics[0] = CAR_DYNAMICS{};
        gaCarMechanics[0] = CAR_MECHANICS{};
        gaCarDynamics[0].avRow[0] = {0, 0, kOne};
        gaCarDynamics[0].avRow[1] = {0, kOne, 0};
        gaCarDynamics[0].avRow[2] = {kOne, 0, 0};
        gaCarMechanics[0].boUpright = 1;
        PlaceCamera(kCameraKindBonnet, {0, 0, 0});
    }

    void TearDown() override
    {
        mScreen.Leave();
        SetEffectsVolume(100);
        SetSpeechVolume(100);
    }

    // Player 0's camera of the kind at the point, looking along +z.
    static void PlaceCamera(int kind, QV_VECTOR position)
    {
        CAMERA_VIEW& camera = gDisplayedCamera[0];
        camera = CAMERA_VIEW{};
        camera.nKind = kind;
        camera.mMatrix.m[0][0] = kOne;
        camera.mMatrix.m[1][1] = kOne;
        camera.mMatrix.m[2][2] = kOne;
        camera.mMatrix.m[3][0] = position.x;
        camera.mMatrix.m[3][1] = position.y;
        camera.mMatrix.m[3][2] = position.z;
        camera.mMatrix.m[3][3] = kOne;
        UpdateCarSoundPositions(0);
    }

    const std::string& DataFolder()
    {
        mDataFolder = mHome.path() + "/d/game";
        return mDataFolder;
    }

    // The sample the channel plays, or -1 while it is silent.
    static int PlayingSample(int channel)
    {
        return QvIsQChannelPlaying(channel) ? QvGetQChannelSample(channel) : -1;
    }

    TempHome mHome;
    std::string mDataFolder;
    TestScreen mScreen;
};

}  // namespace sound_fixture
