// Bitmap fonts from ".fon" files and the text printed with them: an 8-bit BMP glyph sheet with a
// header and a table of glyph rectangles after its pixel rows. Strings are measured, broken into
// lines at spaces and at '^', aligned and drawn glyph by glyph onto a surface, or, for a font
// made while the 3D device is set up, queued as polygon blits drawn over the next 3D frame.
#pragma once

#include "engine/3d/pblt.h"
#include "engine/sys/surf.h"

#include <cstddef>
#include <cstdint>

struct QV_FONT_CHAR {
    BYTE uCode;
    BYTE uUnused;
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    BYTE aUnused[6];
};
static_assert(sizeof(QV_FONT_CHAR) == 16);
static_assert(offsetof(QV_FONT_CHAR, x) == 2);
static_assert(offsetof(QV_FONT_CHAR, width) == 6);
static_assert(offsetof(QV_FONT_CHAR, height) == 8);

// The font header, directly after the sheet's pixel rows.
struct QV_FONT_HEADER {
    BYTE uVersion;
    std::int8_t nNumChars;
    BYTE aUnused[2];
    std::int32_t nHeight;
    std::int32_t nSpaceWidth;
    std::int32_t nHSpacing;
    std::int32_t nVSpacing;
    BYTE aUnused2[4];
};
static_assert(sizeof(QV_FONT_HEADER) == 24);
static_assert(offsetof(QV_FONT_HEADER, nNumChars) == 1);
static_assert(offsetof(QV_FONT_HEADER, nHeight) == 4);
static_assert(offsetof(QV_FONT_HEADER, nSpaceWidth) == 8);
static_assert(offsetof(QV_FONT_HEADER, nHSpacing) == 12);
static_assert(offsetof(QV_FONT_HEADER, nVSpacing) == 16);

constexpr BYTE QV_FONT_VERSION = 3;
// The sheet's palette is always taken as 256 entries: its rows start here.
constexpr DWORD QV_FONT_SHEET_ROWS_AT = 1078;
constexpr BYTE QV_FONT_NO_GLYPH = 255;
constexpr int QV_FONT_LINE_BUFFER = 200;

struct QV_TEXTURE;

struct QV_FONT {
    QV_TEXTURE* pTexture;
    BYTE uVersion;
    std::int8_t nNumChars;
    std::int32_t nHeight;
    std::int32_t nSpaceWidth;
    std::int32_t nHSpacing;
    std::int32_t nVSpacing;
    QV_FONT_CHAR* pChars;
    QV_SURFACE* pSurface;
    BYTE aCharMap[256];
};

// Alignment flags: bits 0-3 across each line, bits 4-7 down the whole block.
constexpr int TEXT_ALIGN_CENTRE = 2;
constexpr int TEXT_ALIGN_RIGHT = 3;
constexpr int TEXT_ALIGN_MIDDLE = 0x20;
constexpr int TEXT_ALIGN_BOTTOM = 0x30;

extern int gnLastTextWidth;
extern int gnLastTextWidthScaled;
// Up while a stage's loading screen shows its picture: a hardware device then draws its text
// by plain blits.
extern BOOL gboLoadingScreenUp;

int QvInitialiseFonts(int fonts);
// Builds the next font from a font file of size bytes; the font keeps no reference to it.
QV_FONT* QvCreateFont(const void* data, DWORD size, int flags);
BOOL QvCreateAndLoadFont(QV_FONT** font, const char* path);
void qvFreeFont();
int QvFontDestructor();
BOOL QvFontFileToFont(QV_FONT* font, const void* data, DWORD size, int flags);
QV_FONT_CHAR* QvGetFontGlyph(QV_FONT* font, int character);

int QvStringLength(const char* text, QV_FONT* font);
int QvStringLengthScaled(const char* text, QV_FONT* font);
int QvStringHeight(const char* text, QV_FONT* font);
int QvStringHeightScaled(const char* text, QV_FONT* font);

// Colours are red, green, blue, alpha; null means white.
int QvPrintText(int x, int y, const char* text, QV_FONT* font, QV_SURFACE* destination, const BYTE* colour,
                int flags);
int QvPrintTextLine(int x, int y, const char* line, QV_FONT* font, QV_SURFACE* destination, const BYTE* colour,
                    int flags);
BOOL QvDrawGlyph(char character, QV_SURFACE* destination, const BYTE* colour);
// x and y are 16.16 fractions of the screen; returns the next line's y as such a fraction.
int QvPrintTextScaled(int x, int y, const char* text, QV_FONT* font, QV_SURFACE* destination,
                      const BYTE* colour, int flags);
void QvSetTextBlitOrder(int order);
void QvSetTextOffset(const QV_RECT* clip);
