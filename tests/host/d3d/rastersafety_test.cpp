/*
 * Runs 2000 pseudo-random draws through one rasterizer and then scans the borders of the buffers
 * they were aimed at. Each turn builds a new context over the same 16-bit, 8-bit and depth
 * buffers, picks viewport, state, texture and vertices from a seeded generator, and draws either
 * screen-space or lit vertices. Nothing is cleared between draws, so one scan at the end covers
 * them all. Adding or removing a call to the generator changes every draw after it.
 */
#include "host/d3d/rasterizer.h"

#include "host/d3d/rasterfixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Random draws of every kind, with wild coordinates among them, into a target framed by guard
// pixels: nothing may be written outside the target.

// Mostly ordinary coordinates, now and then one of the values that break naive arithmetic.
float WildCoordinate(Lcg& rng)
{
    // NaN fails every ordered comparison, and infinity and 1e30 do not fit an int, so bounds
    // checks have to hold before a conversion to integer.
    constexpr float kWild[] = {0.0f, -1e30f, 1e30f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), 1e-30f, 20000.0f, -20000.0f};
    if (rng.Next() % 16 == 0) {
        return kWild[rng.Next() % 8];
    }
    // Gives -50 to 49.95 in steps of 0.05, which straddles the 24 x 20 target. The cast comes
    // before the subtraction so that small values go negative instead of wrapping.
    return float(int(rng.Next() % 2000) - 1000) / 20.0f;
}

constexpr int kW = 24, kH = 20, kGuard = 8;
constexpr std::uint16_t kSentinel = 0xA5A5;

TEST(RasterSafety, WildDrawsNeverWriteOutsideTheTargets)
{
    // Counted in pixels: 24 + 2 * 8 = 40. The targets take their pitch in bytes, hence pitch * 2
    // for the 16-bit buffers below.
    const int pitch = kW + 2 * kGuard;
    std::vector<std::uint16_t> colour(std::size_t(pitch) * (kH + 2 * kGuard), kSentinel);
    std::vector<std::uint16_t> depth(colour.size(), kSentinel);
    std::vector<std::uint8_t> indexed(colour.size(), 0xA5);
    // Skips eight guard rows and eight guard columns: element 8 * 40 + 8 = 328 is the target's
    // pixel (0, 0).
    auto inner = [&](auto& buffer) { return buffer.data() + kGuard * pitch + kGuard; };

    std::array<PALETTEENTRY, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[i] = {BYTE(i), BYTE(i * 3), BYTE(255 - i), 0};
    }
    PaletteMap map;
    map.Update(palette.data());
    // 5 x 3 is no power of two either way, so wrapping cannot be done with a bit mask. In the
    // first texture every texel equals the key, so keying drops all of it; in the third every
    // index is 7 and the key is 0, so none is dropped.
    std::vector<std::uint16_t> texels16(5 * 3, 0x1234);
    std::vector<std::uint8_t> texels8(5 * 3, 7);
    RasterTexture textures[] = {
        {texels16.data(), 10, 5, 3, TexelFormat::Rgb565, nullptr, true, 0x1234, 0x1234},
        {texels16.data(), 10, 5, 3, TexelFormat::Argb4444},
        {texels8.data(), 5, 5, 3, TexelFormat::Palette8, palette.data(), true, 0, 0},
    };

    // Shared by all the draws, so whatever one draw leaves behind in it meets the next draw's
    // different state.
    Rasterizer rasterizer;
    Lcg rng{7};
    for (int draw = 0; draw < 2000; ++draw) {
        RasterContext c;
        bool eightBit = rng.Next() % 3 == 0;
        c.colour = eightBit ? ColourTarget{inner(indexed), pitch, kW, kH, 8, &map}
                            : ColourTarget{inner(colour), pitch * 2, kW, kH, 16, nullptr};
        c.depth = {inner(depth), pitch * 2, kW, kH};
        c.world = c.view = IdentityMatrix();
        c.projection = IdentityMatrix();
        // With _34 at 1 and _44 at 0, w comes out as z. Lit vertices have z on both sides of zero,
        // so some lie behind the eye or on the plane where the divide fails.
        c.projection._34 = 1.0f;
        c.projection._44 = 0.0f;
        if (rng.Next() % 8 == 0) {
            c.world._11 = WildCoordinate(rng);
            c.view._42 = WildCoordinate(rng);
            c.projection._33 = WildCoordinate(rng);
        }
        // The origin can lie beyond the 24 x 20 target, the size can be zero, and the far edge can
        // reach 29 + 39 = 68, so the viewport alone does not keep a draw inside.
        c.viewport = {sizeof(D3DVIEWPORT2), rng.Next() % 30, rng.Next() % 30, rng.Next() % 40, rng.Next() % 40,
                      -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
        if (rng.Next() % 8 == 0) {
            c.viewport.dvClipX = WildCoordinate(rng);
            c.viewport.dvClipHeight = WildCoordinate(rng);
            c.viewport.dvMaxZ = WildCoordinate(rng);
        }
        RasterState& s = c.state;
        // These Direct3D enumerations start at 1, hence the 1 + before each remainder.
        s.cullMode = 1 + rng.Next() % 3;
        s.shadeMode = 1 + rng.Next() % 2;
        s.textureMag = 1 + rng.Next() % 2;
        s.textureAddress = rng.Next() % 2 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
        s.texturePerspective = rng.Next() % 2;
        s.fogEnable = rng.Next() % 2;
        s.alphaBlendEnable = rng.Next() % 2;
        s.srcBlend = 1 + rng.Next() % 6;
        s.destBlend = 1 + rng.Next() % 6;
        s.colorKeyEnable = rng.Next() % 2;
        s.zFunc = 1 + rng.Next() % 8;
        s.textureMapBlend = std::array<DWORD, 4>{1, 2, 4, 7}[rng.Next() % 4];
        c.texture = rng.Next() % 4 == 0 ? nullptr : &textures[rng.Next() % 3];

        constexpr DWORD kCount = 12;
        std::array<D3DTLVERTEX, kCount> tl;
        std::array<D3DLVERTEX, kCount> lit;
        for (DWORD i = 0; i < kCount; ++i) {
            D3DCOLOR colourValue = rng.Next() | (rng.Next() << 24);
            tl[i] = {WildCoordinate(rng), WildCoordinate(rng), WildCoordinate(rng), WildCoordinate(rng), colourValue,
                     rng.Next() << 8, WildCoordinate(rng), WildCoordinate(rng)};
            lit[i] = {WildCoordinate(rng), WildCoordinate(rng), WildCoordinate(rng), 0, colourValue, rng.Next() << 8,
                      WildCoordinate(rng), WildCoordinate(rng)};
        }
        // Read as a strip, the repeated 11 makes triangles without area; read as a line list,
        // fifteen indices leave one without a partner.
        const WORD indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 0, 5};
        const auto type = std::array<D3DPRIMITIVETYPE, 3>{D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP,
                                                          D3DPT_LINELIST}[rng.Next() % 3];
        // The flag promises that no clipping is needed, which these coordinates break, so the
        // target's bounds must hold without the clipper.
        const DWORD flags = rng.Next() % 2 ? D3DDP_DONOTCLIP : 0;
        if (rng.Next() % 2) {
            rasterizer.DrawIndexedPrimitive(c, type, D3DVT_TLVERTEX, tl.data(), kCount, indices, 15, flags);
        } else {
            rasterizer.DrawPrimitive(c, type, D3DVT_LVERTEX, lit.data(), kCount, flags);
        }
    }

    int touched = 0;
    for (int y = 0; y < kH + 2 * kGuard; ++y) {
        for (int x = 0; x < pitch; ++x) {
            bool inside = x >= kGuard && x < kGuard + kW && y >= kGuard && y < kGuard + kH;
            std::size_t at = std::size_t(y) * pitch + x;
            if (!inside) {
                touched += (colour[at] != kSentinel) + (depth[at] != kSentinel) + (indexed[at] != 0xA5);
            }
        }
    }
    EXPECT_EQ(touched, 0);
    // The draws did reach the target.
    EXPECT_NE(colour[std::size_t(kGuard + kH / 2) * pitch + kGuard + kW / 2], kSentinel);
}

} // namespace
