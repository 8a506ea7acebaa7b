/*
 * Paints the pictures of the on-screen display in code and writes them as BMP files under a data
 * folder. Most functions here paint a Canvas, which hands out palette entries as colours turn up,
 * and return a copy of its Picture. Gauge sheets take their size and the place of each piece from
 * the 640-wide layout tables, passed through OsdGaugePiece for the screen class, so a change of
 * layout moves the drawing too. WriteOsdImages runs the writers in turn and stops at the first
 * failure; files already written stay. Pictures share no state, as each has its own canvas and
 * palette.
 */
#include "mkdata/osdimages.h"

#include "game/hud/osdlayout.h"
#include "mkdata/fon.h"
#include "mkdata/qvpr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace mkdata {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Index 0 is the transparent colour; nothing is drawn in it.
constexpr PALETTEENTRY kKeyColour = {255, 0, 255, 0};

// The three line shades go across a line's four pixels as light, middle, middle, dark. Curve picks
// its ring colours from the same set so that the bend meets the vertical line without a step.
constexpr Rgb kLineLight = {205, 215, 230};
constexpr Rgb kLine = {150, 165, 190};
constexpr Rgb kLineDark = {85, 95, 120};
constexpr Rgb kPanel = {28, 32, 42};
constexpr Rgb kPanelEdge = {120, 135, 160};
constexpr Rgb kWhiteInk = {250, 250, 250};
constexpr Rgb kRedInk = {235, 45, 35};
constexpr Rgb kGreenInk = {60, 225, 70};

// An 8-bit picture drawn in colours that are given their palette entries as they are first used.
class Canvas {
public:
    // Every pixel starts at index 0, the transparent key, so whatever a drawing leaves untouched
    // is see-through in the finished picture.
    Canvas(int width, int height)
    {
        m_picture.width = width;
        m_picture.height = height;
        m_picture.palette.assign(256, PALETTEENTRY{});
        m_picture.palette[0] = kKeyColour;
        m_picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    }

    // All drawing ends here, and pixels outside the picture are dropped. The shapes can therefore
    // run over an edge, as Disc does with its one-pixel margin, without checks of their own.
    void Put(int x, int y, Rgb colour)
    {
        if (x < 0 || y < 0 || x >= m_picture.width || y >= m_picture.height)
            return;
        m_picture.pixels[static_cast<std::size_t>(y) * m_picture.width + x] = Index(colour);
    }

    // A width or height of zero or less draws nothing, since the loops never start.
    void Fill(int x, int y, int width, int height, Rgb colour)
    {
        for (int j = y; j < y + height; ++j)
            for (int i = x; i < x + width; ++i)
                Put(i, j, colour);
    }

    // A box with a one-pixel edge and corners cut round by `round` pixels.
    void Panel(int x, int y, int width, int height, int round, Rgb fill, Rgb edge)
    {
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                // dx and dy measure how far the pixel lies inside a corner square, and are 0 along
                // the straight parts. With a 64 by 16 box and round 3, pixel (0, 0) gives 3 and 3,
                // a distance of 4.24, and is left out; pixel (1, 1) gives 2 and 2, a distance of
                // 2.83, and is drawn as edge.
                const int dx = std::max({round - i, i - (width - 1 - round), 0});
                const int dy = std::max({round - j, j - (height - 1 - round), 0});
                const double d = std::hypot(dx, dy);
                if (d > round)
                    continue;
                // The last test carries the edge around the bend, where no pixel need touch an
                // outer row or column. It is off for round 0, where d is always 0 and would
                // otherwise pass as more than -1, turning the whole box into edge.
                const bool border = i == 0 || j == 0 || i == width - 1 || j == height - 1 || (round > 0 && d > round - 1);
                Put(x + i, y + j, border ? edge : fill);
            }
        }
    }

    // Pixels are tested at their centres, hence the 0.5. A disc at (16, 16) with radius 8 covers
    // columns 8 to 23, evenly on both sides of the centre. The loops reach one pixel further than
    // the truncated bounds so that rounding can't cut the rim.
    void Disc(double cx, double cy, double radius, Rgb colour)
    {
        for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
            for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius)
                    Put(x, y, colour);
    }

    // Stamps overlapping discs every quarter pixel, which gives the line round ends that reach
    // half the thickness past both points.
    void Line(double x0, double y0, double x1, double y1, double thickness, Rgb colour)
    {
        // The minimum of 1 prevents a division by zero when both ends coincide; the line is then a
        // single dot, as at the tip of the bend arrow's head.
        const double length = std::max(1.0, std::hypot(x1 - x0, y1 - y0));
        for (double t = 0; t <= length; t += 0.25)
            Disc(x0 + (x1 - x0) * t / length, y0 + (y1 - y0) * t / length, thickness / 2, colour);
    }

    // Text of the demo alphabet, each glyph pixel scaleX by scaleY pixels, one column apart.
    void Text(int x, int y, const char* text, int scaleX, int scaleY, Rgb colour)
    {
        // The step to the next place is in the loop header, so a character without a glyph still
        // takes up its column space and works as a blank.
        for (const char* c = text; *c != '\0'; ++c, x += (kDemoGlyphColumns + 1) * scaleX) {
            const std::uint8_t* rows = DemoGlyphRows(*c);
            if (rows == nullptr)
                continue;
            // The highest of the glyph's column bits is the leftmost pixel.
            for (int row = 0; row < kDemoGlyphRows; ++row)
                for (int column = 0; column < kDemoGlyphColumns; ++column)
                    if ((rows[row] >> (kDemoGlyphColumns - 1 - column)) & 1)
                        Fill(x + column * scaleX, y + row * scaleY, scaleX, scaleY, colour);
        }
    }

    // Takes off the gap after the last glyph, so centred text isn't shifted left by it. An empty
    // text gives -scale, not 0. The scale is the horizontal one; the height isn't measured here.
    static int TextWidth(const char* text, int scale)
    {
        return static_cast<int>(std::strlen(text)) * (kDemoGlyphColumns + 1) * scale - scale;
    }

    const Picture& picture() const { return m_picture; }

private:
    // Finds the colour among the entries in use or takes the next free one. The search starts at
    // 1, so even a colour equal to the key gets an entry of its own and is drawn, not transparent.
    std::uint8_t Index(Rgb colour)
    {
        for (int i = 1; i < m_used; ++i) {
            const PALETTEENTRY& e = m_picture.palette[static_cast<std::size_t>(i)];
            if (e.peRed == colour.r && e.peGreen == colour.g && e.peBlue == colour.b)
                return static_cast<std::uint8_t>(i);
        }
        // Once 255 colours are in use, each new one falls back to the last entry and shows in that
        // entry's colour; nothing fails.
        if (m_used == 256)
            return 255;
        m_picture.palette[static_cast<std::size_t>(m_used)] = {colour.r, colour.g, colour.b, 0};
        return static_cast<std::uint8_t>(m_used++);
    }

    Picture m_picture;
    // The next free palette entry, which is also one more than the number of colours in use. It
    // starts at 1 because entry 0 is the key.
    int m_used = 1;
};

// --- Common elements ------------------------------------------------------------------------

Picture Solid(int size, Rgb colour)
{
    Canvas canvas(size, size);
    canvas.Fill(0, 0, size, size, colour);
    return canvas.picture();
}

Picture HorizontalLine(int width)
{
    Canvas canvas(width, 4);
    const Rgb shades[4] = {kLineLight, kLine, kLine, kLineDark};
    for (int y = 0; y < 4; ++y)
        canvas.Fill(0, y, width, 1, shades[y]);
    return canvas.picture();
}

Picture VerticalLine(int height)
{
    Canvas canvas(4, height);
    const Rgb shades[4] = {kLineLight, kLine, kLine, kLineDark};
    for (int x = 0; x < 4; ++x)
        canvas.Fill(x, 0, 1, height, shades[x]);
    return canvas.picture();
}

// A line end: the line's four rows, rounded off on the right.
Picture LineEnd()
{
    Canvas canvas(4, 4);
    const Rgb shades[4] = {kLineLight, kLine, kLine, kLineDark};
    // The outer rows are two pixels long and the inner ones three; the fourth column stays
    // transparent.
    for (int y = 0; y < 4; ++y)
        canvas.Fill(0, y, y == 0 || y == 3 ? 2 : 3, 1, shades[y]);
    return canvas.picture();
}

// The lower-left bend that joins the left line (from the top) to the bottom line (to the right).
Picture Curve()
{
    Canvas canvas(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The distance is taken from the top right corner of the picture, (16, 0), and the
            // ring lies between 12 and 16. In the top row, columns 0 to 3 are at about 15.5, 14.5,
            // 13.5 and 12.5, so they come out light, middle, middle, dark, just as in
            // VerticalLine.
            const double d = std::hypot(x + 0.5 - 16.0, y + 0.5);
            if (d >= 12.0 && d <= 16.0)
                canvas.Put(x, y, d < 13.0 ? kLineDark : d < 15.0 ? kLine : kLineLight);
        }
    }
    return canvas.picture();
}

Picture Corner()
{
    Canvas canvas(4, 4);
    canvas.Fill(0, 0, 4, 4, kLine);
    canvas.Fill(0, 0, 4, 1, kLineLight);
    canvas.Fill(0, 0, 1, 4, kLineLight);
    return canvas.picture();
}

Picture BarCap()
{
    Canvas canvas(16, 4);
    // The top row is a pixel short at both ends, which takes off the two upper corners.
    canvas.Fill(1, 0, 14, 1, kLineLight);
    canvas.Fill(0, 1, 16, 2, kLine);
    canvas.Fill(0, 3, 16, 1, kLineDark);
    return canvas.picture();
}

Picture Spot(Rgb colour)
{
    Canvas canvas(32, 32);
    // The white disc has to come first: the smaller coloured one covers its middle and leaves a
    // white ring 1.5 pixels wide.
    canvas.Disc(16, 16, 8, kWhiteInk);
    canvas.Disc(16, 16, 6.5, colour);
    return canvas.picture();
}

Picture RowBar(Rgb fill)
{
    Canvas canvas(125, 19);
    canvas.Fill(0, 0, 125, 19, fill);
    canvas.Fill(0, 0, 125, 1, Mix(fill, kWhiteInk, 0.3));
    canvas.Fill(0, 18, 125, 1, Mix(fill, Rgb{0, 0, 0}, 0.4));
    return canvas.picture();
}

Picture Arrow()
{
    Canvas canvas(16, 16);
    canvas.Fill(2, 6, 7, 4, kRedInk);
    // The head is built of columns that lose a pixel at top and bottom with each step right: 12
    // high at column 9, 2 high at column 14.
    for (int i = 0; i < 6; ++i)
        canvas.Fill(9 + i, 2 + i, 1, 12 - 2 * i, kRedInk);
    return canvas.picture();
}

// Ties an image number to the name and plate colour that CarLogo draws for it.
struct Logo {
    OSD_COMMON_IMAGE image;
    const char* name;
    Rgb plate;
};

constexpr Logo kLogos[] = {
    {OSD_LOGO_ARVO, "ARVO", {150, 30, 30}},       {OSD_LOGO_SORAKAMI, "SORAKAMI", {30, 60, 150}},
    {OSD_LOGO_HALE, "HALE", {20, 110, 60}},       {OSD_LOGO_KAIRYU, "KAIRYU", {120, 30, 120}},
    {OSD_LOGO_VOLANE, "VOLANE", {160, 110, 20}},  {OSD_LOGO_PICO, "PICO", {30, 120, 130}},
    {OSD_LOGO_VELLAN, "VELLAN", {90, 90, 100}},   {OSD_LOGO_MK2, "MK2", {140, 60, 20}},
    {OSD_LOGO_TR300, "TR300", {40, 40, 140}},     {OSD_LOGO_LUMA, "LUMA", {170, 140, 20}},
    {OSD_LOGO_BREKA, "BREKA", {30, 130, 40}},     {OSD_LOGO_KESTRA, "KESTRA", {170, 30, 60}},
    {OSD_LOGO_ZEPHRA, "ZEPHRA", {60, 100, 170}},  {OSD_LOGO_MR4, "MR4", {100, 20, 20}},
};

Picture CarLogo(const Logo& logo)
{
    Canvas canvas(64, 16);
    canvas.Panel(0, 0, 64, 16, 3, logo.plate, Mix(logo.plate, kWhiteInk, 0.5));
    canvas.Text((64 - Canvas::TextWidth(logo.name, 1)) / 2, 4, logo.name, 1, 1, kWhiteInk);
    return canvas.picture();
}

// Logos are looked up first, then the plain elements. A number with neither gets a grey square, so
// WriteCommonImages has a picture for every index it goes through.
Picture CommonImage(int image)
{
    for (const Logo& logo : kLogos)
        if (logo.image == image)
            return CarLogo(logo);
    switch (image) {
    case OSD_HBAR: return HorizontalLine(32);
    case OSD_TOP_LEFT_CORNER: return Corner();
    case OSD_CURVE: return Curve();
    case OSD_VBAR: return VerticalLine(32);
    case OSD_BAR_CAP: return BarCap();
    case OSD_RED_SPOT: return Spot(kRedInk);
    case OSD_WHITE: return Solid(8, {255, 255, 255});
    case OSD_HBAR_END:
    case OSD_HBAR_END2: return LineEnd();
    case OSD_GREY_BAR: return RowBar({38, 42, 52});
    case OSD_RED_ARROW: return Arrow();
    case OSD_GREEN_SPOT: return Spot(kGreenInk);
    case OSD_RED: return Solid(8, {255, 60, 50});
    case OSD_GREEN: return Solid(8, {70, 255, 80});
    case OSD_BLUE: return Solid(8, {50, 80, 230});
    case OSD_BLACK: return Solid(8, {0, 0, 0});
    case OSD_GREY: return RowBar({60, 64, 74});
    case OSD_GREY2: return RowBar({95, 105, 130});
    default: return Solid(8, {128, 128, 128});
    }
}

// --- Gauges -----------------------------------------------------------------------------------

struct Size {
    int width;
    int height;
};

// The smallest sheet that holds the source rectangle of every piece, plus one spare column and
// row. A piece at x 10 with width 20 ends before column 30 and asks for a width of 31. Starting
// from 1 by 1 keeps the size positive.
template <std::size_t N>
Size SheetSize(const OSD_GAUGE_PIECE (&pieces)[N], OSD_SCREEN_CLASS screen)
{
    Size size{1, 1};
    for (const OSD_GAUGE_PIECE& at640 : pieces) {
        const QV_BLIT_RECT s = OsdGaugePiece(at640, screen).source;
        size.width = std::max(size.width, s.x + s.width + 1);
        size.height = std::max(size.height, s.y + s.height + 1);
    }
    return size;
}

// The rev segments run green through yellow to red.
Rgb SegmentColour(int k)
{
    // Runs from 0 at the first segment to 1 at the last, so there must be at least two segments.
    // Both blends meet in the same yellow at 0.6.
    const double t = k / static_cast<double>(kModernRevSegments - 1);
    return t < 0.6 ? Mix({60, 220, 70}, {240, 220, 40}, t / 0.6) : Mix({240, 220, 40}, {240, 40, 30}, (t - 0.6) / 0.4);
}

// Centres the text in the rectangle when it fits at scale 1. Otherwise a white bar stands in for
// it across the middle third: a height of 9 gives a bar 3 high, 3 rows down. The bar is at least
// one pixel high.
void DrawLabel(Canvas& canvas, const QV_BLIT_RECT& r, const char* text)
{
    if (Canvas::TextWidth(text, 1) <= r.width && kDemoGlyphRows <= r.height)
        canvas.Text(r.x + (r.width - Canvas::TextWidth(text, 1)) / 2, r.y + (r.height - kDemoGlyphRows) / 2, text, 1, 1,
                    kWhiteInk);
    else
        canvas.Fill(r.x, r.y + r.height / 3, r.width, std::max(1, r.height / 3), kWhiteInk);
}

// The wheel image k passes the reading point at this speed.
int WheelReading(int k)
{
    // Wheel images are 20 apart in the unit before the 100/180 scaling, with the first at 12.
    // Image 0 reads 6.67, rounded to 7, image 1 reads 18 and image 9 reads 107.
    return static_cast<int>(std::lround((12 + 20.0 * k) * 100.0 / 180.0));
}

Picture WheelImage(int k)
{
    Canvas canvas(32, 32);
    char text[8];
    std::snprintf(text, sizeof text, "%d", WheelReading(k));
    // Digits are doubled only while they take at most 22 columns; from column 4 they then end
    // within the 32-pixel image. Longer numbers drop to single size.
    const int scale = Canvas::TextWidth(text, 2) <= 22 ? 2 : 1;
    canvas.Text(4, 16 - kDemoGlyphRows * scale / 2, text, scale, scale, kWhiteInk);
    return canvas.picture();
}

Picture Needle()
{
    Canvas canvas(4, 64);
    canvas.Fill(0, 0, 4, 64, {250, 120, 30});
    canvas.Fill(0, 48, 4, 16, {200, 80, 20});
    canvas.Fill(1, 0, 2, 4, kWhiteInk);
    return canvas.picture();
}

// The rev dial's arc: the needle turns about a point far below the screen's bottom edge, from
// 18 degrees left at rest to 2 degrees right at the limit.
Picture DialA(OSD_SCREEN_CLASS screen, int width, int height)
{
    const OSD_GAUGE_PIECE piece = OsdGaugePiece(kClassicDial640[0].piece, screen);
    Canvas canvas(piece.source.x + piece.source.width + 1, piece.source.y + piece.source.height + 1);
    // The dial's geometry is given in 640 by 480 screen coordinates. It is scaled to the screen,
    // then moved by the piece's screen and source places into sheet coordinates. At 800 by 600 the
    // pivot is at (722.5, 1005) on the screen and the outer radius is 481.25.
    const double pivotX = 578.0 * width / 640 - piece.x + piece.source.x;
    const double pivotY = 804.0 * height / 480 - piece.y + piece.source.y;
    const double outer = (804.0 - 419.0) * height / 480;
    const double inner = outer - 14.0 * height / 480;
    for (int y = 0; y < canvas.picture().height; ++y) {
        for (int x = 0; x < canvas.picture().width; ++x) {
            const double dx = x + 0.5 - pivotX;
            const double dy = y + 0.5 - pivotY;
            const double r = std::hypot(dx, dy);
            // Zero degrees points straight up and positive angles lean right; dy is negated
            // because rows count downwards. The ticks below use the same convention, with sin for
            // x and minus cos for y.
            const double degrees = std::atan2(dx, -dy) * 180.0 / kPi;
            if (degrees < -21 || degrees > 5 || r < inner - 22.0 * height / 480 || r > outer + 3)
                continue;
            // The dark red zone starts at -2 degrees, the angle of tick 8, where the ticks turn
            // red as well. Change one and the other has to follow.
            canvas.Put(x, y, degrees > -2 ? Rgb{90, 20, 20} : kPanel);
        }
    }
    // Eleven ticks, 2 degrees apart, from -18 to 2. Ticks 0, 5 and 10 reach 6 pixels further in, a
    // length that doesn't scale with the screen.
    for (int tick = 0; tick <= 10; ++tick) {
        const double a = (-18.0 + 2.0 * tick) * kPi / 180.0;
        const double from = tick % 5 == 0 ? inner - 6 : inner;
        canvas.Line(pivotX + from * std::sin(a), pivotY - from * std::cos(a), pivotX + outer * std::sin(a),
                    pivotY - outer * std::cos(a), 1.5, tick >= 8 ? kRedInk : kWhiteInk);
    }
    return canvas.picture();
}

Picture DialB(OSD_SCREEN_CLASS screen)
{
    const OSD_GAUGE_PIECE piece = OsdGaugePiece(kClassicDial640[1].piece, screen);
    Canvas canvas(piece.source.x + piece.source.width + 1, piece.source.y + piece.source.height + 1);
    canvas.Fill(piece.source.x, piece.source.y, piece.source.width, piece.source.height, kLine);
    canvas.Fill(piece.source.x, piece.source.y, 1, piece.source.height, kLineLight);
    return canvas.picture();
}

// The speed wheel's housing, with a window where the wheel is read and a pointer over it.
Picture DialC(OSD_SCREEN_CLASS screen, int width, int height)
{
    const OSD_GAUGE_PIECE housing = OsdGaugePiece(kClassicDial640[2].piece, screen);
    const OSD_GAUGE_PIECE pointer = OsdGaugePiece(kClassicDial640[3].piece, screen);
    // Housing and pointer are two pieces of one sheet, so it must be large enough for whichever
    // reaches further.
    const int w = std::max(housing.source.x + housing.source.width, pointer.source.x + pointer.source.width) + 1;
    const int h = std::max(housing.source.y + housing.source.height, pointer.source.y + pointer.source.height) + 1;
    Canvas canvas(w, h);
    const QV_BLIT_RECT& c = housing.source;
    canvas.Panel(c.x, c.y, c.width, c.height, std::max(2, c.width / 12), kPanel, kPanelEdge);
    const double sx = width / 640.0;
    const double sy = height / 480.0;
    // The window is also given in 640 by 480 screen coordinates; taking off the housing's screen
    // place and adding its source place puts it on the sheet. Its 44 by 36 size becomes 22 by 18
    // at 320 by 240.
    const int windowX = c.x + static_cast<int>((576 * sx) - housing.x);
    const int windowY = c.y + static_cast<int>((334 * sy) - housing.y);
    canvas.Fill(windowX, windowY, static_cast<int>(44 * sx), static_cast<int>(36 * sy), {10, 12, 16});
    const QV_BLIT_RECT& p = pointer.source;
    // The pointer is a triangle built from the bottom row up, with an upright left side. A height
    // of 12 gives rows of 4, 3, 2 and 1 pixels.
    for (int i = 0; i < p.height / 3; ++i)
        canvas.Fill(p.x, p.y + p.height - 1 - i, std::max(1, p.height / 3 - i), 1, {250, 120, 30});
    return canvas.picture();
}

// --- Call icons and signs ---------------------------------------------------------------------

constexpr int kCallCells = 8;
// The icon cells of the image in the order of the bends they show: the gentlest first.
constexpr std::int16_t kCallCellOrder[kCallCells][2] = {
    {192, 64}, {128, 64}, {64, 64}, {0, 64}, {192, 0}, {128, 0}, {64, 0}, {0, 0},
};

// Each arrow stands in the lower half of its cell, from row 28 down: the display prints the gap to
// the best split time across the upper half of the first icon's place.
constexpr double kArrowFoot = 60.0;
// Arm and head together reach 18 pixels from the elbow. At the gentlest bend, 25 degrees, the tip
// is about 16.3 pixels above it, near row 28.7; a longer arm or a higher elbow would push it into
// the upper half of the cell.
constexpr double kArrowElbow = 45.0;
constexpr double kArrowArm = 12.0;
constexpr int kArrowHead = 6;
constexpr double kArrowWidth = 6.0;

// Bend 0 leans 25 degrees from straight up and each further bend adds 17, so bend 7 is at 144
// degrees and points back down. The stem stands left of the cell's middle because every bend turns
// right.
void DrawBendArrow(Canvas& canvas, int left, int top, int bend)
{
    const double degrees = 25.0 + bend * 17.0;
    const double a = degrees * kPi / 180.0;
    const double x0 = left + 24.0;
    const double y0 = top + kArrowElbow;
    canvas.Line(x0, top + kArrowFoot, x0, y0, kArrowWidth, kWhiteInk);
    const double x1 = x0 + kArrowArm * std::sin(a);
    const double y1 = y0 - kArrowArm * std::cos(a);
    canvas.Line(x0, y0, x1, y1, kArrowWidth, kWhiteInk);
    // The head is drawn from the tip back as strokes across the arm's direction. The first is a
    // dot 6 pixels beyond the arm's end; the last, 1 pixel beyond it, reaches 4.5 pixels to either
    // side.
    for (int i = 0; i < kArrowHead; ++i) {
        const double along = kArrowHead - i;
        const double half = i * 0.9;
        const double cx = x1 + along * std::sin(a);
        const double cy = y1 - along * std::cos(a);
        canvas.Line(cx - half * std::cos(a), cy - half * std::sin(a), cx + half * std::cos(a), cy + half * std::sin(a),
                    1.5, kWhiteInk);
    }
}

Picture CallIcons()
{
    Canvas canvas(256, 128);
    // The bend number chooses the cell, so bend 0 goes to the bottom right and bend 7 to the top
    // left.
    for (int bend = 0; bend < kCallCells; ++bend)
        DrawBendArrow(canvas, kCallCellOrder[bend][0], kCallCellOrder[bend][1], bend);
    return canvas.picture();
}

Picture StartSign()
{
    Canvas canvas(128, 64);
    canvas.Panel(0, 0, 128, 64, 10, {20, 120, 40}, kWhiteInk);
    canvas.Text((128 - Canvas::TextWidth("GO!", 6)) / 2, 11, "GO!", 6, 6, kWhiteInk);
    return canvas.picture();
}

// --- Files ------------------------------------------------------------------------------------

std::filesystem::path DataPath(const std::string& dataFolder, std::string gamePath)
{
    // Game paths use backslashes, which are separators only on Windows. The path must be relative:
    // with a leading slash, the join would discard the data folder.
    std::replace(gamePath.begin(), gamePath.end(), '\\', '/');
    return std::filesystem::path(dataFolder) / gamePath;
}

bool WritePicture(const std::string& dataFolder, const std::string& gamePath, const Picture& picture)
{
    return WriteFileInFolders(DataPath(dataFolder, gamePath), picture.Bmp());
}

bool WriteCommonImages(const std::string& dataFolder)
{
    for (const char* folder : {kOsdLowCommonFolder, kOsdHighCommonFolder}) {
        // Compares the pointers, not the text. That works because the loop takes its values from
        // these very constants.
        const bool low = folder == kOsdLowCommonFolder;
        for (int i = 0; i < kOsdCommonImages; ++i) {
            // Both folders get the same pictures; only the vertical bar has a different file name
            // in the low one.
            const char* name = low && i == OSD_VBAR ? kOsdVerticalBarLow : kOsdCommonImage[i];
            if (!WritePicture(dataFolder, std::string(folder) + name, CommonImage(i)))
                return false;
        }
    }
    return true;
}

bool WriteGaugeImages(const std::string& dataFolder)
{
    // Both arrays, like kOsdClassFolder, are indexed by screen class and must keep the order of
    // OSD_SCREEN_CLASS.
    constexpr int kWidths[OSD_CLASSES] = {320, 512, 640, 800};
    constexpr int kHeights[OSD_CLASSES] = {240, 384, 480, 600};
    for (int c = 0; c < OSD_CLASSES; ++c) {
        const auto screen = static_cast<OSD_SCREEN_CLASS>(c);
        const std::string stem = kOsdClassFolder[c];
        if (!WritePicture(dataFolder, std::string(kOsdRevFolder) + stem + ".bmp", MakeModernGaugeSheet(c)) ||
            !WritePicture(dataFolder, std::string(kOsdClassicDialFolder) + stem + "a.bmp",
                          DialA(screen, kWidths[c], kHeights[c])) ||
            !WritePicture(dataFolder, std::string(kOsdClassicDialFolder) + stem + "b.bmp", DialB(screen)) ||
            !WritePicture(dataFolder, std::string(kOsdClassicDialFolder) + stem + "c.bmp",
                          DialC(screen, kWidths[c], kHeights[c])))
            return false;
    }
    for (const char* folder : {kOsdLowClassicFolder, kOsdHighClassicFolder}) {
        const bool low = folder == kOsdLowClassicFolder;
        if (!WritePicture(dataFolder, std::string(folder) + kOsdNeedleImage, Needle()))
            return false;
        for (int k = 0; k < kClassicWheelImages; ++k) {
            // Images numbered kClassicWheelFromLow and up are written to the low folder only. File
            // numbers start at 1, so k = 0 becomes clswhl01.bmp.
            if (!low && k + 1 >= kClassicWheelFromLow)
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "clswhl%02d.bmp", k + 1);
            if (!WritePicture(dataFolder, std::string(folder) + name, WheelImage(k)))
                return false;
        }
    }
    return true;
}

}  // namespace

Picture MakeModernGaugeSheet(int screenClass)
{
    const auto screen = static_cast<OSD_SCREEN_CLASS>(screenClass);
    const Size size = SheetSize(kModernGauge640, screen);
    Canvas canvas(size.width, size.height);
    // The panels are painted first because labels and segments go on top of them wherever their
    // rectangles overlap.
    for (OSD_MODERN_PIECE panel : {OSD_LOWER_PANEL, OSD_UPPER_PANEL}) {
        const QV_BLIT_RECT r = OsdGaugePiece(kModernGauge640[panel], screen).source;
        canvas.Panel(r.x, r.y, r.width, r.height, std::max(2, r.height / 8), kPanel, kPanelEdge);
    }
    DrawLabel(canvas, OsdGaugePiece(kModernGauge640[OSD_MILES_LABEL], screen).source, "MPH");
    DrawLabel(canvas, OsdGaugePiece(kModernGauge640[OSD_KILOMETRES_LABEL], screen).source, "KMH");
    for (int k = 0; k < kModernRevSegments; ++k) {
        // Relies on the rev segments standing one after another in kModernGauge640, starting at
        // OSD_REV_SEGMENT_0.
        const QV_BLIT_RECT r = OsdGaugePiece(kModernGauge640[OSD_REV_SEGMENT_0 + k], screen).source;
        canvas.Panel(r.x, r.y, r.width, r.height, 0, SegmentColour(k), Mix(SegmentColour(k), {0, 0, 0}, 0.4));
    }
    return canvas.picture();
}

Picture MakeCountdownPicture()
{
    struct Cell {
        int x;
        int width;
        const char* digit;
    };
    // The cells differ in width and have gaps between them: the 5 takes columns 0 to 43 and the 4
    // starts at 51.
    constexpr Cell kCells[] = {{0, 44, "5"}, {51, 50, "4"}, {104, 46, "3"}, {157, 47, "2"}, {213, 35, "1"}};
    Canvas canvas(256, 64);
    for (const Cell& cell : kCells) {
        // Whole-number scaling leaves some columns over, and half of them go to the left of the
        // digit to centre it in its cell.
        const int scaleX = cell.width / kDemoGlyphColumns;
        const int scaleY = 64 / kDemoGlyphRows;
        const int left = cell.x + (cell.width - kDemoGlyphColumns * scaleX) / 2;
        // The dark copy, two pixels right and down, has to be drawn before the yellow digit, or it
        // would cover it.
        canvas.Text(left + 2, 2, cell.digit, scaleX, scaleY, {90, 30, 10});
        canvas.Text(left, 0, cell.digit, scaleX, scaleY, {255, 215, 40});
    }
    return canvas.picture();
}

bool WriteOsdImages(const std::string& dataFolder)
{
    return WriteCommonImages(dataFolder) && WriteGaugeImages(dataFolder) &&
           WritePicture(dataFolder, kOsdCallIconImage, CallIcons()) &&
           WritePicture(dataFolder, kOsdStartSignImage, StartSign()) &&
           WritePicture(dataFolder, kOsdCountdownImage, MakeCountdownPicture());
}

}  // namespace mkdata
