#include "mkdata/menus.h"

#include "mkdata/bmp.h"
#include "mkdata/c3d.h"
#include "mkdata/fon.h"
#include "mkdata/language.h"
#include "mkdata/pal.h"
#include "mkdata/paint.h"
#include "mkdata/qvpr.h"
#include "mkdata/startup.h"
#include "mkdata/wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace mkdata {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFrontendFolder = "d/new_fe";
constexpr const char* kHardDiskIni = "c/qvrally/ini";
constexpr int kCubeStart = 16;
constexpr int kCubeLevels = 6;
constexpr int kNavyStart = kCubeStart + kCubeLevels * kCubeLevels * kCubeLevels;
constexpr int kNavySteps = 12;
constexpr int kGreyStart = kNavyStart + kNavySteps;
constexpr int kGreySteps = 256 - kGreyStart;

constexpr double kPi = std::numbers::pi;

// A picture of palette indices over the menu palette; index 0 is transparent where a picture is
// blitted with its colour key.
class Image {
public:
    Image(int width, int height, BYTE fill = 0)
        : mWidth(width), mHeight(height), mPixels(static_cast<std::size_t>(width) * height, fill)
    {
    }

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    void Set(int x, int y, BYTE index)
    {
        if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
            mPixels[static_cast<std::size_t>(y) * mWidth + x] = index;
    }

    BYTE Get(int x, int y) const { return mPixels[static_cast<std::size_t>(y) * mWidth + x]; }

    void Fill(int x0, int y0, int width, int height, BYTE index)
    {
        for (int y = std::max(0, y0); y < std::min(mHeight, y0 + height); ++y)
            std::fill_n(mPixels.begin() + static_cast<std::ptrdiff_t>(y) * mWidth + std::max(0, x0),
                        std::max(0, std::min(mWidth, x0 + width) - std::max(0, x0)), index);
    }

    void Frame(int x0, int y0, int width, int height, int thickness, BYTE index)
    {
        Fill(x0, y0, width, thickness, index);
        Fill(x0, y0 + height - thickness, width, thickness, index);
        Fill(x0, y0, thickness, height, index);
        Fill(x0 + width - thickness, y0, thickness, height, index);
    }

    // Every pixel the painter chooses an index for; a painter's 0 leaves the pixel alone.
    void Paint(const std::function<BYTE(int x, int y)>& painter)
    {
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                if (const BYTE index = painter(x, y))
                    mPixels[static_cast<std::size_t>(y) * mWidth + x] = index;
            }
        }
    }

    void Disc(double cx, double cy, double radius, BYTE index)
    {
        for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y) {
            for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    Set(x, y, index);
            }
        }
    }

    // The demo alphabet at `scale` times its size, left edge at x (or centred on it).
    void Text(int x, int y, const std::string& text, int scale, BYTE index, bool centred = false)
    {
        const int advance = (kDemoGlyphColumns + 1) * scale;
        if (centred)
            x -= (static_cast<int>(text.size()) * advance - scale) / 2;
        for (char c : text) {
            if (const std::uint8_t* rows = DemoGlyphRows(c)) {
                for (int row = 0; row < kDemoGlyphRows * scale; ++row) {
                    for (int column = 0; column < kDemoGlyphColumns * scale; ++column) {
                        if ((rows[row / scale] >> (kDemoGlyphColumns - 1 - column / scale)) & 1)
                            Set(x + column, y + row, index);
                    }
                }
            }
            x += advance;
        }
    }

    std::vector<std::uint8_t> Bmp() const
    {
        const std::array<PALETTEENTRY, 256> palette = MenuPalette();
        return MakeBmp(mWidth, mHeight, 8, std::vector<PALETTEENTRY>(palette.begin(), palette.end()), mPixels);
    }

private:
    int mWidth;
    int mHeight;
    std::vector<std::uint8_t> mPixels;
};

// The menu palette's entry nearest to a colour, never the transparent 0.
BYTE Ink(int r, int g, int b)
{
    static std::map<int, BYTE> cache;
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    const int key = (r << 16) | (g << 8) | b;
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    static const std::array<PALETTEENTRY, 256> palette = MenuPalette();
    int best = 1;
    int bestDistance = 1 << 30;
    for (int i = 1; i < 256; ++i) {
        const int d = std::abs(palette[i].peRed - r) + std::abs(palette[i].peGreen - g) + std::abs(palette[i].peBlue - b);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return cache[key] = static_cast<BYTE>(best);
}

BYTE Ink(Rgb colour, double brightness = 1.0)
{
    return Ink(static_cast<int>(colour.r * brightness), static_cast<int>(colour.g * brightness),
               static_cast<int>(colour.b * brightness));
}

// A brushed metal plate with a bevelled edge.
void MetalPlate(Image& image, int x0, int y0, int width, int height, Rgb tint)
{
    for (int y = y0; y < y0 + height; ++y) {
        const double shade = 0.75 + 0.25 * std::sin((y - y0) * kPi / height);
        for (int x = x0; x < x0 + width; ++x)
            image.Set(x, y, Ink(tint, shade * (((x * 7 + y * 3) % 11 == 0) ? 1.08 : 1.0)));
    }
    image.Frame(x0, y0, width, height, 2, Ink(Rgb{230, 232, 240}));
    image.Frame(x0 + 2, y0 + 2, width - 4, height - 4, 1, Ink(Rgb{40, 44, 56}));
    for (const auto& [bx, by] : {std::pair{x0 + 8, y0 + 8}, std::pair{x0 + width - 9, y0 + 8},
                                std::pair{x0 + 8, y0 + height - 9}, std::pair{x0 + width - 9, y0 + height - 9}})
        image.Disc(bx, by, 3, Ink(Rgb{90, 94, 110}));
}

constexpr Rgb kSteel = {120, 128, 150};
constexpr int kTextPanelRim = 12;
constexpr int kNetPanelBand = 36;
constexpr int kButtonWidth = 30;
constexpr int kButtonHeight = 16;
constexpr Rgb kNavy = {18, 26, 48};

// The canvas: a deep blue ground with fine stripes, a panel at the place of every menu, and
// the main menu's hub with the game's name above it. A canvas point (x, y) in screen sizes lies
// at pixel (640 + 640 x, 480 + 480 y).
Image MakeCanvas()
{
    Image canvas(kMenuCanvasWidth, kMenuCanvasHeight);
    canvas.Paint([](int x, int y) {
        const int shade = y * 5 / kMenuCanvasHeight;
        return static_cast<BYTE>(kNavyStart + shade + ((x + 2 * y) % 23 == 0 ? 2 : 0));
    });
    // A panel's reach from its place, in screen sizes. The options panel and the rally set-up's
    // reach further left and the set-up's higher, so that the items their menus put nearest the
    // edges ("PLAYER 2 CONTROLS", the set-up's start and players items) lie inside them.
    struct Place {
        double x, y, left, above;
    };
    constexpr double kRight = 0.36;
    constexpr double kBelow = 0.42;
    constexpr Place kPanels[] = {{0.0325, -0.5, 0.43, 0.4}, {1.3, -0.5, 0.36, 0.4},      {1.8, -0.5, 0.36, 0.4},
                                 {1.17, 0.5, 0.47, 0.45},   {1.65, 0.5, 0.36, 0.4},      {-0.1925, 0.4215, 0.36, 0.4}};
    constexpr int kRim = 16;
    // The main menu's view: the screen's pixel (x, y) is the canvas pixel (640 + x, 240 + y).
    const int mainLeft = 640;
    const int mainTop = 240;
    // The dark strip behind the main menu's help line goes under the panels: the rally set-up's
    // panel reaches down into that row, and the strip would cut across its rim and its items.
    canvas.Fill(mainLeft, mainTop + 455, 640, 25, kNavyStart);
    // Plates first and their dark middles after, so that where two panels meet they read as one.
    std::vector<std::array<int, 4>> boxes;
    for (const Place& place : kPanels) {
        const int left = static_cast<int>(640 + 640 * (place.x - place.left));
        const int top = static_cast<int>(480 + 480 * (place.y - place.above));
        const int width = static_cast<int>(640 * (place.left + kRight));
        const int height = static_cast<int>(480 * (place.above + kBelow));
        MetalPlate(canvas, left, top, width, height, kSteel);
        boxes.push_back({left + kRim, top + kRim, width - 2 * kRim, height - 2 * kRim});
    }
    for (const auto& [left, top, width, height] : boxes)
        canvas.Fill(left, top, width, height, kNavyStart + 1);
    canvas.Disc(mainLeft + 328, mainTop + 240, 214, kNavyStart);
    canvas.Disc(mainLeft + 328, mainTop + 240, 206, kNavyStart + 3);
    canvas.Text(mainLeft + 320 + 3, mainTop + 12 + 3, "QUORVEL RALLY", 4, kMenuBlack, true);
    canvas.Text(mainLeft + 320, mainTop + 12, "QUORVEL RALLY", 4, kMenuLabelInk, true);
    return canvas;
}

// The highlight stretched behind the current item: a dark bar with a bright rim.
Image MakeSelect()
{
    Image select(256, 256);
    select.Paint([](int x, int y) {
        const double glow = 1.0 - std::abs(y - 128) / 160.0;
        return Ink(static_cast<int>(20 + 30 * glow), static_cast<int>(28 + 30 * glow), static_cast<int>(60 + 60 * glow));
    });
    // The picture is stretched over boxes of any width and about 33 pixels' height: its rim is
    // thin at the sides, so that on a wide box it stays clear of the item's first and last letters.
    const BYTE rim = Ink(Rgb{250, 210, 40});
    select.Fill(0, 0, 256, 24, rim);
    select.Fill(0, 232, 256, 24, rim);
    select.Fill(0, 0, 4, 256, rim);
    select.Fill(252, 0, 4, 256, rim);
    return select;
}

// The main menu's items by their front end texts, in the wheel's order.
constexpr int kMainLabelTexts[] = {0, 1, 120, 3, 4, 5, 6};
// The label strips, as the main menu cuts them out of the pictures: top row and height. Spanish
// and Italian cut the second and third items' strips at other rows.
using LabelStrips = std::array<std::array<int, 2>, 7>;
constexpr LabelStrips kLabelStrips = {{{0, 45}, {46, 31}, {78, 35}, {114, 42}, {157, 32}, {190, 28}, {219, 37}}};
constexpr LabelStrips kLongLabelStrips = {{{0, 45}, {46, 26}, {72, 41}, {114, 42}, {157, 32}, {190, 28}, {219, 37}}};
constexpr int kSpanish = 3;
constexpr int kLabelScale = 3;

Image MakeLabels(BYTE ink, int language)
{
    const std::vector<std::string> texts = FrontendTexts(language);
    const LabelStrips& strips = language >= kSpanish ? kLongLabelStrips : kLabelStrips;
    Image labels(256, 256);
    for (int item = 0; item < 7; ++item) {
        const int top = strips[item][0] + (strips[item][1] - kDemoGlyphRows * kLabelScale) / 2;
        labels.Text(128, top, texts[kMainLabelTexts[item]], kLabelScale, ink, true);
    }
    return labels;
}

// The wheel in one of its seven places: a ring of seven segments turned so that the item's
// segment stands at the top, lit; the hub is left open for the icon and the turning object.
Image MakeWheelFrame(int item)
{
    constexpr double kTargets[] = {0.0, 0.161, 0.286, 0.45, 0.616, 0.739, 0.855};
    Image frame(400, 400);
    const BYTE rim = Ink(Rgb{200, 205, 220});
    frame.Paint([&](int x, int y) -> BYTE {
        const double dx = x - 200.0;
        const double dy = y - 200.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r > 196 || r < 128)
            return 0;
        if (r > 192 || r < 132)
            return rim;
        double turn = std::atan2(dx, -dy) / (2 * kPi) + kTargets[item];
        turn -= std::floor(turn);
        int segment = 0;
        for (int i = 0; i < 7; ++i) {
            if (turn + 0.04 >= kTargets[i])
                segment = i;
        }
        if (std::abs(turn + 0.04 - kTargets[segment]) < 0.004)
            return rim;
        const double shade = 0.7 + 0.3 * (r - 132) / 60.0;
        return segment == item ? Ink(Rgb{250, 180, 30}, shade) : Ink(kSteel, shade * 0.8);
    });
    return frame;
}

// The central icons: small pictograms on a round plate.
Image MakeIcon(int icon, bool golden)
{
    Image image(64, 64);
    const Rgb plate = golden ? Rgb{200, 160, 40} : Rgb{70, 90, 140};
    image.Disc(32, 32, 30, Ink(Rgb{230, 230, 240}));
    image.Disc(32, 32, 27, Ink(plate));
    const BYTE mark = Ink(Rgb{250, 250, 250});
    const BYTE accent = Ink(Rgb{230, 60, 40});
    switch (icon) {
    case 0:
    case 1:
        image.Paint([&](int x, int y) -> BYTE {
            const double dx = x - 32.0;
            const double dy = y - 32.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r > 18)
                return 0;
            const bool line = std::abs(dy) < 1 || std::abs(dx) < 1 || std::abs(r - 18) < 1.2 ||
                              std::abs(std::abs(dx) - 9 * std::sqrt(std::max(0.0, 1 - dy * dy / 324))) < 1;
            return line ? mark : Ink(Rgb{40, 120, 200});
        });
        if (icon == 1) {
            image.Fill(31, 20, 2, 13, accent);
            image.Fill(31, 31, 10, 2, accent);
        }
        break;
    case 2:
        for (int y = 12; y < 52; ++y) {
            const int half = (y - 12) / 3 + 2;
            image.Fill(32 - half, y, 2 * half, 1, (y / 7) % 2 ? mark : Ink(Rgb{250, 120, 20}));
        }
        break;
    case 3:
        for (int i = 0; i < 30; ++i)
            image.Disc(18 + i, 46 - i, 3, mark);
        image.Disc(47, 17, 8, mark);
        image.Disc(50, 14, 4, Ink(plate));
        break;
    case 4:
        image.Fill(16, 16, 32, 32, Ink(Rgb{30, 30, 36}));
        image.Fill(22, 16, 20, 12, mark);
        image.Fill(21, 36, 22, 12, Ink(Rgb{200, 200, 210}));
        break;
    default:
        image.Fill(22, 14, 20, 36, Ink(Rgb{120, 70, 30}));
        image.Disc(37, 33, 2, mark);
        image.Fill(12, 30, 14, 6, accent);
        break;
    }
    return image;
}

Image MakePanel(int width, int height, Rgb tint)
{
    Image panel(width, height);
    MetalPlate(panel, 0, 0, width, height, tint);
    return panel;
}

// A metal panel that text is printed on: the coloured fonts read on its dark middle, where they
// would not on the bare metal.
Image MakeTextPanel(int width, int height)
{
    Image panel = MakePanel(width, height, kSteel);
    panel.Fill(kTextPanelRim, kTextPanelRim, width - 2 * kTextPanelRim, height - 2 * kTextPanelRim, kNavyStart + 1);
    return panel;
}

Image MakeLight(Rgb colour)
{
    Image light(12, 12);
    light.Disc(5.5, 5.5, 5.5, Ink(Rgb{20, 20, 20}));
    light.Disc(5.5, 5.5, 4, Ink(colour));
    light.Disc(4, 4, 1.2, Ink(Rgb{255, 255, 255}, 0.9));
    return light;
}

Image MakeLcdPart(int width, bool left, bool right)
{
    Image part(width, 34, Ink(Rgb{60, 0, 0}));
    part.Fill(0, 0, width, 3, Ink(Rgb{160, 160, 170}));
    part.Fill(0, 31, width, 3, Ink(Rgb{160, 160, 170}));
    if (left)
        part.Fill(0, 0, 3, 34, Ink(Rgb{160, 160, 170}));
    if (right)
        part.Fill(width - 3, 0, 3, 34, Ink(Rgb{160, 160, 170}));
    return part;
}

Image MakeSwitch(bool on)
{
    Image image(22, 12, Ink(Rgb{50, 50, 60}));
    image.Frame(0, 0, 22, 12, 1, Ink(Rgb{200, 200, 210}));
    image.Fill(on ? 12 : 2, 2, 8, 8, on ? Ink(Rgb{230, 40, 30}) : Ink(Rgb{120, 130, 150}));
    return image;
}

// The button sits left of its label, which the page prints 0.055 of the screen width (35 pixels
// at 640) right of the button's left edge: it is narrower than that and carries no words.
Image MakeButton(bool pressed)
{
    Image button(kButtonWidth, kButtonHeight);
    MetalPlate(button, 0, 0, kButtonWidth, kButtonHeight, pressed ? Rgb{90, 100, 120} : Rgb{150, 160, 180});
    button.Disc((kButtonWidth - 1) / 2.0, (kButtonHeight - 1) / 2.0, 4, pressed ? kInkYellow : kMenuBlack);
    return button;
}

// The championship's set-up draws the box 307 pixels from the left of the 640-wide menus, so it
// is narrower than the 333 left there; the car's card and its lines still fit inside.
constexpr int kInfoBoxWidth = 328;
constexpr int kInfoBoxHeight = 140;

Image MakeInfoBox()
{
    Image box(kInfoBoxWidth, kInfoBoxHeight);
    MetalPlate(box, 0, 0, kInfoBoxWidth, kInfoBoxHeight, Rgb{150, 156, 172});
    box.Fill(10, 10, kInfoBoxWidth - 20, kInfoBoxHeight - 20, kNavyStart + 1);
    return box;
}

// A picture of 182 x 128 with a framed ground and a caption.
Image MakeCard(Rgb ground, const std::string& caption)
{
    Image card(182, 128, Ink(ground));
    card.Frame(0, 0, 182, 128, 3, Ink(Rgb{230, 230, 240}));
    card.Text(91 + 1, 104 + 1, caption, 2, kMenuBlack, true);
    card.Text(91, 104, caption, 2, kInkWhite, true);
    return card;
}

// The cars' files by car id; each wears its car type's paint.
constexpr const char* kCarStems[] = {"KESTRA", "SOLTA", "BREKA", "TRIDENT", "TR300", "MK2", "SORAKAMI",
                                     "PICO", "VELOCISS", "CORVINA", "VESPER", "VOLANE", "M4R", "ZEPHRA"};
constexpr int kCars = static_cast<int>(std::size(kCarStems));
static_assert(std::size(kCarBodyPaints) == kCars);

// The staging menu's car badges, 45 by 23, at the places its table gives each car (some cars
// share a badge).
Image MakeNetworkBadges()
{
    struct Badge {
        int x, y;
        const char* code;
        Rgb paint;
    };
    constexpr Badge kBadges[] = {
        {0, 0, "TR3", {240, 240, 240}},  {0, 29, "KES", {200, 30, 30}},  {0, 57, "VLC", {120, 200, 240}},
        {0, 85, "LUM", {30, 80, 200}},   {0, 113, "TRI", {30, 160, 70}}, {0, 142, "KV", {30, 30, 30}},
        {0, 170, "KAI", {200, 60, 120}}, {0, 198, "BRE", {240, 200, 30}}, {0, 226, "VOL", {20, 120, 120}},
        {53, 0, "SOR", {240, 120, 20}},  {53, 29, "M4R", {250, 80, 60}},
    };
    Image badges(98, 249, Ink(kNavy));
    for (const Badge& badge : kBadges) {
        badges.Fill(badge.x, badge.y, 45, 23, Ink(badge.paint));
        badges.Frame(badge.x, badge.y, 45, 23, 1, kInkWhite);
        badges.Text(badge.x + 23, badge.y + 8, badge.code, 1, Ink(Rgb{10, 10, 10}), true);
    }
    return badges;
}

// A car's picture: a showroom in the car's paint, on whose floor the turning model stands.
Image MakeCarCard(int car)
{
    Image card = MakeCard(Rgb{60, 70, 90}, kCarStems[car]);
    card.Paint([&](int x, int y) -> BYTE {
        if (x < 3 || x >= 179 || y < 3 || y >= 96)
            return 0;
        return y < 70 ? Ink(kCarBodyPaints[car], 0.25 + 0.004 * y) : Ink(Rgb{90, 96, 110}, 0.6 + 0.012 * (y - 70));
    });
    return card;
}

struct FlagDesign {
    const char* stem;
    std::function<Rgb(double u, double v)> colour;
};

// Our own flags of the ten countries, as colour by place (u across, v down, both 0 to 1).
std::vector<FlagDesign> FlagDesigns()
{
    constexpr Rgb kWhite = {245, 245, 245};
    constexpr Rgb kRed = {210, 30, 40};
    constexpr Rgb kBlue = {20, 50, 140};
    constexpr Rgb kYellow = {250, 200, 20};
    constexpr Rgb kBlack = {20, 20, 20};
    const auto stars = [=](double u, double v, Rgb star, Rgb ground) {
        constexpr double kStars[][2] = {{0.7, 0.25}, {0.82, 0.5}, {0.68, 0.72}, {0.55, 0.45}};
        for (const auto& s : kStars) {
            if ((u - s[0]) * (u - s[0]) * 4 + (v - s[1]) * (v - s[1]) * 2 < 0.0015)
                return star;
        }
        return ground;
    };
    return {
        {"FLAG\\UK\\UK\\UK",
         [=](double u, double v) {
             if (std::abs(u - 0.5) < 0.06 || std::abs(v - 0.5) < 0.09)
                 return kRed;
             if (std::abs(u - 0.5) < 0.1 || std::abs(v - 0.5) < 0.15 || std::abs(u - v) < 0.06 ||
                 std::abs(u + v - 1) < 0.06)
                 return kWhite;
             return kBlue;
         }},
        {"FLAG\\CORSICA\\COR\\COR",
         [=](double u, double v) { return (u - 0.5) * (u - 0.5) + (v - 0.45) * (v - 0.45) < 0.03 ? kBlack : kWhite; }},
        {"FLAG\\INDONESIA\\IND\\IND", [=](double u, double v) { return v < 0.5 ? kRed : kWhite; }},
        {"FLAG\\SWEDEN\\SWE\\SWED",
         [=](double u, double v) { return std::abs(u - 0.38) < 0.07 || std::abs(v - 0.5) < 0.1 ? kYellow : kBlue; }},
        {"FLAG\\NEWZEAL\\NZEAL\\NEWZ", [=](double u, double v) { return stars(u, v, kRed, kBlue); }},
        {"FLAG\\GREECE\\GRE\\GRE",
         [=](double u, double v) {
             if (u < 0.4 && v < 0.55)
                 return std::abs(u - 0.2) < 0.05 || std::abs(v - 0.27) < 0.07 ? kWhite : Rgb{40, 100, 190};
             return static_cast<int>(v * 9) % 2 ? kWhite : Rgb{40, 100, 190};
         }},
        {"FLAG\\AUS\\AUS\\AUS", [=](double u, double v) { return stars(u, v, kWhite, kBlue); }},
        {"FLAG\\SUPER\\SUPE_", [=](double u, double v) { return u + v < 1 ? Rgb{130, 40, 170} : Rgb{250, 140, 20}; }},
        {"FLAG\\SECRET\\SEC_",
         [=](double u, double v) { return std::abs(u - 0.5) < 0.12 && std::abs(v - 0.5) < 0.3 ? kRed : kBlack; }},
        {"FLAG\\CHEQ\\CHEQ_",
         [=](double u, double v) { return (static_cast<int>(u * 8) + static_cast<int>(v * 6)) % 2 ? kBlack : kWhite; }},
    };
}

// One frame of a flag waving on its pole: the cloth ripples along its length and its folds are
// shaded.
Image MakeFlagFrame(const FlagDesign& design, int frame)
{
    Image image(182, 128, Ink(Rgb{30, 40, 70}));
    image.Fill(4, 4, 5, 124, Ink(Rgb{200, 200, 200}));
    const double phase = 2 * kPi * frame / 15.0;
    image.Paint([&](int x, int y) -> BYTE {
        if (x < 10 || x > 176)
            return 0;
        const double u = (x - 10) / 166.0;
        const double wave = 7 * u * std::sin(2 * kPi * 1.3 * u - phase);
        const double v = (y - 14 - wave) / 96.0;
        if (v < 0 || v >= 1)
            return 0;
        const double slope = std::cos(2 * kPi * 1.3 * u - phase);
        return Ink(design.colour(u, v), 0.85 + 0.15 * slope);
    });
    return image;
}

// The main menu's objects, each of a few boxes: a cup, a car, a stopwatch, a cone, a spanner and
// a disc.
struct ObjectBox {
    double x, y, z, hx, hy, hz;
    Rgb colour;
};

// The front end keeps the indices of its textures, so they are painted in the menu palette.
Image MakeObjectTexture(Rgb colour)
{
    Image texture(16, 16);
    texture.Paint([&](int x, int y) { return Ink(colour, (x * 5 + y * 3) % 7 == 0 ? 0.85 : 1.0); });
    return texture;
}

C3dModelSpec MakeMenuObject(const std::string& name, const std::vector<ObjectBox>& boxes)
{
    constexpr std::uint8_t kWhiteColour[4] = {255, 255, 255, 255};
    C3dModelSpec model;
    C3dShapeSpec shape;
    shape.name = name;
    for (const ObjectBox& box : boxes) {
        const auto texture = static_cast<std::int16_t>(model.textures.size());
        model.textures.push_back({name.substr(0, 8) + std::to_string(texture), MakeObjectTexture(box.colour).Bmp()});
        const auto fixed = [](double v) { return static_cast<std::int32_t>(v * QV_FIXED_ONE); };
        AddC3dBox(shape, QV_VECTOR{fixed(box.x), fixed(box.y), fixed(box.z)},
                  QV_VECTOR{fixed(box.hx), fixed(box.hy), fixed(box.hz)}, texture, kWhiteColour, kC3dDaylight);
    }
    FitC3dBounds(shape);
    model.shapes.push_back(shape);
    C3dObjectSpec object;
    object.matrix = C3dPlacement(0, 0, 0);
    object.drawFlag = 1;
    object.levels = {0};
    model.objects.push_back(object);
    return model;
}

std::vector<std::pair<std::string, C3dModelSpec>> MenuObjects()
{
    constexpr Rgb kGold = {240, 190, 40};
    constexpr Rgb kRed = {220, 40, 30};
    constexpr Rgb kGlass = {150, 200, 240};
    constexpr Rgb kDark = {40, 40, 48};
    constexpr Rgb kSilver = {200, 205, 215};
    constexpr Rgb kOrange = {250, 120, 20};
    constexpr Rgb kWhite = {245, 245, 245};
    constexpr Rgb kBlue = {40, 70, 160};
    return {
        {"Champ", MakeMenuObject("CHAMP", {{0, -1.2, 0, 0.7, 0.15, 0.7, kDark},
                                           {0, -0.7, 0, 0.15, 0.4, 0.15, kGold},
                                           {0, 0.3, 0, 0.7, 0.6, 0.7, kGold},
                                           {0.95, 0.4, 0, 0.25, 0.1, 0.1, kGold},
                                           {-0.95, 0.4, 0, 0.25, 0.1, 0.1, kGold}})},
        {"Rally", MakeMenuObject("RALLY", {{0, -0.3, 0, 1.5, 0.35, 0.7, kRed},
                                           {-0.1, 0.3, 0, 0.8, 0.3, 0.6, kGlass},
                                           {0.9, -0.65, 0.7, 0.3, 0.3, 0.1, kDark},
                                           {-0.9, -0.65, 0.7, 0.3, 0.3, 0.1, kDark},
                                           {0.9, -0.65, -0.7, 0.3, 0.3, 0.1, kDark},
                                           {-0.9, -0.65, -0.7, 0.3, 0.3, 0.1, kDark}})},
        {"Time", MakeMenuObject("TIME", {{0, 0, 0, 1.0, 1.0, 0.2, kSilver},
                                         {0, 0, 0.15, 0.85, 0.85, 0.1, kWhite},
                                         {0, 0.35, 0.3, 0.05, 0.4, 0.05, kDark},
                                         {0.25, 0, 0.3, 0.3, 0.05, 0.05, kDark},
                                         {0, 1.2, 0, 0.15, 0.2, 0.15, kSilver}})},
        {"RSchool", MakeMenuObject("RSCHOOL", {{0, -1.1, 0, 0.9, 0.1, 0.9, kDark},
                                               {0, -0.7, 0, 0.6, 0.3, 0.6, kOrange},
                                               {0, -0.2, 0, 0.45, 0.2, 0.45, kWhite},
                                               {0, 0.3, 0, 0.32, 0.3, 0.32, kOrange},
                                               {0, 0.8, 0, 0.18, 0.2, 0.18, kOrange}})},
        {"Options", MakeMenuObject("OPTIONS", {{0, 0, 0, 0.2, 1.0, 0.12, kSilver},
                                               {0, 1.1, 0, 0.5, 0.25, 0.12, kSilver},
                                               {0, -1.1, 0, 0.45, 0.25, 0.12, kSilver}})},
        {"Load", MakeMenuObject("LOAD", {{0, 0, 0, 1.0, 1.0, 0.1, kBlue},
                                         {0.1, 0.55, 0.05, 0.55, 0.4, 0.1, kSilver},
                                         {0, -0.45, 0.05, 0.75, 0.5, 0.1, kWhite}})},
    };
}

struct MenuSound {
    const char* file;
    double fromHertz;
    double toHertz;
    double seconds;
};

constexpr MenuSound kMenuSounds[] = {
    {"WHEEL.WAV", 300, 500, 0.12},    {"UPDOWN.WAV", 700, 700, 0.06},   {"LEFTRIGH.WAV", 500, 600, 0.06},
    {"FORWARD.WAV", 400, 900, 0.15},  {"BACKWARD.WAV", 900, 400, 0.15}, {"BOXMOVE.WAV", 200, 260, 0.2},
    {"CHEAT_E.WAV", 300, 350, 0.3},   {"SECRET_E.WAV", 350, 300, 0.3}, {"CHEAT_F.WAV", 310, 360, 0.3},
    {"SECRET_F.WAV", 360, 310, 0.3},  {"CHEAT_G.WAV", 320, 370, 0.3},  {"SECRET_G.WAV", 370, 320, 0.3},
    {"CHEAT_I.WAV", 330, 380, 0.3},   {"SECRET_I.WAV", 380, 330, 0.3}, {"CHEAT_S.WAV", 340, 390, 0.3},
    {"SECRET_S.WAV", 390, 340, 0.3},  {"COMPO.WAV", 500, 1000, 0.4},   {"CHEATON.WAV", 600, 1200, 0.3},
    {"CHEATOFF.WAV", 1200, 600, 0.3},
};
constexpr int kMenuSoundRate = 22050;

class Writer {
public:
    explicit Writer(const std::string& home) : mRoot(fs::path(home) / kFrontendFolder), mHome(home) {}

    void Picture(const std::string& path, const Image& image) { Bytes(path, image.Bmp()); }

    void Bytes(const std::string& path, std::span<const std::uint8_t> bytes)
    {
        mOk = mOk && WriteFileInFolders(mRoot / path, bytes);
    }

    void HardDisk(const std::string& path, std::span<const std::uint8_t> bytes)
    {
        mOk = mOk && WriteFileInFolders(fs::path(mHome) / kHardDiskIni / path, bytes);
    }

    void Model(const std::string& path, const C3dModelSpec& model)
    {
        const fs::path file = mRoot / path;
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        mOk = mOk && WriteC3dFile(file.string().c_str(), model);
    }

    bool Ok() const { return mOk; }

private:
    fs::path mRoot;
    std::string mHome;
    bool mOk = true;
};

void WriteMainMenuPictures(Writer& out)
{
    out.Picture("images/backdrop/main.bmp", MakeCanvas());
    out.Picture("images/select/select.bmp", MakeSelect());
    // The wheel has no words: every language's folder holds the same frames.
    std::vector<std::vector<std::uint8_t>> wheel;
    for (int item = 0; item < 7; ++item)
        wheel.push_back(MakeWheelFrame(item).Bmp());
    for (int language = 0; language < kLanguageCount; ++language) {
        const std::string folder = std::string("IMAGES/MAINOPTS/") + kLanguageFolders[language] + "/";
        out.Picture(folder + "main_sel.bmp", MakeLabels(kMenuLabelInk, language));
        out.Picture(folder + "main_shd.bmp", MakeLabels(kMenuBlack, language));
        for (int item = 0; item < 7; ++item)
            out.Bytes(folder + "ANIM/" + kLanguageFolders[language] + std::to_string(item) + ".bmp", wheel[item]);
    }
    constexpr const char* kIcons[] = {"GLOBE_CH.BMP", "GLOBE_TI.BMP", "CONE.BMP", "SPANNER.BMP", "DISK.BMP", "quit.BMP"};
    constexpr const char* kGoldIcons[] = {"G_GLOBE.BMP", "G_GLOBE.BMP", "G_CONE.BMP", "G_SPAN.BMP", "G_DISK.BMP",
                                          "G_quit.BMP"};
    for (int icon = 0; icon < 6; ++icon) {
        out.Picture(std::string("images/CENICON/") + kIcons[icon], MakeIcon(icon, false));
        out.Picture(std::string("images/CENICON/") + kGoldIcons[icon], MakeIcon(icon, true));
    }
}

void WriteWidgetPictures(Writer& out)
{
    // The option pages put their value panels and arrows up to 0.8 of the screen width right of
    // the panel's left edge (513 pixels at 640).
    out.Picture("images/METAL/OPTION.BMP", MakeTextPanel(540, 360));
    out.Picture("images/METAL/NAME.BMP", MakeTextPanel(320, 380));
    out.Picture("images/METAL/NAMSMALL.BMP", MakeTextPanel(290, 170));
    // The slot lines are centred 270 pixels right of the panel's left edge.
    out.Picture("images/LOAD/LOADPAN.BMP", MakeTextPanel(540, 300));
    // The stage records' seventh row prints its competition code 0.825 of the screen down (396 of
    // 480), 324 pixels below the panel's top.
    out.Picture("images/HISCORE/HIPANEL.BMP", MakeTextPanel(512, 350));
    out.Picture("images/LEDS/LIGHTOFF.BMP", MakeLight(Rgb{70, 10, 10}));
    out.Picture("images/LEDS/LIGONGR.BMP", MakeLight(Rgb{40, 220, 80}));
    out.Picture("images/LEDS/LIGHTON.BMP", MakeLight(Rgb{250, 40, 30}));
    out.Picture("images/LCDPANEL/LCD_LEF.BMP", MakeLcdPart(14, true, false));
    out.Picture("images/LCDPANEL/LCD_RIG.BMP", MakeLcdPart(14, false, true));
    out.Picture("images/LCDPANEL/LCD_MID.BMP", MakeLcdPart(17, false, false));
    out.Picture("images/SWITCHES/SWITCHON.BMP", MakeSwitch(true));
    out.Picture("images/SWITCHES/SWITCHOF.BMP", MakeSwitch(false));
    Image strip(128, 8, Ink(Rgb{60, 64, 80}));
    strip.Fill(0, 3, 128, 2, Ink(Rgb{200, 200, 210}));
    out.Picture("images/SLIDER/STRIP.BMP", strip);
    out.Picture("images/SLIDER/SLIDEBIT.BMP", MakePanel(12, 16, Rgb{220, 220, 230}));
    out.Picture("images/BUTTON/DONE_IN.BMP", MakeButton(true));
    out.Picture("images/BUTTON/DONE_OUT.BMP", MakeButton(false));
    out.Picture("images/INFOBOX/L_INFO.BMP", MakeInfoBox());
    out.Picture("images/INFOBOX/R_INFO.BMP", MakeInfoBox());
}

void WriteCardPictures(Writer& out)
{
    constexpr std::pair<const char*, const char*> kCountries[] = {
        {"UK", "BRITAIN"},  {"CORSICA", "CORSICA"}, {"INDONES", "INDONESIA"}, {"SWEDEN", "SWEDEN"},
        {"NEWZEA", "NEW ZEALAND"}, {"AUSTR", "AUSTRALIA"}, {"MONACO", "MONACO"}, {"SSSTAGE", "SUPER SPECIAL"},
        {"SECRET", "SECRET"},
    };
    for (const auto& [file, caption] : kCountries)
        out.Picture(std::string("images/COUNTRY/") + file + ".BMP", MakeCard(Rgb{40, 110, 60}, caption));
    for (int car = 0; car < kCars; ++car)
        out.Picture(std::string("images/CARLOGOS/") + kCarStems[car] + ".BMP", MakeCarCard(car));
    Image frame(190, 136);
    frame.Frame(0, 0, 190, 136, 4, Ink(Rgb{220, 220, 230}));
    out.Picture("images/THUMBS/FRAME.BMP", frame);
    out.Picture("images/PLAYERS/1PLAY.BMP", MakeCard(Rgb{60, 70, 120}, "ONE PLAYER"));
    out.Picture("images/PLAYERS/2PLAY.BMP", MakeCard(Rgb{60, 70, 120}, "TWO PLAYERS"));
    out.Picture("images/PLAYERS/HOST.BMP", MakeCard(Rgb{60, 100, 90}, "HOST"));
    out.Picture("images/PLAYERS/JOIN.BMP", MakeCard(Rgb{60, 100, 90}, "JOIN"));
    out.Picture("images/NET/LOGOS.BMP", MakeNetworkBadges());
    // The network menus' title stands on the top band; their text below it on the dark middle.
    Image netPanel = MakePanel(564, 448, kSteel);
    netPanel.Fill(kTextPanelRim, kNetPanelBand, 564 - 2 * kTextPanelRim, 448 - kNetPanelBand - kTextPanelRim,
                  kNavyStart + 1);
    out.Picture("images/NET/NETPANEL.BMP", netPanel);
}

void WriteFlags(Writer& out)
{
    for (const FlagDesign& design : FlagDesigns()) {
        std::string stem = design.stem;
        std::replace(stem.begin(), stem.end(), '\\', '/');
        for (int frame = 0; frame < 15; ++frame) {
            char number[8];
            std::snprintf(number, sizeof number, "%.3d", frame + 1);
            out.Picture("IMAGES/" + stem + number + ".bmp", MakeFlagFrame(design, frame));
        }
    }
}

void WritePalettes(Writer& out)
{
    const std::vector<std::uint8_t> pal = MakePal(MenuPalette());
    out.HardDisk("basepal.pal", pal);
    out.Bytes("palettes/disk.pal", pal);
    for (const char* flag : {"FUK", "FCOR", "FIND", "FSWE", "FNEW", "FGRE", "FAUS", "FSUP", "FSCRT", "FCHE"})
        out.Bytes(std::string("palettes/flags/") + flag + ".PAL", pal);
    for (const char* object : {"globe_ch", "globe_ti", "cone", "spanner", "disk", "quit"}) {
        out.Bytes(std::string("palettes/") + object + ".pal", pal);
        out.Bytes(std::string("palettes/g_") + object + ".pal", pal);
    }
    out.Bytes("palettes/LITEONGR.PAL", pal);
    for (const char* car : kCarStems)
        out.Bytes(std::string("palettes/Cars/") + car + ".pal", pal);
    out.Bytes("palettes/NET.PAL", pal);
}

// A stage's picture: the sky over hills in the country's colours and the road winding away, a
// different bend for every stage.
Image MakeThumbnail(Rgb ground, Rgb road, int stage)
{
    Image thumbnail(182, 128);
    const double bend = 0.6 * std::sin(stage * 1.9 + 0.4);
    thumbnail.Paint([&](int x, int y) -> BYTE {
        const double u = x / 181.0;
        const double v = y / 127.0;
        const double horizon = 0.42 + 0.06 * std::sin(u * 7 + stage);
        if (v < horizon)
            return Ink(Rgb{90, 140, 220}, 0.8 + 0.4 * v);
        const double depth = (v - horizon) / (1 - horizon);
        const double centre = 0.5 + bend * (1 - depth) * (1 - depth);
        const double half = 0.03 + 0.3 * depth;
        return std::abs(u - centre) < half ? Ink(road, 0.7 + 0.3 * depth) : Ink(ground, 0.6 + 0.4 * depth);
    });
    return thumbnail;
}

// The stage pictures of the stage select, and their palettes, which are the menu palette.
void WriteStageThumbnails(Writer& out)
{
    struct CountryLook {
        const char* pictures;
        const char* palettes;
        Rgb ground;
        Rgb road;
    };
    constexpr CountryLook kCountries[] = {
        {"NZ/NEWZ", "NZ/BASENZ_", {70, 150, 60}, {150, 140, 120}}, {"GR/GRE", "GR/FGRE_", {170, 150, 90}, {190, 170, 130}},
        {"MC/MC", "MO/FMON_", {90, 130, 70}, {90, 90, 96}},         {"AU/AUS", "AU/FAUS_", {190, 120, 60}, {200, 110, 70}},
        {"SW/SWE", "SW/FSWE_", {235, 240, 250}, {170, 180, 200}},    {"CO/COR", "CO/FCOR_", {110, 140, 80}, {80, 80, 86}},
        {"IN/IND", "IN/FIND_", {40, 130, 50}, {130, 90, 60}},        {"UK/UK", "UK/FUK_", {60, 120, 50}, {120, 100, 80}},
    };
    const std::vector<std::uint8_t> pal = MakePal(MenuPalette());
    for (int country = 0; country < 8; ++country) {
        const CountryLook& look = kCountries[country];
        const int stages = country % 2 == 1 ? 7 : 6;
        for (int stage = 0; stage < stages; ++stage) {
            char number[12];
            std::snprintf(number, sizeof number, "%.3d", stage + 1);
            out.Picture(std::string("images/thumbs/") + look.pictures + number + ".bmp",
                        MakeThumbnail(look.ground, look.road, stage));
            out.Bytes(std::string("palettes/thumbs/") + look.palettes + std::to_string(stage + 1) + ".pal", pal);
        }
    }
    constexpr const char* kSuperSpecial[] = {"gre007", "aus007", "cor007", "uk007"};
    constexpr const char* kSecret[] = {"quarry", "mile", "space", "trout"};
    for (int stage = 0; stage < 4; ++stage) {
        out.Picture(std::string("images/thumbs/super/") + kSuperSpecial[stage] + ".bmp",
                    MakeThumbnail(Rgb{120, 120, 130}, Rgb{70, 70, 76}, stage + 7));
        out.Picture(std::string("images/thumbs/secret/") + kSecret[stage] + ".bmp",
                    MakeThumbnail(Rgb{60, 40, 90}, Rgb{140, 120, 160}, stage + 11));
        out.Bytes("palettes/thumbs/SS/FSS_" + std::to_string(stage + 1) + ".pal", pal);
        out.Bytes("palettes/thumbs/SECRET/FSEC_" + std::to_string(stage + 1) + ".pal", pal);
    }
}

// The set-up menus' turning cars: a body in the car's paint with a glass cabin on four wheels,
// under three units long.
void WriteFrontendCars(Writer& out)
{
    constexpr Rgb kGlass = {150, 200, 240};
    constexpr Rgb kTyre = {30, 30, 34};
    for (int car = 0; car < kCars; ++car) {
        const Rgb paint = kCarBodyPaints[car];
        const C3dModelSpec model = MakeMenuObject(kCarStems[car], {{0, 0, 0, 1.3, 0.26, 0.6, paint},
                                                                  {-0.15, 0.42, 0, 0.65, 0.18, 0.5, kGlass},
                                                                  {0.8, -0.26, 0.6, 0.26, 0.26, 0.1, kTyre},
                                                                  {-0.8, -0.26, 0.6, 0.26, 0.26, 0.1, kTyre},
                                                                  {0.8, -0.26, -0.6, 0.26, 0.26, 0.1, kTyre},
                                                                  {-0.8, -0.26, -0.6, 0.26, 0.26, 0.1, kTyre}});
        out.Model(std::string("Objects/Cars/") + kCarStems[car] + ".c3d", model);
    }
}

void WriteSoundsAndObjects(Writer& out)
{
    for (const MenuSound& sound : kMenuSounds) {
        const std::vector<std::int16_t> tone =
            MakeTone(kMenuSoundRate, sound.fromHertz, sound.toHertz, sound.seconds, 0.3);
        out.Bytes(std::string("sounds/") + sound.file, MakeWav(kMenuSoundRate, tone));
    }
    for (const auto& [name, model] : MenuObjects()) {
        out.Model("OBJECTS/MAINMENU/" + name + ".C3D", model);
        out.Model("OBJECTS/MAINMENU/g_" + name + ".C3D", model);
    }
}

}  // namespace

std::array<PALETTEENTRY, 256> MenuPalette()
{
    std::array<PALETTEENTRY, 256> palette = FrontendPalette();
    palette[kMenuBlack] = {10, 10, 14, 0};
    for (int r = 0; r < kCubeLevels; ++r) {
        for (int g = 0; g < kCubeLevels; ++g) {
            for (int b = 0; b < kCubeLevels; ++b)
                palette[kCubeStart + r * 36 + g * 6 + b] = {static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                                             static_cast<BYTE>(b * 51), 0};
        }
    }
    for (int i = 0; i < kNavySteps; ++i)
        palette[kNavyStart + i] = {static_cast<BYTE>(8 + i * 5), static_cast<BYTE>(12 + i * 7),
                                   static_cast<BYTE>(30 + i * 11), 0};
    for (int i = 0; i < kGreySteps; ++i) {
        const auto level = static_cast<BYTE>(20 + i * 20);
        palette[kGreyStart + i] = {level, level, level, 0};
    }
    return palette;
}

bool WriteFrontendMenus(const std::string& home)
{
    Writer out(home);
    WriteMainMenuPictures(out);
    WriteWidgetPictures(out);
    WriteCardPictures(out);
    WriteFlags(out);
    WritePalettes(out);
    WriteSoundsAndObjects(out);
    WriteStageThumbnails(out);
    WriteFrontendCars(out);
    return out.Ok();
}

}  // namespace mkdata
