#include "mkdata/stagepal.h"

#include "mkdata/loading.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"

#include <filesystem>

namespace mkdata {

namespace {

constexpr const char* kCarPaletteNames[] = {"kes", "lum", "bre", "tri", "tr3", "mk2", "sor",
                                            "kv",  "vlc", "cvn", "tun", "vol", "m4r", "cars"};
constexpr const char* kCountryPaletteNames[] = {"nz", "gre", "mon", "aus", "swe", "cor", "ind", "uk"};
// The country's colours: a cube of 6 reds, 8 greens and 4 blues above the cars' 64.
constexpr int kReds = 6;
constexpr int kGreens = 8;
constexpr int kBlues = 4;
static_assert(kCarPaletteColours + kReds * kGreens * kBlues == 256);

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

std::array<PALETTEENTRY, 256> CountryPalette()
{
    std::array<PALETTEENTRY, 256> palette{};
    int index = kCarPaletteColours;
    for (int r = 0; r < kReds; ++r) {
        for (int g = 0; g < kGreens; ++g) {
            for (int b = 0; b < kBlues; ++b)
                palette[index++] = {Level(r, kReds), Level(g, kGreens), Level(b, kBlues), 0};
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
    for (const char* name : kCountryPaletteNames)
        written = written &&
                  WritePalette(root / "d/game/palettes/countries" / (std::string(name) + ".pal"), CountryPalette());
    return written;
}

}  // namespace mkdata
