#include "mkdata/gamefonts.h"

#include "mkdata/fon.h"
#include "mkdata/qvpr.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {

namespace {

struct TimeFont {
    const char* folder;
    int scale;
};

// The digits grow with the screen, as the time's place on it does.
constexpr TimeFont kTimeFonts[] = {{"320x240", 1}, {"512x384", 2}, {"640x480", 2}, {"800x600", 3}};
constexpr BYTE kInk = 1;
constexpr PALETTEENTRY kWhite = {255, 255, 255, 0};

}  // namespace

bool WriteGameFonts(const std::string& dataFolder)
{
    for (const TimeFont& font : kTimeFonts) {
        const std::filesystem::path folder = std::filesystem::path(dataFolder) / "fonts" / font.folder;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path file = folder / "timenum.fon";
        if (error || !WriteBytes(file.string(), MakeDemoFont(font.scale, kInk, kWhite))) {
            std::fprintf(stderr, "mkdata: can't write %s\n", file.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace mkdata
