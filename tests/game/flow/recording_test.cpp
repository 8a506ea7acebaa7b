// Recording forms of the services the game flow calls: the stage loaders note the file they were
// handed, the car loading notes its calls, the network race notes its calls and the messages sent, the rally school its pans and speech; a speech plays on
// the mixer for its ticks.
#include "engine/sys/play.h"
#include "engine/sys/qsnd.h"
#include "game/flow/netplay.h"
#include "game/flow/race.h"
#include "game/flow/school.h"
#include "game/flow/welcome.h"
#include "game/hud/endstage.h"

#include "flow_fixture.h"

#include <cstring>

using namespace flow_fixture;

namespace {

void Record(char* path)
{
    const std::size_t length = std::strlen(path);
    gLoaderCalls.emplace_back(length >= 4 ? path + length - 4 : path);
}

STAGE_LOADERS RecordingLoaders()
{
    STAGE_LOADERS loaders = kStageLoaders;
    for (auto* load : {&loaders.pLoadTrackAndHeightData, &loaders.pLoadWallLines, &loaders.pLoadObjectFile,
                       &loaders.pMovingScenery_Load, &loaders.pLoadShtFile, &loaders.pLoadHorizonSettings,
                       &loaders.pLoadHorizon, &loaders.pLoadTrackCameras, &loaders.pLoadCarStartPositions,
                       &loaders.pLoadCatsEyes, &loaders.pLoadAnimationFile})
        *load = Record;
    loaders.pReverseWallLines = [] { gLoaderCalls.emplace_back("reverse"); };
    loaders.pLinkTrackCameras = [] { gLoaderCalls.emplace_back("link"); };
    loaders.pLoadCars = [](int) {
        ++gLoadCarsCalls;
        return gLoadCarsFails ? 0 : 1;
    };
    return loaders;
}

}  // namespace

namespace flow_fixture {

void InstallRecordingLoaders()
{
    gStageLoaders = RecordingLoaders();
}

}  // namespace flow_fixture

// The stage flow's calls of the network race are linked to these wrappers (tests/CMakeLists.txt):
// they note the call, or make it when a test runs the real network race.
#define QV_RECORDED_NET_CALL(mangled, signature, arguments, note)                                                    \
    extern "C" void __real_##mangled signature;                                                                   \
    extern "C" void __wrap_##mangled signature                                                                    \
    {                                                                                                              \
        if (gboRealNetPlay)                                                                                        \
            __real_##mangled arguments;                                                                            \
        else                                                                                                       \
            gNetCalls.emplace_back(note);                                                                          \
    }

QV_RECORDED_NET_CALL(_Z20NetPlay_SendCarStatei, (int paused), (paused), paused ? "paused state" : "state")
QV_RECORDED_NET_CALL(_Z14NetPlay_Updatev, (), (), "update")
QV_RECORDED_NET_CALL(_Z20NetPlay_DrawNameTagsv, (), (), "name tags")
QV_RECORDED_NET_CALL(_Z17NetPlay_DrawDebugv, (), (), "debug")
QV_RECORDED_NET_CALL(_Z17NetPlay_DrawLinesv, (), (), "lines")

// The network race's messages are caught on their way to the link: the game's test program links
// its calls of SendData to this wrapper (tests/CMakeLists.txt), the link layer itself being
// linked too. A test of the real network race has them sent as well.
extern "C" BOOL __real__Z8SendDataPKvjjj(const void* buffer, DWORD size, DWORD flags, DWORD to);
extern "C" BOOL __wrap__Z8SendDataPKvjjj(const void* buffer, DWORD size, DWORD flags, DWORD to)
{
    std::uint32_t type = 0;
    std::memcpy(&type, buffer, sizeof type);
    gNetCalls.push_back("send " + std::to_string(type) + " " + std::to_string(size) + " " + std::to_string(flags) +
                        " " + std::to_string(to));
    return gboRealNetPlay ? __real__Z8SendDataPKvjjj(buffer, size, flags, to) : TRUE;
}

namespace {

int PlayPan(int& ticks, const char* name)
{
    gSchoolCalls.emplace_back(name);
    if (ticks > 0) {
        --ticks;
        return 1;
    }
    return 0;
}

void Say(const char* name)
{
    gSchoolCalls.emplace_back(name);
    if (gSpeechTicks > 0)
        QvPlayQSample(gSpeechSample, kSchoolSpeechChannel, gSpeechTicks - 1);
}

}  // namespace

extern "C" int __wrap__Z18PlaySchoolIntroPanv()
{
    const int playing = PlayPan(gIntroPanTicks, "intro pan");
    if (!playing)
        FadeOut(TicksPerSecond() / 2);
    return playing;
}

extern "C" int __wrap__Z17PlaySchoolExitPanv()
{
    return PlayPan(gExitPanTicks, "exit pan");
}

extern "C" void __wrap__Z16RestoreSchoolCarv()
{
    gSchoolCalls.emplace_back("restore");
}

extern "C" void __wrap__Z21PlaySchoolIntroSpeechv()
{
    Say("intro speech");
}

extern "C" void __wrap__Z23PlaySchoolVerdictSpeechv()
{
    Say("verdict");
}

extern "C" int __wrap__Z22GetSchoolSpeechChannelv()
{
    return kSchoolSpeechChannel;
}
