// The software rasterizer behind the Direct3D device: draws the engine's primitives into a
// 16-bit 5-6-5 or 8-bit indexed colour target with an optional 16-bit depth buffer.
#pragma once

#include "host/d3d/d3dcore.h"
#include "host/d3d/palettemap.h"
#include "host/d3d/rasterclip.h"
#include "host/d3d/rasterspan.h"
#include "host/d3d/rasterstate.h"
#include "host/d3d/rastertexture.h"

#include <array>
#include <cstdint>
#include <vector>

struct ColourTarget {
    void* pixels = nullptr;
    int pitch = 0; // bytes from one row to the next
    int width = 0;
    int height = 0;
    int bitsPerPixel = 16; // 16 (RGB 5-6-5) or 8 (indexed)
    const PaletteMap* paletteMap = nullptr; // built from the target's palette; 8-bit only
};

struct DepthTarget {
    void* pixels = nullptr; // null: no depth buffer, depth test and writes are skipped
    int pitch = 0;
    int width = 0;
    int height = 0;
};

// Everything one draw call reads. The device keeps it and resolves the texture handle of the
// state into texture (null draws untextured).
struct RasterContext {
    ColourTarget colour;
    DepthTarget depth;
    RasterState state;
    const RasterTexture* texture = nullptr;
    D3DMATRIX world{};
    D3DMATRIX view{};
    D3DMATRIX projection{};
    D3DVIEWPORT2 viewport{};
    // The colour untransformed, unlit vertices take: no light objects exist, so the material's
    // diffuse colour stands for the lighting.
    D3DCOLOR materialDiffuse = 0xFFFFFFFF;
};

D3DMATRIX IdentityMatrix();

struct ScreenMapping;

// Triangle lists, triangle strips and line lists of the three vertex kinds. Untransformed
// vertices go through world, view and projection and are clipped to the view volume; every
// pixel stays inside the viewport, or with D3DDP_DONOTCLIP inside the surface. Answers
// E_INVALIDARG, drawing nothing, for an unknown primitive or vertex type, missing vertices, an
// index past the vertices, an unusable target or a degenerate viewport; D3D_OK otherwise.
class Rasterizer {
public:
    HRESULT DrawPrimitive(const RasterContext& context, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                          const void* vertices, DWORD vertexCount, DWORD flags);
    HRESULT DrawIndexedPrimitive(const RasterContext& context, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                                 const void* vertices, DWORD vertexCount, const WORD* indices, DWORD indexCount,
                                 DWORD flags);

    // Limits the span functions used; tests compare the general baseline path with the others.
    void SetSpanChoice(const SpanChoice& choice) { spanChoice_ = choice; }

private:
    HRESULT Draw(const RasterContext& context, D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                 const void* vertices, DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD flags);
    void PrepareVertices(const RasterContext& context, D3DVERTEXTYPE vertexType, const void* vertices,
                         DWORD vertexCount, const ScreenMapping& mapping);
    // An 8-bit texture's palette as its draws read it: the colours, and the same by channel.
    struct ExpandedPalette {
        std::array<PALETTEENTRY, 256> from{};
        TexturePalette colours{};
        PalettePlanes planes{};
    };
    // A stage frame draws with a dozen palettes or so, taking turns.
    static constexpr int kExpandedPalettes = 16;

    // The palette of an 8-bit texture (which it must have), expanded.
    const ExpandedPalette& PaletteOf(const RasterTexture& texture);

    std::vector<ClipVertex> clipVertices_;
    std::vector<ScreenVertex> screenVertices_;
    std::vector<std::uint32_t> outcodes_;
    SpanChoice spanChoice_;
    std::array<ExpandedPalette, kExpandedPalettes> expanded_{};
    int expandedCount_ = 0;
    int lastExpanded_ = 0;
    int nextReplaced_ = 0;
};

// Fills the rectangle (clipped to the target) with the colour: packed 5-6-5, or the palette
// index nearest to it on an 8-bit target.
void RasterClearColour(const ColourTarget& target, const RECT& rect, D3DCOLOR colour);

// Sets the rectangle (clipped to the buffer) to the far value 0xFFFF.
void RasterClearDepth(const DepthTarget& target, const RECT& rect);
