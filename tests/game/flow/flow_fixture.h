// A game with a fresh in-game block, a home with the registry's data path and the first
// stage's track file, and a record of the stage loaders as they are called.
#pragma once

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/sys/cmd_line.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"
#include "engine/sys/main.h"
#include "engine/sys/qtime.h"
#include "engine/sys/text.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/car/impactdamage.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamestates.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/loading.h"
#include "game/flow/mechanics.h"
#include "game/flow/netplay.h"
#include "game/flow/race.h"
#include "game/flow/stageclock.h"
#include "game/flow/stagecond.h"
#include "game/flow/stagestart.h"
#include "game/flow/welcome.h"
#include "game/fx/effects.h"
#include "game/fx/muddyup.h"
#include "game/hud/endstage.h"
#include "game/hud/osd.h"
#include "game/hud/setuprepair.h"
#include "game/hud/standings.h"
#include "game/testscreen.h"
#include "host/win32/keyboard.h"
#include "host/win32/window.h"
#include "mkdata/language.h"
#include "mkdata/stage.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace flow_fixture {

// What the recording loaders saw: a file's extension, or the name of a step without a file.
inline std::vector<std::string> gLoaderCalls;
inline int gLoadCarsCalls = 0;
inline bool gLoadCarsFails = false;
// The network calls of the stage flow, in order: "state", "paused state", "update", "name tags",
// "debug", "lines", and "send <type> <size> <flags> <to>" for a message sent by the flow itself.
inline std::vector<std::string> gNetCalls;
// Set by the tests of the network race itself: the calls are made and the messages sent.
inline bool gboRealNetPlay = false;
// The rally school's pans and speech: "intro pan", "exit pan", "restore", "intro speech" and
// "verdict" as they are called. A pan plays for its ticks and ends in a fade to black as the
// school's does; a speech plays the speech sample on the speech channel for its ticks of the
// virtual clock (none without a sample).
inline std::vector<std::string> gSchoolCalls;
inline int gIntroPanTicks = 0;
inline int gExitPanTicks = 0;
inline int gSpeechTicks = 0;
inline int gSpeechSample = -1;
constexpr int kSchoolSpeechChannel = 22;

// Puts the recording loaders in the stage loading's place.
void InstallRecordingLoaders();

// A network race in which the first network players take part, or no network race with 0.
inline void JoinNetworkRace(int players)
{
    gboNetworkGame = players > 0;
    for (int i = 0; i < kNetPlayers; ++i)
        gpGame_Data->NetPlayers.aPlayers[i].uActive = i < players ? 1 : 0;
}

// An unturned pose at the point.
inline QV_MATRIX PoseAt(std::int32_t x, std::int32_t y, std::int32_t z)
{
    QV_MATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = QV_FIXED_ONE;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The keys of a pass through the set-up and repair screen, one a frame once its menus take input:
// Right takes the cursor from "view stages" to "continue" and Return leaves.
class ServiceKeys {
public:
    void Step()
    {
        constexpr int kKeys[] = {VK_RIGHT, VK_RETURN};
        if (GetGameState() != GAME_STATE_SETUP_REPAIR || gSetupRepair.nPhase != PHASE_MENUS) {
            if (mStep != 0) {
                for (int key : kKeys)
                    HostSetKeyState(key, false);
            }
            mStep = 0;
            return;
        }
        if (mStep < 2 * static_cast<int>(std::size(kKeys)))
            HostSetKeyState(kKeys[mStep / 2], mStep % 2 == 0);
        ++mStep;
    }

private:
    int mStep = 0;
};

constexpr DWORD kTempHeapBytes = 0x300000;
constexpr int kFullDetailHardwareClass = 5;

constexpr const char* kFirstStageTrack = "d/game/NZ/1/NZ1.c3d";

class FlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A stage sets up its own display and 3D device on the game's window, as in the program.
        mScreen.Enter();
        QvInitialiseTempHeap(kTempHeapBytes);
        QuickTime_Init();
        QvSetHardwareClass(kFullDetailHardwareClass);
        ASSERT_TRUE(InitGameWindow(nullptr, &ghMainWindow, "Quorvel Rally", QvWindowProc));
        mHome.Write("registry.ini", "CDPath = d:\\\n");
        mHome.Write(kFirstStageTrack, "track");
        mHome.Write("d/game/language/english.txt", mkdata::MakeLanguageText(mkdata::GameTexts()));
        mHome.Write("d/game/objects/cars/kestra.c3d", "disc");
        ClearInGameData(gpGame_Data);
        gpGame_Data->Options.uLanguageSkill = 1 << OPTIONS_SKILL_SHIFT;
        // No network race, its flags as a network stage of the program starts them.
        gboNetworkGame = FALSE;
        gboNetHost = FALSE;
        NetPlay_InitStage();
        gLoaderCalls.clear();
        gNetCalls.clear();
        gSchoolCalls.clear();
        gIntroPanTicks = gExitPanTicks = gSpeechTicks = 0;
        gSpeechSample = -1;
        gfIsActive = TRUE;
        gLoadCarsCalls = 0;
        gLoadCarsFails = false;
        InstallRecordingLoaders();
        gboInRallySchool = FALSE;
        // The first stage's weather and light, as its set-up takes them, whatever an earlier
        // stage's were.
        InitStageConditions();
        gboFiftyHertz = FALSE;
        // One player's car on one screen, whatever an earlier test's split screen drove.
        gnNumViewports = 1;
        gnNumMechCars = 1;
        GameHandler_SetInited(0);
        // The stage goes on to the next, as a game's first frame sets it, with no restart or
        // finale asked for by an earlier test's end of stage.
        gboAdvanceToNextStage = TRUE;
        gboRestartRequested = gboFinaleDue = FALSE;
        HighLevelTimerProcDestructor();
        ResetStageEndFlags();
        ResetStageClock();
        ResetRaceStageState();
        // No fade of an earlier screen still running: the screen at rest, clear.
        FadeIn(0);
        // Nor an earlier stage's failed load, which a stage's loading clears as it starts, nor
        // the words it left for the menus.
        gboStageLoadFailed = FALSE;
        ForgetStageNotLoadedMessage();
        // Nor the results of an earlier test's stages.
        gStageResults = STAGE_RESULTS{};
        // Nor an earlier car's damage parts, drawn shapes and dirty wheels, which point into the
        // models of an earlier screen's heap.
        std::fill(std::begin(gaDamage), std::end(gaDamage), DAMAGE{});
        ForgetDrawnShapes();
        std::fill(std::begin(gCarDirtState), std::end(gCarDirtState), MUDDY_CAR{});
        // Nor an earlier test's cars: a night event left running on one keeps Escape from pausing.
        ClearAllCarRecords();
        // Nor an earlier stage's cameras, whose actors went with that stage's.
        gpCameraActor[0] = gpCameraActor[1] = nullptr;
        StageData_Destructor();
        FreeCommandLine();
    }

    void TearDown() override
    {
        // A stage start that stopped part-way, or a test of the loading screen alone, leaves the
        // loading screen up: it comes down as a finished start takes it down.
        if (gboLoadingScreenUp)
            Loading_End();
        FreeCommandLine();
        HighLevelTimerProcDestructor();
        // A test that stopped the game part-way leaves no state current for the tests after it,
        // nor a player finished.
        GameHandler_Reset();
        ResetStageEndFlags();
        // Nor a first tick run, which a stage's set-up clears: the next placement would take the
        // physics' shadow for the blended one.
        gboFirstTickDone = FALSE;
        gboInitialShadow = FALSE;
        // The stage's fonts and the game's texts lie in the heap the screen wipes: a later test
        // must not print with them.
        gpTimeDigitFont = nullptr;
        gpOsdTitleFont = nullptr;
        QvFreeLanguageText();
        // Nor the views the effects copied from the stage's cars and cameras: a later test's
        // weather would take the stage's last camera cut for its own.
        std::fill(std::begin(gaEffectCarView), std::end(gaEffectCarView), EFFECT_CAR_VIEW{});
        // Nor a restart or the finale asked for, which the next stage's set-up would take.
        gboRestartRequested = FALSE;
        gboFinaleDue = FALSE;
        // Nor a rally school, where the players never take turns and one car is driven.
        gboInRallySchool = FALSE;
        gStageLoaders = kStageLoaders;
        QvReleaseDirectDrawOnReset();
        // The actors a test made outside the stage's tree go with the stage's own.
        for (QV_ACTOR* actor : gpActors)
            if (actor && !actor->pParent && actor != gpWorldActor)
                QvDeleteActorTree(actor);
        mScreen.Leave();
        // Nor the stage's display, whose size later tests would take for their screen's.
        d2d = nullptr;
        if (IsWindow(ghMainWindow))
            DestroyWindow(ghMainWindow);
        ghMainWindow = nullptr;
        UnregisterClass("Quorvel Rally", nullptr);
    }

    // Frames through the set-up and repair screen before a stage, up to the first frame of the
    // state after it.
    static void PassServiceScreen()
    {
        constexpr int kFrameLimit = 200;
        ServiceKeys keys;
        bool entered = false;
        for (int frame = 0; frame < kFrameLimit; ++frame) {
            GameHandler_Frame();
            keys.Step();
            const bool in = GetGameState() == GAME_STATE_SETUP_REPAIR;
            if (entered && !in)
                return;
            entered = entered || in;
        }
    }

    // A replay file of one empty scene under the home, as the stage's recorded runs are found.
    void WriteReplayFile(const std::string& relative) const
    {
        REPLAY_HEADER header{};
        header.nMaxScenes = 1;
        header.nMaxFrames = 4;
        header.nScenes = 1;
        const std::vector<std::uint8_t> bytes = mkdata::MakeReplayFile(header, {}, {});
        mHome.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    // The one-stage time trial that the least front end chooses, written into the in-game block.
    void StartTimeTrial()
    {
        GAME_DATA& data = *gpGame_Data;
        data.uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
        data.uMode = GAME_MODE_TIME_TRIAL;
        data.uStageCounter &= static_cast<BYTE>(~STAGE_COUNTER_MASK);
        data.uRallyStage = 0;
        data.StageSet.uStageMask = 1;
        data.StageSet.uStageCount = static_cast<BYTE>((data.StageSet.uStageCount & 0xF0) | 1);
        gboInFrontend = FALSE;
    }

    void StartChampionship()
    {
        gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
        gpGame_Data->StageSet.uStageCount = 6;
        gboInFrontend = FALSE;
    }

    TempHome mHome;
    TestScreen mScreen;
};

}  // namespace flow_fixture
