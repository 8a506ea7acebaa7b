#include "host/d3d/rasterspan.h"

#include "host/d3d/d3dcore.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kAny = -1;

// Texture coordinates beyond this many texels (and NaN) are taken as 0 before they are
// turned into integers.
constexpr float kCoordLimit = 1.0e8f;

template <int Fixed>
inline int Pick(int runtime)
{
    if constexpr (Fixed == kAny) {
        return runtime;
    } else {
        return Fixed;
    }
}

// One span path: each field either fixes a choice at compile time or, as kAny, leaves it to
// the draw call. The general path fixes nothing; the others are the hot combinations.
template <int Bpp, int Tex, int Filter, int Persp, int Z, int Fog, int Blend, int Key, int TBlend>
struct Path {
    static constexpr int bpp = Bpp, tex = Tex, filter = Filter, persp = Persp, z = Z, fog = Fog,
                         blend = Blend, key = Key, tblend = TBlend;
};

using GeneralPath = Path<kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny>;

constexpr int kNearest = D3DFILTER_NEAREST;
constexpr int kLinear = D3DFILTER_LINEAR;
constexpr int kTexRgb565 = TextureKind(TexelFormat::Rgb565);
constexpr int kTexArgb4444 = TextureKind(TexelFormat::Argb4444);
constexpr int kTexPalette8 = TextureKind(TexelFormat::Palette8);
constexpr int kZTestWrite = int(ZMode::TestWrite);
constexpr int kZTestOnly = int(ZMode::TestOnly);
constexpr int kBlendOff = int(BlendMode::Off);
constexpr int kBlendAlpha = int(BlendMode::SrcAlphaInvSrcAlpha);

using StageTexturedPath = Path<16, kTexRgb565, kLinear, 1, kZTestWrite, 1, kBlendOff, 0, D3DTBLEND_MODULATE>;
using StageKeyedPath = Path<16, kTexRgb565, kLinear, 1, kZTestWrite, 1, kBlendOff, 1, D3DTBLEND_MODULATE>;
using AlphaTexturedPath = Path<16, kTexArgb4444, kLinear, 1, kZTestOnly, 1, kBlendAlpha, 0, D3DTBLEND_MODULATE>;
using FlatColourPath = Path<16, kNoTexture, kAny, kAny, kZTestWrite, kAny, kBlendOff, kAny, kAny>;
using RampCopyPath = Path<8, kTexPalette8, kNearest, kAny, kAny, 0, kBlendOff, kAny, kAny>;

// x / 255 rounded to nearest, exact for x <= 255 * 255.
inline std::uint32_t Div255(std::uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline std::uint32_t Mul8(std::uint32_t a, std::uint32_t b)
{
    return Div255(a * b);
}

inline std::uint32_t Channel(Argb c, int shift)
{
    return (c >> shift) & 0xFF;
}

inline Argb MakeArgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return a << 24 | r << 16 | g << 8 | b;
}

inline std::uint16_t Pack565(Argb c)
{
    return std::uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// Two colours mixed by f/256 of the second, two channels at a time.
inline Argb LerpArgb(Argb a, Argb b, std::uint32_t f)
{
    std::uint32_t g = 256 - f;
    std::uint32_t rb = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    std::uint32_t ag = (((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

inline std::int64_t FixedFromFloat(float v, float scale)
{
    if (!(v > -kCoordLimit && v < kCoordLimit)) {
        v = 0.0f;
    }
    return static_cast<std::int64_t>(v * scale);
}

inline std::uint32_t RawTexel(const RasterTexture& t, int tex, int x, int y)
{
    const auto* row = static_cast<const std::uint8_t*>(t.pixels) + static_cast<std::ptrdiff_t>(y) * t.pitch;
    if (tex == kTexPalette8) {
        return row[x];
    }
    return reinterpret_cast<const std::uint16_t*>(row)[x];
}

inline Argb Decode(const DrawSetup& d, int tex, std::uint32_t raw)
{
    return DecodeTexel(TexelFormat(tex - 1), raw, d.texturePalette);
}

// Samples at (u, v) in texels. False when colour keying drops the pixel: with bilinear
// filtering that is when the nearest of the four texels is keyed, and keyed neighbours lend
// the nearest texel's colour so that the key colour never bleeds into an edge.
inline bool Sample(const DrawSetup& d, int tex, bool bilinear, bool key, float u, float v, Argb* out,
                   std::uint32_t* raw)
{
    const RasterTexture& t = *d.texture;
    const bool clamp = d.clampAddress;
    if (!bilinear) {
        int x = AddressTexel(int(FixedFromFloat(u, 65536.0f) >> 16), t.width, clamp);
        int y = AddressTexel(int(FixedFromFloat(v, 65536.0f) >> 16), t.height, clamp);
        *raw = RawTexel(t, tex, x, y);
        if (key && TexelIsKeyed(t, *raw)) {
            return false;
        }
        *out = Decode(d, tex, *raw);
        return true;
    }
    std::int64_t fu = FixedFromFloat(u - 0.5f, 256.0f);
    std::int64_t fv = FixedFromFloat(v - 0.5f, 256.0f);
    auto fx = std::uint32_t(fu & 255), fy = std::uint32_t(fv & 255);
    int x0 = int(fu >> 8), y0 = int(fv >> 8);
    int xa = AddressTexel(x0, t.width, clamp), xb = AddressTexel(x0 + 1, t.width, clamp);
    int ya = AddressTexel(y0, t.height, clamp), yb = AddressTexel(y0 + 1, t.height, clamp);
    std::uint32_t r00 = RawTexel(t, tex, xa, ya), r10 = RawTexel(t, tex, xb, ya);
    std::uint32_t r01 = RawTexel(t, tex, xa, yb), r11 = RawTexel(t, tex, xb, yb);
    Argb c00 = Decode(d, tex, r00), c10 = Decode(d, tex, r10);
    Argb c01 = Decode(d, tex, r01), c11 = Decode(d, tex, r11);
    const bool right = fx >= 128, down = fy >= 128;
    *raw = down ? (right ? r11 : r01) : (right ? r10 : r00);
    if (key) {
        if (TexelIsKeyed(t, *raw)) {
            return false;
        }
        Argb nearest = down ? (right ? c11 : c01) : (right ? c10 : c00);
        c00 = TexelIsKeyed(t, r00) ? nearest : c00;
        c10 = TexelIsKeyed(t, r10) ? nearest : c10;
        c01 = TexelIsKeyed(t, r01) ? nearest : c01;
        c11 = TexelIsKeyed(t, r11) ? nearest : c11;
    }
    *out = LerpArgb(LerpArgb(c00, c10, fx), LerpArgb(c01, c11, fx), fy);
    return true;
}

inline Argb CombineTexture(DWORD blend, bool textureAlpha, Argb texel, Argb vertex)
{
    if (blend == D3DTBLEND_COPY || blend == D3DTBLEND_DECAL) {
        return texel;
    }
    std::uint32_t r = Mul8(Channel(texel, 16), Channel(vertex, 16));
    std::uint32_t g = Mul8(Channel(texel, 8), Channel(vertex, 8));
    std::uint32_t b = Mul8(Channel(texel, 0), Channel(vertex, 0));
    std::uint32_t a = blend == D3DTBLEND_MODULATEALPHA ? Mul8(Channel(texel, 24), Channel(vertex, 24))
                      : textureAlpha                    ? Channel(texel, 24)
                                                        : Channel(vertex, 24);
    return MakeArgb(r, g, b, a);
}

inline std::uint32_t FogChannel(std::uint32_t c, std::uint32_t fogC, std::uint32_t f)
{
    return Div255(c * f + fogC * (255 - f));
}

inline Argb ApplyFog(Argb c, Argb fogColour, std::uint32_t f)
{
    return MakeArgb(FogChannel(Channel(c, 16), Channel(fogColour, 16), f),
                    FogChannel(Channel(c, 8), Channel(fogColour, 8), f),
                    FogChannel(Channel(c, 0), Channel(fogColour, 0), f), Channel(c, 24));
}

// A blend factor for one channel; unknown factors count as ONE for the source and ZERO for
// the destination, which is blending switched off.
inline std::uint32_t BlendFactor(DWORD factor, std::uint32_t srcChannel, std::uint32_t srcAlpha,
                                 std::uint32_t fallback)
{
    switch (factor) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return srcChannel;
    case D3DBLEND_INVSRCCOLOR: return 255 - srcChannel;
    case D3DBLEND_SRCALPHA: return srcAlpha;
    case D3DBLEND_INVSRCALPHA: return 255 - srcAlpha;
    }
    return fallback;
}

inline Argb BlendColours(const DrawSetup& d, BlendMode mode, Argb src, Argb dst)
{
    std::uint32_t a = Channel(src, 24);
    std::uint32_t out[3];
    for (int i = 0; i < 3; ++i) {
        int shift = 16 - 8 * i;
        std::uint32_t s = Channel(src, shift), t = Channel(dst, shift);
        if (mode == BlendMode::SrcAlphaInvSrcAlpha) {
            out[i] = Mul8(s, a) + Mul8(t, 255 - a);
        } else {
            std::uint32_t v = Mul8(s, BlendFactor(d.srcBlend, s, a, 255)) + Mul8(t, BlendFactor(d.destBlend, s, a, 0));
            out[i] = std::min<std::uint32_t>(v, 255);
        }
    }
    return MakeArgb(out[0], out[1], out[2], a);
}

inline bool DepthPasses(DWORD func, std::uint32_t z, std::uint32_t stored)
{
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return z < stored;
    case D3DCMP_EQUAL: return z == stored;
    case D3DCMP_LESSEQUAL: return z <= stored;
    case D3DCMP_GREATER: return z > stored;
    case D3DCMP_NOTEQUAL: return z != stored;
    case D3DCMP_GREATEREQUAL: return z >= stored;
    case D3DCMP_ALWAYS: return true;
    }
    return z <= stored;
}

// A linear attribute over one span in 16.16 fixed point, from its clamped values at the first
// and the last pixel, so that stepping can never leave lo..hi.
struct LinearRun {
    std::int64_t start = 0, step = 0;
    std::uint32_t At(int i) const { return std::uint32_t((start + step * i) >> 16); }
};

// Kept clear of the limits by more than the rounding of a step can add over a span.
constexpr float kRunMargin = 0.25f;

inline LinearRun MakeRun(const Plane& p, float fx0, float fx1, float fy, float invSteps, float hi)
{
    float a = std::clamp(p.At(fx0, fy), kRunMargin, hi + 1.0f - kRunMargin);
    float b = std::clamp(p.At(fx1, fy), kRunMargin, hi + 1.0f - kRunMargin);
    return {static_cast<std::int64_t>(a * 65536.0f), static_cast<std::int64_t>((b - a) * invSteps * 65536.0f)};
}

template <class P>
void ShadeSpan(const DrawSetup& d, const TriangleSetup& t, int y, int x0, int x1)
{
    const int bpp = Pick<P::bpp>(d.bitsPerPixel);
    const int tex = Pick<P::tex>(d.textureKind);
    const bool bilinear = Pick<P::filter>(d.bilinear ? kLinear : kNearest) == kLinear;
    const bool persp = Pick<P::persp>(d.perspective ? 1 : 0) != 0;
    const auto zMode = ZMode(Pick<P::z>(int(d.zMode)));
    const bool fog = Pick<P::fog>(d.fog ? 1 : 0) != 0;
    const auto blend = BlendMode(Pick<P::blend>(int(d.blend)));
    const bool key = Pick<P::key>(d.colourKey ? 1 : 0) != 0;
    const auto textureBlend = DWORD(Pick<P::tblend>(int(d.textureBlend)));
    const bool textureAlpha = tex == kTexArgb4444;

    const int n = x1 - x0;
    const float fy = float(y) + 0.5f - t.refY;
    const float fx0 = float(x0) + 0.5f - t.refX;
    const float fx1 = float(x1 - 1) + 0.5f - t.refX;
    const float invSteps = n > 1 ? 1.0f / float(n - 1) : 0.0f;

    const LinearRun z = zMode != ZMode::Off ? MakeRun(t.z, fx0, fx1, fy, invSteps, 65535.0f) : LinearRun{};
    const LinearRun r = MakeRun(t.r, fx0, fx1, fy, invSteps, 255.0f);
    const LinearRun g = MakeRun(t.g, fx0, fx1, fy, invSteps, 255.0f);
    const LinearRun b = MakeRun(t.b, fx0, fx1, fy, invSteps, 255.0f);
    const LinearRun a = MakeRun(t.a, fx0, fx1, fy, invSteps, 255.0f);
    const LinearRun f = fog ? MakeRun(t.fog, fx0, fx1, fy, invSteps, 255.0f) : LinearRun{};

    float rhw = 0.0f, uw = 0.0f, vw = 0.0f;
    if (tex != kNoTexture) {
        rhw = t.rhw.At(fx0, fy);
        uw = t.uw.At(fx0, fy);
        vw = t.vw.At(fx0, fy);
    }

    std::uint8_t* row = d.colour + static_cast<std::ptrdiff_t>(y) * d.colourPitch;
    auto* row16 = reinterpret_cast<std::uint16_t*>(row);
    std::uint16_t* zRow = nullptr;
    if (zMode != ZMode::Off) {
        zRow = reinterpret_cast<std::uint16_t*>(d.depth + static_cast<std::ptrdiff_t>(y) * d.depthPitch);
    }

    for (int i = 0; i < n; ++i) {
        const int x = x0 + i;
        std::uint32_t zValue = 0;
        if (zMode != ZMode::Off) {
            zValue = z.At(i);
            if (!DepthPasses(Pick<P::z == kAny ? kAny : int(D3DCMP_LESSEQUAL)>(int(d.zFunc)), zValue, zRow[x])) {
                continue;
            }
        }
        Argb c = MakeArgb(r.At(i), g.At(i), b.At(i), a.At(i));
        if (tex != kNoTexture) {
            float u = uw + t.uw.dx * float(i), v = vw + t.vw.dx * float(i);
            if (persp) {
                float w = 1.0f / (rhw + t.rhw.dx * float(i));
                u *= w;
                v *= w;
            }
            Argb texel;
            std::uint32_t raw;
            if (!Sample(d, tex, bilinear, key, u, v, &texel, &raw)) {
                continue;
            }
            if (bpp == 8 && d.copyIndices) {
                row[x] = std::uint8_t(raw);
                if (zMode == ZMode::TestWrite) {
                    zRow[x] = std::uint16_t(zValue);
                }
                continue;
            }
            c = CombineTexture(textureBlend, textureAlpha, texel, c);
        }
        if (fog) {
            c = ApplyFog(c, d.fogColour, f.At(i));
        }
        if (bpp == 16) {
            if (blend != BlendMode::Off) {
                c = BlendColours(d, blend, c, Expand565(row16[x]));
            }
            row16[x] = Pack565(c);
        } else {
            if (blend != BlendMode::Off) {
                c = BlendColours(d, blend, c, d.paletteMap->ColourOf(row[x]));
            }
            row[x] = d.paletteMap->IndexOf(c);
        }
        if (zMode == ZMode::TestWrite) {
            zRow[x] = std::uint16_t(zValue);
        }
    }
}

template <class P>
bool Matches(const DrawSetup& d)
{
    auto fits = [](int fixed, int runtime) { return fixed == kAny || fixed == runtime; };
    return fits(P::bpp, d.bitsPerPixel) && fits(P::tex, d.textureKind) &&
           fits(P::filter, d.bilinear ? kLinear : kNearest) && fits(P::persp, d.perspective ? 1 : 0) &&
           fits(P::z, int(d.zMode)) && (P::z == kAny || d.zMode == ZMode::Off || d.zFunc == D3DCMP_LESSEQUAL) &&
           fits(P::fog, d.fog ? 1 : 0) && fits(P::blend, int(d.blend)) && fits(P::key, d.colourKey ? 1 : 0) &&
           fits(P::tblend, int(d.textureBlend));
}

template <class... Paths>
SpanFunction FirstMatch(const DrawSetup& d)
{
    SpanFunction found = nullptr;
    ((found == nullptr && Matches<Paths>(d) ? (found = &ShadeSpan<Paths>, true) : false), ...);
    return found;
}

} // namespace

SpanFunction ChooseSpanFunction(const DrawSetup& d, bool specialised)
{
    if (specialised) {
        SpanFunction f = FirstMatch<StageTexturedPath, StageKeyedPath, AlphaTexturedPath, FlatColourPath, RampCopyPath>(d);
        if (f != nullptr) {
            return f;
        }
    }
    return &ShadeSpan<GeneralPath>;
}
