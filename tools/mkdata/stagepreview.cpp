/*
 * Paints small 8-bit pictures of stages by calculating each pixel on its own. SceneOf first
 * settles what the whole picture shares: the horizon row, the light and the sky's two colours.
 * Each pixel then takes a land colour from Sky or Ground, passes through Weather and Lit in that
 * order, and only then becomes a palette index in Dithered, so rounding to the few palette colours
 * happens once. The indices make sense only with a palette that AddPreviewColours has filled. Rain
 * and snow come from a hash of the pixel, so equal input gives an equal picture.
 */
#include "mkdata/stagepreview.h"

#include "game/flow/stagecond.h"
#include "game/fx/weather.h"
#include "mkdata/rallystages.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace mkdata {

namespace {

// The cube's levels of red, green and blue. Its darkest colour is not black, which the screen
// leaves transparent.
constexpr int kRedLevels = 6;
constexpr int kGreenLevels = 6;
constexpr int kBlueLevels = 5;
// The cube fills its palette range exactly, 6 * 6 * 5 = 180, and ends at index 247, so an index
// fits in a byte. A change to one level count has to be balanced in kPreviewColours.
static_assert(kRedLevels * kGreenLevels * kBlueLevels == kPreviewColours);
static_assert(kPreviewFirstColour + kPreviewColours <= 256);
// Level 0 of each channel has this value and the others are spaced evenly from it up to 255: steps
// of 48.6 for red and green, 60.75 for blue.
constexpr double kDarkestLevel = 12.0;

// The order in which the pixels of a 4 by 4 tile step up to the next level. Each rank from 0 to 15
// stands once, so a colour partway between two levels lights a matching share of the tile.
constexpr double kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

constexpr Rgb kSnowWhite = {246, 248, 252};
constexpr Rgb kCloud = {176, 180, 188};
constexpr Rgb kRainCloud = {112, 118, 128};
constexpr Rgb kSnowCloud = {204, 208, 216};
constexpr Rgb kFog = {204, 206, 210};
constexpr Rgb kRainStreak = {200, 206, 220};
constexpr Rgb kLowSun = {236, 150, 90};
constexpr Rgb kNightZenith = {6, 8, 22};
constexpr Rgb kNightHaze = {26, 32, 56};
constexpr Rgb kLamplight = {236, 228, 196};
constexpr int kHeavySeverity = 3;
constexpr int kDawn = 1;
constexpr int kSunset = 6;
constexpr int kDusk = 7;
// The ground's darkest share at night, and the lamps' reach up the road from the picture's foot.
constexpr double kNightLight = 0.22;
constexpr double kLampReach = 0.55;

// The school's first lesson, whose picture stands for every lesson.
constexpr int kSchoolLevel = 0;
constexpr int kSchoolTask = 0;

// A colour in doubles on the 0 to 255 scale, so that the chain of blends loses nothing to
// rounding.
struct Colour {
    double r, g, b;
};

Colour Of(Rgb c)
{
    return {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)};
}

Colour Blend(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, double factor)
{
    return {c.r * factor, c.g * factor, c.b * factor};
}

// A hash of a pixel, even between 0 and 1, the same on every run.
double Hash(int x, int y, std::uint32_t salt)
{
    // Unsigned arithmetic wraps by definition, which keeps the result the same everywhere. The
    // salt gives rain and snow unrelated patterns at the same pixel.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                      salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xFFFF) / 65536.0;
}

int Level(double value, int levels, double threshold)
{
    // Picks the level below or above the value by comparing the fraction with the pixel's
    // threshold. With 6 levels a value of 100 lies at (100 - 12) / 48.6 = 1.81, so thresholds
    // under 0.81 give level 2 and the others level 1: 13 pixels of a tile against 3.
    const double step = (255.0 - kDarkestLevel) / (levels - 1);
    const double at = std::clamp((value - kDarkestLevel) / step, 0.0, levels - 1.0);
    const int below = static_cast<int>(at);
    return std::min(levels - 1, below + (at - below > threshold ? 1 : 0));
}

// The channel value that a level stands for, the inverse of the scale in Level; the two have to
// use the same spacing or the dithered pictures shift in brightness.
BYTE LevelValue(int level, int levels)
{
    return static_cast<BYTE>(std::lround(kDarkestLevel + level * (255.0 - kDarkestLevel) / (levels - 1)));
}

std::uint8_t Dithered(Colour c, int x, int y)
{
    // The half centres the thresholds between 1/32 and 31/32, so a value exactly on a level stays
    // on it at every pixel.
    const double threshold = (kBayer[y % 4][x % 4] + 0.5) / 16.0;
    const int r = Level(c.r, kRedLevels, threshold);
    const int g = Level(c.g, kGreenLevels, threshold);
    const int b = Level(c.b, kBlueLevels, threshold);
    return static_cast<std::uint8_t>(kPreviewFirstColour + (r * kGreenLevels + g) * kBlueLevels + b);
}

// The road's surface a distance along it: the mix's parts in turn, each over its share of every
// ten stretches.
std::uint8_t SurfaceAt(const STAGE_CONDITION& conditions, double distance)
{
    // A part's low four bits are its kind and its high four bits its tenths of the road. Parts of
    // 0x61 and 0x42 give kind 1 on stretches 0 to 5 and kind 2 on 6 to 9. A zero kind ends the
    // list, and stretches that the shares leave over fall back to the first part.
    const int stretch = static_cast<int>(distance) % 10;
    int upTo = 0;
    for (const BYTE part : conditions.auSurfaces) {
        if ((part & 0x0F) == 0)
            break;
        upTo += part >> 4;
        if (stretch < upTo)
            return MixKindSurface(part & 0x0F);
    }
    return MixKindSurface(conditions.auSurfaces[0] & 0x0F);
}

// Everything a picture's pixels are painted from.
struct Scene {
    // Held by reference, so the look and the conditions must outlive the scene.
    const RallyLook& look;
    const STAGE_CONDITION& conditions;
    int stage;
    int horizon;       // the row where the land meets the sky
    double light;      // the daylight's share of full light
    bool night;
    Colour zenith;
    Colour haze;
};

Scene SceneOf(const RallyLook& look, const STAGE_CONDITION& conditions, int stage)
{
    // Clamped because the time indexes the light table.
    const int time = std::clamp<int>(conditions.uTimeOfDay, 0, kTimeOfDayNight);
    // The horizon lies at row 38, 41 or 44 by the stage's index, so neighbouring stages differ.
    // The light starts from a half, which keeps the darkest times readable.
    Scene scene{look, conditions, stage, 38 + 3 * (stage % 3), 0.5 + 0.5 * kTimeOfDayLight[time] / 240.0,
                time == kTimeOfDayNight, Of(look.horizon.zenith), Of(look.horizon.haze)};
    // The low sun colours the haze before the weather does, so that clouds and fog cover it.
    if (time == kDawn || time == kSunset || time == kDusk)
        scene.haze = Blend(scene.haze, Of(kLowSun), 0.5);
    const bool heavy = conditions.uSeverity >= kHeavySeverity;
    switch (conditions.uWeather) {
    case WEATHER_CLOUD:
        scene.zenith = Blend(scene.zenith, Of(kCloud), 0.7);
        scene.haze = Blend(scene.haze, Of(kCloud), 0.5);
        scene.light *= 0.92;
        break;
    case WEATHER_RAIN:
        scene.zenith = Blend(scene.zenith, Of(kRainCloud), heavy ? 0.95 : 0.8);
        scene.haze = Blend(scene.haze, Of(kRainCloud), 0.6);
        scene.light *= heavy ? 0.7 : 0.8;
        break;
    case WEATHER_SNOW:
        scene.zenith = Blend(scene.zenith, Of(kSnowCloud), 0.85);
        scene.haze = Blend(scene.haze, Of(kSnowCloud), 0.7);
        break;
    case WEATHER_FOG:
        scene.zenith = scene.haze = Of(kFog);
        break;
    default:
        break;
    }
    // Night comes last and replaces whatever the weather made of the sky. The daylight share is
    // then unused, since Lit has its own night branch.
    if (scene.night) {
        scene.zenith = Of(kNightZenith);
        scene.haze = Of(kNightHaze);
    }
    return scene;
}

// The sky, and the hills, their snow and the wooded ridge before them, above the horizon.
Colour Sky(const Scene& scene, int x, int y)
{
    const HorizonLook& look = scene.look.horizon;
    const double u = static_cast<double>(x) / kPreviewWidth;
    const double hillHeight = look.hillHeight * 40.0;
    // Two sine waves of different lengths, shifted by the stage's index, keep the ridge between
    // 0.1 and 1.0 of the hills' height.
    const double ridge = 0.55 + 0.25 * std::sin(2 * std::numbers::pi * (u * 1.3 + 0.17 * scene.stage)) +
                         0.2 * std::sin(2 * std::numbers::pi * (u * 3.1 + 0.3 * scene.stage));
    const double hillTop = scene.horizon - hillHeight * ridge;
    const double treeTop = scene.horizon - 3.0 - 2.0 * std::fabs(std::sin(u * 60.0));
    const Colour haze = scene.haze;
    // The square keeps the zenith's colour high up: halfway down the sky only a quarter of the
    // haze is mixed in.
    Colour colour = Blend(scene.zenith, haze, std::pow(static_cast<double>(y) / scene.horizon, 2.0));
    if (y >= treeTop)
        colour = Blend(Of(look.forest), haze, 0.15);
    else if (y >= hillTop) {
        // The snow covers a share of each column's own hill, measured down from its top, so low
        // parts of the ridge carry thinner caps.
        const bool capped = y < hillTop + look.snowCaps * (scene.horizon - hillTop);
        colour = Blend(capped ? Of(kSnowWhite) : Of(look.hills), haze, capped ? 0.15 : 0.35);
    }
    // Hills and trees are darkened here because Lit leaves the rows above the horizon alone at
    // night.
    if (scene.night && y >= std::min(hillTop, treeTop))
        colour = Blend(colour, Of(kNightZenith), 0.8);
    return colour;
}

// The ground below the horizon: the rally's grass, the verge along the road, and the road in the
// stage's surfaces with the wheels' ruts, bending away by the stage's index.
Colour Ground(const Scene& scene, int x, int y)
{
    const double depth = static_cast<double>(y - scene.horizon) / (kPreviewHeight - scene.horizon);
    const double bend = (scene.stage % 4 - 1.5) * 0.35;
    // The bend fades with the square of the nearness, so the road starts near the middle at the
    // foot and swings away towards the horizon. Stage 0 has a bend of -0.525 and ends at x = -4,
    // just off the left edge; stage 3 ends as far off the right one.
    const double centre = kPreviewWidth * (0.5 + bend * (1 - depth) * (1 - depth));
    const double half = 1.0 + kPreviewWidth * 0.32 * depth;
    const double across = std::fabs(x - centre) / half;
    const RallyLook& look = scene.look;
    Colour colour = Of(look.grass);
    if (across < 1.0) {
        // Perspective: the distance grows as the depth shrinks, from about 2 at the foot to 100 at
        // the horizon, so the surfaces change in ever thinner bands. The 0.02 keeps the division
        // finite on the horizon row.
        const GroundLook& surface = DemoGroundLook(SurfaceAt(scene.conditions, 2.0 / (depth + 0.02)));
        // The distance from the centre has no sign, so this one test gives a rut on both sides.
        const bool rut = std::fabs(across - 0.45) < 0.12;
        colour = Of(Mix(rut ? surface.ruts : surface.road, look.earth, look.earthShare));
    } else if (across < 1.35) {
        colour = Of(look.verge);
    }
    return Scale(colour, 0.82 + 0.18 * depth);
}

// The weather over the painted land: rain streaks, snowflakes and fog.
Colour Weather(const Scene& scene, Colour colour, int x, int y)
{
    const bool heavy = scene.conditions.uSeverity >= kHeavySeverity;
    const double farness = y < scene.horizon ? 1.0 : 1.0 - static_cast<double>(y - scene.horizon) /
                                                               (kPreviewHeight - scene.horizon);
    switch (scene.conditions.uWeather) {
    case WEATHER_RAIN:
        // Pixels with equal x + y / 2 and y / 4 share one hash, which makes a streak four rows
        // tall that steps one pixel left halfway down.
        if (Hash(x + y / 2, y / 4, 3) < (heavy ? 0.12 : 0.06))
            return Blend(colour, Of(kRainStreak), scene.night ? 0.15 : 0.6);
        return Blend(colour, scene.haze, 0.3 * farness);
    case WEATHER_SNOW:
        // Halving both coordinates makes flakes of 2 by 2 pixels. Each severity step adds 3
        // percent of cover.
        if (Hash(x / 2, y / 2, 7) < 0.03 * scene.conditions.uSeverity)
            return Of(kSnowWhite);
        return Blend(colour, scene.haze, 0.35 * farness);
    case WEATHER_FOG:
        // Heavy fog reaches a full blend at the horizon and above, hiding the hills; lighter fog
        // stops at 0.85.
        return Blend(colour, scene.haze, (heavy ? 0.5 : 0.35) + 0.5 * farness);
    default:
        return colour;
    }
}

// The light of the time of day; at night the land is dark but for the car's lamps on the road
// ahead.
Colour Lit(const Scene& scene, Colour colour, int x, int y)
{
    if (!scene.night)
        return Scale(colour, scene.light);
    if (y < scene.horizon)
        return colour;
    const double nearness = static_cast<double>(y - scene.horizon) / (kPreviewHeight - scene.horizon);
    const double fromCentre = std::fabs(x - kPreviewWidth / 2.0) / (kPreviewWidth * 0.3 * nearness + 1.0);
    // The beam is zero until 0.45 of the way down from the horizon, then rises towards the foot:
    // at 0.725 it is half strength in the middle. It follows the picture's centre and not the
    // bending road, and fades out to the sides.
    const double lamp = std::clamp((nearness - (1.0 - kLampReach)) / kLampReach, 0.0, 1.0) *
                        std::clamp(1.0 - fromCentre, 0.0, 1.0);
    return Blend(Scale(colour, kNightLight), Blend(colour, Of(kLamplight), 0.2), lamp);
}

}  // namespace

// Fills only the cube's range and leaves the other entries as they are. The index formula has to
// match the one in Dithered.
void AddPreviewColours(std::array<PALETTEENTRY, 256>& palette)
{
    for (int r = 0; r < kRedLevels; ++r)
        for (int g = 0; g < kGreenLevels; ++g)
            for (int b = 0; b < kBlueLevels; ++b)
                palette[static_cast<std::size_t>(kPreviewFirstColour + (r * kGreenLevels + g) * kBlueLevels + b)] = {
                    LevelValue(r, kRedLevels), LevelValue(g, kGreenLevels), LevelValue(b, kBlueLevels), 0};
}

std::vector<std::uint8_t> StagePreviewPixels(const RallyLook& look, const STAGE_CONDITION& conditions, int stage)
{
    const Scene scene = SceneOf(look, conditions, stage);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPreviewWidth) * kPreviewHeight);
    for (int y = 0; y < kPreviewHeight; ++y)
        for (int x = 0; x < kPreviewWidth; ++x) {
            const Colour land = y < scene.horizon ? Sky(scene, x, y) : Ground(scene, x, y);
            pixels[static_cast<std::size_t>(y) * kPreviewWidth + x] =
                Dithered(Lit(scene, Weather(scene, land, x, y), x, y), x, y);
        }
    return pixels;
}

std::vector<std::uint8_t> RallyStagePreviewPixels(int rally, int stage)
{
    const STAGE_CONDITION* conditions = StageTableEntry(rally, stage);
    if (conditions == nullptr)
        conditions = StageTableEntry(rally, 0);
    // The stage's own index is still passed on, so a stage on borrowed conditions keeps its own
    // bend and horizon.
    return StagePreviewPixels(RallyLookOf(rally), *conditions, stage);
}

std::vector<std::uint8_t> SchoolPreviewPixels()
{
    const STAGE_CONDITION& lesson = *SchoolTableEntry(kSchoolLevel, kSchoolTask);
    const GroundLook& ground = DemoGroundLook(MixKindSurface(lesson.auSurfaces[0] & 0x0F));
    // A copy, so the changes below stay out of the rally's own look; what they don't replace still
    // comes from rally 0.
    RallyLook look = RallyLookOf(0);
    look.grass = ground.grass;
    look.verge = ground.verge;
    look.bank = ground.bank;
    look.earthShare = 0.0;
    look.horizon = MeadowHorizon(ground.grass);
    return StagePreviewPixels(look, lesson, kSchoolTask);
}

}  // namespace mkdata
