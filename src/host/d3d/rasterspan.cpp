#include "host/d3d/rasterspan.h"

#include "host/d3d/d3dcore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

// The 32-byte vectors below are returned only by functions that are inlined into their callers
// (always, or by the flattened AVX2 span functions), so the note that returning them differs
// with AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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
constexpr int kTexRgb555 = TextureKind(TexelFormat::Rgb555);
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

// Spans are shaded eight pixels at a time, each quantity of the eight in one vector: floats
// and 32-bit integers for positions and coordinates, 16-bit lanes for depth and colour
// channels (a product of two channels fits a lane). Only memory reads through tables (texels,
// palettes) are done lane by lane, or by gathers in the AVX2 build.
constexpr int kBlock = 8;
using Floats = float __attribute__((vector_size(32)));
using Ints = std::int32_t __attribute__((vector_size(32)));
using UInts = std::uint32_t __attribute__((vector_size(32)));
using Words = std::uint16_t __attribute__((vector_size(16)));
using Mask = std::int16_t __attribute__((vector_size(16)));
using Bytes = std::uint8_t __attribute__((vector_size(8)));

constexpr Floats kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr Words kLaneWord = {0, 1, 2, 3, 4, 5, 6, 7};

struct Channels {
    Words r, g, b, a;
};

[[gnu::always_inline]] inline Words Splat(unsigned v)
{
    return Words{} + std::uint16_t(v);
}

[[gnu::always_inline]] inline bool Any(Mask m)
{
    std::uint64_t half[2];
    std::memcpy(half, &m, sizeof(half));
    return (half[0] | half[1]) != 0;
}

// In the AVX2 build max and min do the clamping: each keeps its second operand, the limit,
// where the comparison fails or the value is NaN, exactly as the comparisons below do.
[[gnu::target("avx2")]] inline Floats ClampWide(const Floats& value, float lo, float hi)
{
    return Floats(_mm256_min_ps(_mm256_max_ps(__m256(value), _mm256_set1_ps(lo)), _mm256_set1_ps(hi)));
}

// 32-bit lanes holding 0..65535 narrowed to 16 bits, in the AVX2 build.
[[gnu::target("avx2")]] inline Words NarrowWide(const Ints& v)
{
    const __m256i i = __m256i(v);
    return Words(_mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1)));
}

template <bool Wide>
[[gnu::always_inline]] inline Floats Clamp(const Floats& value, float lo, float hi)
{
    if constexpr (Wide) {
        return ClampWide(value, lo, hi);
    }
    Floats v = value > lo ? value : Floats{} + lo;
    return v < hi ? v : Floats{} + hi;
}

// A value in lo..hi (0 <= lo <= hi <= 65535) truncated to 16-bit lanes.
template <bool Wide>
[[gnu::always_inline]] inline Words ToWords(const Floats& v, float lo, float hi)
{
    const Ints i = __builtin_convertvector(Clamp<Wide>(v, lo, hi), Ints);
    if constexpr (Wide) {
        return NarrowWide(i);
    }
    return __builtin_convertvector(i, Words);
}

// x / 255 rounded to nearest, exact for x <= 255 * 255: (x + 128) * 257 / 65536, the high half
// of one 16-bit multiply.
[[gnu::always_inline]] inline Words Div255(Words x)
{
    return Words(_mm_mulhi_epu16(__m128i(x + 128), _mm_set1_epi16(257)));
}

// The first count lanes from or to memory. A whole block moves at once, a partial one in
// pieces of four, two and one lanes, so that nothing past the count is read or written.
template <class T>
[[gnu::always_inline]] inline void CopyLanes(T* to, const T* from, int count)
{
    if (count == kBlock) {
        std::memcpy(to, from, sizeof(T) * kBlock);
        return;
    }
    int k = 0;
    if (count & 4) {
        std::memcpy(to, from, sizeof(T) * 4);
        k = 4;
    }
    if (count & 2) {
        std::memcpy(to + k, from + k, sizeof(T) * 2);
        k += 2;
    }
    if (count & 1) {
        to[k] = from[k];
    }
}

template <class V, class T>
[[gnu::always_inline]] inline V LoadLanes(const T* p, int count)
{
    T lanes[kBlock] = {};
    CopyLanes(lanes, p, count);
    V v;
    std::memcpy(&v, lanes, sizeof(v));
    return v;
}

template <class V, class T>
[[gnu::always_inline]] inline void StoreLanes(T* p, V v, int count)
{
    T lanes[kBlock];
    std::memcpy(lanes, &v, sizeof(lanes));
    CopyLanes(p, lanes, count);
}

[[gnu::always_inline]] inline Mask DepthMask(DWORD func, Words z, Words stored)
{
    switch (func) {
    case D3DCMP_NEVER: return Mask{};
    case D3DCMP_LESS: return Mask(z < stored);
    case D3DCMP_EQUAL: return Mask(z == stored);
    case D3DCMP_LESSEQUAL: return Mask(z <= stored);
    case D3DCMP_GREATER: return Mask(z > stored);
    case D3DCMP_NOTEQUAL: return Mask(z != stored);
    case D3DCMP_GREATEREQUAL: return Mask(z >= stored);
    case D3DCMP_ALWAYS: return Mask{} - 1;
    }
    return Mask(z <= stored);
}

template <bool Wide>
[[gnu::always_inline]] inline Ints TexelFixed(const Floats& v)
{
    return __builtin_convertvector(Clamp<Wide>(v, -kCoordLimit, kCoordLimit) * 256.0f, Ints);
}

// Texel coordinates brought inside 0..size-1 by clamping or by repeating.
[[gnu::always_inline]] inline Ints Address(const Ints& i, int size, bool clamp)
{
    if (clamp) {
        const Ints low = i > 0 ? i : Ints{}, last = Ints{} + (size - 1);
        return low < last ? low : last;
    }
    if ((size & (size - 1)) == 0) {
        return i & (size - 1);
    }
    Ints m = i % size;
    return m < 0 ? m + size : m;
}

// What the span reads of the texture, loaded once per span.
struct TexelSource {
    const std::uint8_t* base;
    std::ptrdiff_t pitch;
    int width, height;
    std::uint16_t keyLow, keyHigh;
    const TexturePalette* palette;
    // Byte offset of the texture's lowest byte (rows may run upwards), and whether the texture
    // spans the four bytes a gathered read takes.
    int lowest;
    bool gatherable;
};

TexelSource MakeTexelSource(const DrawSetup& d)
{
    const RasterTexture& t = *d.texture;
    // Texel values are 16 bits at most; a key range that holds none of them is empty.
    std::uint16_t low = 1, high = 0;
    if (t.keyLow <= 0xFFFF && t.keyLow <= t.keyHigh) {
        low = std::uint16_t(t.keyLow);
        high = std::uint16_t(std::min<std::uint32_t>(t.keyHigh, 0xFFFF));
    }
    const std::int64_t lastRow = std::int64_t(t.height - 1) * t.pitch;
    const std::int64_t lowest = std::min<std::int64_t>(0, lastRow);
    const std::int64_t end = std::max<std::int64_t>(0, lastRow) + t.width * (t.format == TexelFormat::Palette8 ? 1 : 2);
    return {static_cast<const std::uint8_t*>(t.pixels), t.pitch, t.width, t.height, low, high, &d.texturePalette,
            int(lowest), end - lowest >= 4};
}

// The AVX2 span functions read texels and palette entries with gathers. These helpers are built
// for AVX2 only and are called only from code the AVX2 span functions inline whole.
[[gnu::target("avx2")]] inline Ints Gather32(const void* base, const Ints& offset)
{
    return Ints(_mm256_i32gather_epi32(static_cast<const int*>(base), __m256i(offset), 1));
}

[[gnu::target("avx2")]] inline bool AllLanes(const Ints& m)
{
    return _mm256_movemask_epi8(__m256i(m)) == -1;
}

// A texel's four-byte read ends with the texel where the texture reaches that far back, and
// otherwise starts at the texture's lowest byte, so that no read leaves the texture.
[[gnu::target("avx2")]] inline Ints ReadStart(const TexelSource& s, int tex, const Ints& offset)
{
    // Compared before subtracting, so that no lane can wrap round below the lowest offset.
    const int back = tex == kTexPalette8 ? 3 : 2;
    const Ints earliest = Ints{} + (s.lowest + back);
    return (offset > earliest ? offset : earliest) - back;
}

[[gnu::target("avx2")]] inline Ints GatherWide(const TexelSource& s, int tex, const Ints& offset)
{
    const Ints start = ReadStart(s, tex, offset);
    const UInts v = UInts(Gather32(s.base, start)) >> UInts((offset - start) * 8);
    return Ints(v & (tex == kTexPalette8 ? 0xFFu : 0xFFFFu));
}

// One row's left and right 16-bit texels where every lane's pair lies side by side (one read
// from the left texel) or is one texel twice (clamped at an edge).
[[gnu::target("avx2")]] inline void GatherRowWide(const TexelSource& s, int tex, const Ints& offset, const Ints& adjacent,
                                                 Ints* left, Ints* right)
{
    const Ints start = adjacent ? offset : ReadStart(s, tex, offset);
    const UInts shift = UInts((offset - start) * 8);
    const UInts v = UInts(Gather32(s.base, start));
    *left = Ints((v >> shift) & 0xFFFFu);
    *right = Ints((v >> (shift + (UInts(adjacent) & 16u))) & 0xFFFFu);
}

[[gnu::target("avx2")]] inline void GatherPairsWide(const TexelSource& s, int tex, const Ints& rowA, const Ints& rowB,
                                                   const Ints& colA, const Ints& colB, Ints* r00, Ints* r10,
                                                   Ints* r01, Ints* r11)
{
    const Ints adjacent = colB == colA + 2;
    if (AllLanes(adjacent)) {
        const UInts top = UInts(Gather32(s.base, rowA + colA)), bottom = UInts(Gather32(s.base, rowB + colA));
        *r00 = Ints(top & 0xFFFFu);
        *r10 = Ints(top >> 16);
        *r01 = Ints(bottom & 0xFFFFu);
        *r11 = Ints(bottom >> 16);
        return;
    }
    if (AllLanes(adjacent | (colB == colA))) {
        GatherRowWide(s, tex, rowA + colA, adjacent, r00, r10);
        GatherRowWide(s, tex, rowB + colA, adjacent, r01, r11);
        return;
    }
    *r00 = GatherWide(s, tex, rowA + colA);
    *r10 = GatherWide(s, tex, rowA + colB);
    *r01 = GatherWide(s, tex, rowB + colA);
    *r11 = GatherWide(s, tex, rowB + colB);
}

[[gnu::target("avx2")]] inline Channels ThroughPaletteWide(const TexturePalette& palette, Words indices)
{
    const UInts argb = UInts(Gather32(palette.data(), __builtin_convertvector(indices & 0xFF, Ints) * 4));
    return {__builtin_convertvector((argb >> 16) & 0xFFu, Words), __builtin_convertvector((argb >> 8) & 0xFFu, Words),
            __builtin_convertvector(argb & 0xFFu, Words), Splat(255)};
}

// Stored texel values at byte offsets from the texture's first row, for the eight lanes.
template <bool Wide>
[[gnu::always_inline]] inline Words Gather(const TexelSource& s, int tex, const Ints& offset)
{
    if constexpr (Wide) {
        if (s.gatherable) {
            return __builtin_convertvector(GatherWide(s, tex, offset), Words);
        }
    }
    Words raw;
    for (int k = 0; k < kBlock; ++k) {
        const std::uint8_t* p = s.base + offset[k];
        if (tex == kTexPalette8) {
            raw[k] = *p;
        } else {
            std::uint16_t v;
            std::memcpy(&v, p, sizeof(v));
            raw[k] = v;
        }
    }
    return raw;
}

// The four 16-bit texels around each lane's sample point, in 16-bit or 32-bit lanes. Where the
// two columns are side by side, each row's pair is read at once.
template <bool Wide, class V>
[[gnu::always_inline]] inline void GatherPairs(const TexelSource& s, int tex, const Ints& rowA, const Ints& rowB,
                                               const Ints& colA, const Ints& colB, V* r00, V* r10, V* r01, V* r11)
{
    static_assert(std::endian::native == std::endian::little, "a pair read holds the left texel low");
    if constexpr (Wide && std::is_same_v<V, Ints>) {
        if (s.gatherable) {
            GatherPairsWide(s, tex, rowA, rowB, colA, colB, r00, r10, r01, r11);
            return;
        }
    }
    for (int k = 0; k < kBlock; ++k) {
        const std::uint8_t* a = s.base + rowA[k];
        const std::uint8_t* b = s.base + rowB[k];
        const int ca = colA[k], cb = colB[k];
        if (cb == ca + 2) {
            std::uint32_t pa, pb;
            std::memcpy(&pa, a + ca, sizeof(pa));
            std::memcpy(&pb, b + ca, sizeof(pb));
            (*r00)[k] = std::uint16_t(pa);
            (*r10)[k] = std::uint16_t(pa >> 16);
            (*r01)[k] = std::uint16_t(pb);
            (*r11)[k] = std::uint16_t(pb >> 16);
        } else {
            std::uint16_t v[4];
            std::memcpy(&v[0], a + ca, 2);
            std::memcpy(&v[1], a + cb, 2);
            std::memcpy(&v[2], b + ca, 2);
            std::memcpy(&v[3], b + cb, 2);
            (*r00)[k] = v[0];
            (*r10)[k] = v[1];
            (*r01)[k] = v[2];
            (*r11)[k] = v[3];
        }
    }
}

[[gnu::always_inline]] inline Ints TexelOffset(const TexelSource& s, int tex, const Ints& x, const Ints& y)
{
    return y * int(s.pitch) + (tex == kTexPalette8 ? x : x + x);
}

// Lanes whose stored texel value (in 16-bit or 32-bit lanes) lies in the key range.
template <class V>
[[gnu::always_inline]] inline auto Keyed(const TexelSource& s, const V& raw)
{
    return (raw >= s.keyLow) & (raw <= s.keyHigh);
}

// The opaque colours that 8-bit indices name.
template <bool Wide>
[[gnu::always_inline]] inline Channels ThroughPalette(const TexturePalette& palette, Words indices)
{
    if constexpr (Wide) {
        return ThroughPaletteWide(palette, indices);
    }
    // The entries are read one by one and split four at a time; a signed pack keeps 0..255.
    Argb argb[kBlock];
    for (int k = 0; k < kBlock; ++k) {
        argb[k] = palette[indices[k] & 0xFF];
    }
    __m128i low, high;
    std::memcpy(&low, argb, sizeof(low));
    std::memcpy(&high, argb + 4, sizeof(high));
    const __m128i byte = _mm_set1_epi32(0xFF);
    auto channel = [&](int shift) {
        return Words(_mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), byte),
                                     _mm_and_si128(_mm_srli_epi32(high, shift), byte)));
    };
    return {channel(16), channel(8), channel(0), Splat(255)};
}

// The target palette's entries nearest to the colours.
[[gnu::always_inline]] inline Words NearestIndices(const PaletteMap& map, Channels c)
{
    Words rgb555 = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
    Words indices;
    for (int k = 0; k < kBlock; ++k) {
        indices[k] = map.IndexOf555(rgb555[k]);
    }
    return indices;
}

// A texel's channels at its own precision (5-6-5, 5-5-5, 4-4-4-4, or 8 bits through the
// palette); filtering mixes them at that precision.
template <bool Wide>
[[gnu::always_inline]] inline Channels Split(const TexelSource& s, int tex, Words raw)
{
    switch (tex) {
    case kTexRgb565: return {raw >> 11, (raw >> 5) & 63, raw & 31, Splat(255)};
    case kTexRgb555: return {(raw >> 10) & 31, (raw >> 5) & 31, raw & 31, Splat(255)};
    case kTexArgb4444: return {(raw >> 8) & 15, (raw >> 4) & 15, raw & 15, raw >> 12};
    }
    return ThroughPalette<Wide>(*s.palette, raw);
}

[[gnu::always_inline]] inline Words Replicate5(Words v) { return (v << 3) | (v >> 2); }
[[gnu::always_inline]] inline Words Replicate6(Words v) { return (v << 2) | (v >> 4); }

// Channels at the texel's precision widened to 8 bits by repeating their top bits.
[[gnu::always_inline]] inline Channels Widen(int tex, Channels c)
{
    switch (tex) {
    case kTexRgb565: return {Replicate5(c.r), Replicate6(c.g), Replicate5(c.b), c.a};
    case kTexRgb555: return {Replicate5(c.r), Replicate5(c.g), Replicate5(c.b), c.a};
    case kTexArgb4444: return {c.r * 17, c.g * 17, c.b * 17, c.a * 17};
    }
    return c;
}

// Weight bits of the filter: as many as the narrowest channel leaves room for in a lane.
[[gnu::always_inline]] inline int WeightBits(int tex)
{
    return tex == kTexPalette8 ? 8 : tex == kTexArgb4444 ? 4 : 5;
}

// Mixes two texels' channels by w; alpha only where the format has one (it is 255 elsewhere).
[[gnu::always_inline]] inline Channels Lerp(int tex, const Channels& a, const Channels& b, Words w, int bits)
{
    Words v = Splat(1u << bits) - w;
    Words alpha = tex == kTexArgb4444 ? (a.a * v + b.a * w) >> bits : a.a;
    return {(a.r * v + b.r * w) >> bits, (a.g * v + b.g * w) >> bits, (a.b * v + b.b * w) >> bits, alpha};
}

// The AVX2 build filters 16-bit texels with each texel's channels spread over one 32-bit lane
// with room above each for the filter's weight bits, so that one multiply mixes every channel
// at once (the baseline instruction set has no 32-bit multiply, so it mixes channel by channel). Blue stays at bit 0 and red
// where it is, green moves up to bit 21 (5-6-5 and 5-5-5); 4-4-4-4 gets a byte a channel (blue,
// red, green, alpha from the bottom). Products and their sums stay inside their fields, so each
// channel comes out exactly as if mixed on its own.
[[gnu::always_inline]] inline UInts Spread(int tex, const Ints& raw)
{
    const UInts t = UInts(raw);
    switch (tex) {
    case kTexRgb565: return (t & 0xF81Fu) | ((t & 0x07E0u) << 16);
    case kTexRgb555: return (t & 0x7C1Fu) | ((t & 0x03E0u) << 16);
    }
    return (t & 0x0F0Fu) | ((t & 0xF0F0u) << 12);
}

[[gnu::always_inline]] inline std::uint32_t SpreadMask(int tex)
{
    return tex == kTexRgb565 ? 0x07E0F81Fu : tex == kTexRgb555 ? 0x03E07C1Fu : 0x0F0F0F0Fu;
}

[[gnu::always_inline]] inline UInts LerpSpread(int tex, const UInts& a, const UInts& b, const UInts& w, int bits)
{
    const UInts v = (1u << bits) - w;
    return ((a * v + b * w) >> bits) & SpreadMask(tex);
}

[[gnu::always_inline]] inline Words Lanes16(const UInts& v)
{
    return NarrowWide(Ints(v));
}

// The channels of a spread texel at the texel's precision.
[[gnu::always_inline]] inline Channels Unspread(int tex, const UInts& t)
{
    switch (tex) {
    case kTexRgb565: return {Lanes16((t >> 11) & 0x1Fu), Lanes16(t >> 21), Lanes16(t & 0x1Fu), Splat(255)};
    case kTexRgb555: return {Lanes16((t >> 10) & 0x1Fu), Lanes16(t >> 21), Lanes16(t & 0x1Fu), Splat(255)};
    }
    return {Lanes16((t >> 8) & 0xFFu), Lanes16((t >> 16) & 0xFFu), Lanes16(t & 0xFFu), Lanes16(t >> 24)};
}

// Keyed neighbours of a kept lane take the nearest texel's value; the lane itself is dropped
// when the nearest texel is keyed. For stored values in 16-bit or 32-bit lanes.
template <class V>
[[gnu::always_inline]] inline V KeyNeighbours(const TexelSource& s, const V& fx, const V& fy, V* r00, V* r10, V* r01,
                                              V* r11, Mask* mask)
{
    const auto right = fx >= 128, down = fy >= 128;
    const V nearest = down ? (right ? *r11 : *r01) : (right ? *r10 : *r00);
    *mask &= ~__builtin_convertvector(Keyed(s, nearest), Mask);
    *r00 = Keyed(s, *r00) ? nearest : *r00;
    *r10 = Keyed(s, *r10) ? nearest : *r10;
    *r01 = Keyed(s, *r01) ? nearest : *r01;
    *r11 = Keyed(s, *r11) ? nearest : *r11;
    return nearest;
}

struct Texels {
    Channels colour;
    Words nearest; // stored value of the nearest texel
};

// Samples the eight (u, v) in texels. Colour keying clears the mask of lanes whose nearest
// texel is keyed; keyed neighbours of a kept lane lend it the nearest texel's value, so the key
// colour never bleeds into an edge.
template <bool Wide>
[[gnu::always_inline]] inline Texels Sample(const TexelSource& s, int tex, bool bilinear, bool clamp, bool key,
                                            const Floats& u, const Floats& v, Mask* mask)
{
    Texels out;
    if (!bilinear) {
        Ints x = Address(TexelFixed<Wide>(u) >> 8, s.width, clamp);
        Ints y = Address(TexelFixed<Wide>(v) >> 8, s.height, clamp);
        out.nearest = Gather<Wide>(s, tex, TexelOffset(s, tex, x, y));
        if (key) {
            *mask &= ~Mask(Keyed(s, out.nearest));
        }
        out.colour = Widen(tex, Split<Wide>(s, tex, out.nearest));
        return out;
    }
    Ints fu = TexelFixed<Wide>(u - 0.5f), fv = TexelFixed<Wide>(v - 0.5f);
    Ints x0 = fu >> 8, y0 = fv >> 8;
    Ints xa = Address(x0, s.width, clamp), xb = Address(x0 + 1, s.width, clamp);
    Ints ya = Address(y0, s.height, clamp), yb = Address(y0 + 1, s.height, clamp);
    const Ints rowA = ya * int(s.pitch), rowB = yb * int(s.pitch);
    const int bits = WeightBits(tex);
    // The nearest texel matters only to keying (8-bit copies are never filtered).
    out.nearest = Words{};
    if constexpr (Wide) {
        if (tex != kTexPalette8) {
            Ints r00, r10, r01, r11;
            GatherPairs<Wide>(s, tex, rowA, rowB, xa + xa, xb + xb, &r00, &r10, &r01, &r11);
            const Ints fx = fu & 255, fy = fv & 255;
            if (key) {
                out.nearest = __builtin_convertvector(KeyNeighbours(s, fx, fy, &r00, &r10, &r01, &r11, mask), Words);
            }
            const UInts wx = UInts(fx >> (8 - bits)), wy = UInts(fy >> (8 - bits));
            const UInts top = LerpSpread(tex, Spread(tex, r00), Spread(tex, r10), wx, bits);
            const UInts bottom = LerpSpread(tex, Spread(tex, r01), Spread(tex, r11), wx, bits);
            out.colour = Widen(tex, Unspread(tex, LerpSpread(tex, top, bottom, wy, bits)));
            return out;
        }
    }
    Words r00, r10, r01, r11;
    if (tex == kTexPalette8) {
        r00 = Gather<Wide>(s, tex, rowA + xa);
        r10 = Gather<Wide>(s, tex, rowA + xb);
        r01 = Gather<Wide>(s, tex, rowB + xa);
        r11 = Gather<Wide>(s, tex, rowB + xb);
    } else {
        GatherPairs<Wide>(s, tex, rowA, rowB, xa + xa, xb + xb, &r00, &r10, &r01, &r11);
    }
    const Words fx = __builtin_convertvector(fu & 255, Words), fy = __builtin_convertvector(fv & 255, Words);
    if (key) {
        out.nearest = KeyNeighbours(s, fx, fy, &r00, &r10, &r01, &r11, mask);
    }
    const Words wx = fx >> (8 - bits), wy = fy >> (8 - bits);
    Channels top = Lerp(tex, Split<Wide>(s, tex, r00), Split<Wide>(s, tex, r10), wx, bits);
    Channels bottom = Lerp(tex, Split<Wide>(s, tex, r01), Split<Wide>(s, tex, r11), wx, bits);
    out.colour = Widen(tex, Lerp(tex, top, bottom, wy, bits));
    return out;
}

// Without an alpha channel a texel's alpha is 255, so modulating passes the vertex alpha on.
[[gnu::always_inline]] inline Channels CombineTexture(DWORD blend, bool textureAlpha, Channels t, Channels v)
{
    if (blend == D3DTBLEND_COPY || blend == D3DTBLEND_DECAL) {
        return t;
    }
    Channels out{Div255(t.r * v.r), Div255(t.g * v.g), Div255(t.b * v.b), v.a};
    if (textureAlpha) {
        out.a = blend == D3DTBLEND_MODULATEALPHA ? Div255(t.a * v.a) : t.a;
    }
    return out;
}

[[gnu::always_inline]] inline Channels ApplyFog(Channels c, Argb fogColour, Words f)
{
    Words rest = Splat(255) - f;
    return {Div255(c.r * f + Splat((fogColour >> 16) & 0xFF) * rest),
            Div255(c.g * f + Splat((fogColour >> 8) & 0xFF) * rest), Div255(c.b * f + Splat(fogColour & 0xFF) * rest),
            c.a};
}

// A blend factor for one channel; unknown factors count as ONE for the source and ZERO for the
// destination, which is blending switched off.
[[gnu::always_inline]] inline Words BlendFactor(DWORD factor, Words channel, Words alpha, unsigned fallback)
{
    switch (factor) {
    case D3DBLEND_ZERO: return Words{};
    case D3DBLEND_ONE: return Splat(255);
    case D3DBLEND_SRCCOLOR: return channel;
    case D3DBLEND_INVSRCCOLOR: return Splat(255) - channel;
    case D3DBLEND_SRCALPHA: return alpha;
    case D3DBLEND_INVSRCALPHA: return Splat(255) - alpha;
    }
    return Splat(fallback);
}

[[gnu::always_inline]] inline Words BlendChannel(const DrawSetup& d, BlendMode mode, Words s, Words dst, Words a)
{
    if (mode == BlendMode::SrcAlphaInvSrcAlpha) {
        return Div255(s * a + dst * (Splat(255) - a));
    }
    Words v = Div255(s * BlendFactor(d.srcBlend, s, a, 255)) + Div255(dst * BlendFactor(d.destBlend, s, a, 0));
    return v < 255 ? v : Splat(255);
}

[[gnu::always_inline]] inline Channels BlendColours(const DrawSetup& d, BlendMode mode, Channels s, Channels dst)
{
    return {BlendChannel(d, mode, s.r, dst.r, s.a), BlendChannel(d, mode, s.g, dst.g, s.a),
            BlendChannel(d, mode, s.b, dst.b, s.a), s.a};
}

[[gnu::always_inline]] inline Channels FromRgb565(Words p)
{
    return {Replicate5(p >> 11), Replicate6((p >> 5) & 63), Replicate5(p & 31), Splat(255)};
}

[[gnu::always_inline]] inline Words ToRgb565(Channels c)
{
    return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
}

// An attribute plane over the span: value at pixel i is base + i * step.
struct Run {
    float base = 0.0f, step = 0.0f;
    [[gnu::always_inline]] Floats At(const Floats& i) const { return base + i * step; }
};

template <class P, bool Wide>
[[gnu::always_inline]] inline void ShadeSpanBody(const DrawSetup& d, const TriangleSetup& t, int y, int x0, int x1)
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
    const float fx = float(x0) + 0.5f - t.refX;
    auto run = [fx, fy](const Plane& p) { return Run{p.At(fx, fy), p.dx}; };
    const Run z = run(t.z), f = run(t.fog), r = run(t.r), g = run(t.g), b = run(t.b), a = run(t.a);
    const Run rhw = run(t.rhw), uw = run(t.uw), vw = run(t.vw);
    const TexelSource source = tex != kNoTexture ? MakeTexelSource(d) : TexelSource{};

    std::uint8_t* row = d.colour + static_cast<std::ptrdiff_t>(y) * d.colourPitch;
    auto* row16 = reinterpret_cast<std::uint16_t*>(row);
    std::uint16_t* zRow = nullptr;
    if (zMode != ZMode::Off) {
        zRow = reinterpret_cast<std::uint16_t*>(d.depth + static_cast<std::ptrdiff_t>(y) * d.depthPitch);
    }

    const int n = x1 - x0;
    for (int first = 0; first < n; first += kBlock) {
        const int count = std::min(kBlock, n - first);
        const int x = x0 + first;
        const Floats i = float(first) + kLaneIndex;
        Mask mask = Mask(kLaneWord < std::uint16_t(count));

        Words zValue{}, zStored{};
        if (zMode != ZMode::Off) {
            zValue = ToWords<Wide>(z.At(i), 0.0f, 65535.0f);
            zStored = LoadLanes<Words>(zRow + x, count);
            mask &= DepthMask(zFunc, zValue, zStored);
            if (!Any(mask)) {
                continue;
            }
        }
        // Texels first: their reads take longest, and the colours are worked out meanwhile.
        Texels texels{};
        if (tex != kNoTexture) {
            Floats u = uw.At(i), v = vw.At(i);
            if (persp) {
                Floats w = 1.0f / rhw.At(i);
                u *= w;
                v *= w;
            }
            texels = Sample<Wide>(source, tex, bilinear, clamp, key, u, v, &mask);
            if (!Any(mask)) {
                continue;
            }
        }
        Channels c{ToWords<Wide>(r.At(i), 0.0f, 255.0f), ToWords<Wide>(g.At(i), 0.0f, 255.0f), ToWords<Wide>(b.At(i), 0.0f, 255.0f),
                   ToWords<Wide>(a.At(i), 0.0f, 255.0f)};
        Words indices = texels.nearest;
        if (tex != kNoTexture) {
            c = CombineTexture(textureBlend, textureAlpha, texels.colour, c);
        }
        if (fog) {
            c = ApplyFog(c, d.fogColour, ToWords<Wide>(f.At(i), 0.0f, 255.0f));
        }
        if (bpp == 16) {
            Words dst = LoadLanes<Words>(row16 + x, count);
            if (blend != BlendMode::Off) {
                c = BlendColours(d, blend, c, FromRgb565(dst));
            }
            StoreLanes(row16 + x, mask ? ToRgb565(c) : dst, count);
        } else {
            Words dst = __builtin_convertvector(LoadLanes<Bytes>(row + x, count), Words);
            const bool copy = tex == kTexPalette8 && d.copyIndices;
            if (!copy && blend != BlendMode::Off) {
                c = BlendColours(d, blend, c, ThroughPalette<Wide>(d.paletteMap->Colours(), dst));
            }
            if (!copy) {
                indices = NearestIndices(*d.paletteMap, c);
            }
            Words out = mask ? indices : dst;
            StoreLanes(row + x, __builtin_convertvector(out, Bytes), count);
        }
        if (zMode == ZMode::TestWrite) {
            StoreLanes(zRow + x, mask ? zValue : zStored, count);
        }
    }
}

// Every span function is built twice: for the baseline instruction set, and for AVX2, whose
// 256-bit registers hold the eight lanes at once. Both compute exactly the same pixels.
template <class P>
void ShadeSpan(const DrawSetup& d, const TriangleSetup& t, int y, int x0, int x1)
{
    ShadeSpanBody<P, false>(d, t, y, x0, x1);
}

// Flattened so that the AVX2-only helpers end up inside it.
template <class P>
[[gnu::target("avx2"), gnu::flatten]] void ShadeSpanAvx2(const DrawSetup& d, const TriangleSetup& t, int y, int x0, int x1)
{
    ShadeSpanBody<P, true>(d, t, y, x0, x1);
}

template <class P>
SpanFunction SpanFor(bool wide)
{
    return wide ? &ShadeSpanAvx2<P> : &ShadeSpan<P>;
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
SpanFunction FirstMatch(const DrawSetup& d, bool wide)
{
    SpanFunction found = nullptr;
    ((found == nullptr && Matches<Paths>(d) ? (found = SpanFor<Paths>(wide), true) : false), ...);
    return found;
}

} // namespace

bool CanUseWideSpans()
{
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}

SpanFunction ChooseSpanFunction(const DrawSetup& d, const SpanChoice& choice)
{
    const bool wide = choice.wide && CanUseWideSpans();
    if (choice.specialised) {
        SpanFunction f =
            FirstMatch<StageTexturedPath, StageKeyedPath, AlphaTexturedPath, FlatColourPath, RampCopyPath>(d, wide);
        if (f != nullptr) {
            return f;
        }
    }
    return SpanFor<GeneralPath>(wide);
}
