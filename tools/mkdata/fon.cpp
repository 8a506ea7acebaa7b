/*
 * Builds the demo fonts as bytes and paints the same lettering straight into pictures. The public
 * font makers all end in DemoFont, which draws the built-in 5 x 7 alphabet into the cells of an
 * 8-bit sheet, records where each glyph lies and hands both to MakeFon, which puts the header and
 * the glyph records behind the bitmap. PaintDemoText needs no sheet: it gives each inked pixel to
 * a callback. The alphabet is constant and no other state is shared, so no call depends on an
 * earlier one.
 */
#include "mkdata/fon.h"

#include "mkdata/bmp.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace mkdata {

namespace {

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;
// Must hold a glyph with its shadow, 6 columns by 8 rows, which fills the cell's height exactly. A
// taller glyph would run into the cell below.
constexpr int kCell = 8;
constexpr int kCellsAcross = 16;

// Each glyph is seven rows of five pixels, bit 4 the leftmost.
struct Glyph {
    char code;
    std::uint8_t rows[kGlyphRows];
};

// 60 glyphs, with neither small letters nor a space. DemoGlyphRows and DemoFont each map small
// letters to the capitals.
constexpr Glyph kAlphabet[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'"', {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}}, {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}}, {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}}, {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}}, {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {'@', {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}}, {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
};
constexpr int kAlphabetSize = static_cast<int>(std::size(kAlphabet));

// Copies the record as it lies in memory, so the struct's layout and byte order in this build
// become the file's format.
void PutRecord(std::vector<std::uint8_t>& out, const void* record, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> MakeFon(const FonSheet& sheet, const QV_FONT_HEADER& header,
                                  const std::vector<QV_FONT_CHAR>& glyphs)
{
    std::vector<std::uint8_t> out = MakeBmp(sheet.width, sheet.height, 8, sheet.palette, sheet.pixels);
    PutRecord(out, &header, sizeof header);
    for (const QV_FONT_CHAR& glyph : glyphs) {
        PutRecord(out, &glyph, sizeof glyph);
    }
    return out;
}

// Returns null for a character that isn't in the alphabet, such as a space; otherwise seven rows
// inside the constant table, which the caller doesn't own.
const std::uint8_t* DemoGlyphRows(char code)
{
    const char upper = code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A') : code;
    for (const Glyph& glyph : kAlphabet) {
        if (glyph.code == upper)
            return glyph.rows;
    }
    return nullptr;
}

// A character without a glyph still moves x on, so a space is a gap. Each font pixel becomes scale
// x scale calls of ink: at scale 2, columns 2 and 3 both read bit 3. Nothing is clipped here, so
// ink must cope with text that runs off its target.
void PaintDemoText(std::string_view text, int x, int y, int scale, const std::function<void(int x, int y)>& ink)
{
    for (const char code : text) {
        if (const std::uint8_t* rows = DemoGlyphRows(code)) {
            for (int row = 0; row < kDemoGlyphRows * scale; ++row)
                for (int column = 0; column < kDemoGlyphColumns * scale; ++column)
                    if ((rows[row / scale] >> (kDemoGlyphColumns - 1 - column / scale)) & 1)
                        ink(x + column, y + row);
        }
        x += (kDemoGlyphColumns + 1) * scale;
    }
}

int DemoTextWidth(std::string_view text, int scale)
{
    // Each character takes six font pixels, less the gap after the last: two at scale 2 give 24 -
    // 2 = 22. Empty text needs its own case, as the formula would give -scale.
    return text.empty() ? 0 : static_cast<int>(text.size()) * (kDemoGlyphColumns + 1) * scale - scale;
}

std::vector<std::uint8_t> MakeDemoFont(int scale, BYTE ink, PALETTEENTRY colour)
{
    return MakeDemoFont(scale, scale, ink, colour);
}

namespace {

// The glyph's columns that hold ink, first and one past the last, of the 5-column cell.
std::pair<int, int> InkColumns(const std::uint8_t* rows)
{
    // A bit is set here if any row inks that column. For ':' the mask is 0x0C, columns 1 and 2,
    // and the result is {1, 3}. Both loops leave at least one column, so a glyph without ink would
    // give {4, 5}.
    int mask = 0;
    for (int r = 0; r < kGlyphRows; ++r)
        mask |= rows[r];
    int first = 0;
    while (first < kGlyphColumns - 1 && !((mask >> (kGlyphColumns - 1 - first)) & 1))
        ++first;
    int end = kGlyphColumns;
    while (end > first + 1 && !((mask >> (kGlyphColumns - end)) & 1))
        --end;
    return {first, end};
}

// The shadow's palette index and colour, a dark grey that no texture key takes for transparent.
constexpr BYTE kShadowIndex = 255;
constexpr PALETTEENTRY kShadowColour = {16, 16, 16, 0};

// A shadowed font puts a shadow one font pixel right of and below each pixel of ink, where no ink
// lies: its glyphs grow by that pixel and their spacing shrinks by it, so that lines keep their
// length.
std::vector<std::uint8_t> DemoFont(int scaleX, int scaleY, BYTE ink, PALETTEENTRY colour, bool narrowPunctuation,
                                   bool shadowed)
{
    const int cellX = kCell * scaleX;
    const int cellY = kCell * scaleY;
    // Rounds up, so a part-filled last row gets its cells: (60 + 15) / 16 = 4.
    const int rowsOfCells = (kAlphabetSize + kCellsAcross - 1) / kCellsAcross;
    FonSheet sheet{kCellsAcross * cellX, rowsOfCells * cellY, std::vector<PALETTEENTRY>(256, PALETTEENTRY{}), {}};
    // Index 0 is the sheet's background, so ink must not be 0. With a shadow it must not be 255
    // either, because the shadow's colour is stored there next.
    sheet.palette[ink] = colour;
    if (shadowed)
        sheet.palette[kShadowIndex] = kShadowColour;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, 0);
    std::vector<QV_FONT_CHAR> glyphs;
    for (int g = 0; g < kAlphabetSize; ++g) {
        const int left = (g % kCellsAcross) * cellX;
        const int top = (g / kCellsAcross) * cellY;
        // Narrow punctuation keeps its columns one pixel wide, with a blank column either side.
        const bool narrow = narrowPunctuation && (kAlphabet[g].code == ':' || kAlphabet[g].code == '.');
        const int glyphScaleX = narrow ? 1 : scaleX;
        const auto inked = [&](int x, int y) {
            // The bounds come first because the shadow test asks left of and above the glyph: at
            // scale 2, -1 / 2 is 0 and would read the first column.
            return x >= 0 && y >= 0 && x < kGlyphColumns * glyphScaleX && y < kGlyphRows * scaleY &&
                   ((kAlphabet[g].rows[y / scaleY] >> (kGlyphColumns - 1 - x / glyphScaleX)) & 1);
        };
        const int shadowX = shadowed ? glyphScaleX : 0;
        const int shadowY = shadowed ? scaleY : 0;
        for (int y = 0; y < kGlyphRows * scaleY + shadowY; ++y) {
            for (int x = 0; x < kGlyphColumns * glyphScaleX + shadowX; ++x) {
                BYTE& pixel = sheet.pixels[static_cast<std::size_t>(top + y) * sheet.width + left + x];
                if (inked(x, y))
                    pixel = ink;
                else if (shadowed && inked(x - shadowX, y - shadowY))
                    pixel = kShadowIndex;
            }
        }
        QV_FONT_CHAR glyph{};
        glyph.uCode = static_cast<BYTE>(kAlphabet[g].code);
        // For ':' and '.' first is 1 and end is 3, so with the margins the record starts at the
        // cell's left edge and is 4 pixels wide at any scale, against 15 for a plain glyph at
        // scale 3. A narrow glyph with ink in column 0 would start in the cell before.
        const auto [first, end] = narrow ? InkColumns(kAlphabet[g].rows) : std::pair<int, int>{0, kGlyphColumns};
        const int margin = narrow ? 1 : 0;
        glyph.x = static_cast<std::int16_t>(left + first - margin);
        glyph.y = static_cast<std::int16_t>(top);
        glyph.width = static_cast<std::int16_t>((narrow ? end - first + 2 * margin : kGlyphColumns * scaleX) + shadowX);
        glyph.height = static_cast<std::int16_t>(kGlyphRows * scaleY + shadowY);
        glyphs.push_back(glyph);
        // Small letters get records of their own that point at the capital's pixels. That makes 60
        // + 26 = 86 records; the count goes into a signed byte, so the limit is 127.
        if (glyph.uCode >= 'A' && glyph.uCode <= 'Z') {
            glyph.uCode = static_cast<BYTE>(glyph.uCode - 'A' + 'a');
            glyphs.push_back(glyph);
        }
    }
    QV_FONT_HEADER header{};
    header.uVersion = QV_FONT_VERSION;
    header.nNumChars = static_cast<std::int8_t>(glyphs.size());
    header.nHeight = kGlyphRows * scaleY;
    header.nSpaceWidth = 4 * scaleX;
    // Glyph width plus spacing is six font pixels either way, 5 + 1 plain and 6 + 0 shadowed, the
    // same step as in PaintDemoText.
    header.nHSpacing = shadowed ? 0 : scaleX;
    header.nVSpacing = 2 * scaleY;
    return MakeFon(sheet, header, glyphs);
}

}  // namespace

std::vector<std::uint8_t> MakeDemoFont(int scaleX, int scaleY, BYTE ink, PALETTEENTRY colour)
{
    return DemoFont(scaleX, scaleY, ink, colour, false, false);
}

std::vector<std::uint8_t> MakeDemoClockFont(int scale, BYTE ink, PALETTEENTRY colour)
{
    return DemoFont(scale, scale, ink, colour, true, false);
}

std::vector<std::uint8_t> MakeDemoShadowedFont(int scale, BYTE ink, PALETTEENTRY colour)
{
    return DemoFont(scale, scale, ink, colour, false, true);
}

}  // namespace mkdata
