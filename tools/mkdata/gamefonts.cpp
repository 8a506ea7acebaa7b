#include "mkdata/gamefonts.h"

#include "game/hud/osdlayout.h"
#include "mkdata/fon.h"
#include "mkdata/qvpr.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {

namespace {

struct GameFont {
    OSD_SCREEN_CLASS screen;
    const char* file;
    int scale;
    PALETTEENTRY colour;
    bool shadowed = false;
};

constexpr BYTE kInk = 1;
constexpr PALETTEENTRY kWhite = {255, 255, 255, 0};
constexpr PALETTEENTRY kAmber = {255, 200, 90, 0};

// The digits grow with the screen, as the places they are drawn at do. The display takes the
// 640 files of its position numbers and gauge digits at 800 as well. The messages over the scene
// (the stage's end, the wrong way, the place) carry a shadow, so that they read over a bright sky,
// snow or the sun's flare.
constexpr GameFont kGameFonts[] = {
    {OSD_CLASS_320, "timenum.fon", 1, kWhite}, {OSD_CLASS_512, "timenum.fon", 2, kWhite},
    {OSD_CLASS_640, "timenum.fon", 2, kWhite}, {OSD_CLASS_800, "timenum.fon", 3, kWhite},
    {OSD_CLASS_320, "option.fon", 1, kWhite, true},  {OSD_CLASS_512, "option.fon", 2, kWhite, true},
    {OSD_CLASS_640, "option.fon", 2, kWhite, true},  {OSD_CLASS_800, "option.fon", 3, kWhite, true},
    {OSD_CLASS_320, "placenum.fon", 1, kWhite}, {OSD_CLASS_512, "placenum.fon", 1, kWhite},
    {OSD_CLASS_640, "placenum.fon", 2, kWhite}, {OSD_CLASS_320, "numbers.fon", 1, kWhite},
    {OSD_CLASS_512, "numbers.fon", 2, kWhite},  {OSD_CLASS_640, "numbers.fon", 3, kWhite},
    {OSD_CLASS_320, "classic.fon", 1, kAmber},  {OSD_CLASS_512, "classic.fon", 2, kAmber},
    {OSD_CLASS_640, "classic.fon", 2, kAmber},
};

}  // namespace

bool WriteGameFonts(const std::string& dataFolder)
{
    for (const GameFont& font : kGameFonts) {
        const std::filesystem::path folder = std::filesystem::path(dataFolder) / "fonts" / kOsdClassFolder[font.screen];
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path file = folder / font.file;
        const std::vector<std::uint8_t> bytes = font.shadowed ? MakeDemoShadowedFont(font.scale, kInk, font.colour)
                                                              : MakeDemoFont(font.scale, kInk, font.colour);
        if (error || !WriteBytes(file.string(), bytes)) {
            std::fprintf(stderr, "mkdata: can't write %s\n", file.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace mkdata
