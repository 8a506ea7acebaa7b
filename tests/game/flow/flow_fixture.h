// A game with a fresh in-game block, a home with the registry's data path and the first
// stage's track file, and a record of the stage loaders as they are called.
#pragma once

#include "common/gamedata.h"
#include "common/gameinfo.h"
#include "engine/sys/cmd_line.h"
#include "frontend/frontend.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/stagestart.h"
#include "support/temp_home.h"

#include "game/car/walllines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flow_fixture {

// What the recording loaders saw: a file's extension, or the name of a step without a file.
inline std::vector<std::string> gLoaderCalls;
// The stage's one split line, at the first marker as loaded; a reversed stage mirrors it to the
// last of the markers, which load after it.
inline WALL_LINE gLoadedSplitLine;
constexpr std::int32_t kLoadedMarkers = 5;
inline int gLoadCarsCalls = 0;
inline bool gLoadCarsFails = false;
struct SAMPLE_PLAYED {
    int number;
    int player;
};
inline std::vector<SAMPLE_PLAYED> gCountdownSamples;
struct TIMER_START {
    UINT period;
    int rate;
};
inline std::vector<TIMER_START> gTimerStarts;

constexpr const char* kFirstStageTrack = "d/game/NZ/1/NZ1.c3d";

class FlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        mHome.Write("registry.ini", "CDPath = d:\\\n");
        mHome.Write(kFirstStageTrack, "track");
        mHome.Write("d/game/objects/cars/kestra.c3d", "disc");
        ClearInGameData(gpGame_Data);
        gpGame_Data->Options.uLanguageSkill = 1 << OPTIONS_SKILL_SHIFT;
        gLoaderCalls.clear();
        gCountdownSamples.clear();
        gTimerStarts.clear();
        gLoadCarsCalls = 0;
        gLoadCarsFails = false;
        gboInRallySchool = FALSE;
        gboFiftyHertz = FALSE;
        gnNumViewports = 1;
        GameHandler_SetInited(0);
        HighLevelTimerProcDestructor();
        ResetStageEndFlags();
        StageData_Destructor();
        FreeCommandLine();
    }

    void TearDown() override { FreeCommandLine(); }

    void StartTimeTrial()
    {
        SetUpFirstStageTimeTrial();
        gboInFrontend = FALSE;
    }

    void StartChampionship()
    {
        gpGame_Data->uMode = GAME_MODE_CHAMPIONSHIP;
        gpGame_Data->StageSet.uStageCount = 6;
        gboInFrontend = FALSE;
    }

    TempHome mHome;
};

}  // namespace flow_fixture
