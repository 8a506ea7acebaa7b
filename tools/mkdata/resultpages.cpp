/*
 * Builds the fonts and logo bitmaps and writes them below the data folder. WriteResultPages runs
 * the steps in order: WriteFonts makes three fonts for each size folder, then the two image makers
 * paint through Picture and hand back finished BMP bytes. Picture collects its palette while it is
 * painted, so the order of the fills decides which index a colour gets. The steps are chained with
 * &&, so the first failed write ends the run and leaves the files already written in place.
 */
#include "mkdata/resultpages.h"

#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/qvpr.h"

#include <algorithm>
#include <filesystem>

namespace mkdata {

namespace {

// The result scale serves both result.fon and resultgr.fon, so the two differ only in colour and a
// text takes the same room in either.
struct ResultFonts {
    const char* folder;
    int resultScale;
    int titleScale;
};
constexpr ResultFonts kResultFonts[] = {{"320x240", 1, 1}, {"512x384", 1, 2}, {"640x480", 2, 3}, {"800x600", 2, 3}};
constexpr BYTE kInk = 1;
constexpr PALETTEENTRY kWhite = {255, 255, 255, 0};
constexpr PALETTEENTRY kDimmed = {150, 150, 150, 0};

constexpr int kLogoSize = 128;
constexpr int kSecondLogoWidth = 64;
constexpr int kSecondLogoHeight = 32;
constexpr int kFlagWidth = 24;
constexpr int kFlagHeight = 12;
constexpr int kFlagRows = 7;
constexpr int kBadgeWidth = 52;
constexpr int kBadgeHeight = 22;

struct Rgb {
    std::uint8_t r, g, b;
};

// Three bands for each flag row of the image, top to bottom.
constexpr Rgb kFlagBands[kFlagRows][3] = {
    {{20, 40, 120}, {230, 230, 230}, {20, 110, 60}}, {{10, 30, 100}, {200, 160, 40}, {160, 40, 30}},
    {{30, 80, 170}, {230, 200, 30}, {30, 80, 170}},  {{20, 40, 110}, {220, 40, 50}, {20, 40, 110}},
    {{30, 90, 190}, {240, 240, 240}, {30, 90, 190}}, {{200, 30, 40}, {240, 240, 240}, {200, 30, 40}},
    {{240, 240, 240}, {40, 40, 40}, {240, 240, 240}},
};

// The badge places of the image and their colours.
struct Badge {
    int u, v;
    Rgb colour;
};
// Two columns fill the image beside the flags exactly: 24 + 52 = 76 and 76 + 52 = 128. The fifth
// row ends at 88 + 22 = 110, and a sixth would need 132 of the 128 rows.
constexpr Badge kBadges[] = {
    {24, 0, {200, 40, 40}},   {76, 0, {40, 120, 200}},  {24, 22, {240, 200, 40}}, {76, 22, {40, 160, 80}},
    {24, 44, {160, 60, 180}}, {76, 44, {240, 120, 40}}, {24, 66, {60, 200, 200}}, {76, 66, {120, 120, 120}},
    {24, 88, {200, 80, 140}}, {76, 88, {90, 60, 30}},
};

// An 8-bit picture whose palette takes each colour at its first use; index 0 stays black.
class Picture {
public:
    Picture(int width, int height)
        : mWidth(width), mHeight(height), mPixels(static_cast<std::size_t>(width) * height), mPalette(1)
    {
    }

    // Nothing is clipped: the rectangle must lie inside the picture, since a row too wide runs on
    // into the next one and a row too low writes past the pixels.
    void Fill(int x, int y, int w, int h, Rgb colour)
    {
        const std::uint8_t index = Index(colour);
        for (int row = y; row < y + h; ++row)
            std::fill_n(mPixels.begin() + static_cast<std::ptrdiff_t>(row) * mWidth + x, w, index);
    }

    // A badge: a white frame around its colour.
    void DrawBadge(int u, int v, Rgb colour)
    {
        Fill(u, v, kBadgeWidth, kBadgeHeight, {255, 255, 255});
        // Painted over the white, this leaves a border two pixels wide round a 48 by 18 middle.
        Fill(u + 2, v + 2, kBadgeWidth - 4, kBadgeHeight - 4, colour);
    }

    std::vector<std::uint8_t> Bmp() const
    {
        // The palette is padded to 256 entries with black, so a picture may use at most 255
        // colours of its own.
        std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{});
        std::copy(mPalette.begin(), mPalette.end(), palette.begin());
        return MakeBmp(mWidth, mHeight, 8, palette, mPixels);
    }

private:
    std::uint8_t Index(Rgb colour)
    {
        const PALETTEENTRY entry = {colour.r, colour.g, colour.b, 0};
        // The search starts at 1, so a black that is asked for gets an entry of its own instead of
        // sharing the background's. In the logo image the first two flags take 1 to 6; the third
        // takes 7 and 8, and its last band finds 7 again.
        for (std::size_t i = 1; i < mPalette.size(); ++i) {
            if (mPalette[i].peRed == entry.peRed && mPalette[i].peGreen == entry.peGreen &&
                mPalette[i].peBlue == entry.peBlue)
                return static_cast<std::uint8_t>(i);
        }
        mPalette.push_back(entry);
        return static_cast<std::uint8_t>(mPalette.size() - 1);
    }

    int mWidth;
    int mHeight;
    std::vector<std::uint8_t> mPixels;
    std::vector<PALETTEENTRY> mPalette;
};

bool WriteFonts(const std::filesystem::path& fonts)
{
    for (const ResultFonts& set : kResultFonts) {
        const std::filesystem::path folder = fonts / set.folder;
        if (!WriteFileInFolders(folder / "result.fon", MakeDemoFont(set.resultScale, kInk, kWhite)) ||
            !WriteFileInFolders(folder / "resultgr.fon", MakeDemoFont(set.resultScale, kInk, kDimmed)) ||
            !WriteFileInFolders(folder / "title.fon", MakeDemoFont(set.titleScale, kInk, kWhite)))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> MakeLogoImage()
{
    Picture picture(kLogoSize, kLogoSize);
    for (int row = 0; row < kFlagRows; ++row) {
        // Three bands of 4 make up kFlagHeight. The last flag starts at 6 * 12 = 72 and its last
        // band ends at 84, inside the 128 rows.
        for (int band = 0; band < 3; ++band)
            picture.Fill(0, row * kFlagHeight + band * 4, kFlagWidth, 4, kFlagBands[row][band]);
    }
    for (const Badge& badge : kBadges)
        picture.DrawBadge(badge.u, badge.v, badge.colour);
    return picture.Bmp();
}

std::vector<std::uint8_t> MakeSecondLogoImage()
{
    Picture picture(kSecondLogoWidth, kSecondLogoHeight);
    picture.DrawBadge(0, 0, {30, 30, 160});
    return picture.Bmp();
}

bool WriteResultPages(const std::string& dataFolder)
{
    const std::filesystem::path data = dataFolder;
    return WriteFonts(data / "fonts") && WriteFileInFolders(data / "images" / "logos2.bmp", MakeLogoImage()) &&
           WriteFileInFolders(data / "images" / "logos3.bmp", MakeSecondLogoImage());
}

}  // namespace mkdata
