// A texture as the rasterizer reads it: a locked surface's pixels in one of the four texel
// formats the engine makes, with its optional source colour key.
#pragma once

#include "host/win32/windef.h"

#include <array>
#include <cstdint>

enum class TexelFormat : std::uint8_t {
    Rgb565,
    Rgb555,
    Argb4444,
    Palette8,
};

struct RasterTexture {
    const void* pixels = nullptr;
    int pitch = 0; // bytes from one row to the next
    int width = 0;
    int height = 0;
    TexelFormat format = TexelFormat::Rgb565;
    const PALETTEENTRY* palette = nullptr; // 256 entries; Palette8 only
    // Texels whose stored value lies in keyLow..keyHigh are not drawn while colour keying is on.
    bool hasColourKey = false;
    std::uint32_t keyLow = 0;
    std::uint32_t keyHigh = 0;
};

// A texel expanded to 8 bits a channel: 0xAARRGGBB.
using Argb = std::uint32_t;

using TexturePalette = std::array<Argb, 256>;

// The same colours a channel at a time (red, green, blue), which the widest build looks up
// by byte permutes.
using PalettePlanes = std::array<std::array<std::uint8_t, 256>, 3>;

// True when the record describes readable pixels the rasterizer can sample safely.
bool IsUsableTexture(const RasterTexture& texture);

// The texture's palette expanded to opaque ARGB (all black when it has none).
void ExpandTexturePalette(const RasterTexture& texture, TexturePalette* out);

// The expanded colours split into their planes.
void SplitTexturePalette(const TexturePalette& colours, PalettePlanes* out);
