/*
 * Turns a stage's sun file into gStageSun. SetSunLight takes the colour and two angles in radians
 * from fixed byte offsets, makes an azimuth and an elevation of them, and derives the shadow
 * factor and a point on a sphere of radius 100. A null or short image, or angles that aren't
 * finite in degrees, gives the default factor and position instead.
 */
#include "game/fx/sun.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr STAGE_SUN kDefaultSun = {{255, 255, 255, 255}, kOne, {50 * kOne, 75 * kOne, 75 * kOne}};
constexpr double kSunDistance = 100.0;
constexpr double kLowSun = 15.0;     // degrees: at or below, the longest shadows
constexpr double kSunClimb = 75.0;
constexpr double kLongestShadow = 1.5;

std::int32_t ToFixed(double value)
{
    return static_cast<std::int32_t>(value * kOne);
}

}  // namespace

STAGE_SUN gStageSun = kDefaultSun;

void SetSunLight(const void* image, std::uint32_t size)
{
    if (image == nullptr || size < kSunFileSize) {
        gStageSun.nFactor = kDefaultSun.nFactor;
        gStageSun.vPosition = kDefaultSun.vPosition;
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    // Copied before the angles are checked, so a file with unusable angles still gives its colour.
    std::memcpy(gStageSun.auColour, bytes + 4, 3);
    gStageSun.auColour[3] = 255;
    double azimuth = 0.0;
    double downward = 0.0;
    std::memcpy(&azimuth, bytes + 28, sizeof azimuth);
    std::memcpy(&downward, bytes + 36, sizeof downward);
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    double az = azimuth * kDegrees;
    if (az < 0.0)
        az += 360.0;
    const double elevation = (std::numbers::pi - downward) * kDegrees;
    // A finite angle can still overflow once in degrees; the sun built from it would be no number.
    if (!std::isfinite(az) || !std::isfinite(elevation)) {
        gStageSun.nFactor = kDefaultSun.nFactor;
        gStageSun.vPosition = kDefaultSun.vPosition;
        return;
    }
    // An elevation of 52.5 is halfway through the climb, so the factor is 0.5 * 1.5 = 0.75; 15 or
    // lower gives 1.5 and 90 gives 0.
    gStageSun.nFactor = ToFixed((1.0 - std::clamp((elevation - kLowSun) / kSunClimb, 0.0, 1.0)) * kLongestShadow);
    const double a = az / kDegrees;
    const double z = (90.0 - elevation) / kDegrees;
    gStageSun.vPosition = {ToFixed(std::cos(a) * std::sin(z) * kSunDistance), ToFixed(std::cos(z) * kSunDistance),
                           ToFixed(std::sin(a) * std::sin(z) * kSunDistance)};
}
