/*
 * Draws and writes the files of one game screen from code alone, with no source artwork. Each
 * picture starts as a Canvas of palette indices, is painted with clipped rectangles, and leaves
 * through Canvas::Bmp, which attaches the colours SetrepPalette makes; the indices, the palette
 * file and the font inks must therefore agree. WriteSetupRepairScreen drives it all: palette
 * first, then fonts, texts, pictures and sounds. A single success flag runs through these steps,
 * so the first failed write skips the ones after it, and files already written stay on disk.
 */
#include "mkdata/setrep.h"

#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/language.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"
#include "mkdata/rallystages.h"
#include "mkdata/stagepreview.h"
#include "mkdata/wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace mkdata {

namespace {

constexpr const char* kFolder = "setrep";
// Joined to the home path, not to the data folder as the other files are.
constexpr const char* kPaletteFile = "c/qvrally/ini/setrpal.pal";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// Narrow fonts, as the screen's columns are laid out for; the service time's clock is wider.
constexpr int kFontScaleX = 1;
constexpr int kFontScaleY = 2;
constexpr const char* kClockFont = "digred";
constexpr int kSampleRate = 22050;

// Palette layout above the named inks: the ramps take sixteen entries each, 16 to 31, 32 to 47
// and, from kPlaque, 52 to 67. The single colours 48 to 51 lie between them, so a longer ramp or a
// moved start would overwrite a neighbour.
constexpr BYTE kFadeRamp = 16;
constexpr BYTE kGreyRamp = 32;
constexpr BYTE kPanel = 49;
constexpr BYTE kPanelEdge = 50;
constexpr BYTE kDialFace = 51;
constexpr BYTE kPlaque = 52;
constexpr int kRampSteps = 16;

// The name is the file's stem in the "fonts" folder. The ink is a palette index, and the colour
// handed to the font maker is looked up with it, so index and colour can't drift apart.
struct FontFile {
    const char* name;
    BYTE ink;
};

// The clock's font is picked out of this table by comparing names with kClockFont; renaming that
// entry alone would turn it into an ordinary narrow font.
constexpr FontFile kFonts[] = {
    {"diggreen", kSetrepGreen}, {"diggrey", kSetrepGrey},      {"digwg", kSetrepWhiteGreen},
    {"digred", kSetrepRed},     {"tripwhi", kSetrepWhite},     {"tripwg", kSetrepWhiteGreen},
    {"tripgrey", kSetrepGrey},  {"tripdgre", kSetrepDarkGreen}, {"tripgre", kSetrepGreen},
    {"tripyel", kSetrepYellow}, {"tripyg", kSetrepYellowGreen},
};

// The letter stands in for a drawing: IconPicture paints it large. No two icons share one, which
// is why the engine has M and the suspension U.
struct Icon {
    const char* name;
    char letter;
};
constexpr Icon kIcons[] = {{"brakes", 'B'}, {"electric", 'E'}, {"engine", 'M'}, {"gear", 'G'},
                           {"steer", 'S'},  {"suspen", 'U'},   {"wheel", 'W'}};

// The position is the country number handed to RallyStagePreviewPixels, so the order matters. The
// text serves as folder name, as stem of the stage pictures and as prefix of the plaque frames:
// "nz/nz1.bmp" and "nz/plaque/nz01.bmp".
constexpr const char* kCountryFolders[] = {"nz", "gr", "mc", "aus", "sw", "co", "in", "uk"};
constexpr int kStagePictures = 7;
// The secret rally's stages by index: the picture, and the folder and first letters of the plaque
// frames.
struct SecretStageFiles {
    const char* picture;
    const char* plaques;
    const char* prefix;
};
// Indexed by the stage number that is also passed to RallyStagePreviewPixels with kSecretRally, so
// rows can't be reordered alone. The picture's stem and the plaque folder may differ, as in the
// third row.
constexpr SecretStageFiles kSecretStageFiles[kSecretStageCount] = {
    {"Danger.bmp", "Danger", "dang"}, {"MileHigh.bmp", "MileHigh", "mile"},
    {"KorVal.bmp", "Morvat", "Morvat"}, {"Trout.bmp", "Trout", "Trout"}};
constexpr int kPlaqueFrames = 15;
constexpr int kPlaqueWidth = 96;
constexpr int kPlaqueHeight = 32;
constexpr int kPlaqueClearRows = 12;

// A tone that glides from one pitch to the other; equal ends give a steady one. FORWARD and BACK,
// like DO and UNDO, are the same glide run in opposite directions.
struct Tone {
    const char* name;
    double from;
    double to;
    double seconds;
};
constexpr Tone kSounds[] = {{"UPDOWN.WAV", 880, 880, 0.06},  {"TOGGLE.WAV", 660, 740, 0.06},
                            {"FORWARD.WAV", 520, 780, 0.12}, {"BACK.WAV", 780, 520, 0.12},
                            {"DO.WAV", 600, 1200, 0.18},     {"UNDO.WAV", 1200, 600, 0.18}};

// An 8-bit picture in memory: one palette index a pixel, row after row with no padding, so pixel
// (x, y) is at y * width + x. The pixels vector must keep width * height entries, as Fill trusts
// the two sizes and not the vector's length.
struct Canvas {
    int width;
    int height;
    std::vector<std::uint8_t> pixels;

    Canvas(int w, int h, BYTE fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

    // Clips the rectangle to the canvas, so callers may pass one that lies partly or wholly
    // outside; an empty one paints nothing. Frame and Letter draw through here and inherit the
    // clipping.
    void Fill(int x0, int y0, int w, int h, BYTE index)
    {
        for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x)
                pixels[static_cast<std::size_t>(y) * width + x] = index;
    }

    // The one-pixel border lies inside the rectangle, on its outermost rows and columns. Width and
    // height must be at least 1: at 0 the side lines would still be drawn.
    void Frame(int x0, int y0, int w, int h, BYTE index)
    {
        Fill(x0, y0, w, 1, index);
        Fill(x0, y0 + h - 1, w, 1, index);
        Fill(x0, y0, 1, h, index);
        Fill(x0 + w - 1, y0, 1, h, index);
    }

    // A glyph of the demo alphabet at scale times its size.
    void Letter(char code, int x0, int y0, int scale, BYTE index)
    {
        // A character without a glyph gives null and leaves the canvas as it was.
        const std::uint8_t* rows = DemoGlyphRows(code);
        if (rows == nullptr)
            return;
        // The leftmost column is the highest of a row's kDemoGlyphColumns bits, hence the shift
        // counting down as the column goes up. Each set bit becomes a square of scale by scale
        // pixels; clear bits leave the background showing.
        for (int row = 0; row < kDemoGlyphRows; ++row)
            for (int column = 0; column < kDemoGlyphColumns; ++column)
                if ((rows[row] >> (kDemoGlyphColumns - 1 - column)) & 1)
                    Fill(x0 + column * scale, y0 + row * scale, scale, scale, index);
    }

    std::vector<std::uint8_t> Bmp() const
    {
        // The whole palette goes into each picture, even a one-colour one, so that an index means
        // the same colour in all of them.
        const std::array<PALETTEENTRY, 256> palette = SetrepPalette();
        return MakeBmp(width, height, 8, std::vector<PALETTEENTRY>(palette.begin(), palette.end()), pixels);
    }
};

// Clamps the step so that a colour never leaves its ramp: Ramp(kPlaque, 20) gives 52 + 15 = 67,
// the ramp's last entry, and a negative step gives the first.
BYTE Ramp(BYTE first, int step)
{
    return static_cast<BYTE>(first + std::clamp(step, 0, kRampSteps - 1));
}

std::vector<std::uint8_t> Backdrop()
{
    // Later shapes cover earlier ones, so the panel must come before the dial that lies on it, and
    // each border after its own fill.
    Canvas canvas(kScreenWidth, kScreenHeight, kSetrepBackground);
    canvas.Fill(20, 40, 600, 420, kPanel);
    canvas.Frame(20, 40, 600, 420, kPanelEdge);
    canvas.Fill(36, 106, 90, 90, kDialFace);
    canvas.Frame(36, 106, 90, 90, kPanelEdge);
    return canvas.Bmp();
}

std::vector<std::uint8_t> DialSegment()
{
    Canvas canvas(6, 6, kSetrepGreen);
    return canvas.Bmp();
}

std::vector<std::uint8_t> IconPicture(char letter)
{
    Canvas canvas(56, 40, kPanel);
    canvas.Frame(0, 0, 56, 40, kSetrepGreen);
    canvas.Letter(letter, 18, 6, 4, kSetrepWhite);
    return canvas.Bmp();
}

std::vector<std::uint8_t> Arrow(bool left)
{
    Canvas canvas(10, 14, 0);
    for (int y = 0; y < 14; ++y) {
        // The row's length grows by one a row to the tip at row 7 and shrinks again: 3 pixels at
        // row 0, 10 at row 7, which is the full width, and 4 at row 13. The left arrow lays the
        // same rows from column 9 backwards, so its tip is at column 0. Other pixels keep index 0.
        const int reach = 7 - std::abs(y - 7) + 3;
        for (int x = 0; x < reach; ++x)
            canvas.Fill(left ? 9 - x : x, y, 1, 1, kSetrepYellow);
    }
    return canvas.Bmp();
}

// A stage's preview in a frame.
std::vector<std::uint8_t> StagePicture(std::vector<std::uint8_t> preview)
{
    // The preview replaces the canvas's pixels outright, so it must hold exactly kPreviewWidth *
    // kPreviewHeight indices of this screen's palette; the frame then overwrites its outermost
    // pixels.
    Canvas canvas(kPreviewWidth, kPreviewHeight, 0);
    canvas.pixels = std::move(preview);
    canvas.Frame(0, 0, kPreviewWidth, kPreviewHeight, kSetrepDarkGreen);
    return canvas.Bmp();
}

// A plaque frame: the plate opens from its middle over the frames. The picture's top rows stay
// clear: the plaque's place reaches up into the event line above the stage picture.
std::vector<std::uint8_t> PlaqueFrame(int frame)
{
    Canvas canvas(kPlaqueWidth, kPlaqueHeight, 0);
    // Frames count from 0, so the first already shows a sliver and the last the full width: frame
    // 0 opens 6 pixels at column 45, frame 7 opens 51 at column 22, and frame 14 opens 96 at
    // column 0. Multiplying before dividing keeps the steps even.
    const int open = (frame + 1) * kPlaqueWidth / kPlaqueFrames;
    const int left = (kPlaqueWidth - open) / 2;
    constexpr int kPlateHeight = kPlaqueHeight - kPlaqueClearRows;
    // The shade follows the distance from the plate's own left edge, not the picture's column. A
    // narrow plate thus shows just the ramp's dark end, and the sixteenth shade, from x = 90 on,
    // appears in the last frame alone.
    for (int x = 0; x < open; ++x)
        canvas.Fill(left + x, kPlaqueClearRows, 1, kPlateHeight, Ramp(kPlaque, x * kRampSteps / kPlaqueWidth));
    canvas.Frame(left, kPlaqueClearRows, open, kPlateHeight, kSetrepYellow);
    return canvas.Bmp();
}

std::vector<std::uint8_t> BarColour()
{
    Canvas canvas(8, 1, kSetrepHighlight);
    return canvas.Bmp();
}

bool WritePlaqueFrames(const std::filesystem::path& folder, const std::string& prefix)
{
    bool ok = true;
    char name[32];
    // Files are numbered from 01 while frames count from 0, so frame 14 of "dang" becomes
    // "dang15.bmp".
    for (int frame = 0; ok && frame < kPlaqueFrames; ++frame) {
        std::snprintf(name, sizeof name, "%s%02d.bmp", prefix.c_str(), frame + 1);
        ok = WriteFileInFolders(folder / name, PlaqueFrame(frame));
    }
    return ok;
}

bool WritePictures(const std::filesystem::path& folder)
{
    bool ok = WriteFileInFolders(folder / "BackDrop.bmp", Backdrop()) &&
              WriteFileInFolders(folder / "l_arrow.bmp", Arrow(true)) &&
              WriteFileInFolders(folder / "r_arrow.bmp", Arrow(false)) &&
              WriteFileInFolders(folder / "DamBar.bmp", BarColour());
    char name[32];
    // Thirty files, 000.bmp to 029.bmp, with the same square in each.
    for (int k = 0; ok && k < 30; ++k) {
        std::snprintf(name, sizeof name, "%03d.bmp", k);
        ok = WriteFileInFolders(folder / "dial" / name, DialSegment());
    }
    for (const Icon& icon : kIcons)
        ok = ok && WriteFileInFolders(folder / "icons" / (std::string(icon.name) + ".bmp"), IconPicture(icon.letter));
    // Stage files count from 1, the preview's stage argument from 0. All countries get seven
    // pictures, whether or not they drive a seventh stage.
    for (int country = 0; ok && country < static_cast<int>(std::size(kCountryFolders)); ++country) {
        const std::string code = kCountryFolders[country];
        for (int stage = 0; ok && stage < kStagePictures; ++stage)
            ok = WriteFileInFolders(folder / code / (code + std::to_string(stage + 1) + ".bmp"),
                                    StagePicture(RallyStagePreviewPixels(country, stage)));
        ok = ok && WritePlaqueFrames(folder / code / "plaque", code);
    }
    for (int stage = 0; ok && stage < kSecretStageCount; ++stage) {
        const SecretStageFiles& files = kSecretStageFiles[stage];
        ok = WriteFileInFolders(folder / "secret" / files.picture,
                                StagePicture(RallyStagePreviewPixels(kSecretRally, stage))) &&
             WritePlaqueFrames(folder / "secret" / "plaque" / files.plaques, files.prefix);
    }
    // Every lesson of the rally school shows one picture, under the last country's plaque.
    return ok && WriteFileInFolders(folder / "school" / "expert.bmp", StagePicture(SchoolPreviewPixels()));
}

bool WriteSounds(const std::filesystem::path& folder)
{
    bool ok = true;
    // The effects pass through MakeGameSample, while the music below is written as a plain WAV one
    // folder higher; the two makers aren't interchangeable.
    for (const Tone& tone : kSounds)
        ok = ok && WriteFileInFolders(folder / "sound" / "new" / tone.name,
                                      MakeGameSample(kSampleRate, MakeTone(kSampleRate, tone.from, tone.to,
                                                                           tone.seconds, 0.4)));
    const std::vector<std::int16_t> music = MakeTone(kSampleRate, 330.0, 330.0, 3.0, 0.2);
    return ok && WriteFileInFolders(folder / "sound" / "SETUP.WAV", MakeWav(kSampleRate, music));
}

}  // namespace

std::array<PALETTEENTRY, 256> SetrepPalette()
{
    // Entries not set below stay zero, so index 0, the ground of the arrows and plaque frames, is
    // black.
    std::array<PALETTEENTRY, 256> palette{};
    palette[kSetrepWhite] = {255, 255, 255, 0};
    palette[kSetrepWhiteGreen] = {190, 255, 170, 0};
    palette[kSetrepGrey] = {130, 130, 130, 0};
    palette[kSetrepDarkGreen] = {24, 75, 0, 0};
    palette[kSetrepGreen] = {63, 255, 8, 0};
    palette[kSetrepYellow] = {255, 230, 40, 0};
    palette[kSetrepYellowGreen] = {200, 255, 60, 0};
    palette[kSetrepRed] = {235, 40, 30, 0};
    palette[9] = {225, 225, 225, 0};
    palette[10] = {75, 75, 75, 0};
    palette[kSetrepHighlight] = {30, 90, 20, 0};
    palette[12] = {131, 131, 131, 0};
    palette[13] = {19, 19, 19, 0};
    palette[14] = {255, 255, 9, 0};
    palette[15] = {12, 37, 0, 0};
    // The fade ramp runs from black to the dark green ink, (24, 75, 0) at step 15; the grey one
    // reaches 17 * 15 = 255; the plaque's ends at (240, 200, 60). Larger factors could overflow a
    // byte.
    for (int k = 0; k < kRampSteps; ++k) {
        palette[kFadeRamp + k] = {static_cast<BYTE>(24 * k / 15), static_cast<BYTE>(75 * k / 15), 0, 0};
        palette[kGreyRamp + k] = {static_cast<BYTE>(17 * k), static_cast<BYTE>(17 * k), static_cast<BYTE>(17 * k), 0};
        palette[kPlaque + k] = {static_cast<BYTE>(150 + 6 * k), static_cast<BYTE>(110 + 6 * k), static_cast<BYTE>(30 + 2 * k), 0};
    }
    palette[kSetrepBackground] = {14, 18, 26, 0};
    palette[kPanel] = {22, 30, 40, 0};
    palette[kPanelEdge] = {40, 54, 70, 0};
    palette[kDialFace] = {30, 30, 30, 0};
    // Comes last, so where it sets an entry already filled above, its colour is the one that
    // stays. The stage pictures need these colours.
    AddPreviewColours(palette);
    return palette;
}

bool WriteSetupRepairScreen(const std::string& home, const std::string& dataFolder)
{
    const std::filesystem::path folder = std::filesystem::path(dataFolder) / kFolder;
    const std::array<PALETTEENTRY, 256> palette = SetrepPalette();
    bool ok = WriteFileInFolders(std::filesystem::path(home) / kPaletteFile, MakePal(palette));
    // The names are wrapped in std::string because comparing two const char pointers would compare
    // addresses, not text.
    for (const FontFile& font : kFonts)
        ok = ok && WriteFileInFolders(folder / "fonts" / (std::string(font.name) + ".fon"),
                                      std::string(font.name) == kClockFont
                                          ? MakeDemoClockFont(kFontScaleY, font.ink, palette[font.ink])
                                          : MakeDemoFont(kFontScaleX, kFontScaleY, font.ink, palette[font.ink]));
    ok = ok && WriteLanguageFiles(folder, GameTexts) && WritePictures(folder) && WriteSounds(folder);
    if (!ok)
        std::fprintf(stderr, "mkdata: the set-up and repair screen's files were not written whole\n");
    return ok;
}

}  // namespace mkdata
