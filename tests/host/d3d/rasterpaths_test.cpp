#include "host/d3d/rasterfixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The specialised span paths, and the AVX2 and AVX-512 builds where the processor has them, must
// draw exactly what the general path draws on the baseline instruction set.

// Even triangles have one colour and one fog value each (as the effects' glows have, and fog near
// the eye); elsewhere both vary from vertex to vertex. The 8 x 8 texture is drawn over a few of
// its repeats a triangle; a stage-sized one as the stage draws it, at a quarter to three texels a
// pixel in any direction, from anywhere about and beyond the texture so that its edges wrap or
// clamp.
std::vector<D3DTLVERTEX> RandomTriangles(std::uint32_t seed, int count, int width, int height, bool even,
                                         int textureWidth = 8, int textureHeight = 8)
{
    Lcg rng{seed};
    std::vector<D3DTLVERTEX> v;
    D3DCOLOR colour = 0, specular = 0;
    const bool stageSized = textureWidth > 8;
    float u0 = 0, v0 = 0, cosine = 1, sine = 0, density = 1;
    for (int i = 0; i < count * 3; ++i) {
        if (!even || i % 3 == 0) {
            colour = RGBA_MAKE(rng.Next() & 255, rng.Next() & 255, rng.Next() & 255, rng.Next() & 255);
            specular = (rng.Next() & 255) << 24;
        }
        if (stageSized && i % 3 == 0) {
            u0 = rng.Range(-0.25f, 1.25f) * float(textureWidth);
            v0 = rng.Range(-0.25f, 1.25f) * float(textureHeight);
            const float angle = rng.Range(0.0f, 6.2831853f);
            cosine = std::cos(angle);
            sine = std::sin(angle);
            density = rng.Range(0.25f, 3.0f);
        }
        float rhw = rng.Range(0.1f, 1.0f);
        const float x = rng.Range(-8, float(width) + 8), y = rng.Range(-8, float(height) + 8);
        float tu, tv;
        if (stageSized) {
            tu = (u0 + density * (x * cosine - y * sine)) / float(textureWidth);
            tv = (v0 + density * (x * sine + y * cosine)) / float(textureHeight);
        } else {
            tu = rng.Range(-1, 2);
            tv = rng.Range(-1, 2);
        }
        v.push_back(Tl(x, y, rng.Range(0, 1), colour, tu, tv, specular, rhw));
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

// Unfiltered, keyed and clamped, as the models' small textures and what is drawn over the stage.
void UnfilteredKeyedState(RasterState& s)
{
    KeyedState(s);
    s.textureMag = s.textureMin = D3DFILTER_NEAREST;
}

void UnfilteredKeyedBlendedState(RasterState& s)
{
    SpriteState(s);
}

void OverlayState(RasterState& s)
{
    SpriteState(s);
    s.zEnable = FALSE;
    s.fogEnable = FALSE;
}

void AddedOverlayState(RasterState& s)
{
    OverlayState(s);
    s.srcBlend = D3DBLEND_ONE;
    s.destBlend = D3DBLEND_ONE;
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

constexpr int kTargetWidth = 48, kTargetHeight = 40;

// The general path on the baseline instruction set first: it is the reference.
constexpr SpanChoice kChoices[] = {{false, SpanBuild::Baseline}, {true, SpanBuild::Baseline},
                                   {false, SpanBuild::Avx2},     {true, SpanBuild::Avx2},
                                   {false, SpanBuild::Avx512},   {true, SpanBuild::Avx512}};

struct TextureSize {
    int width, height;
};

// The small texture the paths were first compared on, then stage-sized ones: the wide builds
// read texels of these through windows of 32 columns, found among the clamped edges too.
constexpr TextureSize kTextureSizes[] = {{8, 8}, {64, 64}, {256, 128}};

// Texels of every format for a texture size, with the colour key at texel 5 and, on a
// stage-sized texture, at every 37th texel after it.
class TestTexels {
public:
    explicit TestTexels(const TextureSize& size) : size_(size)
    {
        for (int i = 0; i < size.width * size.height; ++i) {
            texels16_.push_back(std::uint16_t(i * 2654435761u >> 16));
            texels8_.push_back(std::uint8_t(i * 37 + (i >> 8) * 11));
        }
        const std::size_t keyStep = size.width > 8 ? 37 : texels16_.size();
        for (std::size_t i = 5; i < texels16_.size(); i += keyStep) {
            texels16_[i] = kKey16;
            texels8_[i] = texels8_[5];
        }
    }

    RasterTexture Texture(TexelFormat format, const PALETTEENTRY* palette) const
    {
        const bool paletted = format == TexelFormat::Palette8;
        RasterTexture texture;
        texture.format = format;
        texture.width = size_.width;
        texture.height = size_.height;
        texture.pixels = paletted ? static_cast<const void*>(texels8_.data()) : texels16_.data();
        texture.pitch = paletted ? size_.width : size_.width * 2;
        texture.palette = palette;
        texture.hasColourKey = true;
        texture.keyLow = texture.keyHigh = paletted ? texels8_[5] : kKey16;
        return texture;
    }

private:
    static constexpr std::uint16_t kKey16 = 0xF81F;
    TextureSize size_;
    std::vector<std::uint16_t> texels16_;
    std::vector<std::uint8_t> texels8_;
};

// Pixels whose colour or depth differ between the two targets.
int Differences(const RasterTarget& a, const RasterTarget& b, int bitsPerPixel)
{
    int differences = 0;
    for (int y = 0; y < kTargetHeight; ++y) {
        for (int x = 0; x < kTargetWidth; ++x) {
            const bool same = bitsPerPixel == 16 ? a.Pixel(x, y) == b.Pixel(x, y) : a.Index(x, y) == b.Index(x, y);
            differences += (same && a.Depth(x, y) == b.Depth(x, y)) ? 0 : 1;
        }
    }
    return differences;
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
        {"horizon 5-6-5", 16, TexelFormat::Rgb565, true, HorizonState},
        {"unfiltered keyed", 16, TexelFormat::Rgb565, true, UnfilteredKeyedState},
        {"unfiltered keyed blended", 16, TexelFormat::Rgb565, true, UnfilteredKeyedBlendedState},
        {"overlay", 16, TexelFormat::Rgb565, true, OverlayState},
        {"overlay added", 16, TexelFormat::Rgb565, true, AddedOverlayState},
        {"overlay paletted", 16, TexelFormat::Palette8, true, OverlayState},
        {"overlay paletted added", 16, TexelFormat::Palette8, true, AddedOverlayState},
        {"alpha textured clamped", 16, TexelFormat::Argb4444, true, ClampedAlphaState},
        {"alpha textured clamped, even", 16, TexelFormat::Argb4444, true, ClampedAlphaState, true},
        {"alpha textured 8-bit", 8, TexelFormat::Argb4444, true, ClampedAlphaState},
        {"ramp alpha textured", 8, TexelFormat::Argb4444, true, RampAlphaState},
    };
    std::array<PALETTEENTRY, 256> palette;
    for (int i = 0; i < 256; ++i) {
        palette[i] = {BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0};
    }
    // One map for every 8-bit target: building it is most of a draw's time here.
    PaletteMap map;
    map.Update(palette.data());
    for (const TextureSize& size : kTextureSizes) {
        const TestTexels texels(size);
        for (const PathCase& c : cases) {
            if (!c.textured && size.width != kTextureSizes[0].width) {
                continue;
            }
            RasterTexture texture = texels.Texture(c.format, palette.data());
            const std::vector<D3DTLVERTEX> triangles =
                RandomTriangles(99, 40, kTargetWidth, kTargetHeight, c.even, size.width, size.height);
            std::vector<std::unique_ptr<RasterTarget>> targets;
            for (const SpanChoice& choice : kChoices) {
                targets.push_back(std::make_unique<RasterTarget>(kTargetWidth, kTargetHeight, c.bitsPerPixel));
                RasterTarget& t = *targets.back();
                t.context.colour.paletteMap = &map;
                t.rasterizer.SetSpanChoice(choice);
                c.configure(t.context.state);
                t.context.texture = c.textured ? &texture : nullptr;
                ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, triangles), D3D_OK);
            }
            for (std::size_t k = 1; k < targets.size(); ++k) {
                EXPECT_EQ(Differences(*targets[0], *targets[k], c.bitsPerPixel), 0)
                    << c.name << " on " << size.width << " x " << size.height << " specialised "
                    << kChoices[k].specialised << " build " << int(kChoices[k].widest);
            }
        }
    }
}

// An 8-bit texture's palette is expanded once and kept among the last sixteen a rasterizer drew
// with. A stage frame's palettes take turns, more of them than are kept: each path, drawing them
// all in turn with one rasterizer and coming back to some the turns pushed out and to some still
// kept, draws what a fresh rasterizer draws on the general path with that palette alone.
TEST(RasterPaths, PalettesTakingTurnsPastTheKeptOnesDrawAsAFreshRasterizer)
{
    constexpr int kPalettes = 20;
    constexpr int kOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                              15, 16, 17, 18, 19, 0,  19, 1,  5,  18, 2,  2,  12, 3};
    std::vector<std::array<PALETTEENTRY, 256>> palettes(kPalettes);
    for (int k = 0; k < kPalettes; ++k) {
        for (int i = 0; i < 256; ++i) {
            palettes[k][i] = {BYTE(i * 7 + k * 13), BYTE(255 - i + k * 5), BYTE((i * 3) ^ (k * 29)), 0};
        }
    }
    PaletteMap map;
    map.Update(palettes[0].data());
    const TextureSize size{64, 64};
    const TestTexels texels(size);
    const PathCase cases[] = {
        {"stage paletted", 16, TexelFormat::Palette8, true, ClampedStageState},
        {"sprite", 16, TexelFormat::Palette8, true, SpriteState},
        {"stage paletted 8-bit", 8, TexelFormat::Palette8, true, StageState},
    };
    for (const PathCase& c : cases) {
        std::vector<std::unique_ptr<RasterTarget>> kept;
        for (const SpanChoice& choice : kChoices) {
            kept.push_back(std::make_unique<RasterTarget>(kTargetWidth, kTargetHeight, c.bitsPerPixel));
            kept.back()->context.colour.paletteMap = &map;
            kept.back()->rasterizer.SetSpanChoice(choice);
            c.configure(kept.back()->context.state);
        }
        int turn = 0;
        for (const int k : kOrder) {
            RasterTexture texture = texels.Texture(c.format, palettes[k].data());
            const std::vector<D3DTLVERTEX> triangles =
                RandomTriangles(7 + turn, 12, kTargetWidth, kTargetHeight, false, size.width, size.height);
            RasterTarget fresh(kTargetWidth, kTargetHeight, c.bitsPerPixel);
            fresh.context.colour.paletteMap = &map;
            fresh.rasterizer.SetSpanChoice(kChoices[0]);
            c.configure(fresh.context.state);
            fresh.context.texture = &texture;
            ASSERT_EQ(fresh.Draw(D3DPT_TRIANGLELIST, triangles), D3D_OK);
            for (std::size_t n = 0; n < kept.size(); ++n) {
                RasterTarget& t = *kept[n];
                t.Fill(0);
                RasterClearDepth(t.context.depth, RECT{0, 0, kTargetWidth, kTargetHeight});
                t.context.texture = &texture;
                ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, triangles), D3D_OK);
                EXPECT_EQ(Differences(fresh, t, c.bitsPerPixel), 0)
                    << c.name << " turn " << turn << " (palette " << k << ") specialised " << kChoices[n].specialised
                    << " build " << int(kChoices[n].widest);
            }
            ++turn;
        }
    }
}

} // namespace
