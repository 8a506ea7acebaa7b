/*
 * Plays the weather sounds around the first car through a single channel: rain on the roof in the
 * inside views and spray from wet ground in the others. WeatherNoise_Load takes the channel and
 * loads the samples the stage calls for, WeatherSounds then follows the car's motion with volume
 * and pitch, and WeatherNoise_SetView stops or restarts the sound when the view changes. Rain and
 * spray share gnChannel and gnVolume, so WeatherSounds runs the spray first and lets the rain have
 * the last word.
 */
#include "game/fx/weathsnd.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/qsnd.h"
#include "game/car/carrecords.h"
#include "game/flow/gamecam.h"
#include "game/flow/stagecond.h"
#include "game/fx/soundmix.h"
#include "game/fx/surfacenoise.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kSource = "Game/C_Files/WeatherNoise";

constexpr int kPathSize = 260;
constexpr int kRainWeather = 3;
constexpr int kWeatherGainPercent = 66;
constexpr int kMaxVolume = 32767;
constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr int kSprayVolume = 32000;
constexpr int kSpraySpeedDivisor = 110;
constexpr int kSpraySlideVolume = 64000;
constexpr std::int32_t kSlideThreshold = 13107;  // 0.2
// The rain on the roof: from full volume and 22050 Hz at rest to a tenth and 44100 Hz at the
// car's full speed.
constexpr int kRainPitch = 22050;
constexpr int kRainVolumeLoss = 90;
constexpr int kRainFullVolume = 32000 * 8 / 10;

int gnChannel = 0;
int gnFirstSample = 0;
int gnSpraySample = -1;
bool gboRaining = false;
int gnVolume = 0;
bool gboInitialised = false;

bool Playing()
{
    return QvIsQChannelPlaying(gnChannel) != FALSE;
}

// Every weather volume is taken down to two thirds.
void SetWeatherVolume(int volume)
{
    SetEffectsChannelVolume(gnChannel, volume * kWeatherGainPercent / 100);
}

bool IsInsideKind(int kind)
{
    // kCameraKindNone counts as an inside view here and in the switch of WeatherNoise_SetView; the
    // two must agree, or the wipers and the rain would follow different views.
    return kind == kCameraKindCockpit || kind == kCameraKindNone;
}

// Valid on a rainy stage alone: the rain is then loaded before the spray and holds gnFirstSample,
// while on a dry but wet-surfaced stage that number is the spray's.
void PlayRain()
{
    QvPlayQSample(gnFirstSample, gnChannel, -1);
}

int LoadSample(const char* file)
{
    const char* cd = QvGetCDPath();
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s%s", cd != nullptr ? cd : "", file);
    // A new sample takes the next free number, which is the count before loading, so the count is
    // read first.
    const int sample = QvGetNumQSamples();
    QvLoadQSample(path, kWeatherSampleRate, 16, 0);
    return sample;
}

// The spray grows with speed and with the wheels' slide.
int SprayVolume()
{
    std::int64_t volume = static_cast<std::int64_t>(RoadSpeedMph(0)) * kSprayVolume / kSpraySpeedDivisor;
    // A car at rest throws no spray, however much its wheels spin.
    if (volume == 0)
        return 0;
    std::int64_t a = 0;
    std::int64_t b = 0;
    const CAR_MECHANICS& mechanics = gaCarMechanics[0];
    for (int w = 0; w < 4; ++w) {
        a = std::max<std::int64_t>(a, std::llabs(mechanics.anSideSpeed[w]));
        b = std::max<std::int64_t>(b, std::llabs(mechanics.anSpinDiff[w]));
    }
    // Only the excess over 0.2 counts, and wheel spin counts half as much as side slip. At 55 mph
    // the speed gives 16000; a side slip of 0.45 leaves 16384 over the threshold and adds another
    // 16000.
    const std::int64_t termA = a - kSlideThreshold;
    const std::int64_t termB = (b - kSlideThreshold) / 2;
    if (termA > termB && a > kSlideThreshold)
        volume += (kSpraySlideVolume * termA) >> 16;
    else if (b > kSlideThreshold)
        volume += (kSpraySlideVolume * termB) >> 16;
    return static_cast<int>(std::min<std::int64_t>(volume, kMaxVolume));
}

void Spray(bool faded)
{
    // Fading never starts the channel; it only lets a sound already playing die away from the last
    // volume, an eighth at a time.
    if (faded) {
        if (!Playing())
            return;
        gnVolume = FadeByEighth(gnVolume);
        SetWeatherVolume(gnVolume == 0 ? 0 : ScaleVolumeByDistance(0, gnVolume));
        return;
    }
    const int volume = SprayVolume();
    if (!Playing() && gnSpraySample >= 0)
        QvPlayQSample(gnSpraySample, gnChannel, -1);
    // Asked again after the start above, since without a spray sample the channel is still silent.
    if (Playing())
        SetWeatherVolume(ScaleVolumeByDistance(0, volume));
    gnVolume = volume;
}

// At half of full speed t is 32768: the volume is 100 - 45 = 55 percent, or 14080 of 25600, and
// the pitch is 22050 + 11025 = 33075 Hz.
void RainOnTheRoof()
{
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    const std::int32_t t = std::min(QvFixedMul(car.nSpeed, gaCarMechanics[0].nEngineSoundScale), kOne);
    const int volume = 100 - static_cast<int>((static_cast<std::int64_t>(t) * kRainVolumeLoss) >> 16);
    const int pitch = kRainPitch + static_cast<int>((static_cast<std::int64_t>(t) * kRainPitch) >> 16);
    if (t < 0)
        QvTryBoolFailed(QvFormatString("WeatherSounds: Speed %d", static_cast<int>((static_cast<std::int64_t>(t) * 100) >> 16)),
                        __LINE__, kSource);
    if (volume < 0 || volume > 100)
        QvTryBoolFailed(QvFormatString("WeatherSounds: Vol %d", volume), __LINE__, kSource);
    if (pitch < kRainPitch || pitch > 2 * kRainPitch)
        QvTryBoolFailed(QvFormatString("WeatherSounds: Pitch %d", pitch), __LINE__, kSource);
    // A pause stops the channel with the surface noise, and the view it resumes in is not
    // entered again: the rain starts here once more.
    if (!Playing())
        PlayRain();
    SetWeatherVolume(ScaleVolumeByDistance(0, volume * kRainFullVolume / 100));
    gnVolume = volume;
    QvSetQChannelFrequency(gnChannel, pitch);
}

}  // namespace

BOOL gboWiperSwitch[kWiperPlayers] = {};

void WeatherNoise_Load()
{
    // Channel and sample numbers are the counts before anything is added, so both are read before
    // the channel is opened and the samples are loaded.
    gnChannel = QvGetNumQChannels();
    gnFirstSample = QvGetNumQSamples();
    gnSpraySample = -1;
    QvOpenQChannel(gnChannel);
    // The rain may start below, before WeatherSounds has worked out a volume, so the channel
    // begins silent.
    SetWeatherVolume(0);
    gboRaining = false;
    if (GetStageWeather() == kRainWeather) {
        QvLog("It's raining!");
        LoadSample(kRainSampleFile);
        if (IsInsideKind(gDisplayedCamera[0].nKind))
            PlayRain();
        gboRaining = true;
    }
    if (SurfaceNoise_StageIsWet()) {
        QvLog("It's wet!");
        gnSpraySample = LoadSample(kSpraySampleFile);
    }
    WeatherNoise_Init();
}

void WeatherNoise_Init()
{
    if (gboInitialised)
        QvTryBoolFailed("WeatherNoise_Init() : Already inited", __LINE__, kSource);
    QvAddDestructor(WeatherNoise_Destroy, "SurfaceNoise_Destroy");
    gboInitialised = true;
}

int WeatherNoise_Destroy()
{
    gboInitialised = false;
    return TRUE;
}

void WeatherSounds()
{
    const int kind = gDisplayedCamera[0].nKind;
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    const bool allInAir = std::all_of(car.auCornerClear, car.auCornerClear + 4, [](std::uint8_t clear) { return clear != 0; });
    // In an inside view the spray is faded, and RainOnTheRoof then overwrites the volume the fade
    // has just set; in the other order the rain would be faded instead.
    Spray(!SurfaceNoise_WheelsOnWet() || IsInsideKind(kind) || allInAir);
    if (gboRaining && IsInsideKind(kind))
        RainOnTheRoof();
}

// The channel is this stage's only once the weather noise is loaded: a split-screen stage loads
// none, and the number the stage before used belongs to another sound there.
void WeatherNoise_Stop()
{
    if (gboInitialised && Playing())
        QvStopQChannel(gnChannel);
}

void WeatherNoise_SetView(int player, int cameraKind)
{
    // The wiper switch is set before the test below, because it also serves the second player and
    // stages where the weather noise is not loaded.
    if (player >= 0 && player < kWiperPlayers)
        gboWiperSwitch[player] = GetStageWeather() == kRainWeather && IsInsideKind(cameraKind);
    if (player != 0 || !gboInitialised)
        return;
    switch (cameraKind) {
    case kCameraKindBonnet:
    case kCameraKindEye:
    case kCameraKindNearChase:
    case kCameraKindFarChase:
        QvStopQChannel(gnChannel);
        break;
    case kCameraKindCockpit:
    case kCameraKindNone:
        // The channel may still be playing spray from an outside view, so it is stopped before the
        // rain takes it over.
        QvStopQChannel(gnChannel);
        if (gboRaining)
            PlayRain();
        break;
    default:
        break;
    }
}
