// A presented frame in 32-bit 0x00RRGGBB pixels, the placement of a 4:3 picture in a window,
// the window's size on a small desktop, and the 24-bit BMP file the headless frame dumps are written as.
#pragma once

#include "host/win32/windef.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct HostFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

constexpr int kHostMaxFrameSide = 4096;

// A frame as the game's surface held it: its rows, one after another, and for an 8-bit frame its
// palette; a copy that the frame's picture can be made from later.
struct HostSurfaceFrame {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<std::uint8_t> rows;
    std::array<PALETTEENTRY, 256> palette{};
};

// Refuses (false) a missing buffer, a size outside 1..4096, a pitch shorter than a row, a depth
// other than 8 or 16, and an 8-bit frame without a palette.
bool HostConvertFrame(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                      const PALETTEENTRY* palette, HostFrame* out);
// Keeps the frame's rows and palette as they stand, refusing what HostConvertFrame refuses.
bool HostCopySurfaceFrame(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                          const PALETTEENTRY* palette, HostSurfaceFrame* out);
bool HostConvertSurfaceFrame(const HostSurfaceFrame& surface, HostFrame* out);

struct HostViewRect {
    int x, y, width, height;
};

// The largest 4:3 rectangle centred in the window; with integer scaling, the frame enlarged by
// the largest whole factor that fits (at least 1).
HostViewRect HostLetterbox(int windowWidth, int windowHeight, int frameWidth, int frameHeight, bool integerScale);

struct HostSize {
    int width, height;
};

// A window's client size: the wanted size where the room the desktop leaves holds it, else the
// largest 4:3 size that fits the room; with integer scaling, the frame enlarged by the largest
// whole factor that fits (at least 1). A room with no area says nothing and keeps the wanted size.
HostSize HostFitWindow(HostSize wanted, HostSize room, HostSize frame, bool integerScale);

bool HostWriteBmp(const std::string& path, const HostFrame& frame);
