// Shading of horizontal spans: everything the rasterizer decides per draw call is gathered in a
// DrawSetup, everything per triangle in a TriangleSetup of attribute planes, and one span
// function chosen per draw call shades the pixels of a triangle's spans without further
// dispatch.
#pragma once

#include "host/d3d/palettemap.h"
#include "host/d3d/rastertexture.h"
#include "host/win32/windef.h"

#include <array>
#include <cstdint>

// The attributes a triangle's pixels take, each as a plane over the screen relative to the
// triangle's reference point: z in depth-buffer units (0..65535), rhw, and uw and vw in texels
// (divided by rhw when perspective-correct), colours and fog 0..255.
enum Attribute : int { kZ, kRhw, kUw, kVw, kRed, kGreen, kBlue, kAlpha, kFog, kAttributes };

// Room for sixteen attributes, so that a span's starting values are worked out in one vector.
constexpr int kAttributeRoom = 16;

struct TriangleSetup {
    float refX = 0.0f, refY = 0.0f;
    // The attributes' values at the reference point and their steps per pixel in x and y.
    alignas(64) std::array<float, kAttributeRoom> base{}, dx{}, dy{};
};

// The pixels x0..x1-1 of row y.
struct Span {
    int y, x0, x1;
};

struct DrawSetup;
using SpanFunction = void (*)(const DrawSetup&, const TriangleSetup&, const Span* spans, int count);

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
    const TexturePalette* texturePalette = nullptr; // 8-bit textures' colours
    const PalettePlanes* texturePlanes = nullptr;   // the same by channel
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

// The instruction sets the span functions are built for, narrowest first: the baseline and AVX2
// builds shade eight pixels at a time, the AVX-512 build sixteen (with the byte permutes of
// AVX-512 VBMI, which it needs). All draw the same pixels.
enum class SpanBuild : int { Baseline = 0, Avx2 = 1, Avx512 = 2 };

// Which span functions a draw may use: the paths specialised for the common states (else
// always the general one), and the widest build up to `widest` that the processor runs.
struct SpanChoice {
    bool specialised = true;
    SpanBuild widest = SpanBuild::Avx512;
};

bool CanUseSpanBuild(SpanBuild build);

SpanFunction ChooseSpanFunction(const DrawSetup& setup, const SpanChoice& choice);
