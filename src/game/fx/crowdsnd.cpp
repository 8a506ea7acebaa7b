#include "game/fx/crowdsnd.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/flow/stagecond.h"
#include "game/flow/trackobjects.h"
#include "game/fx/weather.h"
#include "game/fx/soundmix.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr const char* kSource = "Game/C_Files/CrowdNoise";

constexpr int kPathSize = 260;
constexpr int kThunderSeverity = 3;
constexpr int kNightSample = 1;
constexpr int kFirstThunderSample = 2;
constexpr int kThunders = 4;
constexpr int kNightVolume = 32767;
// Spectators closer than 25 units are heard; the crowd grows with the sum of their squared
// distances.
constexpr std::int64_t kHeardDistanceSquared = 625;
constexpr std::int64_t kCrowdVolumeDivisor = 5000;
constexpr int kMaxCrowdVolume = 32000;

int gnChannel = 0;
int gnFirstSample = 0;
int gnSamples = 0;
bool gboCrowdPlaying = false;
bool gboThunder = false;
bool gboInitialised = false;
// The last sample file loaded, which the crowd's log line quotes.
char gszLastPath[kPathSize] = {};

bool Playing()
{
    return QvIsQChannelPlaying(gnChannel) != FALSE;
}

void Play(int sample, int volume)
{
    SetEffectsChannelVolume(gnChannel, volume);
    QvPlayQSample(gnFirstSample + sample, gnChannel, 0);
}

// Each flash's thunder interrupts the crowd; a flag that stays up replays the thunder whenever
// it ends.
void Thunder()
{
    int choice = 0;
    int volume = 0;
    GetThunderSound(&choice, &volume);
    const int sample = kFirstThunderSample + std::clamp(choice, 0, kThunders - 1);
    if (gboCrowdPlaying) {
        QvStopQChannel(gnChannel);
        gboCrowdPlaying = false;
        gboThunder = true;
        Play(sample, volume);
    } else if (!gboThunder) {
        gboThunder = true;
        Play(sample, volume);
    } else if (!Playing()) {
        Play(sample, volume);
    }
}

void Crowd()
{
    const QV_VECTOR& car = gaCarDynamics[0].vPosition;
    std::int64_t total = 0;
    int near = 0;
    for (int i = 0; i < std::min(gnNumSpectatorPoints, kMaxSpectatorPoints); ++i) {
        const QV_VECTOR& point = gaSpectatorPoints[i];
        const std::int64_t x = (point.x - car.x) >> 16;
        const std::int64_t y = (point.y - car.y) >> 16;
        const std::int64_t z = (point.z - car.z) >> 16;
        const std::int64_t squared = x * x + y * y + z * z;
        if (squared < kHeardDistanceSquared) {
            total += squared;
            ++near;
        }
    }
    if (near == 0) {
        if (Playing())
            QvStopQChannel(gnChannel);
        return;
    }
    QvLog(QvFormatString("Crowd = %d, %s", near, gszLastPath));
    const int volume = static_cast<int>(std::min<std::int64_t>(total * kMaxCrowdVolume / kCrowdVolumeDivisor, kMaxCrowdVolume));
    SetEffectsChannelVolume(gnChannel, ScaleVolumeByDistance(0, volume));
    if (!Playing()) {
        QvPlayQSample(gnFirstSample, gnChannel, -1);
        gboCrowdPlaying = true;
    }
}

}  // namespace

bool gboCrowdNightSound = false;

void CrowdNoise_Load()
{
    gnChannel = QvGetNumQChannels();
    gnFirstSample = QvGetNumQSamples();
    QvOpenQChannel(gnChannel);
    SetEffectsChannelVolume(gnChannel, 0);
    // A thunder or a night event of an earlier stage does not keep this stage's crowd quiet.
    gboThunder = false;
    gboCrowdNightSound = false;
    gnSamples = GetStageWeatherSeverity() == kThunderSeverity ? static_cast<int>(std::size(kCrowdSampleFiles))
                                                              : kCrowdAlwaysSamples;
    const char* cd = QvGetCDPath();
    for (int i = 0; i < gnSamples; ++i) {
        std::snprintf(gszLastPath, sizeof gszLastPath, "%s%s", cd != nullptr ? cd : "", kCrowdSampleFiles[i].szPath);
        QvLoadQSample(gszLastPath, kCrowdSampleRate, 16, kCrowdSampleFiles[i].boStereo);
    }
    CrowdNoise_Init();
}

void CrowdNoise_Init()
{
    if (gboInitialised)
        QvTryBoolFailed("CrowdNoise_Init() : Already inited", __LINE__, kSource);
    QvAddDestructor(CrowdNoise_Destroy, "SurfaceNoise_Destroy");
    gboInitialised = true;
}

int CrowdNoise_Destroy()
{
    gboInitialised = false;
    return TRUE;
}

void CrowdNoise_Update()
{
    if (GetLightningState() && gnSamples > kFirstThunderSample) {
        Thunder();
        return;
    }
    // The thunder comes on a flash's tick and the night event's sound once: each holds the crowd
    // back only while it plays, or the crowd would stay silent for the rest of the stage.
    if ((gboThunder || gboCrowdNightSound) && !Playing()) {
        gboThunder = false;
        gboCrowdNightSound = false;
    }
    if (!gboThunder && !gboCrowdNightSound)
        Crowd();
}

void CrowdNoise_PlayOnce()
{
    if (gboCrowdNightSound) {
        if (!Playing())
            gboCrowdNightSound = false;
        return;
    }
    if (Playing())
        QvStopQChannel(gnChannel);
    Play(kNightSample, kNightVolume);
    gboCrowdNightSound = true;
}
