/*
 * Builds the files of the front end's first screen in memory and writes them under a home folder.
 * One palette ties them together: the picture's pixels are indices into it, and the front end's
 * fonts get both an ink index and that index's colour, so a moved index has to move for all of
 * them. WriteFrontendScreen makes the picture once and reuses it for several files. It writes the
 * hard-disk files first, then the fonts, then the language texts, and a failed write stops the
 * ones after it.
 */
#include "mkdata/startup.h"

#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/language.h"
#include "mkdata/loading.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"

#include <cstdlib>
#include <filesystem>

namespace mkdata {

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
// The row where the road begins; the hill line lies 28 to 40 rows above it.
constexpr int kHorizon = 300;
constexpr int kRampLength = 256 - kRampStart;

// These folders are relative on purpose: joining a path that starts with a slash to the home would
// replace the home instead of extending it.
constexpr const char* kHardDiskIni = "c/qvrally/ini/";
constexpr const char* kFrontendFolder = "d/new_fe/";
constexpr const char* kGameFolder = "d/game/";

// The ink is a palette index; the same index also looks up the colour handed to the font maker.
struct FontFile {
    const char* name;
    int scaleX;
    int scaleY;
    BYTE ink;
};

// The front end's fonts in their load order; titles and menu items are drawn at twice the size.
// Titles and the LCD panels' values keep their height at a narrower width, so that the longest of
// them ("SELECT YOUR STAGES", "GAUGES AND BOARD") stay within their panels.
constexpr FontFile kFrontendFonts[] = {
    {"TITLE", 2, 3, kInkWhite},   {"OP_RED", 2, 2, kInkRed},   {"OPTIONS", 2, 2, kInkWhite},
    {"OPT_GREY", 2, 2, kInkGrey}, {"RED_DY", 2, 2, kInkRed},   {"BLUE_DY", 2, 2, kInkBlue},
    {"GREY_DY", 2, 2, kInkGrey},  {"GR_INFO", 1, 1, kInkGrey}, {"BL_INFO", 1, 1, kInkBlue},
    {"RED_LCD", 1, 2, kInkRed},   {"WHITTIT", 2, 2, kInkWhite}, {"WHITSEAR", 1, 1, kInkWhite},
    {"BLUETIT", 2, 2, kInkBlue},  {"WHITE", 1, 1, kInkWhite},  {"GREY", 1, 1, kInkGrey},
    {"YELLOW", 1, 1, kInkYellow},
};

// The ramp runs from a deep blue through a pale sky into greens and browns.
PALETTEENTRY RampColour(int step)
{
    // Stretches steps 0 to 239 over 0 to 255. Step 119 gives 126 and step 120 gives 128, so the
    // sky colours fill exactly the first half of the ramp and the ground colours the second.
    const int t = step * 255 / (kRampLength - 1);
    if (t < 128) {
        return {static_cast<BYTE>(20 + t), static_cast<BYTE>(40 + t), static_cast<BYTE>(120 + t), 0};
    }
    // Restarts at 0 for the ground half and reaches 127 at most, so the channels end at 187, 57
    // and 61 and stay within a byte.
    const int u = t - 128;
    return {static_cast<BYTE>(60 + u), static_cast<BYTE>(120 - u / 2), static_cast<BYTE>(30 + u / 4), 0};
}

}  // namespace

std::array<PALETTEENTRY, 256> FrontendPalette()
{
    // Entries that get no colour below, 0 and 7 to 15, stay black.
    std::array<PALETTEENTRY, 256> palette{};
    palette[kInkWhite] = {255, 255, 255, 0};
    // Red and blue bright enough to read on the panels' dark middles.
    palette[kInkRed] = {255, 50, 40, 0};
    palette[kInkGrey] = {150, 150, 150, 0};
    palette[kInkBlue] = {100, 160, 255, 0};
    palette[kInkYellow] = {250, 220, 40, 0};
    palette[kRoadColour] = {90, 90, 96, 0};
    for (int step = 0; step < kRampLength; ++step) {
        palette[kRampStart + step] = RampColour(step);
    }
    return palette;
}

std::vector<std::uint8_t> MakeStartupPicture()
{
    const std::array<PALETTEENTRY, 256> palette = FrontendPalette();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
    constexpr int kSkySteps = kRampLength / 2;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            // A flat parabola in whole rows: 260 at the left edge and 272 in the middle, since 320
            // * 320 / 8000 is 12.
            const int hill = kHorizon - 40 + (x * (kPictureWidth - x)) / 8000;
            std::uint8_t index;
            if (y < hill) {
                // Divides by the horizon, not by the hill line, so a row has one sky colour across
                // the whole width. The lowest sky row, 271, gives 16 + 108 = 124, still short of
                // the ground's first index, 136.
                index = static_cast<std::uint8_t>(kRampStart + y * kSkySteps / kHorizon);
            } else {
                // The road widens by three pixels every four rows: half its width is 30 at row 300
                // and 164 at row 479. It starts below the lowest hill line, so it can't cut into
                // the sky.
                const int roadHalf = (y - kHorizon + 40) * 3 / 4;
                const bool road = y >= kHorizon && std::abs(x - kPictureWidth / 2) < roadHalf;
                // The ground starts at index 136 on the hill line and darkens or lightens with the
                // distance below it; the bottom left corner, 219 rows down, reaches 136 + 54 =
                // 190, inside the ramp.
                index = road ? kRoadColour
                             : static_cast<std::uint8_t>(kRampStart + kSkySteps +
                                                         (y - hill) * (kRampLength - kSkySteps - 1) / kPictureHeight);
            }
            pixels[static_cast<std::size_t>(y) * kPictureWidth + x] = index;
        }
    }
    return MakeBmp(kPictureWidth, kPictureHeight, 8, std::vector<PALETTEENTRY>(palette.begin(), palette.end()),
                   pixels);
}

bool WriteFrontendScreen(const std::string& home)
{
    const std::filesystem::path root = home;
    const std::vector<std::uint8_t> pal = MakePal(FrontendPalette());
    const std::vector<std::uint8_t> picture = MakeStartupPicture();
    // The insert-disc prompt draws a loading picture in the loading palette ("loadpal.pal").
    const std::array<PALETTEENTRY, 256> loading = LoadingPalette();
    // The order matters only on failure, when the chain ends and the later files are not made.
    // Here loading.bmp is the start-up picture, while Loaded.bmp and cdfont.fon belong to the
    // loading palette, which is why that font's ink colour comes from there.
    bool written = WriteFileInFolders(root / kHardDiskIni / "legal.pal", pal) &&
                   WriteFileInFolders(root / kHardDiskIni / "loading.pal", pal) &&
                   WriteFileInFolders(root / kHardDiskIni / "loading.bmp", picture) &&
                   WriteFileInFolders(root / kHardDiskIni / "Loaded.bmp", MakeLoadingPicture(640, 480)) &&
                   WriteFileInFolders(root / kHardDiskIni / "cdfont.fon",
                                      MakeDemoFont(2, kLoadingInk, loading[kLoadingInk]));
    for (const char* language : kLanguageFolders) {
        written = written && WriteFileInFolders(root / kHardDiskIni / language / "legal.bmp", picture);
    }
    const std::array<PALETTEENTRY, 256> palette = FrontendPalette();
    for (const FontFile& font : kFrontendFonts) {
        // Testing the flag first means that after a failure the loop runs on without making or
        // writing another font.
        written = written && WriteFileInFolders(root / kFrontendFolder / "FONTS" / (std::string(font.name) + ".FON"),
                                       MakeDemoFont(font.scaleX, font.scaleY, font.ink, palette[font.ink]));
    }
    return written && WriteLanguageFiles(root / kFrontendFolder, FrontendTexts) &&
           WriteLanguageFiles(root / kGameFolder, GameTexts);
}

}  // namespace mkdata
