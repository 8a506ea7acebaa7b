/*
 * Simulates rain, snow, wind, fog and lightning for up to two viewports, with nearly all state in
 * gWeather. InitialiseWeather must come first: it fills the random table, scatters the particles
 * and sets the fog, and until it succeeds the particle and lightning functions do nothing.
 * UpdateWindGusts works out the drift that UpdateWeatherParticles then adds to each particle,
 * wrapping them in a cube that travels with the camera. UpdateWeatherDensity only sets a target
 * count, which the particle update approaches as drops wrap. UpdateLightning times the flash that
 * DrawLightningFlash paints and the thunder that GetLightningState and GetThunderSound report.
 */
#include "game/fx/weather.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/2dtri.h"
#include "engine/3d/actor.h"
#include "engine/3d/fog.h"
#include "engine/3d/line.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/rand.h"
#include "engine/sys/texmaker.h"
#include "game/car/carmaths.h"
#include "game/flow/gameservices.h"
#include "game/flow/stagecond.h"
#include "game/flow/welcome.h"
#include "game/fx/effects.h"
#include "game/fx/sky.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr const char* kFlakeImage = "IMAGES\\SNOW.BMP";
constexpr int kHeavy = 3;
constexpr int kMiddling = 2;
constexpr int kOneViewportCapacity = 200;
constexpr int kSplitCapacity = 100;
constexpr int kHeavyCount = 200;
constexpr int kMiddlingCount = 100;
constexpr int kLightCount = 50;
constexpr std::int32_t kAhead = 10 * kOne;
constexpr std::int32_t kHalfCube = 6 * kOne;
constexpr std::int32_t kCube = 12 * kOne;
constexpr std::int32_t kFlakeHalfSize = 3277;     // 0.05
constexpr std::uint32_t kFlakeAlpha = 254;
constexpr std::uint32_t kFlakeBrightness = 255;
// About 1/150, so the fall speed reaches its top as the count goes from 50 to 200 drops.
constexpr std::int32_t kFallPerDrop = 436;        // 0.00665
constexpr std::int32_t kSnowFall = 13107;         // 0.2
constexpr std::int32_t kRainFall = 39322;         // 0.6
constexpr std::int32_t kRainFallGain = 26214;     // 0.4
constexpr int kLeastPhase = 50;
constexpr int kSettleFrames = 80;
constexpr std::int32_t kStrongestGust = kOne / 2;
constexpr std::int32_t kStrengthStep = 327;
constexpr int kHeadingStep = 11;
constexpr int kShortestDensitySpell = 200;
constexpr int kDryTimer = 1000;
constexpr std::int32_t kDrySpellChance = 13107;   // 0.2
constexpr std::int32_t kDensitySwing = 25 * kOne;
constexpr int kLeastDrops = 5;
constexpr std::int32_t kLongestCameraMove = 4 * kOne;
constexpr std::int32_t kHeadlightReach = 8 * kOne;
constexpr std::int32_t kHeadlightRise = 6 * kOne;
constexpr std::int32_t kHeadlightFade = 8192;     // 0.125
constexpr std::uint8_t kDayAlpha = 128;
constexpr std::uint8_t kNightSnowAlpha = 20;
constexpr std::uint8_t kNightRainAlpha = 50;
constexpr int kFlashWaitBase = 500;
constexpr int kFlashWaitSpan = 2000;
constexpr int kThunderSpan = 100;
constexpr std::int32_t kClapShare = 8192;         // 0.125
constexpr std::int32_t kRumbleShare = 57344;      // 0.875
constexpr int kThunderVolumeBase = 22767;
constexpr int kThunderVolumeSpan = 10000;
constexpr int kLoudest = 32767;
// Flash opacities, read from the last entry to the first as nFlashCounter runs down. The first row
// shows 180, 0, 180, 140, 100, 60, a double flash; the second starts dark and flashes once.
constexpr std::uint8_t kFlashPatterns[2][kFlashSteps] = {{60, 100, 140, 180, 0, 180}, {60, 100, 140, 180, 0, 0}};

constexpr D3DCOLOR Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr D3DCOLOR kGreyFog = Argb(120, 100, 100, 100);
constexpr D3DCOLOR kBrownFog = Argb(120, 100, 73, 42);
constexpr D3DCOLOR kWhiteFog = Argb(255, 255, 255, 255);

// The arrays are indexed by severity less one; start and end are the same at every severity.
struct FOG_ROW {
    std::int32_t start;
    std::int32_t end;
    float maximum[3];
    std::int32_t horizon[3];
};
constexpr FOG_ROW kRainFog = {10 * kOne, 140 * kOne, {0.2f, 0.4f, 0.6f}, {20 * kOne, 40 * kOne, 60 * kOne}};
constexpr FOG_ROW kSnowFog = {10 * kOne, 80 * kOne, {0.4f, 0.6f, 0.8f}, {40 * kOne, 60 * kOne, 80 * kOne}};
constexpr STAGE_FOG kFogOnly = {10 * kOne, 80 * kOne, 0.8f, 70 * kOne};

// UpdateLightning writes these two and the thunder getters read them, so they are atomic rather
// than part of gWeather.
std::atomic<int> gnThunderDelay{0};
std::atomic<int> gboThunderNow{0};

// Steps through the table filled by InitialiseWeather and starts again at its end, so the sequence
// repeats after kWeatherRandoms draws.
std::int32_t NextRandom()
{
    const std::int32_t value = gWeather.anRandom[gWeather.nRandomIndex];
    gWeather.nRandomIndex = (gWeather.nRandomIndex + 1) % kWeatherRandoms;
    return value;
}

// Scales a random fraction to whole numbers: a draw of 0.5 with a span of 50 gives 25. The span
// must stay below 32768 or span * kOne overflows.
int RandomPart(int span)
{
    return QvFixedMul(NextRandom(), span * kOne) >> 16;
}


bool SplitScreen()
{
    return IsTwoPlayerGame() && !gboInRallySchool;
}

bool Falls()
{
    return gWeather.nKind == WEATHER_RAIN || gWeather.nKind == WEATHER_SNOW;
}

bool Night()
{
    return GetStageTimeOfDay() == kTimeOfDayNight;
}




// Row 3 of the matrix is the camera's position and row 2 its forward axis. Because the point lies
// 10 units ahead, turning the camera moves it too.
QV_VECTOR CentreAhead(const QV_ACTOR* camera)
{
    const auto& m = camera->WorldMatrix.m;
    return VecAdd({m[3][0], m[3][1], m[3][2]}, VecMul({m[2][0], m[2][1], m[2][2]}, kAhead));
}

void SetFallFromCount(int count)
{
    // At 50 drops or fewer x is 0, and at 200 it is just under 1. Rain therefore falls at 0.6 to
    // about 1.0 per update and snow at 0.2 to about 0.4. The new speed reaches the particles once
    // UpdateWindGusts has rebuilt the drift.
    const std::int32_t x = std::clamp((count - 50) * kFallPerDrop, 0, kOne);
    gWeather.vFall = gWeather.nKind == WEATHER_SNOW ? QV_VECTOR{0, -(kSnowFall + QvFixedMul(kSnowFall, x)), 0}
                                                    : QV_VECTOR{0, -(kRainFall + QvFixedMul(kRainFallGain, x)), 0};
}

// The kind of weather matters only for countries not listed, where snow gets white fog.
D3DCOLOR FogColour(int country, int kind)
{
    switch (country) {
    case 0:
    case 1:
    case 5:
        return kGreyFog;
    case 3:
    case 6:
        return kBrownFog;
    default:
        return kind == WEATHER_SNOW ? kWhiteFog : kGreyFog;
    }
}

void SetStageFog()
{
    STAGE_FOG fog;
    if (!WeatherFog(gWeather.nKind, gWeather.nSeverity, Night(), &fog)) {
        QvDisableFog();
        return;
    }
    const D3DCOLOR colour = FogColour(RallyOf(gpGame_Data->uRallyStage), gWeather.nKind);
    QvSetFog(fog.nStart, fog.nEnd, colour);
    // The sky takes the fog's colour, so distant scenery fades into it without a visible edge.
    const std::uint8_t sky[3] = {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                 static_cast<std::uint8_t>(colour)};
    SetStageSkyColour(sky);
    QvSetFogMaximum(fog.fMaximum);
    QvSetFogMode(fog.nHorizon);
}

void ResetLightning()
{
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < kFlashSteps; ++i)
            gWeather.aauPattern[p][i] = kFlashPatterns[p][i];
    }
    // With no flash running and the counter at zero, the first update that gets past the fade
    // check starts a flash.
    gWeather.nFlashCounter = 0;
    gWeather.boFlash = 0;
}

// Brings a coordinate back inside the cube by whole cube widths; true when it had left.
bool Wrap(std::int32_t& value)
{
    // A value of 7.5 becomes -4.5, entering at the opposite face. The loops handle jumps of
    // several cube widths, and both faces at 6 and -6 count as inside.
    bool wrapped = false;
    while (value < -kHalfCube) {
        value += kCube;
        wrapped = true;
    }
    while (value > kHalfCube) {
        value -= kCube;
        wrapped = true;
    }
    return wrapped;
}

std::uint8_t HeadlightAlpha(const QV_VECTOR& relative)
{
    // HeadlightCentre lies 6 units above the car's height, so adding the rise back measures from a
    // point at that height, 8 units ahead. Alpha is 255 there, 127 at 4 units and 0 from 8 units
    // on.
    const QV_VECTOR fromLamp{relative.x, relative.y + kHeadlightRise, relative.z};
    const std::int32_t reach = std::min(QvFixedMul(kHeadlightFade, static_cast<std::int32_t>(QvVecLength(&fromLamp))), kOne);
    return static_cast<std::uint8_t>(QvFixedMul(255 * kOne, kOne - reach) >> 16);
}

// The drops follow the car's headlights at night: even ones in a volume ahead of the car.
QV_VECTOR HeadlightCentre(int viewport)
{
    const EFFECT_CAR_VIEW& car = gaEffectCarView[viewport];
    QV_VECTOR centre = VecAdd(car.vPosition, VecMul(car.vForward, kHeadlightReach));
    centre.y += kHeadlightRise;
    return centre;
}

// Changes the drawn count only when the drop on its boundary has just wrapped, so drops come and
// go at the cube's edge and not in mid-view. Growth waits for the first undrawn index and
// shrinking for the last drawn one. With 60 drawn and a target of 70, index 60 must wrap before it
// is shown.
void EaseCount(RAIN_SNOW_SET& set, int index)
{
    if (set.nCount < gWeather.nTargetCount && index == set.nCount) {
        ++set.nCount;
        SetFallFromCount(set.nCount);
    } else if (set.nCount > gWeather.nTargetCount && index == set.nCount - 1) {
        --set.nCount;
        SetFallFromCount(set.nCount);
    }
}

}  // namespace

WEATHER_STATE gWeather = {};
BOOL gboHeavyRain = FALSE;

// Plain fog ignores severity and night, while rain and snow bring fog only by day and at severity
// 1 to 3. Daytime snow of severity 2 gives a maximum of 0.6 and a horizon of 60 units. When the
// result is false, *fog is left untouched.
bool WeatherFog(int kind, int severity, bool night, STAGE_FOG* fog)
{
    if (kind == WEATHER_FOG) {
        *fog = kFogOnly;
        return true;
    }
    if ((kind != WEATHER_RAIN && kind != WEATHER_SNOW) || night || severity < 1 || severity > 3)
        return false;
    const FOG_ROW& row = kind == WEATHER_RAIN ? kRainFog : kSnowFog;
    *fog = {row.start, row.end, row.maximum[severity - 1], row.horizon[severity - 1]};
    return true;
}

void InitialiseWeather(QV_ACTOR* camera, int kind, int severity)
{
    gWeather.nKind = kind;
    gWeather.nSeverity = severity;
    // Set from severity alone, so heavy snow raises it as well.
    gboHeavyRain = severity == kHeavy;
    gWeather.boSetUp = false;
    gboThunderNow = 0;
    // The table must be filled before InitialiseWeatherParticles, which draws the first wind
    // lengths from it.
    for (std::int32_t& value : gWeather.anRandom)
        value = QvRandFraction();
    gWeather.nRandomIndex = 0;
    // The flake image is loaded for every kind of weather. If it fails, boSetUp stays false and
    // the rest of the set-up, including the fog, is skipped.
    void* image = QvMallocLoadFile(kFlakeImage, QV_PATH_CD);
    if (image == nullptr) {
        QvLog(QvFormatString("Failed to load %s", kFlakeImage));
        return;
    }
    gWeather.pFlake = QvImageToTexture(image, QvGetLastFileSize(), QVTF_BMP);
    TextureLoadedHook(gWeather.pFlake);
    gWeather.boSetUp = true;
    if (Falls() && camera != nullptr) {
        if (kind == WEATHER_RAIN) {
            const std::uint8_t drop[4] = {100, 100, 100, 255};
            std::copy(drop, drop + 4, gWeather.auDrop);
        }
        InitialiseWeatherParticles(camera, 0);
        if (SplitScreen())
            InitialiseWeatherParticles(camera, 1);
        if (severity == kHeavy)
            ResetLightning();
    }
    LoadSunFlareTextures();
    LoadNightSkyTextures();
    SetStageFog();
}

// Fills one viewport's share of the particle arrays and restarts the wind, which all viewports
// share. Severity 3, 2 and 1 give 200, 100 and 50 drops, halved when the screen is split.
void InitialiseWeatherParticles(QV_ACTOR* camera, int set)
{
    int count = gWeather.nSeverity == kHeavy ? kHeavyCount : gWeather.nSeverity == kMiddling ? kMiddlingCount : kLightCount;
    int capacity = kOneViewportCapacity;
    if (SplitScreen()) {
        capacity = kSplitCapacity;
        count /= 2;
    }
    gWeather.nCapacity = capacity;
    RAIN_SNOW_SET& rain = gWeather.aSet[set];
    // With a split screen, set 0 owns particles 0 to 99 and set 1 those from 100 to 199.
    rain.nBase = set * capacity;
    rain.nCount = count;
    gWeather.nBaseCount = count;
    gWeather.nTargetCount = count;
    const QV_VECTOR centre = CentreAhead(camera);
    rain.vLastCentre = centre;
    rain.vMove = {};
    // The whole capacity is scattered, not just the drawn count, so spare drops are already moving
    // when the count rises.
    for (int i = 0; i < capacity; ++i) {
        const std::int32_t x = QvFixedMul(kCube, QvRandFraction());
        const std::int32_t y = QvFixedMul(kCube, QvRandFraction());
        const std::int32_t z = QvFixedMul(kCube, QvRandFraction());
        gWeather.avParticle[rain.nBase + i] = {centre.x - kHalfCube + x, centre.y - kHalfCube + y,
                                               centre.z - kHalfCube + z};
        gWeather.auAlpha[rain.nBase + i] = kDayAlpha;
    }
    // A template that DrawWeatherParticles copies for each flake, replacing its position and first
    // colour.
    if (gWeather.nKind == WEATHER_SNOW) {
        QV_3D_BITMAP& flake = gWeather.Flake;
        flake = QV_3D_BITMAP{};
        flake.Extent[0] = flake.Extent[1] = -kFlakeHalfSize;
        flake.Extent[3] = flake.Extent[4] = kFlakeHalfSize;
        flake.uColour1 = kFlakeAlpha;
        flake.uColour2 = kFlakeBrightness;
        flake.uCopied = 1;
    }
    SetFallFromCount(count);
    gWeather.nStrength = gWeather.nTargetStrength = 0;
    gWeather.nHeading = gWeather.nTargetHeading = 0;
    gWeather.vWind = gWeather.vDrift = {};
    gWeather.nWindFrames = 0;
    gWeather.nCalmLength = std::max(kLeastPhase, RandomPart(100));
    gWeather.nGustLength = std::max(kLeastPhase, RandomPart(100));
    gWeather.boCalm = 1;
    // No gust can start until this has run down to zero.
    gWeather.nSettle = kSettleFrames;
}

// Alternates calm and gusts. Despite their names, nCalmLength is how long a gust runs before calm
// returns, and nGustLength is the wait before a gust begins. If nGustLength is the shorter during
// a gust, another gust with a new heading follows directly.
void UpdateWindGusts()
{
    WEATHER_STATE& w = gWeather;
    if (w.nWindFrames >= w.nCalmLength && !w.boCalm) {
        // Only the strength target drops, so the wind dies down without being given a new
        // direction.
        w.nTargetStrength = 0;
        w.nGustLength = kLeastPhase + RandomPart(50);
        w.nCalmLength = kLeastPhase + RandomPart(50);
        w.boCalm = 1;
        w.nSettle = kSettleFrames;
        w.nWindFrames = 0;
    } else if (w.nWindFrames >= w.nGustLength && w.nSettle == 0) {
        w.nTargetHeading = static_cast<std::int16_t>(RandomPart(4096));
        w.nTargetStrength = QvFixedMul(NextRandom(), kStrongestGust);
        w.nCalmLength = kLeastPhase + RandomPart(50);
        w.nGustLength = kLeastPhase + RandomPart(50);
        w.boCalm = 0;
        w.nWindFrames = 0;
    } else {
        // The settle counter falls only here, so a calm lasts at least 80 updates even when
        // nGustLength is 50.
        ++w.nWindFrames;
        if (w.nSettle > 0)
            --w.nSettle;
    }
    // Strength and heading creep towards their targets: from nothing to the strongest gust, 0.5,
    // takes about 100 updates. The heading moves by plain difference, so going from 4000 to 100 it
    // counts down through the values between and does not wrap.
    w.nStrength += std::clamp(w.nTargetStrength - w.nStrength, -kStrengthStep, kStrengthStep);
    w.nHeading = static_cast<std::int16_t>(w.nHeading + std::clamp(w.nTargetHeading - w.nHeading, -kHeadingStep, kHeadingStep));
    w.vWind = VecMul({QvCos(w.nHeading), 0, QvSin(w.nHeading)}, w.nStrength);
    // The wind has no vertical part, so the falling speed comes from vFall alone.
    w.vDrift = VecAdd(w.vFall, w.vWind);
}

void UpdateWeatherDensity()
{
    WEATHER_STATE& w = gWeather;
    if (w.nDensityTimer > 0) {
        --w.nDensityTimer;
        return;
    }
    w.nDensityTimer = std::max(kShortestDensitySpell, RandomPart(1000));
    // In light weather about one change in five is a dry spell. It lasts twice the drawn time but
    // at least 1000 updates: 200 becomes 1000 and 700 becomes 1400.
    if (w.nSeverity == 1 && NextRandom() < kDrySpellChance) {
        w.nTargetCount = 0;
        w.nDensityTimer = std::max(2 * w.nDensityTimer, kDryTimer);
        return;
    }
    // The target strays from the base count by up to about 25 drops, or half that on a split
    // screen. A base of 100 and a draw of 0.4 give 110 or 90. At severity 3 the base already
    // equals the cap, so only a decrease has any effect.
    std::int32_t swing = QvFixedMul(NextRandom(), kDensitySwing);
    if (SplitScreen())
        swing /= 2;
    const int cap = SplitScreen() ? kSplitCapacity : kOneViewportCapacity;
    const int change = swing >> 16;
    const int target = NextRandom() > kOne / 2 ? w.nBaseCount + change : w.nBaseCount - change;
    w.nTargetCount = std::clamp(target, kLeastDrops, cap);
}

void UpdateWeatherParticles(QV_ACTOR* camera, int viewport)
{
    if (!gWeather.boSetUp || !Falls() || camera == nullptr || viewport < 0 || viewport >= kWeatherViewports)
        return;
    RAIN_SNOW_SET& set = gWeather.aSet[viewport];
    const QV_VECTOR centre = CentreAhead(camera);
    // Old centre minus new, so this is how still air appears to move past the camera.
    // DrawWeatherParticles uses it to slant the rain streaks.
    QV_VECTOR move = VecSub(set.vLastCentre, centre);
    move.y = 0;
    // A cut or a jump of more than 4 units would stretch the streaks across the view, so that
    // movement is dropped. The centre is still stored, and the next update measures from the new
    // place.
    if (gaEffectCarView[viewport].boCameraCut || static_cast<std::int32_t>(QvVecLength(&move)) > kLongestCameraMove)
        move = {};
    set.vMove = VecAdd(move, gWeather.vDrift);
    set.vLastCentre = centre;
    const bool night = Night();
    const QV_VECTOR lamps = night ? HeadlightCentre(viewport) : centre;
    // Runs over the undrawn particles too, since EaseCount can show a new one only when it wraps.
    for (int i = 0; i < gWeather.nCapacity; ++i) {
        QV_VECTOR& particle = gWeather.avParticle[set.nBase + i];
        // At night even particles gather around the headlights and odd ones stay around the
        // camera's centre with a faint fixed alpha.
        const bool lit = night && (i % 2) == 0;
        const QV_VECTOR& middle = lit ? lamps : centre;
        // Only the drift moves a particle in the world; the camera's own movement shows up through
        // the wrapping around the middle.
        particle = VecAdd(particle, gWeather.vDrift);
        QV_VECTOR relative = VecSub(particle, middle);
        // Each axis is brought back inside whether or not another already was.
        const bool wrappedX = Wrap(relative.x);
        const bool wrappedY = Wrap(relative.y);
        const bool wrappedZ = Wrap(relative.z);
        const bool wrapped = wrappedX || wrappedY || wrappedZ;
        particle = VecAdd(middle, relative);
        std::uint8_t& alpha = gWeather.auAlpha[set.nBase + i];
        if (!night)
            alpha = kDayAlpha;
        else if (lit)
            alpha = HeadlightAlpha(relative);
        else
            alpha = gWeather.nKind == WEATHER_SNOW ? kNightSnowAlpha : kNightRainAlpha;
        if (wrapped && set.nCount != gWeather.nTargetCount)
            EaseCount(set, i);
    }
}

void DrawWeatherParticles(int viewport)
{
    if (!gWeather.boSetUp || !Falls() || viewport < 0 || viewport >= kWeatherViewports)
        return;
    const RAIN_SNOW_SET& set = gWeather.aSet[viewport];
    for (int i = 0; i < set.nCount; ++i) {
        const QV_VECTOR& particle = gWeather.avParticle[set.nBase + i];
        const std::uint8_t alpha = gWeather.auAlpha[set.nBase + i];
        if (gWeather.nKind == WEATHER_RAIN) {
            const std::uint8_t colour[4] = {gWeather.auDrop[0], gWeather.auDrop[1], gWeather.auDrop[2], alpha};
            // The streak covers one update of apparent movement, so it lengthens and leans with
            // the camera's speed and the wind.
            const QV_VECTOR tail = VecAdd(particle, set.vMove);
            QvDrawLine(&tail, &particle, colour, nullptr);
        } else if (gWeather.pFlake != nullptr) {
            QV_3D_BITMAP flake = gWeather.Flake;
            flake.Position = particle;
            // The per-particle alpha counts only with glow effects on; otherwise flakes are drawn
            // at 255.
            flake.uColour1 = gboGlowEffects ? alpha : 255;
            QvDraw3DBitmap(&flake, 1, gWeather.pFlake, QV_3DBMP_SCREEN | QV_3DBMP_GLOW, 0);
        }
    }
}

void UpdateLightning()
{
    WEATHER_STATE& w = gWeather;
    // Nothing counts down while a screen fade is running, so the flash and thunder timers wait for
    // it to end.
    if (!w.boSetUp || w.nSeverity != kHeavy || !IsFadeFinished())
        return;
    // Cleared at each running update, so a clap is reported for one update only.
    gboThunderNow = 0;
    if (w.boFlash) {
        if (--w.nFlashCounter < 0) {
            w.boFlash = 0;
            // One draw sets both times, so a later thunder goes with a longer wait for the next
            // flash. A draw of 0.5 gives a wait of 1500 updates and a delay of 51. The wait is at
            // least 500, so the thunder is over before the next flash starts.
            const std::int32_t r = NextRandom();
            w.nFlashCounter = static_cast<std::int16_t>(kFlashWaitBase + (QvFixedMul(r, kFlashWaitSpan * kOne) >> 16));
            const int delay = (QvFixedMul(r, kThunderSpan * kOne) >> 16) + 1;
            w.nThunderCountdown = static_cast<std::int16_t>(delay);
            gnThunderDelay = delay;
        }
    } else if (--w.nFlashCounter < 0) {
        w.boFlash = 1;
        w.nPattern = NextRandom() > kOne / 2 ? 1 : 0;
        w.nFlashCounter = kFlashSteps - 1;
    }
    // A delay of 1 sounds in the same update that ends the flash; longer delays begin counting
    // down in that update.
    if (w.nThunderCountdown == 1) {
        gboThunderNow = 1;
        w.nThunderCountdown = 0;
    } else if (w.nThunderCountdown > 1) {
        --w.nThunderCountdown;
    }
}

void DrawLightningFlash()
{
    const WEATHER_STATE& w = gWeather;
    if (!w.boSetUp || w.nSeverity != kHeavy || !w.boFlash || d2d == nullptr || w.nFlashCounter < 0 ||
        w.nFlashCounter >= kFlashSteps)
        return;
    const std::uint8_t colour[4] = {255, 255, 255, w.aauPattern[w.nPattern][w.nFlashCounter]};
    const std::int32_t width = static_cast<std::int32_t>(d2d->Width) << 16;
    // The 2D triangles take 16.16 screen coordinates, hence the shift. The pair covers the whole
    // screen and shares the diagonal from top right to bottom left.
    const std::int32_t height = static_cast<std::int32_t>(d2d->Height) << 16;
    const std::int32_t topLeft[2] = {0, 0};
    const std::int32_t topRight[2] = {width, 0};
    const std::int32_t bottomRight[2] = {width, height};
    const std::int32_t bottomLeft[2] = {0, height};
    QvDraw2DTriangle(topRight, bottomRight, bottomLeft, colour, 0.0f);
    QvDraw2DTriangle(topLeft, topRight, bottomLeft, colour, 0.0f);
}

int GetLightningState()
{
    return gWeather.boSetUp && gboThunderNow.load();
}

// Chooses the sample and loudness from the delay after the flash. Delays up to 12 use samples 0
// and 1, longer ones samples 2 and 3, and within each range the volume falls as the delay grows. A
// delay of 51 is a share of 0.51, a loudness of about 0.56 and a volume near 28370; the full range
// is 22767 to 32767.
void GetThunderSound(int* sample, int* volume)
{
    const std::int32_t share = (gnThunderDelay.load() << 16) / kThunderSpan;
    std::int32_t loudness = 0;
    if (share <= kClapShare) {
        loudness = kOne - QvFixedDiv(share, kClapShare);
        *sample = QvRand() & 1;
    } else {
        loudness = kOne - QvFixedDiv(share - kClapShare, kRumbleShare);
        *sample = 2 + (QvRand() & 1);
    }
    loudness = std::clamp(loudness, 0, kOne);
    *volume = std::min((QvFixedMul(loudness, kThunderVolumeSpan * kOne) >> 16) + kThunderVolumeBase, kLoudest);
}

// Broader and narrower than its name: foggy stages count too, while night stages and rain or snow
// of severity 1 do not.
int IsRainOrSnowStage()
{
    if (GetStageTimeOfDay() == kTimeOfDayNight)
        return 0;
    const int kind = GetStageWeather();
    if (kind == WEATHER_RAIN || kind == WEATHER_SNOW)
        return GetStageWeatherSeverity() != 1;
    return kind == WEATHER_FOG;
}
