// The stage previews of the set-up and repair screen: each shows its own stage's ground, road,
// weather and light in the screen's palette, so that a snow stage looks snowy, a desert one does
// not, and no two stages look the same.

#include "mkdata/stagepreview.h"

#include "common/stagetable.h"
#include "game/flow/stagecond.h"
#include "game/fx/weather.h"
#include "mkdata/rallystages.h"
#include "mkdata/setrep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;
using Test = std::function<bool(const PALETTEENTRY&)>;

constexpr int kAustralia = 3;
constexpr int kSweden = 4;
// The rows below the highest horizon a preview draws: only ground and road.
constexpr int kGroundFrom = 48;

bool SnowColoured(const PALETTEENTRY& c)
{
    const int low = std::min({c.peRed, c.peGreen, c.peBlue});
    const int high = std::max({c.peRed, c.peGreen, c.peBlue});
    return low >= 180 && high - low <= 50;
}

bool Green(const PALETTEENTRY& c)
{
    return c.peGreen >= c.peRed + 20 && c.peGreen >= c.peBlue + 20;
}

bool RedBrown(const PALETTEENTRY& c)
{
    return c.peRed >= c.peGreen + 30 && c.peRed >= c.peBlue + 30;
}

// The share of a preview's pixels from the row given down that pass the test, in the screen's
// palette.
double Share(const Pixels& pixels, const Test& test, int fromRow = 0)
{
    const auto palette = mkdata::SetrepPalette();
    int passing = 0;
    const int from = fromRow * mkdata::kPreviewWidth;
    for (std::size_t i = static_cast<std::size_t>(from); i < pixels.size(); ++i)
        passing += test(palette[pixels[i]]);
    return static_cast<double>(passing) / static_cast<double>(pixels.size() - static_cast<std::size_t>(from));
}

double DifferingShare(const Pixels& first, const Pixels& second)
{
    int differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i];
    return static_cast<double>(differing) / static_cast<double>(first.size());
}

double Brightness(const Pixels& pixels)
{
    const auto palette = mkdata::SetrepPalette();
    double sum = 0;
    for (const std::uint8_t index : pixels)
        sum += palette[index].peRed + palette[index].peGreen + palette[index].peBlue;
    return sum / (3.0 * static_cast<double>(pixels.size()));
}

TEST(StagePreviews, ShowTheirStagesOwnGround)
{
    // Sweden's second stage: falling snow over snow and ice.
    const Pixels snow = mkdata::RallyStagePreviewPixels(kSweden, 1);
    EXPECT_GT(Share(snow, SnowColoured), 0.6);
    EXPECT_GT(Share(snow, SnowColoured, kGroundFrom), 0.5);
    EXPECT_LT(Share(snow, Green), 0.02);
    EXPECT_LT(Share(snow, RedBrown), 0.02);
    // Australia's red gravel through the scrub under a clear sky, and Greece's rocky ochre
    // tracks.
    const Pixels outback = mkdata::RallyStagePreviewPixels(kAustralia, 0);
    EXPECT_LT(Share(outback, SnowColoured), 0.05);
    EXPECT_GT(Share(outback, RedBrown, kGroundFrom), 0.2);
    EXPECT_LT(Share(mkdata::RallyStagePreviewPixels(1, 0), SnowColoured), 0.05);
}

TEST(StagePreviews, ShowTheirStagesWeatherAndLight)
{
    const mkdata::RallyLook& look = mkdata::RallyLookOf(0);
    const STAGE_CONDITION sunny = {WEATHER_SUN, 1, 4, 50, {SurfaceMix(4, 100)}};
    const Pixels day = mkdata::StagePreviewPixels(look, sunny, 0);
    STAGE_CONDITION night = sunny;
    night.uTimeOfDay = kTimeOfDayNight;
    EXPECT_LT(Brightness(mkdata::StagePreviewPixels(look, night, 0)), Brightness(day) / 2);
    // Snow falls as white flakes over the green.
    STAGE_CONDITION snowing = sunny;
    snowing.uWeather = WEATHER_SNOW;
    const auto white = [](const PALETTEENTRY& c) { return std::min({c.peRed, c.peGreen, c.peBlue}) >= 240; };
    EXPECT_GT(Share(mkdata::StagePreviewPixels(look, snowing, 0), white, kGroundFrom),
              Share(day, white, kGroundFrom) + 0.02);
    // Fog hides the green of the fields.
    STAGE_CONDITION foggy = sunny;
    foggy.uWeather = WEATHER_FOG;
    EXPECT_LT(Share(mkdata::StagePreviewPixels(look, foggy, 0), Green), Share(day, Green) / 2);
    // A mix of two surfaces shows both along the road.
    STAGE_CONDITION mixed = sunny;
    mixed.auSurfaces[0] = SurfaceMix(11, 50);
    mixed.auSurfaces[1] = SurfaceMix(9, 50);
    STAGE_CONDITION ice = sunny;
    ice.auSurfaces[0] = SurfaceMix(11, 100);
    STAGE_CONDITION mud = sunny;
    mud.auSurfaces[0] = SurfaceMix(9, 100);
    const Pixels both = mkdata::StagePreviewPixels(look, mixed, 0);
    EXPECT_GT(DifferingShare(both, mkdata::StagePreviewPixels(look, ice, 0)), 0.02);
    EXPECT_GT(DifferingShare(both, mkdata::StagePreviewPixels(look, mud, 0)), 0.02);
}

TEST(StagePreviews, DifferFromStageToStage)
{
    struct Preview {
        int rally;
        int stage;
        Pixels pixels;
    };
    std::vector<Preview> previews;
    for (int rally = 0; rally <= mkdata::kSecretRally; ++rally)
        for (int stage = 0; stage < kConditionStages; ++stage)
            if (StageTableEntry(rally, stage) != nullptr)
                previews.push_back({rally, stage, mkdata::RallyStagePreviewPixels(rally, stage)});
    for (std::size_t a = 0; a < previews.size(); ++a)
        for (std::size_t b = a + 1; b < previews.size(); ++b) {
            EXPECT_GT(DifferingShare(previews[a].pixels, previews[b].pixels), 0.05)
                << "rally " << previews[a].rally << " stage " << previews[a].stage << " and rally " << previews[b].rally
                << " stage " << previews[b].stage;
        }
}

// Black is the colour the screen leaves transparent: a preview's darkest night must not show the
// screen through it.
TEST(StagePreviews, HaveNoTransparentPixels)
{
    const auto palette = mkdata::SetrepPalette();
    std::vector<Pixels> previews = {mkdata::SchoolPreviewPixels()};
    for (int rally = 0; rally <= mkdata::kSecretRally; ++rally)
        for (int stage = 0; stage < kConditionStages; ++stage)
            previews.push_back(mkdata::RallyStagePreviewPixels(rally, stage));
    for (const Pixels& preview : previews) {
        ASSERT_EQ(preview.size(), static_cast<std::size_t>(mkdata::kPreviewWidth * mkdata::kPreviewHeight));
        for (const std::uint8_t index : preview) {
            ASSERT_GE(index, mkdata::kPreviewFirstColour);
            ASSERT_LT(index, mkdata::kPreviewFirstColour + mkdata::kPreviewColours);
            const PALETTEENTRY& c = palette[index];
            ASSERT_GT(c.peRed + c.peGreen + c.peBlue, 0);
        }
    }
}

}  // namespace
