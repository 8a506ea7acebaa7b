// The software rasterizer at 640x480: a fixed synthetic stage scene (3,000 textured, fogged,
// depth-tested triangles in three layers of depth, then 200 alpha-blended quads) into a 16-bit
// and an 8-bit target, and the pixel rate of each span path on full-screen quads.
#include "host/d3d/rasterizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTexSize = 64;

struct Lcg {
    std::uint32_t state;
    std::uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * float(Next() & 0xFFFF) / 65535.0f; }
};

D3DMATRIX EngineProjection()
{
    D3DMATRIX m{};
    m._11 = 1.0f;
    m._22 = 1.2f;
    m._33 = 250.0f / 249.0f;
    m._34 = 1.0f;
    m._43 = -250.0f / 249.0f;
    return m;
}

std::array<PALETTEENTRY, 256> RampPalette()
{
    std::array<PALETTEENTRY, 256> p;
    for (int i = 0; i < 256; ++i) {
        p[i] = {BYTE((i & 7) * 36), BYTE(((i >> 3) & 7) * 36), BYTE((i >> 6) * 85), 0};
    }
    return p;
}

struct Textures {
    std::vector<std::uint16_t> ground, glow;
    std::vector<std::uint8_t> indexed;
    std::array<PALETTEENTRY, 256> palette = RampPalette();
    RasterTexture ground565, glow4444, ground8;

    Textures()
    {
        for (int y = 0; y < kTexSize; ++y) {
            for (int x = 0; x < kTexSize; ++x) {
                int r = (x * 4) ^ (y * 2), g = 128 + ((x + y) & 63), b = (y * 4) & 255;
                ground.push_back(std::uint16_t(((r & 255) >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
                int dx = x - 32, dy = y - 32;
                int alpha = std::max(0, 15 - (dx * dx + dy * dy) / 64);
                glow.push_back(std::uint16_t(alpha << 12 | 0x0FC8));
                indexed.push_back(std::uint8_t((x ^ y) * 3));
            }
        }
        ground565 = {ground.data(), kTexSize * 2, kTexSize, kTexSize, TexelFormat::Rgb565};
        glow4444 = {glow.data(), kTexSize * 2, kTexSize, kTexSize, TexelFormat::Argb4444};
        ground8 = {indexed.data(), kTexSize, kTexSize, kTexSize, TexelFormat::Palette8, palette.data()};
    }
};

// Three screen-filling layers at depths 12, 25 and 50, 1,000 triangles each, their quads
// shuffled together so that the drawing order mixes near and far.
constexpr int kGroupQuads = 25;
constexpr int kGroupVertices = kGroupQuads * 4;
constexpr int kGroupIndices = kGroupQuads * 6;

struct Scene {
    std::vector<D3DLVERTEX> vertices;
    std::vector<WORD> indices;
    std::vector<D3DLVERTEX> quads;

    Scene()
    {
        constexpr int kCols = 25, kRows = 20;
        Lcg rng{12345};
        struct Cell {
            std::array<D3DLVERTEX, 4> corners;
        };
        std::vector<Cell> cells;
        for (float depth : {12.0f, 25.0f, 50.0f}) {
            float halfW = depth * 1.05f, halfH = depth * 1.12f;
            for (int row = 0; row < kRows; ++row) {
                for (int col = 0; col < kCols; ++col) {
                    Cell cell;
                    for (int k = 0; k < 4; ++k) {
                        float x = -halfW + 2 * halfW * float(col + (k & 1)) / kCols;
                        float y = halfH - 2 * halfH * float(row + (k >> 1)) / kRows;
                        float z = depth + rng.Range(-0.5f, 0.5f);
                        D3DCOLOR colour = RGB_MAKE(160 + (rng.Next() & 63), 160 + (rng.Next() & 63), 160 + (rng.Next() & 63));
                        D3DCOLOR fog = D3DCOLOR(255 - int(depth * 3)) << 24;
                        // Each cell shows a quarter of the texture, neighbours joining up as
                        // tiles do, with coordinates inside it as clamped addressing needs.
                        cell.corners[k] = {x, y, z, 0, colour, fog, float((col & 1) + (k & 1)) * 0.5f, float((row & 1) + (k >> 1)) * 0.5f};
                    }
                    cells.push_back(cell);
                }
            }
        }
        for (std::size_t i = cells.size() - 1; i > 0; --i) {
            std::swap(cells[i], cells[rng.Next() % (i + 1)]);
        }
        for (const Cell& c : cells) {
            auto base = WORD(vertices.size() % kGroupVertices);
            vertices.insert(vertices.end(), c.corners.begin(), c.corners.end());
            for (WORD k : {0, 1, 2, 1, 3, 2}) {
                indices.push_back(WORD(base + k));
            }
        }
        // 200 glow quads of about 32 pixels in front of the nearest layer.
        for (int i = 0; i < 200; ++i) {
            float z = rng.Range(4, 11), x = rng.Range(-0.9f, 0.9f) * z, y = rng.Range(-1.0f, 1.0f) * z, s = z * 0.05f;
            D3DCOLOR colour = RGBA_MAKE(255, 240, 200, 200);
            D3DCOLOR fog = 0xC0000000;
            quads.insert(quads.end(), {D3DLVERTEX{x - s, y + s, z, 0, colour, fog, 0, 0}, D3DLVERTEX{x + s, y + s, z, 0, colour, fog, 1, 0},
                                       D3DLVERTEX{x - s, y - s, z, 0, colour, fog, 0, 1}, D3DLVERTEX{x - s, y - s, z, 0, colour, fog, 0, 1},
                                       D3DLVERTEX{x + s, y + s, z, 0, colour, fog, 1, 0}, D3DLVERTEX{x + s, y - s, z, 0, colour, fog, 1, 1}});
        }
    }
};

struct Frame {
    std::vector<std::uint8_t> colour;
    std::vector<std::uint16_t> depth;
    PaletteMap map;
    RasterContext context;
    Rasterizer rasterizer;

    explicit Frame(int bitsPerPixel)
        : colour(std::size_t(kWidth) * kHeight * 2), depth(std::size_t(kWidth) * kHeight)
    {
        static const auto palette = RampPalette();
        map.Update(palette.data());
        context.colour = {colour.data(), kWidth * bitsPerPixel / 8, kWidth, kHeight, bitsPerPixel, &map};
        context.depth = {depth.data(), kWidth * 2, kWidth, kHeight};
        context.world = context.view = IdentityMatrix();
        context.projection = EngineProjection();
        context.viewport = {sizeof(D3DVIEWPORT2), 0, 0, kWidth, kHeight, -1.0f, 4.0f / 3.0f, 2.0f, 8.0f / 3.0f, 0.0f, 1.0f};
        // The hardware device's defaults, as the renderer sets them for a stage.
        RasterState& s = context.state;
        s.shadeMode = D3DSHADE_GOURAUD;
        s.textureMag = s.textureMin = D3DFILTER_LINEAR;
        s.textureMapBlend = D3DTBLEND_MODULATE;
        s.texturePerspective = TRUE;
        s.textureAddress = D3DTADDRESS_CLAMP;
        s.fogEnable = TRUE;
        s.fogColor = RGB_MAKE(178, 204, 230);
        s.cullMode = D3DCULL_NONE;
        s.srcBlend = D3DBLEND_SRCALPHA;
        s.destBlend = D3DBLEND_INVSRCALPHA;
    }

    void Clear()
    {
        RECT all{0, 0, kWidth, kHeight};
        RasterClearColour(context.colour, all, context.state.fogColor);
        RasterClearDepth(context.depth, all);
    }
};

void DrawScene(Frame& f, const Scene& scene, const RasterTexture& ground, const RasterTexture& glow)
{
    f.Clear();
    RasterState& s = f.context.state;
    s.alphaBlendEnable = FALSE;
    s.zWriteEnable = TRUE;
    f.context.texture = &ground;
    // One call per material group of 25 quads (100 vertices, 150 indices).
    for (std::size_t g = 0; g * kGroupIndices < scene.indices.size(); ++g) {
        f.rasterizer.DrawIndexedPrimitive(f.context, D3DPT_TRIANGLELIST, D3DVT_LVERTEX, &scene.vertices[g * kGroupVertices],
                                          kGroupVertices, &scene.indices[g * kGroupIndices], kGroupIndices,
                                          D3DDP_DONOTUPDATEEXTENTS);
    }
    s.alphaBlendEnable = TRUE;
    s.zWriteEnable = FALSE;
    f.context.texture = &glow;
    f.rasterizer.DrawPrimitive(f.context, D3DPT_TRIANGLELIST, D3DVT_LVERTEX, scene.quads.data(), DWORD(scene.quads.size()),
                               D3DDP_DONOTUPDATEEXTENTS);
}

enum SceneKind { kScene16, kScene8, kScene8RampDefaults };

// The same scene into the 16-bit target, into the 8-bit target, and into the 8-bit target with
// the ramp device's own defaults (flat shading, nearest texels copied in the target's palette,
// no fog).
void BM_Scene(benchmark::State& state)
{
    static const Scene scene;
    static const Textures textures;
    const auto kind = SceneKind(state.range(0));
    Frame f(kind == kScene16 ? 16 : 8);
    if (kind == kScene8RampDefaults) {
        RasterState& s = f.context.state;
        s.shadeMode = D3DSHADE_FLAT;
        s.textureMag = s.textureMin = D3DFILTER_NEAREST;
        s.textureMapBlend = D3DTBLEND_COPY;
        s.fogEnable = FALSE;
    }
    const RasterTexture& ground = kind == kScene16 ? textures.ground565 : textures.ground8;
    for (auto _ : state) {
        DrawScene(f, scene, ground, textures.glow4444);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Scene)->ArgName("scene")->Arg(kScene16)->Arg(kScene8)->Arg(kScene8RampDefaults)->Unit(benchmark::kMillisecond);

// Pixel rate of one span path: full-screen quads, each nearer than the last so every pixel is
// shaded. Paths: 0 stage textured (RGB 5-6-5, bilinear, perspective, fog, depth), 1 the same
// colour keyed, 2 alpha-blended 4-4-4-4, 3 flat colour with depth, 4 the general path (nearest,
// copy, no depth), 5 8-bit indices copied, 6 8-bit through the general path.
enum PathKind { kStageTextured, kStageKeyed, kAlphaTextured, kFlatColour, kGeneral16, kRampCopy, kGeneral8 };

void BM_Path(benchmark::State& state)
{
    static const Textures textures;
    const auto kind = PathKind(state.range(0));
    Frame f(kind >= kRampCopy ? 8 : 16);
    f.rasterizer.SetSpanChoice({true, SpanBuild(state.range(1))});
    RasterState& s = f.context.state;
    RasterTexture keyed = textures.ground565;
    keyed.hasColourKey = true;
    keyed.keyLow = keyed.keyHigh = 0xF81F;
    switch (kind) {
    case kStageTextured: f.context.texture = &textures.ground565; break;
    case kStageKeyed:
        f.context.texture = &keyed;
        s.colorKeyEnable = TRUE;
        break;
    case kAlphaTextured:
        f.context.texture = &textures.glow4444;
        s.alphaBlendEnable = TRUE;
        s.zWriteEnable = FALSE;
        break;
    case kFlatColour: s.fogEnable = FALSE; break;
    case kGeneral16:
        f.context.texture = &textures.ground565;
        s.textureMapBlend = D3DTBLEND_COPY;
        s.textureMag = D3DFILTER_NEAREST;
        s.zEnable = FALSE;
        break;
    case kRampCopy:
        f.context.texture = &textures.ground8;
        s.textureMapBlend = D3DTBLEND_COPY;
        s.textureMag = D3DFILTER_NEAREST;
        s.fogEnable = FALSE;
        break;
    case kGeneral8: f.context.texture = &textures.ground8; break;
    }
    constexpr int kQuads = 8;
    std::vector<D3DTLVERTEX> v;
    for (int q = 0; q < kQuads; ++q) {
        float z = 0.9f - 0.1f * float(q);
        D3DCOLOR c = RGBA_MAKE(200, 220, 240, 160);
        D3DCOLOR fog = 0x80000000;
        v.insert(v.end(), {D3DTLVERTEX{0, 0, z, 1.0f, c, fog, 0, 0}, D3DTLVERTEX{kWidth, 0, z, 0.5f, c, fog, 4, 0},
                           D3DTLVERTEX{0, kHeight, z, 1.0f, c, fog, 0, 3}, D3DTLVERTEX{kWidth, 0, z, 0.5f, c, fog, 4, 0},
                           D3DTLVERTEX{kWidth, kHeight, z, 0.5f, c, fog, 4, 3}, D3DTLVERTEX{0, kHeight, z, 1.0f, c, fog, 0, 3}});
    }
    for (auto _ : state) {
        f.Clear();
        f.rasterizer.DrawPrimitive(f.context, D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v.data(), DWORD(v.size()), 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads * kWidth * kHeight);
}
// Each path in the AVX-512 build (build 2), the AVX2 build (1), where the processor has them,
// and the baseline build (0).
BENCHMARK(BM_Path)
    ->ArgNames({"path", "build"})
    ->ArgsProduct({{kStageTextured, kStageKeyed, kAlphaTextured, kFlatColour, kGeneral16, kRampCopy, kGeneral8}, {2, 1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
