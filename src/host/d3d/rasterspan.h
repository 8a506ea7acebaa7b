// Shading of horizontal spans: everything the rasterizer decides per draw call is gathered in a
// DrawSetup, everything per triangle in a TriangleSetup of attribute planes, and one span
// function chosen per draw call shades the pixels of each span without further dispatch.
#pragma once

#include "host/d3d/palettemap.h"
#include "host/d3d/rastertexture.h"
#include "host/win32/windef.h"

#include <cstdint>

// An attribute as a plane over the screen, relative to the triangle's reference point.
struct Plane {
    float base = 0.0f, dx = 0.0f, dy = 0.0f;
    float At(float fx, float fy) const { return base + dx * fx + dy * fy; }
};

// z is in depth-buffer units (0..65535), uw and vw in texels (divided by rhw when
// perspective-correct), colours and fog 0..255.
struct TriangleSetup {
    float refX = 0.0f, refY = 0.0f;
    Plane z, rhw, uw, vw, r, g, b, a, fog;
};

struct DrawSetup;
using SpanFunction = void (*)(const DrawSetup&, const TriangleSetup&, int y, int x0, int x1);

// 0 for no texture, else the texel format plus one.
constexpr int kNoTexture = 0;
constexpr int TextureKind(TexelFormat f) { return int(f) + 1; }

enum class ZMode : int { Off = 0, TestWrite = 1, TestOnly = 2 };
enum class BlendMode : int { Off = 0, SrcAlphaInvSrcAlpha = 1, Other = 2 };

struct DrawSetup {
    std::uint8_t* colour = nullptr;
    int colourPitch = 0;
    int bitsPerPixel = 16;
    const PaletteMap* paletteMap = nullptr; // 8-bit targets

    std::uint8_t* depth = nullptr;
    int depthPitch = 0;

    // Pixels outside left..right-1, top..bottom-1 are never touched.
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

    ZMode zMode = ZMode::Off;
    DWORD zFunc = 4;

    int textureKind = kNoTexture;
    const RasterTexture* texture = nullptr;
    TexturePalette texturePalette{};
    bool bilinear = false;
    bool clampAddress = false;
    bool perspective = false;
    bool colourKey = false;
    DWORD textureBlend = 2;

    bool flat = false;
    bool fog = false;
    Argb fogColour = 0;

    BlendMode blend = BlendMode::Off;
    DWORD srcBlend = 2, destBlend = 1;

    // 8-bit target, 8-bit texture in the target's own palette, copied unchanged.
    bool copyIndices = false;
};

// Which span functions a draw may use: the paths specialised for the common states (else
// always the general one), and the AVX2 builds where the processor has them.
struct SpanChoice {
    bool specialised = true;
    bool wide = true;
};

bool CanUseWideSpans();

SpanFunction ChooseSpanFunction(const DrawSetup& setup, const SpanChoice& choice);
