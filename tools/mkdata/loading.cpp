#include "mkdata/loading.h"

#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"
#include "mkdata/stage.h"

#include <filesystem>

namespace mkdata {

namespace {

constexpr int kRampStart = 16;
constexpr int kRampLength = 256 - kRampStart;
// The finished bar on the widest screen, 800 x 600: 213/640 of its width, 13/480 of its height.
constexpr int kBarWidth = 800 * 213 / 640;
constexpr int kBarHeight = 600 * 13 / 480;

struct Resolution {
    const char* folder;
    int titleScale;
};
constexpr Resolution kResolutions[] = {{"320", 1}, {"512", 1}, {"640", 2}, {"800", 2}};

std::vector<std::uint8_t> LoadingBmp(int width, int height, const std::vector<std::uint8_t>& pixels)
{
    const std::array<PALETTEENTRY, 256> palette = LoadingPalette();
    return MakeBmp(width, height, 8, std::vector<PALETTEENTRY>(palette.begin(), palette.end()), pixels);
}

bool WriteCountryFiles(const std::filesystem::path& country)
{
    const std::array<PALETTEENTRY, 256> palette = LoadingPalette();
    bool written = WriteFileInFolders(country / "Loading.pal", MakePal(palette));
    for (const Resolution& resolution : kResolutions) {
        const std::filesystem::path fonts = country / "FONT" / resolution.folder;
        written = written &&
                  WriteFileInFolders(fonts / "Title.fon",
                                     MakeDemoFont(resolution.titleScale, kLoadingInk, palette[kLoadingInk])) &&
                  WriteFileInFolders(fonts / "Data.fon", MakeDemoFont(1, kLoadingInk, palette[kLoadingInk]));
    }
    return written;
}

// The colour ramp from top to bottom with the dark panel from its left column to the right edge,
// between its top and bottom rows.
std::vector<std::uint8_t> PanelOnRamp(int width, int height, int panelLeft, int panelTop, int panelBottom)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool panel = x >= panelLeft && y >= panelTop && y < panelBottom;
            pixels[static_cast<std::size_t>(y) * width + x] =
                panel ? kLoadingPanel : static_cast<std::uint8_t>(kRampStart + y * (kRampLength - 1) / (height - 1));
        }
    }
    return LoadingBmp(width, height, pixels);
}

// The lesson's title is centred low on the screen, 0.85 of the way down, across its width: the
// school's picture has its panel as a band the whole width behind it.
std::vector<std::uint8_t> SchoolPicture()
{
    return PanelOnRamp(640, 480, 0, 480 * 3 / 4, 480 * 15 / 16);
}

// The rally school's lessons share one loading picture, palette and title font; the fonts go in the
// folder of the school's own fonts.
bool WriteSchoolFiles(const std::filesystem::path& school)
{
    const std::array<PALETTEENTRY, 256> palette = LoadingPalette();
    bool written = WriteFileInFolders(school / "tracks" / "loading.pal", MakePal(palette)) &&
                   WriteFileInFolders(school / "images" / "loading" / "r_school.bmp", SchoolPicture());
    for (const Resolution& resolution : kResolutions)
        written = written && WriteFileInFolders(school / "FONTS" / "loading" / resolution.folder / "font.fon",
                                                MakeDemoFont(resolution.titleScale, kLoadingInk, palette[kLoadingInk]));
    return written;
}

}  // namespace

std::array<PALETTEENTRY, 256> LoadingPalette()
{
    std::array<PALETTEENTRY, 256> palette{};
    palette[kLoadingInk] = {224, 224, 224, 0};
    palette[kLoadingBar] = {240, 176, 32, 0};
    palette[kLoadingLine] = {255, 255, 255, 0};
    palette[kLoadingPanel] = {24, 28, 40, 0};
    for (int step = 0; step < kRampLength; ++step) {
        const int t = step * 255 / (kRampLength - 1);
        palette[kRampStart + step] = {static_cast<BYTE>(30 + t / 3), static_cast<BYTE>(60 + t / 2),
                                      static_cast<BYTE>(40 + t / 4), 0};
    }
    return palette;
}

std::vector<std::uint8_t> MakeLoadingPicture(int width, int height)
{
    // A narrow screen's title, stage lines and bar start further left (at 0.55 of its width, the
    // bar at 350/640) than a wide screen's (386/640): the panel starts 16/640 before each.
    return PanelOnRamp(width, height, width * (width < 512 ? 334 : 370) / 640, height / 8, height * 7 / 8);
}

bool WriteLoadingScreens(const std::string& dataFolder, std::span<const DemoStageShape> stages)
{
    const std::filesystem::path data = dataFolder;
    bool written = WriteFileInFolders(data / "images" / "LOADING" / "BAR.BMP",
                                      LoadingBmp(kBarWidth, kBarHeight,
                                              std::vector<std::uint8_t>(kBarWidth * kBarHeight, kLoadingBar))) &&
                   WriteFileInFolders(data / "images" / "LOADING" / "LINE.BMP", LoadingBmp(1, 1, {kLoadingLine}));
    const std::vector<std::uint8_t> wide = MakeLoadingPicture(640, 480);
    const std::vector<std::uint8_t> narrow = MakeLoadingPicture(320, 240);
    for (const DemoStageShape& shape : stages) {
        const std::filesystem::path base = data / DemoStageBase(shape);
        written = written && WriteFileInFolders(base.string() + ".LOA", wide) &&
                  WriteFileInFolders(base.string() + ".LOL", narrow) && WriteCountryFiles(data / shape.country);
    }
    return written && WriteSchoolFiles(data / "rallschl");
}

}  // namespace mkdata
