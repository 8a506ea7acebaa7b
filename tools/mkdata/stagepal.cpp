#include "mkdata/stagepal.h"

#include "mkdata/loading.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"
#include "mkdata/rallystages.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

namespace mkdata {

namespace {

constexpr const char* kCarPaletteNames[] = {"kes", "lum", "bre", "tri", "tr3", "mk2", "sor",
                                            "kv",  "vlc", "cvn", "tun", "vol", "m4r", "cars"};
// The countries' palettes by rally index.
constexpr const char* kCountryPaletteNames[] = {"nz", "gre", "mon", "aus", "swe", "cor", "ind", "uk"};
static_assert(std::size(kCountryPaletteNames) == kRallyCount);
// The country's colours above the cars' 64: a cube of 4 levels of red, green and blue for
// whatever the country's own colours miss (signs, cones, lamps, rocks); ramps of 16 shades of
// each of the country's own colours of the ground and the trees, from dark to a little brighter
// than the colour itself; and its sky from the zenith to the haze, at two of the stage's light
// levels, since the sky is drawn in the stage's light.
constexpr int kCubeLevels = 4;
constexpr int kRampShades = 16;
constexpr int kCountryRamps = 6;
constexpr int kSkyRamps = 2;
constexpr double kDarkestShade = 0.3;
constexpr double kBrightestShade = 1.15;
constexpr double kSkyLights[kSkyRamps] = {0.62, 0.88};
static_assert(kCarPaletteColours + kCubeLevels * kCubeLevels * kCubeLevels + (kCountryRamps + kSkyRamps) * kRampShades ==
              256);

bool WritePalette(const std::filesystem::path& path, const std::array<PALETTEENTRY, 256>& palette)
{
    return WriteFileInFolders(path, MakePal(palette));
}

BYTE Level(int step, int steps)
{
    return static_cast<BYTE>(step * 255 / (steps - 1));
}

}  // namespace

// Black, 31 greys and 32 reds: the cars' body, glass and tyres.
std::array<PALETTEENTRY, 256> CarPalette()
{
    std::array<PALETTEENTRY, 256> palette{};
    for (int i = 1; i < 32; ++i)
        palette[i] = {Level(i, 32), Level(i, 32), Level(i, 32), 0};
    for (int i = 0; i < 32; ++i)
        palette[32 + i] = {Level(i + 8, 40), Level(i / 2, 40), Level(i / 2, 40), 0};
    return palette;
}

std::array<PALETTEENTRY, 256> CountryPalette(const RallyLook& look)
{
    std::array<PALETTEENTRY, 256> palette{};
    int index = kCarPaletteColours;
    for (int r = 0; r < kCubeLevels; ++r) {
        for (int g = 0; g < kCubeLevels; ++g) {
            for (int b = 0; b < kCubeLevels; ++b)
                palette[index++] = {Level(r, kCubeLevels), Level(g, kCubeLevels), Level(b, kCubeLevels), 0};
        }
    }
    auto shade = [](Rgb colour, double share) {
        auto channel = [share](std::uint8_t c) { return static_cast<BYTE>(std::min(255.0, std::round(c * share))); };
        return PALETTEENTRY{channel(colour.r), channel(colour.g), channel(colour.b), 0};
    };
    // The roads take their shades from the earth their surfaces lean towards.
    const Rgb colours[kCountryRamps] = {look.grass,   look.verge,  look.earth,
                                        look.needles, look.leaves, look.horizon.hills};
    for (const Rgb& colour : colours) {
        for (int k = 0; k < kRampShades; ++k)
            palette[index++] = shade(colour, kDarkestShade + (kBrightestShade - kDarkestShade) * k / (kRampShades - 1));
    }
    for (const double light : kSkyLights) {
        for (int k = 0; k < kRampShades; ++k) {
            const double t = static_cast<double>(k) / (kRampShades - 1);
            palette[index++] = shade(Mix(look.horizon.zenith, look.horizon.haze, t), light);
        }
    }
    return palette;
}

bool WriteStagePalettes(const std::string& home)
{
    const std::filesystem::path root = home;
    bool written = WritePalette(root / "c/qvrally/ini/loadpal.pal", LoadingPalette());
    for (const char* name : kCarPaletteNames)
        written = written && WritePalette(root / "d/game/palettes/cars" / (std::string(name) + "64.pal"), CarPalette());
    for (int rally = 0; rally < kRallyCount; ++rally)
        written = written && WritePalette(root / "d/game/palettes/countries" / (std::string(kCountryPaletteNames[rally]) + ".pal"),
                                          CountryPalette(RallyLookOf(rally)));
    return written;
}

}  // namespace mkdata
