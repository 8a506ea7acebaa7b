/*
 * Draws the sky around a centre point as sprites, by day through DrawSunFlare and by night through
 * DrawNightSky, with everything they share held in gSky. Each load function has to run before its
 * draw function, and LoadSunFlareTextures also sets the screen scales that the night's stars use.
 * World points become pixels in ProjectSkyPoint, and Blit drops whatever has no texture or lies
 * off the display. The craft moves in UpdateNightSky, which keeps the pose before and after the
 * step; InterpolateSkyState blends the two into the pose that DrawNightSky shows. The sun's flare
 * depends on reading back the screen at the sun's place, so its strength follows what an earlier
 * draw found there.
 */
#include "game/fx/sky.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/pblt.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/rand.h"
#include "engine/sys/texmaker.h"
#include "game/flow/gameservices.h"
#include "game/fx/effects.h"
#include "game/fx/sun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kOffScreen = -100 * kOne;
constexpr DWORD kFlareFlags = QVTF_KEY_COLOUR | QVTF_BMP;
constexpr DWORD kNightFlags = QVTF_BMP;
// The flare is at full strength up to this distance from the view centre and fades to nothing at
// kFlareReach. Both are plain display pixels, not scaled by gSky.nScaleX, so the fade covers a
// smaller part of a larger display.
constexpr std::int32_t kFullFlareRadius = 100;
constexpr std::int32_t kFlareReach = 400;
constexpr std::int32_t kGlareReach = 20;
constexpr int kGlareStrength = 80;
constexpr std::int32_t kGlareDarkening = 52429;  // 0.8: the sky keeps a fifth looking into the sun
// The sky's haze at the horizon in full daylight.
constexpr std::uint8_t kDaylightHaze[3] = {196, 222, 255};
constexpr std::uint8_t kThresholdMargin = 16;
// Two separate uses share this value: the spacing unit of the flare chain and the step by which
// the craft's drift turns in UpdateNightSky. Changing it for one changes the other.
constexpr std::int32_t kChainStep = 6553;          // 0.1
constexpr std::int32_t kBlinkIn = 5 * kOne;        // an intensity climbs at once when far below
constexpr std::int32_t kShownIntensityFloor = -4 * kOne;
constexpr std::int32_t kHiddenIntensityCeiling = 5 * kOne;
constexpr int kMarkerSize = 2;
// The texel that the sun's marker dot and the glare draw with: the white core of the sun's image,
// which shows only where the sun itself stands. A white texel of a flare image would show as a
// stray spot wherever that image is drawn.
constexpr QV_BLIT_RECT kSunCore{0, 0, 1, 1};

// Polygon blit flags: the quarter of a sprite each blit draws (its image holds one quarter),
// added light, and the test against the depth the scene wrote. The whole sky layer goes into the
// back queue, drawn over the scene but under every text and gauge of the display.
constexpr std::int32_t kPlainQuarter = 0x08;
// The order has to match the left and top arrays in DrawQuarters: lower right, lower left, upper
// right, upper left.
constexpr std::int32_t kQuarterFlags[4] = {kPlainQuarter, QV_BLIT_MIRROR_U, QV_BLIT_MIRROR_V, QV_BLIT_MIRROR_BOTH};
// Given to sprites that scenery must hide. The flare chain and the glare go without it, so they
// lie over scenery too.
constexpr std::int32_t kBehindScene = QV_BLIT_ZTEST;
constexpr std::int32_t kLight = QV_BLIT_ADDITIVE;
constexpr std::int32_t kGlare = QV_BLIT_ADDITIVE | kPlainQuarter;

constexpr std::int32_t kStarReach = 70 * kOne;
constexpr std::int32_t kStarClimb = 90 * kOne;
constexpr std::int32_t kStarBase = 30 * kOne;
constexpr int kStarMargin = 10;
constexpr std::int32_t kTwinkleChance = 326;
constexpr std::uint8_t kTwinkleAlpha = 64;
constexpr int kStarLeastBrightness = 128;
constexpr int kStarBrightnessSpan = 127;
constexpr std::int32_t kConstellationMargin = 2621;
constexpr int kConstellationSpan = 34;  // 3 degrees in 4096ths of a turn

// InsideConstellation takes its bounds from the two ends of this table, so the first star must
// have the lowest azimuth and the highest elevation, and the last star the highest azimuth and the
// lowest elevation.
constexpr STAR kConstellation[kConstellationStars] = {
    {2616, 13762, 255}, {2646, 13762, 255}, {2678, 11140, 255}, {2681, 7208, 255},
    {2691, 8519, 255},  {2701, 4915, 255},  {2721, 4915, 255},
};

constexpr std::int32_t Degrees(int d)
{
    return d * kOne;
}
constexpr std::int32_t kFullTurn = Degrees(360);
constexpr std::int32_t kCraftReach = 70 * kOne;
constexpr std::int32_t kCraftTurnChance = 62259;   // a random fraction above it: 1 in 20
constexpr std::int32_t kCraftFastest = Degrees(20);
constexpr std::int32_t kCraftSpeedStep = 19661;    // 0.3
constexpr std::int32_t kCraftDriftShare = 3277;    // 0.05
// These limits apply to nZenith, which is measured from straight up, so 30 degrees is the place
// nearer overhead and 70 degrees the one nearer the horizon.
constexpr std::int32_t kCraftLowest = Degrees(30);
constexpr std::int32_t kCraftHighest = Degrees(70);
constexpr std::int32_t kCraftLightSwing = 98304;   // 1.5 degrees
constexpr std::int32_t kCraftLightLift = 32768;    // 0.5 degrees
constexpr int kCraftLights = 6;
constexpr int kBlinkStep = 8;
constexpr int kBlinkTurn = 199;
constexpr int kBlinkHalf = 100;
constexpr std::int16_t kCraftSize = 5;
constexpr std::int16_t kCraftSourceOffset = 2;
constexpr std::uint8_t kCraftBody[3] = {0, 255, 0};
constexpr std::uint8_t kCraftLightColour[4] = {255, 0, 0, 128};
// Converts 4096ths of a turn to 16.16 degrees: 931 gives about 81.8 degrees of azimuth and 598
// about 52.6 degrees from straight up.
constexpr CRAFT_POSE kCraftStart = {931 * 360 * (kOne / 4096), 598 * 360 * (kOne / 4096), 0, 0};


// Returns null when the file can't be loaded. The pointer is stored as it is, and Blit and
// DrawQuarters leave out a sprite whose texture is null.
QV_TEXTURE* LoadTexture(const char* name, DWORD flags)
{
    void* image = QvMallocLoadFile(name, QV_PATH_CD);
    if (image == nullptr)
        return nullptr;
    // The size call names no file, so it has to come before another file is loaded.
    QV_TEXTURE* texture = QvImageToTexture(image, QvGetLastFileSize(), flags);
    TextureLoadedHook(texture);
    return texture;
}

// Gives 0 while there is no display object. Scales computed from that are 0 too, and DrawQuarters
// then draws nothing.
int ScreenWidth()
{
    return d2d != nullptr ? static_cast<int>(d2d->Width) : 0;
}

int ScreenHeight()
{
    return d2d != nullptr ? static_cast<int>(d2d->Height) : 0;
}

// 4096ths of a turn from 16.16 degrees.
int TurnUnits(std::int32_t degrees)
{
    // The product needs 64 bits, because 8.0 degrees times 4096 already passes the 32-bit range.
    // 90.0 degrees gives 1024.
    return static_cast<int>((static_cast<std::int64_t>(degrees) * 4096 / kFullTurn));
}

std::int32_t WrapDegrees(std::int32_t degrees)
{
    // The remainder keeps the sign of its input, so a negative angle gets one turn added: -10
    // degrees becomes 350. The result is from 0 up to but not including 360 degrees.
    degrees %= kFullTurn;
    return degrees < 0 ? degrees + kFullTurn : degrees;
}

std::int32_t StepToward(std::int32_t value, std::int32_t target, std::int32_t step)
{
    // The clamp makes the last step shorter, so the value lands on the target without passing it:
    // from 0 toward 1.0 in steps of 0.3 it goes 0.3, 0.6, 0.9, 1.0.
    return value + std::clamp(target - value, -step, step);
}

void Blit(QV_TEXTURE* texture, const QV_BLIT_RECT& source, const QV_BLIT_RECT& destination,
          const std::uint8_t* colour, int order, std::int32_t flags)
{
    const QV_RECT rect{destination.x, destination.y, destination.width, destination.height};
    if (texture == nullptr || !IsSkyRectOnScreen(rect))
        return;
    QvPolyAlphaBlit(&source, &destination, texture, colour, static_cast<std::int8_t>(order), 0, 0, 0, 0, nullptr,
                    flags);
}

// A sprite whose image holds its lower right quarter, centred on the point.
void DrawQuarters(QV_TEXTURE* texture, int x, int y, std::int32_t scale, const std::uint8_t* colour, int order,
                  std::int32_t flags)
{
    if (texture == nullptr)
        return;
    int w = 0;
    int h = 0;
    QvTextureSize(texture, &w, &h);
    // Texel size times the sprite's own scale times the display's scale against 640 by 480. A
    // quarter image 64 texels wide at scale 0.5 on a display 1280 wide comes out 64 pixels wide,
    // and the full sprite 128.
    const auto width = static_cast<std::int16_t>(QvFixedMul(QvFixedMul(w * kOne, scale), gSky.nScaleX) >> 16);
    const auto height = static_cast<std::int16_t>(QvFixedMul(QvFixedMul(h * kOne, scale), gSky.nScaleY) >> 16);
    // A small scale can round a side down to 0 pixels, and such a sprite is left out.
    if (width <= 0 || height <= 0)
        return;
    const QV_BLIT_RECT source{0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
    // The point is the corner where the four quarters meet. The image goes unmirrored to the lower
    // right, and each other quarter is moved back by a full width, a full height or both.
    const int left[4] = {x, x - width, x, x - width};
    const int top[4] = {y, y, y - height, y - height};
    for (int q = 0; q < 4; ++q) {
        const QV_BLIT_RECT destination{static_cast<std::int16_t>(left[q]), static_cast<std::int16_t>(top[q]), width,
                                       height};
        Blit(texture, source, destination, colour, order, flags | kQuarterFlags[q]);
    }
}

// A small blit centred on a screen point.
void DrawSpot(QV_TEXTURE* texture, const QV_BLIT_RECT& source, int x, int y, int width, int height,
              const std::uint8_t* colour)
{
    // Halves round down, so an odd size stays centred on the pixel: 5 pixels at x cover x - 2 to x
    // + 2.
    const QV_BLIT_RECT destination{static_cast<std::int16_t>(x - width / 2), static_cast<std::int16_t>(y - height / 2),
                                   static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    Blit(texture, source, destination, colour, BLIT_TO_BACK, kBehindScene | kPlainQuarter);
}

// Fades a colour by multiplying its channels as well as setting the alpha: a channel of 200 at
// alpha 128 becomes 100.
void ScaleColour(const std::uint8_t* colour, std::uint8_t alpha, std::uint8_t* out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>(colour[c] * alpha / 255);
    out[3] = alpha;
}

// The sun counts as seen only if all three colour channels at its pixel reach their thresholds.
// Channel 0 is compared with the lowest byte of the pixel, and the top byte is ignored.
bool SunSeen()
{
    const std::uint32_t pixel = QvRequestPixelRead(gSky.nSunX, gSky.nSunY);
    for (int c = 0; c < 3; ++c) {
        if (((pixel >> (8 * c)) & 0xFF) < gSky.auThreshold[c])
            return false;
    }
    return true;
}

// Leaves the intensity at 1.0 when the sun is seen and at 0 when it is covered. The final clamp
// holds it to that range, which FlareStrength relies on to keep its alphas within a byte.
void TestSunVisibility()
{
    std::int32_t& intensity = gSky.nIntensity;
    if (SunSeen())
        intensity = intensity < kShownIntensityFloor ? intensity + kBlinkIn : kOne;
    else
        intensity = intensity > kHiddenIntensityCeiling ? intensity - kBlinkIn : 0;
    intensity = std::clamp(intensity, 0, kOne);
}

void DrawFlareChain(const QV_RECT& rect, int centreX, int centreY)
{
    // One step is a tenth of the way from the view centre to the sun, so an element at distance
    // 10.0 sits on the centre and one beyond it on the far side. With the sun at x 500 and the
    // centre at 320, an element at 2.7 lands at 452. The flare's alpha is 0 from kFlareReach on,
    // which keeps the sun close enough here for the shifted difference to fit 32 bits.
    const std::int32_t stepX = QvFixedMul((gSky.nSunX - centreX) * kOne, kChainStep);
    const std::int32_t stepY = QvFixedMul((gSky.nSunY - centreY) * kOne, kChainStep);
    for (int i = 0; i < kFlareElements; ++i) {
        const FLARE_ELEMENT& element = kFlareChain[i];
        const int x = gSky.nSunX - (QvFixedMul(stepX, element.nDistance) >> 16);
        const int y = gSky.nSunY - (QvFixedMul(stepY, element.nDistance) >> 16);
        QV_TEXTURE* image = gSky.apFlare[element.nImage];
        const std::uint8_t* colour = gSky.auFlareColour;
        std::uint8_t sunColour[4] = {};
        // The last element has distance 0 and so stands on the sun itself. It takes the sun's full
        // colour instead of the faded one, or zeros when the sun is outside the view, and it also
        // brings the small marker dot at the point that SunSeen reads.
        if (i == kFlareElements - 1) {
            const bool off = gSky.nSunX < 0 || gSky.nSunX > rect.width || gSky.nSunY < 0 || gSky.nSunY > rect.height;
            if (!off)
                std::copy(gStageSun.auColour, gStageSun.auColour + 4, sunColour);
            colour = sunColour;
            const QV_BLIT_RECT dot{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                   static_cast<std::int16_t>(QvFixedMul(kMarkerSize * kOne, gSky.nScaleX) >> 16),
                                   static_cast<std::int16_t>(QvFixedMul(kMarkerSize * kOne, gSky.nScaleY) >> 16)};
            Blit(gSky.pSun, kSunCore, dot, colour, BLIT_TO_BACK, kBehindScene | kPlainQuarter);
        }
        DrawQuarters(image, x, y, element.nScale, colour, BLIT_TO_BACK, kLight);
    }
}

// Stretches the single white texel over the whole view as added light. Without the depth test it
// brightens scenery as well as sky.
void DrawGlare(const QV_RECT& rect)
{
    const QV_BLIT_RECT whole{rect.x, rect.y, rect.width, rect.height};
    Blit(gSky.pSun, kSunCore, whole, gSky.auGlareColour, BLIT_TO_BACK, kGlare);
}

// Tells whether a random star would fall in the box around the constellation, so that
// LoadNightSkyTextures can pick another place for it.
bool InsideConstellation(std::int16_t azimuth, std::int32_t elevation)
{
    const int first = kConstellation[0].nAzimuth - kConstellationSpan;
    const int last = kConstellation[kConstellationStars - 1].nAzimuth + kConstellationSpan;
    int wrapped = azimuth - first;
    // Brings the difference into -2048 to 2047, so the test also holds across the point where
    // azimuth wraps. The box starts at 2582 and is 173 wide: azimuth 2600 gives 18 and is inside,
    // azimuth 10 gives 1524 and is outside.
    wrapped = ((wrapped + 2048) % 4096 + 4096) % 4096 - 2048;
    const bool across = wrapped >= 0 && wrapped <= last - first;
    const std::int32_t low = kConstellation[kConstellationStars - 1].uElevation - kConstellationMargin;
    const std::int32_t high = kConstellation[0].uElevation + kConstellationMargin;
    return across && elevation >= low && elevation <= high;
}

// A zenith angle of 0 is straight above the centre and 90 degrees is level with it. Azimuth turns
// from x toward z here, while the stars in DrawNightSky turn from z toward x, so the same angle
// means different directions for the two.
QV_VECTOR SkyPoint(const QV_VECTOR& centre, std::int32_t azimuth, std::int32_t zenith)
{
    const int a = TurnUnits(azimuth);
    const int e = TurnUnits(zenith);
    return {centre.x + QvFixedMul(kCraftReach, QvFixedMul(QvSin(e), QvCos(a))),
            centre.y + QvFixedMul(kCraftReach, QvCos(e)),
            centre.z + QvFixedMul(kCraftReach, QvFixedMul(QvSin(e), QvSin(a)))};
}

void DrawCraft(const QV_ACTOR* camera, const QV_VECTOR& centre)
{
    const CRAFT_POSE& pose = gSky.DrawnCraft;
    const QV_BLIT_RECT source{kCraftSourceOffset, kCraftSourceOffset, kCraftSize, kCraftSize};
    const int blink = pose.nBlink >> 16;
    const std::uint8_t body[4] = {kCraftBody[0], kCraftBody[1], kCraftBody[2],
                                  static_cast<std::uint8_t>(blink > kBlinkHalf ? 255 - blink : blink + 155)};
    std::int32_t screen[2];
    ProjectSkyPoint(screen, SkyPoint(centre, pose.nAzimuth, pose.nZenith), camera);
    DrawSpot(gSky.pCraft, source, screen[0] >> 16, screen[1] >> 16, kCraftSize, kCraftSize, body);
    // Six lights stand 60 degrees apart on a flat ellipse around the craft, 1.5 degrees to each
    // side and 0.5 up and down, and nLights turns them all together. With nLights at 0 the first
    // one sits 0.5 degrees below the body, since a larger zenith angle is lower in the sky.
    for (int i = 0; i < kCraftLights; ++i) {
        const int angle = TurnUnits(WrapDegrees(Degrees(60 * i) + pose.nLights));
        const std::int32_t azimuth = pose.nAzimuth + QvFixedMul(kCraftLightSwing, QvSin(angle));
        const std::int32_t zenith = pose.nZenith + QvFixedMul(kCraftLightLift, QvCos(angle));
        ProjectSkyPoint(screen, SkyPoint(centre, azimuth, zenith), camera);
        DrawSpot(gSky.pCraft, source, screen[0] >> 16, screen[1] >> 16, kCraftSize, kCraftSize, kCraftLightColour);
    }
}

}  // namespace

// A negative distance puts an element beyond the sun, away from the view centre. The entry at
// distance 0 has to stay last, because DrawFlareChain treats the last element as the one on the
// sun. Each nImage indexes gSky.apFlare and must stay below kFlareImages.
const FLARE_ELEMENT kFlareChain[kFlareElements] = {
    {-157286, 32768, 5}, {176947, 19660, 1}, {235929, 30605, 1}, {209715, 65536, 1}, {340787, 19660, 4},
    {445644, 6553, 3},   {589824, 9830, 3},  {661913, 35389, 4}, {694681, 17039, 4}, {688128, 65536, 4},
    {792985, 30801, 2},  {969932, 65536, 5}, {1127219, 65536, 6}, {0, 65536, 0},
};

SKY_STATE gSky = {};

// Works from its arguments alone and leaves gSky untouched. Both are expected to be non-negative,
// with the intensity no more than 1.0.
FLARE_STRENGTH FlareStrength(std::int32_t distance, std::int32_t intensity)
{
    FLARE_STRENGTH strength{};
    if (distance < kFlareReach) {
        std::int32_t a = intensity;
        if (distance > kFullFlareRadius) {
            // Falls evenly from 1.0 at 100 pixels to 0 at 400: at 250 pixels the fade is 0.5,
            // which at full intensity gives an alpha of 127.
            const std::int32_t fade = kOne - ((distance - kFullFlareRadius) * kOne) / (kFlareReach - kFullFlareRadius);
            a = QvFixedMul(a, std::clamp(fade, 0, kOne));
        }
        strength.flare = static_cast<std::uint8_t>(std::min(QvFixedMul(a, 255 * kOne) >> 16, 255));
    }
    strength.sky = kOne;
    if (distance < kGlareReach) {
        // Nearness to the view centre, 1.0 at the centre and 0 at kGlareReach. At 5 pixels and
        // full intensity it is 0.75, so the glare's alpha is 60 and about 0.4 of the sky colour
        // stays.
        const std::int32_t u = kOne - distance * kOne / kGlareReach;
        const std::int32_t glare = QvFixedMul(u, intensity);
        strength.glare = static_cast<std::uint8_t>(QvFixedMul(glare, kGlareStrength * kOne) >> 16);
        strength.sky = kOne - QvFixedMul(kGlareDarkening, glare);
    }
    return strength;
}

// Scales the haze by the light level, held to 0 to 255 first. Level 128 gives 98, 111, 128.
void SetDaylightSky(int level)
{
    const int light = std::clamp(level, 0, 255);
    std::uint8_t colour[3];
    for (int c = 0; c < 3; ++c)
        colour[c] = static_cast<std::uint8_t>(kDaylightHaze[c] * light / 255);
    SetStageSkyColour(colour);
}

// Sets the darkened copy as well, so a new stage colour shows in full until DarkenSky next runs.
// Reads three bytes from the pointer.
void SetStageSkyColour(const std::uint8_t* colour)
{
    std::copy(colour, colour + 3, gSky.auStageSky);
    std::copy(colour, colour + 3, gSky.auSkyColour);
}

void DarkenSky(std::int32_t share)
{
    // Starts from the stage's colour and not from the last darkened one, so a call on every draw
    // doesn't make the sky darker and darker. Half a unit is added to round to the nearest value,
    // and a share of 1.0 gives the stage's colour back exactly.
    for (int c = 0; c < 3; ++c)
        gSky.auSkyColour[c] = static_cast<std::uint8_t>((gSky.auStageSky[c] * std::int64_t{share} + kOne / 2) >> 16);
}

void LoadSunFlareTextures()
{
    gSky.pSun = LoadTexture("images\\lensflr\\sun.bmp", kFlareFlags);
    gSky.pHalo = LoadTexture("images\\lensflr\\sunhalo.bmp", kFlareFlags);
    for (int i = 0; i < kFlareImages; ++i) {
        char name[40];
        // The file names count from 1 and the array from 0, so 1.bmp is image 0 of the chain.
        std::snprintf(name, sizeof name, "images\\lensflr\\%d.bmp", i + 1);
        gSky.apFlare[i] = LoadTexture(name, kFlareFlags);
    }
    // Sprite sizes are meant for 640 by 480, so a display 1280 wide gives a scale of 2.0. The
    // stars read these scales too, and while they are 0 each star is drawn at the least size of
    // one pixel.
    gSky.nScaleX = QvFixedDiv(ScreenWidth() * kOne, 640 * kOne);
    gSky.nScaleY = QvFixedDiv(ScreenHeight() * kOne, 480 * kOne);
    gSky.nIntensity = kOne;
    for (int c = 0; c < 3; ++c) {
        // gStageSun must already hold the stage's sun colour. The margin lets the pixel read back
        // be a little darker than that colour: a channel of 255 passes from 239 up, and one of 16
        // or less passes with any value.
        const int threshold = gStageSun.auColour[c] - kThresholdMargin;
        gSky.auThreshold[c] = static_cast<std::uint8_t>(std::max(threshold, 0));
    }
    for (int c = 0; c < 4; ++c)
        gSky.auFlareColour[c] = gSky.auGlareColour[c] = 255;
}

// The strength is taken with the intensity left by the previous draw, and the visibility test runs
// only after the sun is drawn. A sun that gets covered therefore loses its flare in the same draw,
// while one that comes back gets it one draw later, when the alpha is no longer 0.
void DrawSunFlare(const QV_RECT& rect, QV_ACTOR* camera, const QV_VECTOR& centre)
{
    if (!gboGlowEffects || camera == nullptr)
        return;
    const QV_VECTOR sun{centre.x + gStageSun.vPosition.x, centre.y + gStageSun.vPosition.y,
                        centre.z + gStageSun.vPosition.z};
    std::int32_t screen[2];
    // A sun behind the camera comes back at (-100, -100). In a full 640 by 480 view that is about
    // 540 pixels from the centre, beyond the flare's reach.
    ProjectSkyPoint(screen, sun, camera);
    gSky.nSunX = screen[0] >> 16;
    gSky.nSunY = screen[1] >> 16;
    const int centreX = rect.x + rect.width / 2;
    const int centreY = rect.y + rect.height / 2;
    const double dx = gSky.nSunX - centreX;
    const double dy = gSky.nSunY - centreY;
    const auto distance = static_cast<std::int32_t>(std::min(std::hypot(dx, dy), 1.0e6));
    const FLARE_STRENGTH strength = FlareStrength(distance, gSky.nIntensity);
    gSky.uFlareAlpha = strength.flare;
    gSky.uGlareAlpha = strength.glare;
    DarkenSky(strength.sky);
    ScaleColour(gStageSun.auColour, gSky.uFlareAlpha, gSky.auFlareColour);
    ScaleColour(gStageSun.auColour, gSky.uGlareAlpha, gSky.auGlareColour);
    // The sun and its halo keep the stage's full colour whatever the flare's strength, and the
    // depth test hides them behind scenery.
    DrawQuarters(gSky.pSun, gSky.nSunX, gSky.nSunY, kOne, gStageSun.auColour, BLIT_TO_BACK, kBehindScene);
    DrawQuarters(gSky.pHalo, gSky.nSunX, gSky.nSunY, kOne, gStageSun.auColour, BLIT_TO_BACK, kBehindScene);
    TestSunVisibility();
    if (gSky.nIntensity == 0)
        return;
    if (gSky.uFlareAlpha != 0)
        DrawFlareChain(rect, centreX, centreY);
    if (gSky.uGlareAlpha != 0)
        DrawGlare(rect);
}

void LoadNightSkyTextures()
{
    gSky.pMoon = LoadTexture("IMAGES\\LENSFLR\\MOON.BMP", kNightFlags);
    gSky.pStar = LoadTexture("IMAGES\\LENSFLR\\STAR.BMP", kNightFlags);
    gSky.pCraft = LoadTexture("IMAGES\\LENSFLR\\ALIEN.BMP", kNightFlags);
    for (int i = 0; i < kConstellationStars; ++i)
        gSky.aStar[i] = kConstellation[i];
    for (int i = kConstellationStars; i < kStars; ++i) {
        std::int16_t azimuth = 0;
        std::int32_t elevation = 0;
        do {
            azimuth = static_cast<std::int16_t>(QvFixedMul(QvRandFraction(), 4096 * kOne) >> 16);
            // The product of two random fractions is more often small than large, so the stars
            // gather toward the horizon.
            elevation = QvFixedMul(QvRandFraction(), QvRandFraction());
        } while (InsideConstellation(azimuth, elevation));
        // The elevation is held just under 1.0 because 1.0 itself doesn't fit the 16-bit field.
        gSky.aStar[i] = {azimuth, static_cast<std::uint16_t>(std::min(elevation, kOne - 1)),
                         static_cast<std::uint8_t>(kStarLeastBrightness +
                                                   (QvFixedMul(QvRandFraction(), kStarBrightnessSpan * kOne) >> 16))};
    }
    // All three poses start the same, so drawing or blending before the first update shows the
    // craft at its starting place.
    gSky.Craft = gSky.PreviousCraft = gSky.DrawnCraft = kCraftStart;
    gSky.anDrift[0] = gSky.anDrift[1] = 0;
    gSky.anTarget[0] = kOne;
    gSky.anTarget[1] = 0;
    gSky.nSpeed = gSky.nTargetSpeed = 0;
}

// Moves the craft by one step, with fixed amounts per call and no elapsed time, so its speed
// depends on how often this is called.
void UpdateNightSky()
{
    // Has to come before any change to the craft, since InterpolateSkyState blends from this pose
    // to the new one.
    gSky.PreviousCraft = gSky.Craft;
    CRAFT_POSE& craft = gSky.Craft;
    if (QvRandFraction() > kCraftTurnChance) {
        const std::int32_t speed = QvFixedMul(QvRandFraction(), kCraftFastest);
        gSky.nTargetSpeed = QvRandFraction() > kOne / 2 ? speed : -speed;
    }
    gSky.nSpeed = StepToward(gSky.nSpeed, gSky.nTargetSpeed, kCraftSpeedStep);
    // The sign of the speed only decides which way the lights turn; the drift takes its size. At
    // the top speed of 20 degrees a step the craft moves about 1 degree a step.
    const std::int32_t rate = QvFixedMul(std::abs(gSky.nSpeed), kCraftDriftShare);
    if (QvRandFraction() > kCraftTurnChance) {
        const int angle = QvFixedMul(QvRandFraction(), 4096 * kOne) >> 16;
        gSky.anTarget[0] = QvCos(angle);
        gSky.anTarget[1] = QvSin(angle);
    }
    // Turns the vertical aim around only when it leads further out of the band of 30 to 70
    // degrees. The drift follows the aim gradually, so the craft can go a little past a limit
    // before it comes back.
    if ((craft.nZenith < kCraftLowest && gSky.anTarget[1] < 0) ||
        (craft.nZenith > kCraftHighest && gSky.anTarget[1] > 0))
        gSky.anTarget[1] = -gSky.anTarget[1];
    QV_VECTOR difference{gSky.anTarget[0] - gSky.anDrift[0], gSky.anTarget[1] - gSky.anDrift[1], 0};
    // Within one step of the aim the drift takes it over exactly. That stops it from swinging back
    // and forth around the aim and keeps a zero-length difference away from the normalisation.
    if (static_cast<std::int32_t>(QvVecLength(&difference)) < kChainStep) {
        gSky.anDrift[0] = gSky.anTarget[0];
        gSky.anDrift[1] = gSky.anTarget[1];
    } else {
        QV_VECTOR unit;
        QvVecNormalise(&unit, &difference);
        gSky.anDrift[0] += QvFixedMul(unit.x, kChainStep);
        gSky.anDrift[1] += QvFixedMul(unit.y, kChainStep);
    }
    craft.nAzimuth = WrapDegrees(craft.nAzimuth + QvFixedMul(gSky.anDrift[0], rate));
    craft.nZenith = WrapDegrees(craft.nZenith + QvFixedMul(gSky.anDrift[1], rate));
    craft.nLights = WrapDegrees(craft.nLights + gSky.nSpeed);
    craft.nBlink += kBlinkStep * kOne;
    // The counter goes 0, 8, up to 192, and the next step to 200 passes the limit and restarts it,
    // so one blink lasts 25 updates.
    if (craft.nBlink > kBlinkTurn * kOne)
        craft.nBlink = 0;
}

// Run this after UpdateNightSky and before DrawNightSky, which shows only the blended pose. The
// fraction is 16.16: 0 gives the previous pose and 1.0 the current one.
void InterpolateSkyState(std::int32_t fraction)
{
    const CRAFT_POSE& from = gSky.PreviousCraft;
    const CRAFT_POSE& to = gSky.Craft;
    const auto blend = [fraction](std::int32_t a, std::int32_t b) { return a + QvFixedMul(b - a, fraction); };
    gSky.DrawnCraft = {blend(from.nAzimuth, to.nAzimuth), blend(from.nZenith, to.nZenith),
                       blend(from.nLights, to.nLights), blend(from.nBlink, to.nBlink)};
}

void DrawNightSky(const QV_RECT& rect, QV_ACTOR* camera, const QV_VECTOR& centre)
{
    if (camera == nullptr)
        return;
    int starWidth = 0;
    int starHeight = 0;
    QvTextureSize(gSky.pStar, &starWidth, &starHeight);
    const int width = std::max(QvFixedMul(starWidth * kOne, gSky.nScaleX) >> 16, 1);
    const int height = std::max(QvFixedMul(starHeight * kOne, gSky.nScaleY) >> 16, 1);
    const QV_BLIT_RECT starSource{0, 0, static_cast<std::int16_t>(starWidth), static_cast<std::int16_t>(starHeight)};
    for (const STAR& star : gSky.aStar) {
        // The stars lie on a cone around the centre: 70 out and 30 up at elevation 0, closing to a
        // point 120 up at elevation 1.0. At elevation 0.25 a star is 52.5 out and 52.5 up.
        const std::int32_t reach = QvFixedMul(kStarReach, kOne - star.uElevation);
        const QV_VECTOR point{centre.x + QvFixedMul(QvSin(star.nAzimuth), reach),
                              centre.y + QvFixedMul(kStarClimb, star.uElevation) + kStarBase,
                              centre.z + QvFixedMul(QvCos(star.nAzimuth), reach)};
        std::int32_t screen[2];
        ProjectSkyPoint(screen, point, camera);
        const int x = screen[0] >> 16;
        const int y = screen[1] >> 16;
        // The margin keeps stars that are partly over the edge. Points that ProjectSkyPoint
        // rejects, at (-100, -100), drop out here as well.
        if (x < -kStarMargin + 1 || y < -kStarMargin + 1 || x >= rect.width + kStarMargin ||
            y >= rect.height + kStarMargin)
            continue;
        // About 1 star in 200 twinkles in a given draw. It gets dimmer, not brighter, as the
        // twinkle's alpha of 64 is below the least brightness of 128.
        const bool twinkle = QvRandFraction() <= kTwinkleChance;
        const std::uint8_t colour[4] = {255, 255, 255, twinkle ? kTwinkleAlpha : star.uBrightness};
        DrawSpot(gSky.pStar, starSource, x, y, width, height, colour);
    }
    // The moon stands where gStageSun places the stage's light, the same position DrawSunFlare
    // uses for the sun.
    if (gSky.pMoon != nullptr) {
        const QV_VECTOR moon{centre.x + gStageSun.vPosition.x, centre.y + gStageSun.vPosition.y,
                             centre.z + gStageSun.vPosition.z};
        std::int32_t screen[2];
        ProjectSkyPoint(screen, moon, camera);
        int moonWidth = 0;
        int moonHeight = 0;
        QvTextureSize(gSky.pMoon, &moonWidth, &moonHeight);
        const QV_BLIT_RECT source{0, 0, static_cast<std::int16_t>(moonWidth), static_cast<std::int16_t>(moonHeight)};
        const QV_BLIT_RECT destination{static_cast<std::int16_t>(screen[0] >> 16),
                                       static_cast<std::int16_t>(screen[1] >> 16), source.width, source.height};
        constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
        Blit(gSky.pMoon, source, destination, kWhite, BLIT_TO_BACK, kBehindScene | kPlainQuarter);
    }
    DrawCraft(camera, centre);
}

void ProjectSkyPoint(std::int32_t out[2], const QV_VECTOR& point, const QV_ACTOR* camera)
{
    // Set first, so that each early return below leaves the off-screen point in the output.
    out[0] = out[1] = kOffScreen;
    if (camera == nullptr || d3d == nullptr)
        return;
    QV_MATRIX view;
    QvInvertMatrix(&view, &camera->WorldMatrix);
    QV_VECTOR seen;
    QvApplyMatrixToVector(&seen, &point, &view);
    if (seen.z < kOne)
        return;
    const auto& m = d3d->ProjectionMatrix.m;
    const double v[3] = {seen.x / 65536.0, seen.y / 65536.0, seen.z / 65536.0};
    // The point is a row vector with a fourth part of 1, so each result sums down one column and
    // row 3 is added whole. Floating point avoids overflow in the 16.16 products.
    const auto column = [&](int j) {
        return v[0] * m[0][j] / 65536.0 + v[1] * m[1][j] / 65536.0 + v[2] * m[2][j] / 65536.0 + m[3][j] / 65536.0;
    };
    const double w = column(3);
    if (w <= 0.0)
        return;
    const double halfWidth = ScreenWidth() / 2.0;
    const double halfHeight = ScreenHeight() / 2.0;
    // After the division by w the view runs from -1 to 1. Screen y grows downward, hence the
    // minus: on a 640 by 480 display, 0.5 and 0.5 land at x 480 and y 120.
    const double x = halfWidth + column(0) / w * halfWidth;
    const double y = halfHeight - column(1) / w * halfHeight;
    // Keeps the result within 16.16 in 32 bits, whose whole part ends at 32767, and leaves room to
    // add or subtract a sprite's size in the 16-bit blit rectangles.
    constexpr double kLimit = 30000.0;
    out[0] = static_cast<std::int32_t>(std::clamp(x, -kLimit, kLimit) * 65536.0);
    out[1] = static_cast<std::int32_t>(std::clamp(y, -kLimit, kLimit) * 65536.0);
}

// A rectangle that only touches an edge counts as off the display: with x at -10 and a width of 10
// nothing would show.
bool IsSkyRectOnScreen(const QV_RECT& rect)
{
    return rect.x < ScreenWidth() && rect.y < ScreenHeight() && rect.x + rect.width > 0 && rect.y + rect.height > 0;
}
