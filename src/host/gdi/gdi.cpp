/*
 * Draws text straight into a surface's pixel memory with one built-in 5 by 7 bitmap alphabet,
 * behind GDI-style calls. HostCreateSurfaceDC wraps the pixels in a SurfaceDC and lists it in
 * gSurfaceDCs, where the other calls look a handle up before they use it. CreateFont hands out
 * slots of gFonts, and SelectObject stores one in the device context. TextOut then turns the text
 * colour into a single pixel value and paints a square block for each set bit of a glyph. Both
 * lists are shared and have no lock, so calls must not overlap.
 */
#include "host/gdi/gdi.h"

#include "host/win32/window.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

struct HFONT__ {
    // A freed slot keeps its old height and weight, so this flag has to be tested before they are
    // used.
    bool inUse;
    int height;
    bool bold;
};

namespace {

// A surface's device context. The window's paint context is another kind of HDC, so a handle is
// only taken for one of these while it is in the list of those handed out.
struct SurfaceDC {
    // The context points at the surface's pixels and doesn't free them, so they must outlive it.
    GdiPixels target;
    std::array<PALETTEENTRY, 256> palette;
    // When false, an 8-bit surface gets 3-3-2 values and the entries above are not read.
    bool hasPalette;
    // Red in the low byte, then green, then blue; the top byte is kept zero.
    COLORREF textColour;
    // Kept so that SetBkMode can return the previous mode; drawing doesn't read it.
    int backgroundMode;
    // Null stands for the default font. A slot can be freed while it is still selected here.
    HFONT font;
};

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// A glyph and the gap after it and below it.
constexpr int kCellWidth = kGlyphWidth + 1;
constexpr int kCellHeight = kGlyphHeight + 1;
constexpr int kDefaultFontHeight = 16;
// Taller fonts are drawn at this height.
constexpr long kMaxFontHeight = 1024;
constexpr int kFontSlots = 16;
constexpr char kFirstGlyph = ' ';
constexpr char kLastGlyph = '_';
// A 16-bit surface that names no masks is taken as 5-6-5.
constexpr DWORD kRed565 = 0xF800;
constexpr DWORD kGreen565 = 0x07E0;
constexpr DWORD kBlue565 = 0x001F;

// Columns left to right, bit 0 the top row.
constexpr std::uint8_t kAlphabet[][kGlyphWidth] = {
    {0x00, 0x00, 0x00, 0x00, 0x00},  // ' '
    {0x00, 0x00, 0x5F, 0x00, 0x00},  // '!'
    {0x00, 0x03, 0x00, 0x03, 0x00},  // '"'
    {0x22, 0x7F, 0x22, 0x7F, 0x22},  // '#'
    {0x24, 0x2A, 0x7F, 0x2A, 0x12},  // '$'
    {0x23, 0x13, 0x08, 0x64, 0x62},  // '%'
    {0x36, 0x49, 0x56, 0x20, 0x50},  // '&'
    {0x00, 0x00, 0x03, 0x00, 0x00},  // "'"
    {0x00, 0x1C, 0x22, 0x41, 0x00},  // '('
    {0x00, 0x41, 0x22, 0x1C, 0x00},  // ')'
    {0x2A, 0x1C, 0x3E, 0x1C, 0x2A},  // '*'
    {0x08, 0x08, 0x3E, 0x08, 0x08},  // '+'
    {0x00, 0x50, 0x30, 0x00, 0x00},  // ','
    {0x08, 0x08, 0x08, 0x08, 0x08},  // '-'
    {0x00, 0x60, 0x60, 0x00, 0x00},  // '.'
    {0x60, 0x10, 0x08, 0x04, 0x03},  // '/'
    {0x3E, 0x51, 0x49, 0x45, 0x3E},  // '0'
    {0x00, 0x42, 0x7F, 0x40, 0x00},  // '1'
    {0x62, 0x51, 0x49, 0x49, 0x46},  // '2'
    {0x41, 0x49, 0x49, 0x49, 0x36},  // '3'
    {0x18, 0x14, 0x12, 0x7F, 0x10},  // '4'
    {0x27, 0x45, 0x45, 0x45, 0x39},  // '5'
    {0x3C, 0x4A, 0x49, 0x49, 0x30},  // '6'
    {0x01, 0x71, 0x09, 0x05, 0x03},  // '7'
    {0x36, 0x49, 0x49, 0x49, 0x36},  // '8'
    {0x06, 0x49, 0x49, 0x29, 0x1E},  // '9'
    {0x00, 0x36, 0x36, 0x00, 0x00},  // ':'
    {0x00, 0x56, 0x36, 0x00, 0x00},  // ';'
    {0x00, 0x08, 0x14, 0x22, 0x41},  // '<'
    {0x14, 0x14, 0x14, 0x14, 0x14},  // '='
    {0x41, 0x22, 0x14, 0x08, 0x00},  // '>'
    {0x02, 0x01, 0x51, 0x09, 0x06},  // '?'
    {0x3E, 0x41, 0x5D, 0x55, 0x0E},  // '@'
    {0x7C, 0x12, 0x11, 0x12, 0x7C},  // 'A'
    {0x7F, 0x49, 0x49, 0x49, 0x36},  // 'B'
    {0x3E, 0x41, 0x41, 0x41, 0x41},  // 'C'
    {0x7F, 0x41, 0x41, 0x22, 0x1C},  // 'D'
    {0x7F, 0x49, 0x49, 0x41, 0x41},  // 'E'
    {0x7F, 0x09, 0x09, 0x01, 0x01},  // 'F'
    {0x3E, 0x41, 0x49, 0x49, 0x39},  // 'G'
    {0x7F, 0x08, 0x08, 0x08, 0x7F},  // 'H'
    {0x00, 0x41, 0x7F, 0x41, 0x00},  // 'I'
    {0x20, 0x40, 0x41, 0x3F, 0x01},  // 'J'
    {0x7F, 0x08, 0x14, 0x22, 0x41},  // 'K'
    {0x7F, 0x40, 0x40, 0x40, 0x40},  // 'L'
    {0x7F, 0x02, 0x0C, 0x02, 0x7F},  // 'M'
    {0x7F, 0x02, 0x04, 0x08, 0x7F},  // 'N'
    {0x3E, 0x41, 0x41, 0x41, 0x3E},  // 'O'
    {0x7F, 0x09, 0x09, 0x09, 0x06},  // 'P'
    {0x3E, 0x41, 0x51, 0x21, 0x5E},  // 'Q'
    {0x7F, 0x09, 0x19, 0x29, 0x46},  // 'R'
    {0x46, 0x49, 0x49, 0x49, 0x31},  // 'S'
    {0x01, 0x01, 0x7F, 0x01, 0x01},  // 'T'
    {0x3F, 0x40, 0x40, 0x40, 0x3F},  // 'U'
    {0x07, 0x18, 0x60, 0x18, 0x07},  // 'V'
    {0x7F, 0x20, 0x18, 0x20, 0x7F},  // 'W'
    {0x41, 0x22, 0x1C, 0x22, 0x41},  // 'X'
    {0x01, 0x02, 0x7C, 0x02, 0x01},  // 'Y'
    {0x61, 0x51, 0x4D, 0x43, 0x41},  // 'Z'
    {0x00, 0x7F, 0x41, 0x41, 0x00},  // '['
    {0x03, 0x04, 0x08, 0x10, 0x60},  // '\\'
    {0x00, 0x41, 0x41, 0x7F, 0x00},  // ']'
    {0x04, 0x02, 0x01, 0x02, 0x04},  // '^'
    {0x40, 0x40, 0x40, 0x40, 0x40},  // '_'
};
// The range runs from 32 to 95, which makes 64 rows. Widening it without adding glyphs stops the
// build instead of letting GlyphOf read past the table.
static_assert(std::size(kAlphabet) == kLastGlyph - kFirstGlyph + 1);

// A slot's address is the font's handle, so the slots must stay where they are while fonts come
// and go.
std::array<HFONT__, kFontSlots> gFonts{};
// Each context is owned by this list from its creation until HostDeleteSurfaceDC erases and
// deletes it.
std::vector<SurfaceDC*> gSurfaceDCs;

// The font a device context draws with before another is selected.
constexpr HFONT__ kDefaultFont = {true, kDefaultFontHeight, false};

// Gives the five column bytes of a character. 'a' is first turned into 'A', which is row 65 - 32 =
// 33 of the table.
const std::uint8_t* GlyphOf(char character)
{
    if (character >= 'a' && character <= 'z')
        character = static_cast<char>(character - 'a' + 'A');
    // Also catches bytes above 127, whether char is signed (negative) or not.
    if (character < kFirstGlyph || character > kLastGlyph)
        return kAlphabet[0];
    return kAlphabet[character - kFirstGlyph];
}

// A channel of 0..255 scaled into the bits of a mask.
DWORD PackChannel(BYTE value, DWORD mask)
{
    // A zero mask has no lowest set bit, so the search below would not end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // The mask moved down to bit 0 is also the channel's largest value, provided its bits are
    // contiguous: 0x07E0 gives 63.
    const DWORD top = mask >> shift;
    // Adding 127 rounds to the nearest step. For 200 in mask 0x07E0: (200 * 63 + 127) / 255 = 49,
    // moved up by 5 bits to 0x0620.
    return ((value * top + 127) / 255) << shift;
}

// Compares squared distances in RGB over all 256 entries. On a tie the lowest index stays, because
// a later entry has to be strictly nearer.
BYTE NearestPaletteIndex(const std::array<PALETTEENTRY, 256>& palette, BYTE red, BYTE green, BYTE blue)
{
    int best = 0;
    // Negative means nothing has been compared yet, so entry 0 is taken whatever its distance.
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = palette[i].peRed - red;
        const long dg = palette[i].peGreen - green;
        const long db = palette[i].peBlue - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<BYTE>(best);
}

// Turns the text colour into the value stored for one pixel. TextOut calls it once per string, so
// the palette search isn't repeated for each block.
DWORD PixelValue(const SurfaceDC& dc)
{
    const BYTE red = static_cast<BYTE>(dc.textColour);
    const BYTE green = static_cast<BYTE>(dc.textColour >> 8);
    const BYTE blue = static_cast<BYTE>(dc.textColour >> 16);
    if (dc.target.bitsPerPixel != 8) {
        const GdiPixels& t = dc.target;
        // One mask that is set is enough to use the surface's own; a channel whose mask is then
        // zero adds nothing to the pixel.
        const bool named = (t.redMask | t.greenMask | t.blueMask) != 0;
        return PackChannel(red, named ? t.redMask : kRed565) | PackChannel(green, named ? t.greenMask : kGreen565) |
               PackChannel(blue, named ? t.blueMask : kBlue565);
    }
    if (dc.hasPalette)
        return NearestPaletteIndex(dc.palette, red, green, blue);
    // Keeps the top 3 bits of red, 3 of green and 2 of blue: 255, 128, 64 becomes 0xE0 | 0x10 |
    // 0x01 = 0xF1.
    return (red & 0xE0u) | ((green & 0xE0u) >> 3) | (blue >> 6);
}

// Paints a square of size pixels, cut to the surface on all four sides, so callers may pass
// positions that are partly or wholly outside it.
void FillBlock(const GdiPixels& target, long left, long top, long size, DWORD value)
{
    const DWORD bytes = target.bitsPerPixel / 8;
    const long right = std::min<long>(left + size, static_cast<long>(target.width));
    const long bottom = std::min<long>(top + size, static_cast<long>(target.height));
    for (long y = std::max(top, 0L); y < bottom; ++y) {
        // Rows lie pitch bytes apart, which may be more than width times the pixel size.
        BYTE* row = target.pixels + y * target.pitch;
        for (long x = std::max(left, 0L); x < right; ++x) {
            // Writes the low byte first, as many bytes as the pixel has: 0xF81F on a 16-bit
            // surface is stored as 1F F8.
            for (DWORD i = 0; i < bytes; ++i)
                row[x * bytes + i] = static_cast<BYTE>(value >> (8 * i));
        }
    }
}

// Compares the handle as an address and doesn't read through it, so another kind of HDC, or one
// already deleted, is looked up without touching its memory.
SurfaceDC* SurfaceDCOf(HDC dc)
{
    const auto found = std::find(gSurfaceDCs.begin(), gSurfaceDCs.end(), reinterpret_cast<SurfaceDC*>(dc));
    return found != gSurfaceDCs.end() ? *found : nullptr;
}

// A font slot, taken or free, or null for any other object.
HFONT__* FontSlotOf(HGDIOBJ object)
{
    for (HFONT__& font : gFonts) {
        if (&font == object)
            return &font;
    }
    return nullptr;
}

}  // namespace

// Takes the first free slot. A height of -24 gives 24, 5000 gives 1024 and 0 gives 16; a weight of
// 700 or more makes the font bold.
HFONT CreateFont(int height, int, int, int, int weight, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                 LPCSTR)
{
    for (HFONT__& font : gFonts) {
        if (font.inUse)
            continue;
        const long size = std::min(std::labs(static_cast<long>(height)), kMaxFontHeight);
        font = {true, size == 0 ? kDefaultFontHeight : static_cast<int>(size), weight >= FW_BOLD};
        return &font;
    }
    return nullptr;
}

// Brushes have nothing to paint on: selecting one hands back the null brush.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (dc == nullptr || object == nullptr)
        return nullptr;
    // The object is sorted out before the device context, so anything that isn't a font slot gets
    // the null brush even when dc isn't a surface's.
    HFONT__* font = FontSlotOf(object);
    if (font == nullptr)
        return GetStockObject(NULL_BRUSH);
    SurfaceDC* surfaceDC = SurfaceDCOf(dc);
    if (surfaceDC == nullptr || !font->inUse)
        return nullptr;
    HFONT before = surfaceDC->font;
    surfaceDC->font = font;
    return before;
}

// Frees a font by marking its slot; contexts that hold it are not searched. Other objects that
// aren't null are accepted without doing anything, and a font already freed gives FALSE.
BOOL DeleteObject(HGDIOBJ object)
{
    HFONT__* font = FontSlotOf(object);
    if (font == nullptr)
        return object != nullptr ? TRUE : FALSE;
    if (!font->inUse)
        return FALSE;
    font->inUse = false;
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    SurfaceDC* surfaceDC = SurfaceDCOf(dc);
    if (surfaceDC == nullptr)
        return CLR_INVALID;
    const COLORREF before = surfaceDC->textColour;
    // Dropping the top byte means a stored colour can't equal CLR_INVALID, so the value returned
    // later isn't mistaken for a failure.
    surfaceDC->textColour = colour & 0x00FFFFFF;
    return before;
}

int SetBkMode(HDC dc, int mode)
{
    SurfaceDC* surfaceDC = SurfaceDCOf(dc);
    // Returning 0 marks a failure clearly, since the two modes are 1 and 2.
    if (surfaceDC == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int before = surfaceDC->backgroundMode;
    surfaceDC->backgroundMode = mode;
    return before;
}

// Walks the string cell by cell and paints each set glyph bit as a block of scale by scale pixels.
// A length of 0 succeeds and draws nothing.
BOOL TextOut(HDC handle, int x, int y, LPCSTR text, int length)
{
    SurfaceDC* dc = SurfaceDCOf(handle);
    if (dc == nullptr || text == nullptr || length < 0)
        return FALSE;
    // The slot is tested at each call, because the font may have been deleted since it was
    // selected.
    const HFONT__& font = dc->font != nullptr && dc->font->inUse ? *dc->font : kDefaultFont;
    // Glyphs grow in whole steps. Height 20 gives scale 2, a 16-pixel cell placed 2 pixels down
    // and an advance of 12, or 13 in bold. Heights below 8 still draw at scale 1.
    const int scale = std::max(1, font.height / kCellHeight);
    const long top = y + (font.height - kCellHeight * scale) / 2;
    const int advance = kCellWidth * scale + (font.bold ? 1 : 0);
    const DWORD value = PixelValue(*dc);
    long left = x;
    for (int i = 0; i < length; ++i, left += advance) {
        const std::uint8_t* glyph = GlyphOf(text[i]);
        for (int column = 0; column < kGlyphWidth; ++column) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                if ((glyph[column] & (1u << row)) == 0)
                    continue;
                const long blockX = left + column * scale;
                const long blockY = top + row * scale;
                FillBlock(dc->target, blockX, blockY, scale, value);
                // The second stroke lies one pixel to the right at any scale, which is why the
                // bold advance is one pixel longer.
                if (font.bold)
                    FillBlock(dc->target, blockX + 1, blockY, scale, value);
            }
        }
    }
    return TRUE;
}

// Starts with black text, the opaque mode and the default font. A palette, when given, must hold
// 256 entries, as that many are copied.
HDC HostCreateSurfaceDC(const GdiPixels& target)
{
    auto* dc = new SurfaceDC{target, {}, target.palette != nullptr, RGB(0, 0, 0), OPAQUE, nullptr};
    if (target.palette != nullptr)
        std::memcpy(dc->palette.data(), target.palette, sizeof(PALETTEENTRY) * dc->palette.size());
    // Drawing uses the copy, so the caller's palette needn't outlive this call and later changes
    // to it don't show here.
    dc->target.palette = nullptr;
    gSurfaceDCs.push_back(dc);
    return reinterpret_cast<HDC>(dc);
}

// Ignores a handle that isn't in the list. The selected font's slot stays taken, and so do the
// surface's pixels, which belong elsewhere.
void HostDeleteSurfaceDC(HDC handle)
{
    SurfaceDC* dc = SurfaceDCOf(handle);
    if (dc == nullptr)
        return;
    gSurfaceDCs.erase(std::find(gSurfaceDCs.begin(), gSurfaceDCs.end(), dc));
    delete dc;
}
