// Images already loaded into memory made into 2D surfaces: uncompressed BMP images of 4, 8 or
// 24 bits and TIM images of 4 or 8 bits with a colour table, converted to the display's 8-bit
// palette or 16-bit colours. Every header, colour table and pixel row is checked against the
// image's size before it is read; a short or unsupported image is refused after its report.
#pragma once

#include "engine/sys/surf.h"

struct QV_TEXTURE_FORMAT;

// Surface conversion flags.
constexpr DWORD ITS_CREATE_SURFACE = 1;
constexpr DWORD ITS_LOG_CREATION = 8;
constexpr DWORD ITS_TEXTURE_DATA = 16;
constexpr DWORD ITS_KEY_COLOUR = 64;
constexpr DWORD ITS_KEEP_INDICES = 128;
// With the low texture detail on and the texture-reduce flag set, convert at a quarter (or half)
// of the size.
constexpr DWORD ITS_MAY_QUARTER = 256;
constexpr DWORD ITS_MAY_HALVE = 512;
constexpr DWORD ITS_KEY_COLOUR_8BIT = 1024;

// BMP layout: file header, then the information header at 14, the colour table at 54.
constexpr DWORD BMP_PIXEL_OFFSET_AT = 10;
constexpr DWORD BMP_WIDTH_AT = 18;
constexpr DWORD BMP_HEIGHT_AT = 22;
constexpr DWORD BMP_BIT_COUNT_AT = 28;
constexpr DWORD BMP_COMPRESSION_AT = 30;
constexpr DWORD BMP_COLOURS_USED_AT = 46;
constexpr DWORD BMP_COLOUR_TABLE_AT = 54;

// TIM flags: the pixel mode in the low two bits, and whether a colour table follows.
constexpr DWORD TIM_MODE_MASK = 3;
constexpr DWORD TIM_MODE_4BIT = 0;
constexpr DWORD TIM_MODE_8BIT = 1;
constexpr DWORD TIM_MODE_16BIT = 2;
constexpr DWORD TIM_MODE_24BIT = 3;
constexpr DWORD TIM_HAS_CLUT = 8;
constexpr DWORD TIM_HEADER_SIZE = 8;
constexpr DWORD TIM_BLOCK_HEADER_SIZE = 12;

// What a BMP header says, once it has been checked against the image's size.
struct BMP_IMAGE {
    int nWidth;
    int nHeight;
    int nBitDepth;
    int nColours;
    const BYTE* pColourTable;
    const BYTE* pPixels;
    // Bytes of one stored row as the converters take it: the width raised to a multiple of 4
    // pixels.
    DWORD uRowBytes;
};

// Reads and checks an uncompressed BMP of 4, 8 or 24 bits; each report is given the caller's
// name, a compressed image the caller's own text.
bool QvReadBmp(const void* image, DWORD size, const char* caller, const char* compressedReport, BMP_IMAGE* bmp);

// The surface (made here with ITS_CREATE_SURFACE, else the one given) or null. With
// ITS_TEXTURE_DATA the surface is a texture source surface and the pixels follow the device's
// standard texture format.
QV_SURFACE* QvImageToSurface(QV_SURFACE* surface, const void* image, DWORD size, DWORD flags);
BOOL QvTimToSurface(QV_SURFACE* surface, const void* image, DWORD size, DWORD flags);
// The 3D device's standard texture format that texture data is made in; none, after the caller's
// report, between a screen change and the next 3D set-up.
const QV_TEXTURE_FORMAT* QvStandardTextureFormat(const char* caller);
// Copies the pixels top-down into a packed buffer of width x height x depth / 8 bytes.
void ExtractPixels(const void* image, DWORD size, BYTE* destination, int depth, int width, int height);
// The palette that 8-bit images are mapped to on the software device.
void QvStorePalette(const PALETTEENTRY* palette);
// The software device's remap of an 8-bit image's indices onto the stored palette: index 0, the
// transparent one, stays 0; each of the first `count` colours from 1 on maps to the nearest of
// entries 1 to 255; the other indices (all of them for a count of 0) stay as they are.
void QvMapToStoredPalette(const PALETTEENTRY* colours, int count, BYTE remap[256]);
// Raised by the model loader while every image is to be converted at a quarter of its size.
void QvSetImageConversion(BOOL raised);
BOOL QvGetImageConversion();
// Set by the texture maker when it shrinks a texture; the shrinking flags of QvImageToSurface
// act only while it is set.
void QvSetTextureReduce(BOOL reduced);
