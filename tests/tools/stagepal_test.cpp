// The countries' 8-bit stage palettes: each holds shades near its own ground, roads, trees, hills
// and sky, so that a stage drawn in it keeps its country's look, and no two are alike.

#include "mkdata/stagepal.h"

#include "mkdata/rallystages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

int Distance(const PALETTEENTRY& entry, mkdata::Rgb colour)
{
    return std::abs(entry.peRed - colour.r) + std::abs(entry.peGreen - colour.g) + std::abs(entry.peBlue - colour.b);
}

// The distance from a colour to the nearest of the palette's country colours (above the cars').
int Nearest(const std::array<PALETTEENTRY, 256>& palette, mkdata::Rgb colour)
{
    int best = std::numeric_limits<int>::max();
    for (int i = mkdata::kCarPaletteColours; i < 256; ++i)
        best = std::min(best, Distance(palette[static_cast<std::size_t>(i)], colour));
    return best;
}

TEST(CountryPalettes, HoldTheirCountrysOwnColours)
{
    constexpr int kNear = 12;
    for (int rally = 0; rally < mkdata::kRallyCount; ++rally) {
        SCOPED_TRACE(mkdata::kRallyFolders[rally]);
        const mkdata::RallyLook& look = mkdata::RallyLookOf(rally);
        const auto palette = mkdata::CountryPalette(look);
        for (const mkdata::Rgb colour : {look.grass, look.verge, look.earth, look.needles, look.leaves, look.horizon.hills})
            EXPECT_LE(Nearest(palette, colour), kNear) << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
        // The sky in a stage's daylight, a little dimmer than its colours.
        for (const mkdata::Rgb sky : {look.horizon.zenith, look.horizon.haze}) {
            const mkdata::Rgb lit = {static_cast<std::uint8_t>(sky.r * 7 / 8), static_cast<std::uint8_t>(sky.g * 7 / 8),
                                     static_cast<std::uint8_t>(sky.b * 7 / 8)};
            EXPECT_LE(Nearest(palette, lit), kNear);
        }
    }
}

TEST(CountryPalettes, DifferFromOneAnother)
{
    for (int a = 0; a < mkdata::kRallyCount; ++a) {
        const auto first = mkdata::CountryPalette(mkdata::RallyLookOf(a));
        for (int b = a + 1; b < mkdata::kRallyCount; ++b) {
            const auto second = mkdata::CountryPalette(mkdata::RallyLookOf(b));
            int differing = 0;
            for (std::size_t i = 0; i < first.size(); ++i)
                differing += Distance(first[i], {second[i].peRed, second[i].peGreen, second[i].peBlue}) != 0;
            EXPECT_GE(differing, 64) << mkdata::kRallyFolders[a] << " and " << mkdata::kRallyFolders[b];
        }
    }
}

}  // namespace
