// A small 16-bit target with a depth buffer and a rasterizer context drawing into it, for the
// rasterizer tests.
#pragma once

#include "host/d3d/rasterizer.h"

#include <cstdint>
#include <string>
#include <vector>

// Low bits are cut off, not rounded, so close inputs compare equal: red 130 and red 135 both
// become 16. Channels must lie in 0 to 255, since a larger green or blue would spill into the
// field above.
constexpr std::uint16_t Rgb565(int r, int g, int b)
{
    return std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline D3DTLVERTEX Tl(float x, float y, float z = 0.5f, D3DCOLOR colour = 0xFFFFFFFF, float u = 0.0f,
                      float v = 0.0f, D3DCOLOR specular = 0xFF000000, float rhw = 1.0f)
{
    return D3DTLVERTEX{x, y, z, rhw, colour, specular, u, v};
}

// A small, fixed pseudo-random sequence for the randomised tests.
struct Lcg {
    std::uint32_t state;
    std::uint32_t Next()
    {
        // The lowest bits of a generator like this repeat after a few steps, so eight are dropped
        // and 24 remain.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * float(Next() & 0xFFFF) / 65535.0f; }
};

// The context points into this object's own vectors and map, so an instance must stay where it was
// built. Depth starts at 0xFFFF, the farthest value.
class RasterTarget {
public:
    RasterTarget(int width, int height, int bitsPerPixel = 16)
        : width_(width), height_(height), colour_(std::size_t(width) * height * 2, 0),
          depth_(std::size_t(width) * height, 0xFFFF)
    {
        // The pitch is in bytes: 40 pixels take 80 at 16 bits and 40 at 8 bits. The buffer is
        // sized for 16 bits either way, so an 8-bit target uses only its first half.
        context.colour = {colour_.data(), width * bitsPerPixel / 8, width, height, bitsPerPixel, &map};
        context.depth = {depth_.data(), width * 2, width, height};
        context.world = context.view = context.projection = IdentityMatrix();
        context.viewport = {sizeof(D3DVIEWPORT2), 0, 0, DWORD(width), DWORD(height), -1.0f, 1.0f, 2.0f, 2.0f,
                            0.0f, 1.0f};
        // With culling off, a test can list its vertices in either winding.
        context.state.cullMode = D3DCULL_NONE;
    }

    std::uint16_t Pixel(int x, int y) const { return colour16()[std::size_t(y) * width_ + x]; }
    std::uint8_t Index(int x, int y) const { return colour_[std::size_t(y) * width_ + x]; }
    std::uint16_t Depth(int x, int y) const { return depth_[std::size_t(y) * width_ + x]; }
    // Stored depths stay as they are, so a later depth-tested draw still meets those of earlier
    // draws.
    void Fill(std::uint16_t value) { std::fill(colour16(), colour16() + width_ * height_, value); }

    HRESULT Draw(D3DPRIMITIVETYPE type, const std::vector<D3DTLVERTEX>& v, DWORD flags = 0)
    {
        return rasterizer.DrawPrimitive(context, type, D3DVT_TLVERTEX, v.data(), DWORD(v.size()), flags);
    }

    // One row of text per pixel row: '#' where the pixel differs from background, '.' elsewhere.
    std::string Mask(std::uint16_t background) const
    {
        std::string s;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                s += Pixel(x, y) == background ? '.' : '#';
            }
            s += '\n';
        }
        return s;
    }

    RasterContext context;
    Rasterizer rasterizer;
    PaletteMap map;

private:
    std::uint16_t* colour16() { return reinterpret_cast<std::uint16_t*>(colour_.data()); }
    const std::uint16_t* colour16() const { return reinterpret_cast<const std::uint16_t*>(colour_.data()); }

    int width_, height_;
    std::vector<std::uint8_t> colour_;
    std::vector<std::uint16_t> depth_;
};
