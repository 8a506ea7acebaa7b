// Recording forms of the services the game flow calls, in place of their least bodies for this
// test program: the stage loaders note the file they were handed, the car loading and the timer
// start note their calls, the count-down notes its samples.
#include "game/car/points.h"
#include "game/car/wallcalls.h"
#include "game/car/walllines.h"
#include "game/car/movingscenery.h"
#include "game/flow/carload.h"
#include "game/flow/enginelinks.h"
#include "game/flow/stagefiles.h"
#include "game/flow/trackcams.h"
#include "game/fx/stagesounds.h"
#include "game/hud/catseyes.h"

#include "flow_fixture.h"

#include <cstring>

using namespace flow_fixture;

namespace {

void Record(const char* path)
{
    const std::size_t length = std::strlen(path);
    gLoaderCalls.emplace_back(length >= 4 ? path + length - 4 : path);
}

}  // namespace

void LoadTrackAndHeightData(char* path)
{
    Record(path);
}

void LoadWallLines(char* path)
{
    Record(path);
    gLoadedSplitLine = WALL_LINE{};
    gLoadedSplitLine.nKind = WALL_SPLIT;
    ResetStageLines(&gLoadedSplitLine, 1);
}

void LoadObjectFile(char* path)
{
    Record(path);
}

void MovingScenery_Load(char* path)
{
    Record(path);
}

void LoadShtFile(char* path)
{
    Record(path);
}

void LoadHorizonSettings(char* path)
{
    Record(path);
}

void LoadHorizon(char* path)
{
    Record(path);
}

void LoadTrackCameras(char* path)
{
    Record(path);
}

void LoadCarStartPositions(char* path)
{
    Record(path);
}

void LoadCatsEyes(char* path)
{
    Record(path);
    gnNumCatsEyes = kLoadedMarkers;
}

void LinkTrackCameras()
{
    gLoaderCalls.emplace_back("link");
}

void LoadAnimationFile(char* path)
{
    Record(path);
}

int LoadCars(int flag)
{
    ++gLoadCarsCalls;
    return gLoadCarsFails ? 0 : 1;
}

void PreSnd_Play(int number, int player)
{
    gCountdownSamples.push_back({number, player});
}

BOOL QvStartTimerprocedure(UINT uInterruptPeriod, void (*pFunc)(), int rate)
{
    gTimerStarts.push_back({uInterruptPeriod, rate});
    return TRUE;
}
