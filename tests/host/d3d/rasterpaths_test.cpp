#include "host/d3d/rasterfixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The specialised span paths, and the AVX2 and AVX-512 builds where the processor has them, must
// draw exactly what the general path draws on the baseline instruction set.

// Even triangles have one colour and one fog value each (as the effects' glows have, and fog near
// the eye); elsewhere both vary from vertex to vertex.
std::vector<D3DTLVERTEX> RandomTriangles(std::uint32_t seed, int count, int width, int height, bool even)
{
    Lcg rng{seed};
    std::vector<D3DTLVERTEX> v;
    D3DCOLOR colour = 0, specular = 0;
    for (int i = 0; i < count * 3; ++i) {
        if (!even || i % 3 == 0) {
            colour = RGBA_MAKE(rng.Next() & 255, rng.Next() & 255, rng.Next() & 255, rng.Next() & 255);
            specular = (rng.Next() & 255) << 24;
        }
        float rhw = rng.Range(0.1f, 1.0f);
        v.push_back(Tl(rng.Range(-8, float(width) + 8), rng.Range(-8, float(height) + 8), rng.Range(0, 1), colour,
                       rng.Range(-1, 2), rng.Range(-1, 2), specular, rhw));
    }
    return v;
}

struct PathCase {
    const char* name;
    int bitsPerPixel;
    TexelFormat format;
    bool textured;
    void (*configure)(RasterState&);
    bool even = false;
};

void StageState(RasterState& s)
{
    s.textureMag = s.textureMin = D3DFILTER_LINEAR;
    s.texturePerspective = TRUE;
    s.fogEnable = TRUE;
    s.fogColor = RGB_MAKE(180, 200, 220);
    s.textureAddress = D3DTADDRESS_WRAP;
}

void KeyedState(RasterState& s)
{
    StageState(s);
    s.colorKeyEnable = TRUE;
    s.textureAddress = D3DTADDRESS_CLAMP;
}

void AlphaState(RasterState& s)
{
    StageState(s);
    s.zWriteEnable = FALSE;
    s.alphaBlendEnable = TRUE;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_INVSRCALPHA;
}

void ClampedStageState(RasterState& s)
{
    StageState(s);
    s.textureAddress = D3DTADDRESS_CLAMP;
}

void HorizonState(RasterState& s)
{
    ClampedStageState(s);
    s.zEnable = FALSE;
}

void ClampedAlphaState(RasterState& s)
{
    AlphaState(s);
    s.textureAddress = D3DTADDRESS_CLAMP;
}

void SpriteState(RasterState& s)
{
    AlphaState(s);
    s.textureMag = s.textureMin = D3DFILTER_NEAREST;
    s.textureAddress = D3DTADDRESS_CLAMP;
    s.zWriteEnable = TRUE;
    s.colorKeyEnable = TRUE;
}

void BlendedColourState(RasterState& s)
{
    s.alphaBlendEnable = TRUE;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_INVSRCALPHA;
    s.fogEnable = TRUE;
}

void FlatState(RasterState& s)
{
    s.shadeMode = D3DSHADE_FLAT;
}

void RampCopyState(RasterState& s)
{
    s.textureMapBlend = D3DTBLEND_COPY;
    s.texturePerspective = TRUE;
}

void RampAlphaState(RasterState& s)
{
    ClampedAlphaState(s);
    s.shadeMode = D3DSHADE_FLAT;
    s.textureMag = s.textureMin = D3DFILTER_NEAREST;
    s.textureMapBlend = D3DTBLEND_COPY;
    s.fogEnable = FALSE;
}

TEST(RasterPaths, SpecialisedSpansMatchTheGeneralPath)
{
    const PathCase cases[] = {
        {"stage textured", 16, TexelFormat::Rgb565, true, StageState},
        {"stage textured clamped", 16, TexelFormat::Rgb565, true, ClampedStageState},
        {"stage textured clamped, even", 16, TexelFormat::Rgb565, true, ClampedStageState, true},
        {"stage textured 5-5-5", 16, TexelFormat::Rgb555, true, ClampedStageState},
        {"stage keyed", 16, TexelFormat::Rgb565, true, KeyedState},
        {"alpha textured", 16, TexelFormat::Argb4444, true, AlphaState},
        {"flat colour", 16, TexelFormat::Rgb565, false, FlatState},
        {"blended colour", 16, TexelFormat::Rgb565, false, BlendedColourState},
        {"ramp copy", 8, TexelFormat::Palette8, true, RampCopyState},
        {"stage paletted", 16, TexelFormat::Palette8, true, ClampedStageState},
        {"stage paletted keyed", 16, TexelFormat::Palette8, true, KeyedState},
        {"stage paletted wrapped", 16, TexelFormat::Palette8, true, StageState},
        {"stage paletted 8-bit", 8, TexelFormat::Palette8, true, ClampedStageState},
        {"horizon", 16, TexelFormat::Palette8, true, HorizonState},
        {"sprite", 16, TexelFormat::Palette8, true, SpriteState},
        {"alpha textured clamped", 16, TexelFormat::Argb4444, true, ClampedAlphaState},
        {"alpha textured clamped, even", 16, TexelFormat::Argb4444, true, ClampedAlphaState, true},
        {"alpha textured 8-bit", 8, TexelFormat::Argb4444, true, ClampedAlphaState},
        {"ramp alpha textured", 8, TexelFormat::Argb4444, true, RampAlphaState},
    };
    constexpr int kW = 48, kH = 40, kTex = 8;
    std::array<PALETTEENTRY, 256> palette;
    std::vector<std::uint16_t> texels16;
    std::vector<std::uint8_t> texels8;
    for (int i = 0; i < 256; ++i) {
        palette[i] = {BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0};
    }
    for (int i = 0; i < kTex * kTex; ++i) {
        texels16.push_back(std::uint16_t(i * 2654435761u >> 16));
        texels8.push_back(std::uint8_t(i * 37));
    }
    texels16[5] = 0xF81F;
    for (const PathCase& c : cases) {
        RasterTexture texture;
        texture.format = c.format;
        texture.width = texture.height = kTex;
        texture.pixels = c.format == TexelFormat::Palette8 ? static_cast<const void*>(texels8.data()) : texels16.data();
        texture.pitch = c.format == TexelFormat::Palette8 ? kTex : kTex * 2;
        texture.palette = palette.data();
        texture.hasColourKey = true;
        texture.keyLow = texture.keyHigh = c.format == TexelFormat::Palette8 ? texels8[5] : 0xF81F;

        // The general path on the baseline instruction set is the reference.
        const SpanChoice choices[] = {{false, SpanBuild::Baseline}, {true, SpanBuild::Baseline},
                                      {false, SpanBuild::Avx2},     {true, SpanBuild::Avx2},
                                      {false, SpanBuild::Avx512},   {true, SpanBuild::Avx512}};
        std::vector<std::unique_ptr<RasterTarget>> targets;
        for (const SpanChoice& choice : choices) {
            targets.push_back(std::make_unique<RasterTarget>(kW, kH, c.bitsPerPixel));
            RasterTarget& t = *targets.back();
            t.rasterizer.SetSpanChoice(choice);
            t.map.Update(palette.data());
            c.configure(t.context.state);
            t.context.texture = c.textured ? &texture : nullptr;
            ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, RandomTriangles(99, 40, kW, kH, c.even)), D3D_OK);
        }
        const RasterTarget& reference = *targets[0];
        for (std::size_t k = 1; k < targets.size(); ++k) {
            const RasterTarget& other = *targets[k];
            int differences = 0;
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    bool same = c.bitsPerPixel == 16 ? reference.Pixel(x, y) == other.Pixel(x, y)
                                                     : reference.Index(x, y) == other.Index(x, y);
                    differences += (same && reference.Depth(x, y) == other.Depth(x, y)) ? 0 : 1;
                }
            }
            EXPECT_EQ(differences, 0) << c.name << " specialised " << choices[k].specialised << " build "
                                      << int(choices[k].widest);
        }
    }
}

} // namespace
