/*
 * Makes each country's welcome files: a palette, two fonts and a flag of three bands. The country
 * index ties it together, choosing both the folder name and the band colours, so those two tables
 * must keep the same order. WriteWelcomeScreens walks the countries, and WriteCountry builds the
 * four files of one from the same WelcomePalette, which keeps the pixel and ink indices in step
 * with the colours.
 */
#include "mkdata/welcome.h"

#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"

#include <filesystem>
#include <vector>

namespace mkdata {

namespace {

constexpr int kFlagWidth = 640;
constexpr int kFlagHeight = 480;
constexpr int kWelcomeFontScale = 4;
constexpr int kMainFontScale = 2;

// Three bands of our own choosing for each country, top to bottom.
constexpr PALETTEENTRY kFlagBands[kWelcomeCountries][3] = {
    {{20, 40, 120, 0}, {230, 230, 230, 0}, {20, 110, 60, 0}},  {{30, 90, 190, 0}, {240, 240, 240, 0}, {30, 90, 190, 0}},
    {{200, 30, 40, 0}, {240, 240, 240, 0}, {200, 30, 40, 0}},  {{10, 30, 100, 0}, {200, 160, 40, 0}, {160, 40, 30, 0}},
    {{30, 80, 170, 0}, {230, 200, 30, 0}, {30, 80, 170, 0}},   {{240, 240, 240, 0}, {40, 40, 40, 0}, {240, 240, 240, 0}},
    {{200, 40, 40, 0}, {240, 240, 240, 0}, {120, 30, 30, 0}},  {{20, 40, 110, 0}, {220, 40, 50, 0}, {20, 40, 110, 0}},
    {{90, 90, 90, 0}, {250, 180, 20, 0}, {90, 90, 90, 0}},
};

std::vector<std::uint8_t> FlagPicture(int country)
{
    const std::array<PALETTEENTRY, 256> palette = WelcomePalette(country);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kFlagWidth) * kFlagHeight);
    for (int y = 0; y < kFlagHeight; ++y) {
        // Multiplying before dividing splits the height into thirds: rows 0 to 159 get index 16,
        // rows 160 to 319 index 17 and the rest 18.
        const auto band = static_cast<std::uint8_t>(kWelcomeFlagColours + y * 3 / kFlagHeight);
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * kFlagWidth, kFlagWidth, band);
    }
    return MakeBmp(kFlagWidth, kFlagHeight, 8, std::vector<PALETTEENTRY>(palette.begin(), palette.end()), pixels);
}

bool WriteCountry(const std::filesystem::path& welcome, int country)
{
    // The folder name is also part of each file name: MON gives MON.pal, MON_wel.fon, main_MON.fon
    // and flag_MON.bmp. It has to be a std::string for the joins below to work.
    const std::string name = kWelcomeFolders[country];
    const std::filesystem::path folder = welcome / name;
    const std::array<PALETTEENTRY, 256> palette = WelcomePalette(country);
    const PALETTEENTRY ink = palette[kWelcomeInk];
    return WriteFileInFolders(folder / (name + ".pal"), MakePal(palette)) &&
           WriteFileInFolders(folder / "fonts" / (name + "_wel.fon"), MakeDemoFont(kWelcomeFontScale, kWelcomeInk, ink)) &&
           WriteFileInFolders(folder / "fonts" / ("main_" + name + ".fon"), MakeDemoFont(kMainFontScale, kWelcomeInk, ink)) &&
           WriteFileInFolders(folder / ("flag_" + name + ".bmp"), FlagPicture(country));
}

}  // namespace

// The header's extern declaration gives this constant array external linkage. If the country count
// grows without a new name here, the added entry is a null pointer, which WriteCountry can't turn
// into a string.
const char* const kWelcomeFolders[kWelcomeCountries] = {"NEW", "GRE", "MON", "AUS", "SWE", "COR", "IND", "UK", "SUP"};

// The country must be 0 to 8, as it indexes the band table unchecked. Apart from the ink and the
// three bands, the entries stay black.
std::array<PALETTEENTRY, 256> WelcomePalette(int country)
{
    std::array<PALETTEENTRY, 256> palette{};
    palette[kWelcomeInk] = {255, 255, 255, 0};
    for (int band = 0; band < 3; ++band)
        palette[kWelcomeFlagColours + band] = kFlagBands[country][band];
    return palette;
}

bool WriteWelcomeScreens(const std::string& dataFolder)
{
    const std::filesystem::path welcome = std::filesystem::path(dataFolder) / "WELCOME";
    for (int country = 0; country < kWelcomeCountries; ++country) {
        // Stops at the first country that fails; the folders written before it remain.
        if (!WriteCountry(welcome, country))
            return false;
    }
    return true;
}

}  // namespace mkdata
