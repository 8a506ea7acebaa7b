// Writer of ".fon" bitmap fonts: an 8-bit BMP glyph sheet with a 256-entry palette, the 24-byte
// font header directly after its pixel rows, then one 16-byte record per glyph. The demo fonts
// draw their sheets from a 5x7 alphabet of our own, capitals and digits with punctuation;
// lower-case letters share the capitals' rectangles.
#pragma once

#include "engine/sys/text.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace mkdata {

struct FonSheet {
    int width;
    int height;
    // 256 entries.
    std::vector<PALETTEENTRY> palette;
    // One index a pixel, top row first.
    std::vector<std::uint8_t> pixels;
};

std::vector<std::uint8_t> MakeFon(const FonSheet& sheet, const QV_FONT_HEADER& header,
                                  const std::vector<QV_FONT_CHAR>& glyphs);

constexpr int kDemoGlyphColumns = 5;
constexpr int kDemoGlyphRows = 7;
// The seven rows of a glyph of the demo alphabet, bit 4 the leftmost pixel; lower-case letters
// give the capitals' rows; null for a character the alphabet lacks.
const std::uint8_t* DemoGlyphRows(char code);
// Words in the demo alphabet at scale times its size, glyphs one glyph column apart: `ink` is
// called for every pixel of them, from their top left corner at (x, y). Characters the alphabet
// lacks leave a gap.
void PaintDemoText(std::string_view text, int x, int y, int scale, const std::function<void(int x, int y)>& ink);
int DemoTextWidth(std::string_view text, int scale);

// A font of the demo alphabet at scale times its 5x7 size, drawn in palette index ink of the
// given colour (index 0 is transparent).
std::vector<std::uint8_t> MakeDemoFont(int scale, BYTE ink, PALETTEENTRY colour);
// The same drawn narrow or tall: scaleX times as wide and scaleY times as tall.
std::vector<std::uint8_t> MakeDemoFont(int scaleX, int scaleY, BYTE ink, PALETTEENTRY colour);
// A clock's font at scale: the digits in full cells; ':' and '.' one pixel a column, as tall as
// the digits, with a blank column either side, to fit between digits set close.
std::vector<std::uint8_t> MakeDemoClockFont(int scale, BYTE ink, PALETTEENTRY colour);
// The font at scale with a dark shadow one font pixel right of and below its ink (palette index
// 255), which keeps it readable over a bright scene; it spaces its glyphs as the plain font does.
std::vector<std::uint8_t> MakeDemoShadowedFont(int scale, BYTE ink, PALETTEENTRY colour);

}  // namespace mkdata
