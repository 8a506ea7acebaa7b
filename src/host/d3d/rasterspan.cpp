#include "host/d3d/rasterspan.h"

#include "host/d3d/d3dcore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kAny = -1;

// Texture coordinates are held to this many texels either way (NaN to the lower limit) before
// they become 24.8 fixed point.
constexpr float kCoordLimit = 4.0e6f;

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
template <int Bpp, int Tex, int Filter, int Persp, int Z, int Fog, int Blend, int Key, int TBlend, int Clamp>
struct Path {
    static constexpr int bpp = Bpp, tex = Tex, filter = Filter, persp = Persp, z = Z, fog = Fog,
                         blend = Blend, key = Key, tblend = TBlend, clamp = Clamp;
};

using GeneralPath = Path<kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny>;

constexpr int kNearest = D3DFILTER_NEAREST;
constexpr int kLinear = D3DFILTER_LINEAR;
constexpr int kTexRgb565 = TextureKind(TexelFormat::Rgb565);
constexpr int kTexArgb4444 = TextureKind(TexelFormat::Argb4444);
constexpr int kTexPalette8 = TextureKind(TexelFormat::Palette8);
constexpr int kZTestWrite = int(ZMode::TestWrite);
constexpr int kZTestOnly = int(ZMode::TestOnly);
constexpr int kBlendOff = int(BlendMode::Off);
constexpr int kBlendAlpha = int(BlendMode::SrcAlphaInvSrcAlpha);

// The stage's textures are clamped (the renderer's default addressing).
using StageTexturedPath = Path<16, kTexRgb565, kLinear, 1, kZTestWrite, 1, kBlendOff, 0, D3DTBLEND_MODULATE, 1>;
using StageKeyedPath = Path<16, kTexRgb565, kLinear, 1, kZTestWrite, 1, kBlendOff, 1, D3DTBLEND_MODULATE, 1>;
using AlphaTexturedPath = Path<16, kTexArgb4444, kLinear, 1, kZTestOnly, 1, kBlendAlpha, 0, D3DTBLEND_MODULATE, 1>;
using FlatColourPath = Path<16, kNoTexture, kAny, kAny, kZTestWrite, kAny, kBlendOff, kAny, kAny, kAny>;
using RampCopyPath = Path<8, kTexPalette8, kNearest, kAny, kAny, 0, kBlendOff, kAny, kAny, kAny>;

#define QV_INLINE [[gnu::always_inline]] inline

// Colours inside a span are four 16-bit lanes in the byte order of an ARGB value in memory
// (blue, green, red, alpha); the product of two channels fits a lane.
using Lanes = std::uint16_t __attribute__((vector_size(8)));
using LaneBytes = std::uint8_t __attribute__((vector_size(4)));
using SignedLanes = std::int16_t __attribute__((vector_size(8)));
using FixedLanes = std::int32_t __attribute__((vector_size(16)));

constexpr int kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;

QV_INLINE Lanes Unpack(Argb c)
{
    LaneBytes b;
    std::memcpy(&b, &c, sizeof(b));
    return __builtin_convertvector(b, Lanes);
}

QV_INLINE Argb PackArgb(Lanes v)
{
    LaneBytes b = __builtin_convertvector(v, LaneBytes);
    Argb c;
    std::memcpy(&c, &b, sizeof(c));
    return c;
}

QV_INLINE std::uint16_t Pack565(Lanes v)
{
    return std::uint16_t((v[kRed] >> 3) << 11 | (v[kGreen] >> 2) << 5 | (v[kBlue] >> 3));
}

// x / 255 rounded to nearest, exact for x <= 255 * 255.
QV_INLINE Lanes Div255(Lanes x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Two colours mixed by f/256 of the second, two channels at a time.
QV_INLINE Argb LerpArgb(Argb a, Argb b, std::uint32_t f)
{
    std::uint32_t g = 256 - f;
    std::uint32_t rb = (((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    std::uint32_t ag = (((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

QV_INLINE std::int32_t TexelFixed(float v)
{
    v = v > -kCoordLimit ? v : -kCoordLimit;
    v = v < kCoordLimit ? v : kCoordLimit;
    return static_cast<std::int32_t>(v * 256.0f);
}

// What the span reads of the texture, loaded once per span.
struct TexelSource {
    const std::uint8_t* base;
    std::ptrdiff_t pitch;
    int width, height;
    std::uint32_t keyLow, keyHigh;
    const TexturePalette* palette;
};

TexelSource MakeTexelSource(const DrawSetup& d)
{
    const RasterTexture& t = *d.texture;
    return {static_cast<const std::uint8_t*>(t.pixels), t.pitch, t.width, t.height, t.keyLow, t.keyHigh,
            &d.texturePalette};
}

QV_INLINE std::uint32_t RawTexel(const TexelSource& s, int tex, int x, int y)
{
    const std::uint8_t* row = s.base + static_cast<std::ptrdiff_t>(y) * s.pitch;
    if (tex == kTexPalette8) {
        return row[x];
    }
    return reinterpret_cast<const std::uint16_t*>(row)[x];
}

QV_INLINE Argb Decode(const TexelSource& s, int tex, std::uint32_t raw)
{
    return DecodeTexel(TexelFormat(tex - 1), raw, *s.palette);
}

QV_INLINE bool Keyed(const TexelSource& s, std::uint32_t raw)
{
    return raw >= s.keyLow && raw <= s.keyHigh;
}

// A 16-bit texel with its channels moved apart, so that one multiply weights all of them;
// filtering runs at the texel's own precision with weights of as many bits as the narrowest
// gap (5 bits, or 4 for 4-4-4-4).
QV_INLINE std::uint32_t SpreadMask(int tex)
{
    return tex == kTexRgb565 ? 0x07E0F81Fu : tex == kTexArgb4444 ? 0x0F0F0F0Fu : 0x03E07C1Fu;
}

QV_INLINE std::uint32_t Spread(int tex, std::uint32_t p)
{
    if (tex == kTexArgb4444) {
        return (p & 0x0F0F) | ((p & 0xF0F0) << 12);
    }
    return (p | p << 16) & SpreadMask(tex);
}

QV_INLINE std::uint32_t Unspread(int tex, std::uint32_t s)
{
    if (tex == kTexArgb4444) {
        return (s & 0x0F0F) | ((s >> 12) & 0xF0F0);
    }
    return (s | s >> 16) & 0xFFFF;
}

QV_INLINE std::uint32_t LerpSpread(std::uint32_t a, std::uint32_t b, std::uint32_t f, int bits, std::uint32_t mask)
{
    return ((a * ((1u << bits) - f) + b * f) >> bits) & mask;
}

// Samples at (u, v) in texels. False when colour keying drops the pixel: with bilinear
// filtering that is when the nearest of the four texels is keyed, and keyed neighbours lend
// the nearest texel's value so that the key colour never bleeds into an edge.
QV_INLINE bool Sample(const TexelSource& s, int tex, bool bilinear, bool clamp, bool key, float u, float v,
                      Argb* out, std::uint32_t* raw)
{
    if (!bilinear) {
        int x = AddressTexel(TexelFixed(u) >> 8, s.width, clamp);
        int y = AddressTexel(TexelFixed(v) >> 8, s.height, clamp);
        *raw = RawTexel(s, tex, x, y);
        if (key && Keyed(s, *raw)) {
            return false;
        }
        *out = Decode(s, tex, *raw);
        return true;
    }
    std::int32_t fu = TexelFixed(u - 0.5f);
    std::int32_t fv = TexelFixed(v - 0.5f);
    auto fx = std::uint32_t(fu & 255), fy = std::uint32_t(fv & 255);
    int x0 = int(fu >> 8), y0 = int(fv >> 8);
    int xa = AddressTexel(x0, s.width, clamp), xb = AddressTexel(x0 + 1, s.width, clamp);
    int ya = AddressTexel(y0, s.height, clamp), yb = AddressTexel(y0 + 1, s.height, clamp);
    std::uint32_t r00 = RawTexel(s, tex, xa, ya), r10 = RawTexel(s, tex, xb, ya);
    std::uint32_t r01 = RawTexel(s, tex, xa, yb), r11 = RawTexel(s, tex, xb, yb);
    const bool right = fx >= 128, down = fy >= 128;
    *raw = down ? (right ? r11 : r01) : (right ? r10 : r00);
    if (key) {
        if (Keyed(s, *raw)) {
            return false;
        }
        r00 = Keyed(s, r00) ? *raw : r00;
        r10 = Keyed(s, r10) ? *raw : r10;
        r01 = Keyed(s, r01) ? *raw : r01;
        r11 = Keyed(s, r11) ? *raw : r11;
    }
    if (tex == kTexPalette8) {
        Argb top = LerpArgb(Decode(s, tex, r00), Decode(s, tex, r10), fx);
        Argb bottom = LerpArgb(Decode(s, tex, r01), Decode(s, tex, r11), fx);
        *out = LerpArgb(top, bottom, fy);
        return true;
    }
    const int bits = tex == kTexArgb4444 ? 4 : 5;
    const std::uint32_t mask = SpreadMask(tex);
    const std::uint32_t wx = fx >> (8 - bits), wy = fy >> (8 - bits);
    std::uint32_t top = LerpSpread(Spread(tex, r00), Spread(tex, r10), wx, bits, mask);
    std::uint32_t bottom = LerpSpread(Spread(tex, r01), Spread(tex, r11), wx, bits, mask);
    *out = Decode(s, tex, Unspread(tex, LerpSpread(top, bottom, wy, bits, mask)));
    return true;
}

// Without an alpha channel a texel's alpha is 255, so modulating passes the vertex alpha on.
QV_INLINE Lanes CombineTexture(DWORD blend, bool textureAlpha, Lanes texel, Lanes vertex)
{
    if (blend == D3DTBLEND_COPY || blend == D3DTBLEND_DECAL) {
        return texel;
    }
    Lanes out = Div255(texel * vertex);
    if (blend != D3DTBLEND_MODULATEALPHA && textureAlpha) {
        out[kAlpha] = texel[kAlpha];
    }
    return out;
}

QV_INLINE Lanes ApplyFog(Lanes c, Lanes fogColour, std::uint16_t f)
{
    Lanes out = Div255(c * f + fogColour * std::uint16_t(255 - f));
    out[kAlpha] = c[kAlpha];
    return out;
}

// A blend factor; unknown factors count as ONE for the source and ZERO for the destination,
// which is blending switched off.
QV_INLINE Lanes BlendFactor(DWORD factor, Lanes src, std::uint16_t alpha, std::uint16_t fallback)
{
    const Lanes full = Lanes{255, 255, 255, 255};
    switch (factor) {
    case D3DBLEND_ZERO: return Lanes{};
    case D3DBLEND_ONE: return full;
    case D3DBLEND_SRCCOLOR: return src;
    case D3DBLEND_INVSRCCOLOR: return full - src;
    case D3DBLEND_SRCALPHA: return Lanes{} + alpha;
    case D3DBLEND_INVSRCALPHA: return Lanes{} + std::uint16_t(255 - alpha);
    }
    return Lanes{} + fallback;
}

QV_INLINE Lanes BlendColours(const DrawSetup& d, BlendMode mode, Lanes src, Lanes dst)
{
    const std::uint16_t a = src[kAlpha];
    Lanes out;
    if (mode == BlendMode::SrcAlphaInvSrcAlpha) {
        out = Div255(src * a + dst * std::uint16_t(255 - a));
    } else {
        out = Div255(src * BlendFactor(d.srcBlend, src, a, 255)) + Div255(dst * BlendFactor(d.destBlend, src, a, 0));
        out = out > 255 ? Lanes{255, 255, 255, 255} : out;
    }
    out[kAlpha] = a;
    return out;
}

QV_INLINE bool DepthPasses(DWORD func, std::uint32_t z, std::uint32_t stored)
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

// A linear attribute in 16.16 fixed point, started at the span's first pixel and stepped by
// the plane's slope; each value is clamped where it is used.
struct LinearRun {
    std::int64_t value = 0, step = 0;
};

// Start and slope are held to sane ranges first: a sliver triangle's planes can be steep
// enough to overflow the fixed point otherwise.
QV_INLINE LinearRun MakeRun(const Plane& p, float fx, float fy, float hi)
{
    float value = std::clamp(p.At(fx, fy), -1.0f, hi + 1.0f);
    float slope = std::clamp(p.dx, -hi - 1.0f, hi + 1.0f);
    return {static_cast<std::int64_t>(value * 65536.0f), static_cast<std::int64_t>(slope * 65536.0f)};
}

QV_INLINE std::uint32_t Clamped(const LinearRun& run, std::int64_t hi)
{
    return std::uint32_t(std::clamp<std::int64_t>(run.value >> 16, 0, hi));
}

template <class P>
void ShadeSpan(const DrawSetup& d, const TriangleSetup& t, int y, int x0, int x1)
{
    const int bpp = Pick<P::bpp>(d.bitsPerPixel);
    const int tex = Pick<P::tex>(d.textureKind);
    const bool bilinear = Pick<P::filter>(d.bilinear ? kLinear : kNearest) == kLinear;
    const bool persp = Pick<P::persp>(d.perspective ? 1 : 0) != 0;
    const auto zMode = ZMode(Pick<P::z>(int(d.zMode)));
    const DWORD zFunc = DWORD(Pick<P::z == kAny ? kAny : int(D3DCMP_LESSEQUAL)>(int(d.zFunc)));
    const bool fog = Pick<P::fog>(d.fog ? 1 : 0) != 0;
    const auto blend = BlendMode(Pick<P::blend>(int(d.blend)));
    const bool key = Pick<P::key>(d.colourKey ? 1 : 0) != 0;
    const auto textureBlend = DWORD(Pick<P::tblend>(int(d.textureBlend)));
    const bool clamp = Pick<P::clamp>(d.clampAddress ? 1 : 0) != 0;
    const bool textureAlpha = tex == kTexArgb4444;

    const float fy = float(y) + 0.5f - t.refY;
    const float fx0 = float(x0) + 0.5f - t.refX;

    LinearRun z = zMode != ZMode::Off ? MakeRun(t.z, fx0, fy, 65535.0f) : LinearRun{};
    LinearRun f = fog ? MakeRun(t.fog, fx0, fy, 255.0f) : LinearRun{};
    // Colours are held within 0..255 (they can stray by rounding at a triangle's edge).
    FixedLanes colour{}, colourStep{};
    const Plane* planes[4] = {&t.b, &t.g, &t.r, &t.a};
    for (int lane = 0; lane < 4; ++lane) {
        colour[lane] = std::int32_t(std::clamp(planes[lane]->At(fx0, fy), -1.0f, 256.0f) * 65536.0f);
        colourStep[lane] = std::int32_t(std::clamp(planes[lane]->dx, -256.0f, 256.0f) * 65536.0f);
    }

    TexelSource source{};
    float rhw = 0.0f, uw = 0.0f, vw = 0.0f;
    if (tex != kNoTexture) {
        source = MakeTexelSource(d);
        rhw = t.rhw.At(fx0, fy);
        uw = t.uw.At(fx0, fy);
        vw = t.vw.At(fx0, fy);
    }
    const float rhwStep = t.rhw.dx, uStep = t.uw.dx, vStep = t.vw.dx;
    const Lanes fogColour = Unpack(d.fogColour);

    std::uint8_t* row = d.colour + static_cast<std::ptrdiff_t>(y) * d.colourPitch;
    auto* row16 = reinterpret_cast<std::uint16_t*>(row);
    std::uint16_t* zRow = nullptr;
    if (zMode != ZMode::Off) {
        zRow = reinterpret_cast<std::uint16_t*>(d.depth + static_cast<std::ptrdiff_t>(y) * d.depthPitch);
    }

    for (int x = x0; x < x1;
         ++x, z.value += z.step, f.value += f.step, colour += colourStep, rhw += rhwStep, uw += uStep, vw += vStep) {
        const std::uint32_t zValue = Clamped(z, 0xFFFF);
        if (zMode != ZMode::Off && !DepthPasses(zFunc, zValue, zRow[x])) {
            continue;
        }
        SignedLanes sc = __builtin_convertvector(colour >> 16, SignedLanes);
        sc = sc < 0 ? SignedLanes{} : sc;
        sc = sc > 255 ? SignedLanes{255, 255, 255, 255} : sc;
        Lanes c = Lanes(sc);
        if (tex != kNoTexture) {
            float u = uw, v = vw;
            if (persp) {
                float w = 1.0f / rhw;
                u *= w;
                v *= w;
            }
            Argb texel;
            std::uint32_t raw;
            if (!Sample(source, tex, bilinear, clamp, key, u, v, &texel, &raw)) {
                continue;
            }
            if (bpp == 8 && d.copyIndices) {
                row[x] = std::uint8_t(raw);
                if (zMode == ZMode::TestWrite) {
                    zRow[x] = std::uint16_t(zValue);
                }
                continue;
            }
            c = CombineTexture(textureBlend, textureAlpha, Unpack(texel), c);
        }
        if (fog) {
            c = ApplyFog(c, fogColour, std::uint16_t(Clamped(f, 255)));
        }
        if (bpp == 16) {
            if (blend != BlendMode::Off) {
                c = BlendColours(d, blend, c, Unpack(Expand565(row16[x])));
            }
            row16[x] = Pack565(c);
        } else {
            if (blend != BlendMode::Off) {
                c = BlendColours(d, blend, c, Unpack(d.paletteMap->ColourOf(row[x])));
            }
            row[x] = d.paletteMap->IndexOf(PackArgb(c));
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
           fits(P::tblend, int(d.textureBlend)) && fits(P::clamp, d.clampAddress ? 1 : 0);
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
