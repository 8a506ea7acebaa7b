// GDI as the debug text uses it: a device context over a DirectDraw surface's pixels, fonts
// made by CreateFont and text drawn with TextOut. Every font draws one small built-in bitmap
// alphabet of our own, scaled up to the asked height; bold fonts draw each stroke twice.
#pragma once

#include "host/win32/windef.h"

using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}

struct HFONT__;
using HFONT = HFONT__*;
using HGDIOBJ = void*;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Font weights, character sets and precisions.
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD OUT_TT_ONLY_PRECIS = 7;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

// height is the cell height in pixels (a negative value is taken by its size; 0 takes the
// default of 16; at most 1024). The width, angles, styles, precisions and face name are not looked at: every
// font draws the built-in alphabet. Null when every font slot is taken.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// Only fonts are selected; returns the font selected before (null for the default font).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Frees a font; a device context that still has it selected draws with the default font.
BOOL DeleteObject(HGDIOBJ object);
COLORREF SetTextColor(HDC dc, COLORREF colour);
// The background is never painted, whatever the mode: the callers all ask for a transparent one.
int SetBkMode(HDC dc, int mode);
// Draws the characters with the top of the cell at y; pixels outside the surface are dropped.
// Lower-case letters draw as capitals, characters without a glyph as spaces.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length);

// For the DirectDraw stand-in: the pixels a surface's device context draws into. An 8-bit
// surface's colours are matched to the palette (256 entries) or, without one, packed 3-3-2.
struct GdiPixels {
    BYTE* pixels;
    LONG pitch;
    DWORD width;
    DWORD height;
    DWORD bitsPerPixel;
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
    const PALETTEENTRY* palette;
};

HDC HostCreateSurfaceDC(const GdiPixels& target);
void HostDeleteSurfaceDC(HDC dc);
