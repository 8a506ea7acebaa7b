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

// True when the record describes readable pixels the rasterizer can sample safely.
bool IsUsableTexture(const RasterTexture& texture);

// The texture's palette expanded to opaque ARGB (all black when it has none).
void ExpandTexturePalette(const RasterTexture& texture, TexturePalette* out);

inline Argb Expand565(std::uint32_t p)
{
    std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

inline Argb Expand555(std::uint32_t p)
{
    std::uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

inline Argb Expand4444(std::uint32_t p)
{
    std::uint32_t a = (p >> 12) & 15, r = (p >> 8) & 15, g = (p >> 4) & 15, b = p & 15;
    return (a * 17u) << 24 | (r * 17u) << 16 | (g * 17u) << 8 | (b * 17u);
}

inline Argb DecodeTexel(TexelFormat format, std::uint32_t raw, const TexturePalette& palette)
{
    switch (format) {
    case TexelFormat::Rgb565: return Expand565(raw);
    case TexelFormat::Rgb555: return Expand555(raw);
    case TexelFormat::Argb4444: return Expand4444(raw);
    case TexelFormat::Palette8: return palette[raw & 0xFF];
    }
    return 0;
}

// Texel coordinate i brought inside 0..size-1 by clamping or by repeating.
inline int AddressTexel(int i, int size, bool clamp)
{
    if (clamp) {
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    }
    if ((size & (size - 1)) == 0) {
        return i & (size - 1);
    }
    int m = i % size;
    return m < 0 ? m + size : m;
}
