// The one display device behind DirectDraw: its modes, the mode shown, its video memory and the
// cooperative level that owns it.
#pragma once

#include "host/ddraw/ddraw.h"

#include <array>

struct DisplayMode {
    DWORD width;
    DWORD height;
    DWORD bitsPerPixel;
};

constexpr std::array<DisplayMode, 8> kDisplayModes = {{
    {320, 240, 8}, {512, 384, 8}, {640, 480, 8}, {800, 600, 8},
    {320, 240, 16}, {512, 384, 16}, {640, 480, 16}, {800, 600, 16},
}};
constexpr DisplayMode kDesktopMode = {640, 480, 16};
constexpr DWORD kRefreshRate = 60;
constexpr DWORD kVideoMemoryBytes = 8u * 1024u * 1024u;

struct DisplayCard {
    DisplayMode mode = kDesktopMode;
    DWORD videoMemoryBytes = kVideoMemoryBytes;
    DWORD videoBytesUsed = 0;
    IDirectDrawSurface* primary = nullptr;
    const IDirectDraw* exclusiveOwner = nullptr;
};

DisplayCard& TheDisplayCard();
bool IsDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);

// The shown mode's screen lives in video memory; what is left is what surfaces may take.
DWORD VideoMemoryTotal();
// Tests give the card less (or more) memory than it has, before the display is first examined.
void HostSetVideoMemory(DWORD bytes);
DWORD VideoMemoryFree();
bool ReserveVideoMemory(DWORD bytes);
void ReturnVideoMemory(DWORD bytes);

// 8 bits: palette-indexed; 16 bits: RGB 5-6-5.
DDPIXELFORMAT DisplayPixelFormat(DWORD bitsPerPixel);

// Hands a front buffer to the backend; an 8-bit screen without a palette shows grey levels.
void PresentScreen(const BYTE* pixels, LONG pitch, DWORD width, DWORD height, DWORD bitsPerPixel,
                   const PALETTEENTRY* palette);
