#include "host/d3d/rasterspan.h"

#include "host/d3d/d3dcore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The wide builds exist for x86-64 only; elsewhere every draw takes the baseline build, whose
// vector arithmetic the compiler lowers to what the processor has.
#if defined(__x86_64__)
#if defined(__clang__)
#include <immintrin.h>
#else
// This compiler's AVX-512 intrinsics start their unused results from deliberately undefined
// values, which its uninitialised-use check takes for faults once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
#endif

// The 32-byte and 64-byte vectors below are passed and returned only by functions that are
// inlined into their callers (always, or by the flattened span functions of the wide builds),
// so the note that passing them differs with AVX does not apply.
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
constexpr int kZOff = int(ZMode::Off);
constexpr int kZTestWrite = int(ZMode::TestWrite);
constexpr int kZTestOnly = int(ZMode::TestOnly);
constexpr int kBlendOff = int(BlendMode::Off);
constexpr int kBlendAlpha = int(BlendMode::SrcAlphaInvSrcAlpha);

// The stage's textures are clamped (the renderer's default addressing).
using StageTexturedPath = Path<16, kTexRgb565, kLinear, 1, kZTestWrite, 1, kBlendOff, 0, D3DTBLEND_MODULATE, 1>;
using StageKeyedPath = Path<16, kTexRgb565, kLinear, 1, kZTestWrite, 1, kBlendOff, 1, D3DTBLEND_MODULATE, 1>;
// The stage's 8-bit textures: the track and scenery (keyed or not).
template <int Bpp>
using StagePalettedPath = Path<Bpp, kTexPalette8, kLinear, 1, kZTestWrite, 1, kBlendOff, kAny, D3DTBLEND_MODULATE, 1>;
// Without the depth buffer: the horizon, and the whole stage where the card has none.
template <int Tex>
using HorizonPath = Path<16, Tex, kLinear, 1, kZOff, 1, kBlendOff, 0, D3DTBLEND_MODULATE, 1>;
// The effects' particles and the 3D bitmaps: unfiltered, keyed and blended.
using SpritePath = Path<16, kTexPalette8, kNearest, 1, kZTestWrite, 1, kBlendAlpha, 1, D3DTBLEND_MODULATE, 1>;
// What is drawn over the stage (the dials, the board, the words): unfiltered and keyed, without
// depth or fog, blended.
template <int Tex>
using OverlayPath = Path<16, Tex, kNearest, 1, kZOff, 0, kAny, 1, D3DTBLEND_MODULATE, 1>;
// The unfiltered keyed textures of the stage's models, blended or not.
using UnfilteredKeyedPath = Path<16, kTexRgb565, kNearest, 1, kZTestWrite, 1, kAny, 1, D3DTBLEND_MODULATE, 1>;
template <int Bpp>
using AlphaTexturedPath = Path<Bpp, kTexArgb4444, kLinear, 1, kZTestOnly, 1, kBlendAlpha, 0, D3DTBLEND_MODULATE, 1>;
// Untextured triangles and lines (the rain), blended or not.
using FlatColourPath = Path<16, kNoTexture, kAny, kAny, kZTestWrite, kAny, kAny, kAny, kAny, kAny>;
// The ramp device's defaults: 8-bit textures copied as indices, alpha textures blended unfiltered
// and unfogged.
using RampCopyPath = Path<8, kTexPalette8, kNearest, kAny, kAny, 0, kBlendOff, kAny, kAny, kAny>;
using RampAlphaTexturedPath = Path<8, kTexArgb4444, kNearest, 1, kZTestOnly, 0, kBlendAlpha, 0, D3DTBLEND_COPY, 1>;

// Spans are shaded a block of pixels at a time, each quantity of the block in one vector:
// floats and 32-bit integers for positions and coordinates, 16-bit lanes for depth and colour
// channels (a product of two channels fits a lane). Only memory reads through tables (texels,
// palettes) are done lane by lane, or by gathers in the wide builds.
template <SpanBuild B, int N>
struct Lanes {
    static constexpr SpanBuild build = B;
    static constexpr int n = N;
    typedef float Floats __attribute__((vector_size(4 * N)));
    typedef std::int32_t Ints __attribute__((vector_size(4 * N)));
    typedef std::uint32_t UInts __attribute__((vector_size(4 * N)));
    typedef std::uint16_t Words __attribute__((vector_size(2 * N)));
    typedef std::int16_t Mask __attribute__((vector_size(2 * N)));
    typedef std::uint8_t Bytes __attribute__((vector_size(N)));
};

using BaselineLanes = Lanes<SpanBuild::Baseline, 8>;

#if defined(__x86_64__)
using Avx2Lanes = Lanes<SpanBuild::Avx2, 8>;
using Avx512Lanes = Lanes<SpanBuild::Avx512, 16>;

// The few steps the wide builds take with their own instructions, one overload for each width.
// They are built for their instruction set only and are called only from code that the span
// functions of that build inline whole. Those callers are built without the instruction set
// until they are inlined, so a vector wider than 16 bytes leaves a helper through a pointer:
// returned, it would cross between functions that pass it differently.

// In the wide builds max and min do the clamping: each keeps its second operand, the limit,
// where the comparison fails or the value is NaN, exactly as the baseline's comparisons do.
[[gnu::target("avx2")]] inline void ClampWide(const Avx2Lanes::Floats& value, float lo, float hi,
                                              Avx2Lanes::Floats* out)
{
    *out = Avx2Lanes::Floats(_mm256_min_ps(_mm256_max_ps(__m256(value), _mm256_set1_ps(lo)), _mm256_set1_ps(hi)));
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void ClampWide(const Avx512Lanes::Floats& value, float lo,
                                                                   float hi, Avx512Lanes::Floats* out)
{
    *out = Avx512Lanes::Floats(_mm512_min_ps(_mm512_max_ps(__m512(value), _mm512_set1_ps(lo)), _mm512_set1_ps(hi)));
}

// 32-bit lanes holding 0..65535 narrowed to 16 bits.
[[gnu::target("avx2")]] inline void NarrowWide(const Avx2Lanes::Ints& v, Avx2Lanes::Words* out)
{
    const __m256i i = __m256i(v);
    *out = Avx2Lanes::Words(_mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1)));
}

// The indices of the low words of 32-bit lanes, for a word permute of one vector or two.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline __m512i LowWordIndices()
{
    return _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18,
                            16, 14, 12, 10, 8, 6, 4, 2, 0);
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void NarrowWide(const Avx512Lanes::Ints& v,
                                                                    Avx512Lanes::Words* out)
{
    // One word permute: the narrowing move takes two operations of the shuffle port, which the
    // span functions keep busiest.
    *out = Avx512Lanes::Words(_mm512_castsi512_si256(_mm512_permutexvar_epi16(LowWordIndices(), __m512i(v))));
}

// The low and high 16 bits of every 32-bit lane: in each 128-bit half the lanes' low words are
// gathered before their high ones, then the halves' low words are put together.
[[gnu::target("avx2")]] inline void SplitWordsWide(const Avx2Lanes::Ints& v, Avx2Lanes::Words* low,
                                                   Avx2Lanes::Words* high)
{
    const __m256i lowFirst = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9,
                                              12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m256i split = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(__m256i(v), lowFirst), 0xD8);
    *low = Avx2Lanes::Words(_mm256_castsi256_si128(split));
    *high = Avx2Lanes::Words(_mm256_extracti128_si256(split, 1));
}

// The AVX-512 build works on two channels of 16 pixels at once in the halves of one vector of 32
// words, where it can (see PairedChannels).
typedef std::uint16_t WordPairs __attribute__((vector_size(64)));

// The low words of every 32-bit lane in the lower half and the high ones above, by one permute.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void SplitWordsPaired(const Avx512Lanes::Ints& v,
                                                                          WordPairs* out)
{
    const __m512i lowFirst = _mm512_set_epi16(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1, 30, 28, 26,
                                              24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    *out = WordPairs(_mm512_permutexvar_epi16(lowFirst, __m512i(v)));
}

// The two halves of a vector of 32 words.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void HalvesOf(const WordPairs& v, Avx512Lanes::Words* low,
                                                                  Avx512Lanes::Words* high)
{
    *low = Avx512Lanes::Words(_mm512_castsi512_si256(__m512i(v)));
    *high = Avx512Lanes::Words(_mm512_extracti64x4_epi64(__m512i(v), 1));
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void SplitWordsWide(const Avx512Lanes::Ints& v,
                                                                        Avx512Lanes::Words* low,
                                                                        Avx512Lanes::Words* high)
{
    WordPairs split;
    SplitWordsPaired(v, &split);
    HalvesOf(split, low, high);
}

// Two vectors of 16 words side by side.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void JoinWords(const Avx512Lanes::Words& low,
                                                                   const Avx512Lanes::Words& high, WordPairs* out)
{
    *out = WordPairs(_mm512_inserti64x4(_mm512_castsi256_si512(__m256i(low)), __m256i(high), 1));
}

// 32-bit lanes holding 0..65535 narrowed to words, those of a in the lower half and those of b
// above, by one permute of the pair.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void NarrowPair(const Avx512Lanes::Ints& a,
                                                                    const Avx512Lanes::Ints& b, WordPairs* out)
{
    *out = WordPairs(_mm512_permutex2var_epi16(__m512i(a), LowWordIndices(), __m512i(b)));
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void MulHighPairs(const WordPairs& a, const WordPairs& b,
                                                                      WordPairs* out)
{
    *out = WordPairs(_mm512_mulhi_epu16(__m512i(a), __m512i(b)));
}

// The high halves of 16-bit products (the eight-lane builds share the baseline's form).
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void MulHighWide(const Avx512Lanes::Words& a,
                                                                     const Avx512Lanes::Words& b,
                                                                     Avx512Lanes::Words* out)
{
    *out = Avx512Lanes::Words(_mm256_mulhi_epu16(__m256i(a), __m256i(b)));
}

[[gnu::target("avx2")]] inline void Gather32(const void* base, const Avx2Lanes::Ints& offset, Avx2Lanes::Ints* out)
{
    *out = Avx2Lanes::Ints(_mm256_i32gather_epi32(static_cast<const int*>(base), __m256i(offset), 1));
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void Gather32(const void* base, const Avx512Lanes::Ints& offset,
                                                                  Avx512Lanes::Ints* out)
{
    *out = Avx512Lanes::Ints(_mm512_i32gather_epi32(__m512i(offset), base, 1));
}

// Whether every 32-bit lane is non-zero (lanes hold 0 or -1).
[[gnu::target("avx2")]] inline bool AllLanes(const Avx2Lanes::Ints& m)
{
    return _mm256_movemask_epi8(__m256i(m)) == -1;
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline bool AllLanes(const Avx512Lanes::Ints& m)
{
    return _mm512_test_epi32_mask(__m512i(m), __m512i(m)) == 0xFFFF;
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline bool AnyLane(const Avx512Lanes::Mask& m)
{
    return _mm256_testz_si256(__m256i(m), __m256i(m)) == 0;
}

// The AVX-512 build moves a partial block with masked loads and stores, which touch nothing
// past the count.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline __mmask16 FirstLanes(int count)
{
    return __mmask16((1u << count) - 1);
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void LoadMasked(const std::uint16_t* p, int count,
                                                                    Avx512Lanes::Words* out)
{
    *out = Avx512Lanes::Words(_mm256_maskz_loadu_epi16(FirstLanes(count), p));
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void LoadMasked(const std::uint8_t* p, int count,
                                                                    Avx512Lanes::Bytes* out)
{
    *out = Avx512Lanes::Bytes(_mm_maskz_loadu_epi8(FirstLanes(count), p));
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void StoreMasked(std::uint16_t* p, const Avx512Lanes::Words& v,
                                                                     int count)
{
    _mm256_mask_storeu_epi16(p, FirstLanes(count), __m256i(v));
}

[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void StoreMasked(std::uint8_t* p, const Avx512Lanes::Bytes& v,
                                                                     int count)
{
    _mm_mask_storeu_epi8(p, FirstLanes(count), __m128i(v));
}

// Only the lanes of the first count that are drawn.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void StoreMaskedWhere(std::uint16_t* p,
                                                                          const Avx512Lanes::Words& v, int count,
                                                                          const Avx512Lanes::Mask& drawn)
{
    _mm256_mask_storeu_epi16(p, FirstLanes(count) & _mm256_movepi16_mask(__m256i(drawn)), __m256i(v));
}

#endif

// What the span reads of the texture, made once per triangle. The wide builds read texels four
// bytes at a time; a texture smaller than that is read from a copy padded to four bytes.
struct TexelSource {
    TexelSource() = default;
    TexelSource(const RasterTexture& t, const TexturePalette* texturePalette, const PalettePlanes* palettePlanes)
        : base(static_cast<const std::uint8_t*>(t.pixels)), pitch(t.pitch), width(t.width), height(t.height),
          lastColumn(t.width - 1), lastRow(t.height - 1), lastColumnFixed(float(lastColumn) * 256.0f),
          lastRowFixed(float(lastRow) * 256.0f), palette(texturePalette), planes(palettePlanes)
    {
        // Texel values are 16 bits at most; a key range that holds none of them is empty.
        if (t.keyLow <= 0xFFFF && t.keyLow <= t.keyHigh) {
            keyLow = std::uint16_t(t.keyLow);
            keyHigh = std::uint16_t(std::min<std::uint32_t>(t.keyHigh, 0xFFFF));
        }
        const std::int64_t lastRow = std::int64_t(t.height - 1) * t.pitch;
        lowest = int(std::min<std::int64_t>(0, lastRow));
        const int texelBytes = t.format == TexelFormat::Palette8 ? 1 : 2;
        const std::int64_t end = std::max<std::int64_t>(0, lastRow) + t.width * texelBytes;
        if (end - lowest < std::int64_t(sizeof(padded))) {
            std::memcpy(padded, base + lowest, std::size_t(end - lowest));
            base = padded - lowest;
        }
    }
    // Refers to itself when padded.
    TexelSource(const TexelSource&) = delete;
    TexelSource& operator=(const TexelSource&) = delete;

    const std::uint8_t* base = nullptr;
    std::ptrdiff_t pitch = 0;
    int width = 0, height = 0;
    // Made once rather than in every block: the last column and row, also in 24.8 fixed point
    // held as floats.
    int lastColumn = 0, lastRow = 0;
    float lastColumnFixed = 0.0f, lastRowFixed = 0.0f;
    std::uint16_t keyLow = 1, keyHigh = 0;
    const TexturePalette* palette = nullptr;
    const PalettePlanes* planes = nullptr;
    // Byte offset of the texture's lowest byte (rows may run upwards).
    int lowest = 0;
    std::uint8_t padded[4] = {};
};

// The AVX-512 build reads the four 16-bit texels around each lane without gathers where the
// block's texels lie in four neighbouring rows and 32 neighbouring columns: it loads those rows
// of the window whole and picks each lane's texels from them by permutes. Two rows would be
// picked from by one permute, but a texture drawn at a slant often needs a third. The window's
// corner is found in the first half of a block's shading and the texels read in the second.
constexpr int kWindowColumns = 32;
constexpr int kWindowRows = 4;

// The stage's 8-bit textures: a block's texels mostly lie in a window of four rows of 32 columns,
// whose indices two vectors hold; one byte permute picks every lane's four from them.
constexpr int kIndexWindowColumns = 32;
constexpr int kIndexWindowRows = 4;

#if defined(__x86_64__)
struct WindowRows {
    __m512i rows[kWindowRows];
};

// The words at the given indices of the window's rows: bit 5 of an index picks the odd row of a
// pair and bit 6 the lower pair.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline __m512i PickWords(const WindowRows& w, const __m512i& index)
{
    const __m512i upper = _mm512_permutex2var_epi16(w.rows[0], index, w.rows[1]);
    const __m512i lower = _mm512_permutex2var_epi16(w.rows[2], index, w.rows[3]);
    return _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, _mm512_set1_epi16(64)), upper, lower);
}

// A texel picked into both halves of its lane, spread as the filter mixes it: 5-6-5 and 5-5-5
// texels keep their fields by one mask and 4-4-4-4 ones take their upper channels from the
// shifted high half.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline __m512i SpreadBoth(const __m512i& both, int tex)
{
    switch (tex) {
    case kTexRgb565: return _mm512_and_si512(both, _mm512_set1_epi32(0x07E0F81F));
    case kTexRgb555: return _mm512_and_si512(both, _mm512_set1_epi32(0x03E07C1F));
    }
    return _mm512_or_si512(_mm512_and_si512(both, _mm512_set1_epi32(0x0F0F)),
                           _mm512_and_si512(_mm512_srli_epi32(both, 4), _mm512_set1_epi32(0x0F0F0000)));
}

// The texels at word indices row + a and row + b of the window's rows, zero-extended to 32 bits
// or spread. The indices are packed into words four lanes of a and four of b to each 128-bit
// lane, the order in which unpacking the picked words gives back the lanes of a and of b.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void PickPair(const WindowRows& w, const __m512i& row,
                                                                  const Avx512Lanes::Ints& a,
                                                                  const Avx512Lanes::Ints& b, int tex, bool spread,
                                                                  Avx512Lanes::Ints* atA, Avx512Lanes::Ints* atB)
{
    const __m512i index = _mm512_packus_epi32(_mm512_add_epi32(row, __m512i(a)), _mm512_add_epi32(row, __m512i(b)));
    const __m512i picked = PickWords(w, index);
    if (spread) {
        *atA = Avx512Lanes::Ints(SpreadBoth(_mm512_unpacklo_epi16(picked, picked), tex));
        *atB = Avx512Lanes::Ints(SpreadBoth(_mm512_unpackhi_epi16(picked, picked), tex));
        return;
    }
    *atA = Avx512Lanes::Ints(_mm512_unpacklo_epi16(picked, _mm512_setzero_si512()));
    *atB = Avx512Lanes::Ints(_mm512_unpackhi_epi16(picked, _mm512_setzero_si512()));
}

// The lesser of a vector's first lane and its lane last, in every lane.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void LesserEndLane(const __m512i& v, int last, __m512i* out)
{
    *out = _mm512_min_epi32(_mm512_broadcastd_epi32(_mm512_castsi512_si128(v)),
                            _mm512_permutexvar_epi32(_mm512_set1_epi32(last), v));
}

// The window's corner, or false when the lanes that are still drawn reach beyond any window.
// Ordered: each lane's right and lower texels are its left and upper ones or the next, as
// clamped addressing makes them.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline bool FindWindowWide(
    const Avx512Lanes::Ints& xa, const Avx512Lanes::Ints& xb, const Avx512Lanes::Ints& ya,
    const Avx512Lanes::Ints& yb, const Avx512Lanes::Mask& drawn, int spanLanes, bool ordered, int windowColumns,
    int windowRows, int* x0, int* y0)
{
    const __mmask16 drawnLanes = _mm256_movepi16_mask(__m256i(drawn));
    const __m512i left = ordered ? __m512i(xa) : _mm512_min_epi32(__m512i(xa), __m512i(xb));
    const __m512i right = ordered ? __m512i(xb) : _mm512_max_epi32(__m512i(xa), __m512i(xb));
    const __m512i upper = ordered ? __m512i(ya) : _mm512_min_epi32(__m512i(ya), __m512i(yb));
    const __m512i lower = ordered ? __m512i(yb) : _mm512_max_epi32(__m512i(ya), __m512i(yb));
    // The window starts at the nearer of the span's end lanes in the block (texture coordinates
    // run one way along a span), which is quicker to find than the least of all lanes; every
    // drawn lane's texels must then lie inside it. Lanes past the span's end run on beyond its
    // texels, so they never give the corner.
    __m512i column, row;
    LesserEndLane(left, spanLanes - 1, &column);
    LesserEndLane(upper, spanLanes - 1, &row);
    __mmask16 outside;
    if (ordered) {
        // The lanes lie in the window where their left and upper texels lie in all but its last
        // column and row; an offset before the corner wraps round to a large one.
        outside = _mm512_mask_cmpgt_epu32_mask(drawnLanes, _mm512_sub_epi32(left, column),
                                               _mm512_set1_epi32(windowColumns - 2)) |
                  _mm512_mask_cmpgt_epu32_mask(drawnLanes, _mm512_sub_epi32(upper, row),
                                               _mm512_set1_epi32(windowRows - 2));
    } else {
        // The window's sizes are powers of two, so the offsets from its corner lie inside it when
        // they set no bit above its size; an offset before the corner wraps round and sets them
        // all.
        const __m512i columns = _mm512_or_si512(_mm512_sub_epi32(left, column), _mm512_sub_epi32(right, column));
        const __m512i rows = _mm512_or_si512(_mm512_sub_epi32(upper, row), _mm512_sub_epi32(lower, row));
        const __m512i beyond = _mm512_or_si512(_mm512_andnot_si512(_mm512_set1_epi32(windowColumns - 1), columns),
                                               _mm512_andnot_si512(_mm512_set1_epi32(windowRows - 1), rows));
        outside = _mm512_mask_test_epi32_mask(drawnLanes, beyond, beyond);
    }
    if (outside != 0) {
        return false;
    }
    *x0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(column));
    *y0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(row));
    return true;
}

// The texels around each lane from the window at (x0, y0): spread as the filter mixes them, or
// as stored where keying still looks at them.
[[gnu::target("avx512f,avx512bw,avx512vl")]] inline void ReadWindowWide(
    const TexelSource& s, int tex, bool spread, const Avx512Lanes::Ints& xa, const Avx512Lanes::Ints& xb,
    const Avx512Lanes::Ints& ya, const Avx512Lanes::Ints& yb, int x0, int y0, Avx512Lanes::Ints* r00,
    Avx512Lanes::Ints* r10, Avx512Lanes::Ints* r01, Avx512Lanes::Ints* r11)
{
    // Only the window's texels that lie inside the texture are read.
    const int inTexture = std::min(kWindowColumns, s.width - x0);
    const __mmask32 inside = inTexture == kWindowColumns ? ~__mmask32{0} : (__mmask32{1} << inTexture) - 1;
    const std::uint8_t* first = s.base + y0 * s.pitch + 2 * x0;
    WindowRows w;
    for (int k = 0; k < kWindowRows; ++k) {
        w.rows[k] = y0 + k < s.height ? _mm512_maskz_loadu_epi16(inside, first + k * s.pitch) : _mm512_setzero_si512();
    }
    // Word indices into the rows.
    const __m512i origin = _mm512_set1_epi32(y0 * kWindowColumns + x0);
    const __m512i rowA = _mm512_sub_epi32(_mm512_slli_epi32(__m512i(ya), 5), origin);
    const __m512i rowB = _mm512_sub_epi32(_mm512_slli_epi32(__m512i(yb), 5), origin);
    PickPair(w, rowA, xa, xb, tex, spread, r00, r10);
    PickPair(w, rowB, xa, xb, tex, spread, r01, r11);
}

// The widest build's lookups of 8-bit texels also permute bytes.
#define QV_TARGET_AVX512_BYTES "avx512f,avx512bw,avx512vl,avx512vbmi"

// Four vectors of 8-bit texel indices in 32-bit lanes packed into bytes, in that order.
[[gnu::target(QV_TARGET_AVX512_BYTES)]] inline void PackIndices(const Avx512Lanes::Ints& a,
                                                                const Avx512Lanes::Ints& b,
                                                                const Avx512Lanes::Ints& c,
                                                                const Avx512Lanes::Ints& d, __m512i* out)
{
    // Each lane's low byte, the first vector's sixteen and then the second's, by one byte permute
    // of the pair (the narrowing moves take two operations each of the shuffle port).
    alignas(64) static constexpr std::uint8_t kLowBytes[64] = {
        0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60,
        64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124};
    const __m512i lowBytes = _mm512_load_si512(kLowBytes);
    const __m512i ab = _mm512_permutex2var_epi8(__m512i(a), lowBytes, __m512i(b));
    const __m512i cd = _mm512_permutex2var_epi8(__m512i(c), lowBytes, __m512i(d));
    *out = _mm512_inserti64x4(ab, _mm512_castsi512_si256(cd), 1);
}

// The indices of the texels around each lane from the window at (x0, y0), packed as PackIndices
// packs the lanes' upper left, lower left, upper right and lower right texels.
[[gnu::target(QV_TARGET_AVX512_BYTES)]] inline void ReadIndexWindowWide(
    const TexelSource& s, const Avx512Lanes::Ints& xa, const Avx512Lanes::Ints& xb, const Avx512Lanes::Ints& ya,
    const Avx512Lanes::Ints& yb, int x0, int y0, __m512i* out)
{
    // Only the window's texels that lie inside the texture are read.
    const int inTexture = std::min(kIndexWindowColumns, s.width - x0);
    const __mmask32 inside = inTexture == kIndexWindowColumns ? ~__mmask32{0} : (__mmask32{1} << inTexture) - 1;
    const std::uint8_t* first = s.base + y0 * s.pitch + x0;
    __m256i rows[kIndexWindowRows];
    for (int k = 0; k < kIndexWindowRows; ++k) {
        rows[k] = y0 + k < s.height ? _mm256_maskz_loadu_epi8(inside, first + k * s.pitch) : _mm256_setzero_si256();
    }
    const __m512i upper = _mm512_inserti64x4(_mm512_castsi256_si512(rows[0]), rows[1], 1);
    const __m512i lower = _mm512_inserti64x4(_mm512_castsi256_si512(rows[2]), rows[3], 1);
    // Byte indices into the window's four rows.
    const Avx512Lanes::Ints origin = Avx512Lanes::Ints{} + (y0 * kIndexWindowColumns + x0);
    const Avx512Lanes::Ints rowA = ya * kIndexWindowColumns - origin, rowB = yb * kIndexWindowColumns - origin;
    __m512i at;
    PackIndices(rowA + xa, rowB + xa, rowA + xb, rowB + xb, &at);
    *out = _mm512_permutex2var_epi8(upper, at, lower);
}

// Bilinear filtering of the palette entries of packed indices, a channel at a time: each
// channel's plane is four vectors, two byte permutes read its halves for all 64 indices, and
// the mixing is done in 16-bit lanes with the weights fx and fy, as the 32-bit lanes of the
// other builds do it.
[[gnu::target(QV_TARGET_AVX512_BYTES)]] inline void FilterIndicesWide(const PalettePlanes& planes,
                                                                      const __m512i& indices,
                                                                      const Avx512Lanes::Ints& fx,
                                                                      const Avx512Lanes::Ints& fy,
                                                                      Avx512Lanes::Words* channels)
{
    const __mmask64 upperHalf = _mm512_movepi8_mask(indices);
    const __m256i wx = _mm512_cvtepi32_epi16(__m512i(fx));
    const __m512i right = _mm512_inserti64x4(_mm512_castsi256_si512(wx), wx, 1);
    const __m512i left = _mm512_sub_epi16(_mm512_set1_epi16(256), right);
    const __m256i down = _mm512_cvtepi32_epi16(__m512i(fy));
    const __m256i up = _mm256_sub_epi16(_mm256_set1_epi16(256), down);
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t* plane = planes[c].data();
        const __m512i lowerHalf =
            _mm512_permutex2var_epi8(_mm512_loadu_si512(plane), indices, _mm512_loadu_si512(plane + 64));
        const __m512i higherHalf =
            _mm512_permutex2var_epi8(_mm512_loadu_si512(plane + 128), indices, _mm512_loadu_si512(plane + 192));
        const __m512i texels = _mm512_mask_blend_epi8(upperHalf, lowerHalf, higherHalf);
        // The left texels of both rows, then the right ones; mixed, the upper row and the lower.
        const __m512i leftTexels = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(texels));
        const __m512i rightTexels = _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(texels, 1));
        const __m512i rowsMixed = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(leftTexels, left), _mm512_mullo_epi16(rightTexels, right)), 8);
        const __m256i upper = _mm512_castsi512_si256(rowsMixed), lower = _mm512_extracti64x4_epi64(rowsMixed, 1);
        channels[c] = Avx512Lanes::Words(
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(upper, up), _mm256_mullo_epi16(lower, down)), 8));
    }
}

#endif

// Every attribute's value at a pixel, worked out in one vector.
typedef float AttributeValues __attribute__((vector_size(4 * kAttributeRoom)));

[[gnu::always_inline]] inline AttributeValues ValuesAt(const TriangleSetup& t, float fx, float fy)
{
    AttributeValues base, dx, dy;
    std::memcpy(&base, t.base.data(), sizeof(base));
    std::memcpy(&dx, t.dx.data(), sizeof(dx));
    std::memcpy(&dy, t.dy.data(), sizeof(dy));
    return base + dx * fx + dy * fy;
}

// An attribute plane over the span: value at pixel i is base + i * step.
struct Run {
    float base = 0.0f, step = 0.0f;
};

// The shading steps for one build's blocks of L::n pixels.
template <class L>
struct Block {
    using Floats = typename L::Floats;
    using Ints = typename L::Ints;
    using UInts = typename L::UInts;
    using Words = typename L::Words;
    using Mask = typename L::Mask;
    using Bytes = typename L::Bytes;
    static constexpr int n = L::n;
    static constexpr bool wide = L::build != SpanBuild::Baseline;

    struct Channels {
        Words r, g, b, a;
    };

    struct Texels {
        Channels colour;
        Words nearest; // stored value of the nearest texel
    };

    // The wide builds filter texels in the second half of a block's shading: the first leaves
    // them here, gathered (8-bit ones as palette indices), or to be read from the window at
    // (x0, y0).
    struct TexelReads {
        bool pending = false;
        bool windowed = false;
        int x0 = 0, y0 = 0;
        Ints xa, xb, ya, yb, fx, fy;
        Ints r00, r10, r01, r11;
    };

    [[gnu::always_inline]] static Words Splat(unsigned v) { return Words{} + std::uint16_t(v); }

    [[gnu::always_inline]] static Words LaneNumbers()
    {
        Words w;
        for (int k = 0; k < n; ++k) {
            w[k] = std::uint16_t(k);
        }
        return w;
    }

    [[gnu::always_inline]] static Floats At(const Run& run, const Floats& i) { return run.base + i * run.step; }

    [[gnu::always_inline]] static bool Any(const Mask& m)
    {
        if constexpr (n == 16) {
            return AnyLane(m);
        } else {
            std::uint64_t half[2];
            std::memcpy(half, &m, sizeof(half));
            return (half[0] | half[1]) != 0;
        }
    }

    [[gnu::always_inline]] static Floats Clamp(const Floats& value, float lo, float hi)
    {
        if constexpr (wide) {
            Floats clamped;
            ClampWide(value, lo, hi, &clamped);
            return clamped;
        } else {
            Floats v = value > lo ? value : Floats{} + lo;
            return v < hi ? v : Floats{} + hi;
        }
    }

    [[gnu::always_inline]] static Words Narrow(const Ints& v)
    {
        if constexpr (wide) {
            Words narrowed;
            NarrowWide(v, &narrowed);
            return narrowed;
        } else {
            return __builtin_convertvector(v, Words);
        }
    }

    // A value held in lo..hi and truncated.
    [[gnu::always_inline]] static Ints ToInts(const Floats& v, float lo, float hi)
    {
        return __builtin_convertvector(Clamp(v, lo, hi), Ints);
    }

    // A value in lo..hi (0 <= lo <= hi <= 65535) truncated to 16-bit lanes.
    [[gnu::always_inline]] static Words ToWords(const Floats& v, float lo, float hi)
    {
        return Narrow(ToInts(v, lo, hi));
    }

    // x / 255 rounded to nearest, exact for x <= 255 * 255: (x + 128) * 257 / 65536, the high
    // half of one 16-bit multiply.
    [[gnu::always_inline]] static Words Div255(const Words& x) { return MulHigh(x + 128, Splat(257)); }

    // The high halves of 16-bit products.
    [[gnu::always_inline]] static Words MulHigh(const Words& a, const Words& b)
    {
#if defined(__x86_64__)
        if constexpr (n == 16) {
            Words high;
            MulHighWide(a, b, &high);
            return high;
        } else {
            return Words(_mm_mulhi_epu16(__m128i(a), __m128i(b)));
        }
#else
        return __builtin_convertvector(
            (__builtin_convertvector(a, UInts) * __builtin_convertvector(b, UInts)) >> 16, Words);
#endif
    }

    // The first count lanes from or to memory, in the eight-lane builds: a whole block moves at
    // once, a partial one in pieces of four, two and one lanes, so that nothing past the count
    // is read or written.
    template <class T>
    [[gnu::always_inline]] static void CopyLanes(T* to, const T* from, int count)
    {
        if (count == n) {
            std::memcpy(to, from, sizeof(T) * n);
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
    [[gnu::always_inline]] static V LoadLanes(const T* p, int count)
    {
        if constexpr (L::build == SpanBuild::Avx512) {
            // A line's pixels come one at a time: a lone pixel moves as itself, so that it does
            // not wait for the masked store of the pixel before it to reach memory.
            if (count == 1) {
                V v{};
                v[0] = p[0];
                return v;
            }
            V v;
            LoadMasked(p, count, &v);
            return v;
        } else {
            T lanes[n] = {};
            CopyLanes(lanes, p, count);
            V v;
            std::memcpy(&v, lanes, sizeof(v));
            return v;
        }
    }

    template <class V, class T>
    [[gnu::always_inline]] static void StoreLanes(T* p, const V& v, int count)
    {
        if constexpr (L::build == SpanBuild::Avx512) {
            if (count == 1) {
                p[0] = v[0];
                return;
            }
            StoreMasked(p, v, count);
        } else {
            T lanes[n];
            std::memcpy(lanes, &v, sizeof(lanes));
            CopyLanes(p, lanes, count);
        }
    }

    // The drawn lanes of the first count: the AVX-512 build's store leaves the others alone, the
    // other builds write them back as they were.
    [[gnu::always_inline]] static void StoreDrawn(std::uint16_t* p, const Words& v, const Mask& drawn, int count)
    {
        if constexpr (L::build == SpanBuild::Avx512) {
            if (count == 1) {
                if (drawn[0]) {
                    p[0] = v[0];
                }
                return;
            }
            StoreMaskedWhere(p, v, count, drawn);
        } else {
            StoreLanes(p, drawn ? v : LoadLanes<Words>(p, count), count);
        }
    }

    [[gnu::always_inline]] static Mask DepthMask(DWORD func, const Words& z, const Words& stored)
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

    [[gnu::always_inline]] static Ints TexelFixed(const Floats& v)
    {
        return __builtin_convertvector(Clamp(v, -kCoordLimit, kCoordLimit) * 256.0f, Ints);
    }

    // A filtered coordinate, taken half a texel back, under clamped addressing needs no range
    // beyond the texture: from a texel before the first one or from the last one on, both texels
    // of the pair are the edge texel, which mixes to itself whatever the weight. Scaling by 256
    // is exact, so scaling before the half texel and the limits are applied (to them scaled too)
    // gives the same value and saves a multiply.
    [[gnu::always_inline]] static Ints ClampedFixed(const Floats& v, float lastFixed)
    {
        return __builtin_convertvector(Clamp(v * 256.0f - 128.0f, -256.0f, lastFixed), Ints);
    }

    // The pair of texels from a clamped coordinate's column (or row), which lies in -1..last.
    [[gnu::always_inline]] static void ClampedPair(const Ints& i, int last, Ints* first, Ints* second)
    {
        *first = i > 0 ? i : Ints{};
        const Ints next = i + 1, lastLanes = Ints{} + last;
        *second = next < lastLanes ? next : lastLanes;
    }

    // Texel coordinates brought inside 0..size-1 by clamping or by repeating.
    [[gnu::always_inline]] static Ints Address(const Ints& i, int size, bool clamp)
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

    // A texel's four-byte read ends with the texel where the texture reaches that far back,
    // and otherwise starts at the texture's lowest byte, so that no read leaves the texture.
    [[gnu::always_inline]] static Ints ReadStart(const TexelSource& s, int tex, const Ints& offset)
    {
        // Compared before subtracting, so that no lane can wrap round below the lowest offset.
        const int back = tex == kTexPalette8 ? 3 : 2;
        const Ints earliest = Ints{} + (s.lowest + back);
        return (offset > earliest ? offset : earliest) - back;
    }

    [[gnu::always_inline]] static Ints Gathered(const void* base, const Ints& offset)
    {
        Ints v;
        Gather32(base, offset, &v);
        return v;
    }

    [[gnu::always_inline]] static Ints GatherWide(const TexelSource& s, int tex, const Ints& offset)
    {
        const Ints start = ReadStart(s, tex, offset);
        const UInts v = UInts(Gathered(s.base, start)) >> UInts((offset - start) * 8);
        return Ints(v & (tex == kTexPalette8 ? 0xFFu : 0xFFFFu));
    }

    // One row's left and right 16-bit texels where every lane's pair lies side by side (one
    // read from the left texel) or is one texel twice (clamped at an edge).
    [[gnu::always_inline]] static void GatherRowWide(const TexelSource& s, int tex, const Ints& offset,
                                                     const Ints& adjacent, Ints* left, Ints* right)
    {
        const Ints start = adjacent ? offset : ReadStart(s, tex, offset);
        const UInts shift = UInts((offset - start) * 8);
        const UInts v = UInts(Gathered(s.base, start));
        *left = Ints((v >> shift) & 0xFFFFu);
        *right = Ints((v >> (shift + (UInts(adjacent) & 16u))) & 0xFFFFu);
    }

    [[gnu::always_inline]] static void GatherPairsWide(const TexelSource& s, int tex, const Ints& rowA,
                                                       const Ints& rowB, const Ints& colA, const Ints& colB, Ints* r00,
                                                       Ints* r10, Ints* r01, Ints* r11)
    {
        const Ints adjacent = colB == colA + 2;
        if (AllLanes(adjacent)) {
            const UInts top = UInts(Gathered(s.base, rowA + colA)), bottom = UInts(Gathered(s.base, rowB + colA));
            *r00 = Ints(top & 0xFFFFu);
            *r10 = Ints(top >> 16);
            *r01 = Ints(bottom & 0xFFFFu);
            *r11 = Ints(bottom >> 16);
            return;
        }
        // Columns are even byte offsets: the right one is the left one or the next unless it
        // wrapped round to a lower column.
        if (AllLanes(colB >= colA)) {
            GatherRowWide(s, tex, rowA + colA, adjacent, r00, r10);
            GatherRowWide(s, tex, rowB + colA, adjacent, r01, r11);
            return;
        }
        *r00 = GatherWide(s, tex, rowA + colA);
        *r10 = GatherWide(s, tex, rowA + colB);
        *r01 = GatherWide(s, tex, rowB + colA);
        *r11 = GatherWide(s, tex, rowB + colB);
    }

    // One row's left and right 8-bit texels where every lane's right column is its left one or
    // the next: one read that ends with the right texel.
    [[gnu::always_inline]] static void GatherIndexRowWide(const TexelSource& s, const Ints& row, const Ints& colA,
                                                          const Ints& colB, Ints* left, Ints* right)
    {
        const Ints start = ReadStart(s, kTexPalette8, row + colB);
        const UInts shift = UInts((row + colA - start) * 8);
        const UInts v = UInts(Gathered(s.base, start));
        *left = Ints((v >> shift) & 0xFFu);
        *right = Ints((v >> (shift + UInts(colB - colA) * 8)) & 0xFFu);
    }

    // The four 8-bit texels around each lane, a row's pair at once unless a lane's right
    // column wrapped round.
    [[gnu::always_inline]] static void GatherIndexPairsWide(const TexelSource& s, const Ints& rowA, const Ints& rowB,
                                                            const Ints& colA, const Ints& colB, Ints* r00, Ints* r10,
                                                            Ints* r01, Ints* r11)
    {
        if (AllLanes(colB >= colA)) {
            GatherIndexRowWide(s, rowA, colA, colB, r00, r10);
            GatherIndexRowWide(s, rowB, colA, colB, r01, r11);
            return;
        }
        *r00 = GatherWide(s, kTexPalette8, rowA + colA);
        *r10 = GatherWide(s, kTexPalette8, rowA + colB);
        *r01 = GatherWide(s, kTexPalette8, rowB + colA);
        *r11 = GatherWide(s, kTexPalette8, rowB + colB);
    }

    // Stored texel values at byte offsets from the texture's first row.
    [[gnu::always_inline]] static Words Gather(const TexelSource& s, int tex, const Ints& offset)
    {
        if constexpr (wide) {
            return __builtin_convertvector(GatherWide(s, tex, offset), Words);
        } else {
            Words raw;
            for (int k = 0; k < n; ++k) {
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
    }

    // The four 16-bit texels around each lane's sample point, in 16-bit or 32-bit lanes. Where
    // the two columns are side by side, each row's pair is read at once.
    template <class V>
    [[gnu::always_inline]] static void GatherPairs(const TexelSource& s, int tex, const Ints& rowA, const Ints& rowB,
                                                   const Ints& colA, const Ints& colB, V* r00, V* r10, V* r01, V* r11)
    {
        static_assert(std::endian::native == std::endian::little, "a pair read holds the left texel low");
        if constexpr (wide && std::is_same_v<V, Ints>) {
            GatherPairsWide(s, tex, rowA, rowB, colA, colB, r00, r10, r01, r11);
        } else {
            ReadPairs(s, rowA, rowB, colA, colB, r00, r10, r01, r11);
        }
    }

    [[gnu::always_inline]] static bool FindWindow(const TexelReads& r, const Mask& drawn, int lanes, bool clamp,
                                                  int columns, int rows, int* x0, int* y0)
    {
        if constexpr (L::build == SpanBuild::Avx512) {
            return FindWindowWide(r.xa, r.xb, r.ya, r.yb, drawn, lanes, clamp, columns, rows, x0, y0);
        } else {
            return false;
        }
    }

    template <class V>
    [[gnu::always_inline]] static void ReadPairs(const TexelSource& s, const Ints& rowA, const Ints& rowB,
                                                 const Ints& colA, const Ints& colB, V* r00, V* r10, V* r01, V* r11)
    {
        for (int k = 0; k < n; ++k) {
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

    [[gnu::always_inline]] static Ints TexelOffset(const TexelSource& s, int tex, const Ints& x, const Ints& y)
    {
        return y * int(s.pitch) + (tex == kTexPalette8 ? x : x + x);
    }

    // Lanes whose stored texel value (in 16-bit or 32-bit lanes) lies in the key range: neither
    // below it nor above it. (Written with one comparison per test and no logical operation
    // between comparisons, which this compiler can build for the wide lanes only as scalar code
    // once the function is inlined into a span function.)
    template <class V>
    [[gnu::always_inline]] static auto Keyed(const TexelSource& s, const V& raw)
    {
        return V(raw < s.keyLow) == V(raw > s.keyHigh);
    }

    // Palette entries as opaque colours.
    [[gnu::always_inline]] static Channels Opaque(const UInts& argb)
    {
        return {__builtin_convertvector((argb >> 16) & 0xFFu, Words), __builtin_convertvector((argb >> 8) & 0xFFu, Words),
                __builtin_convertvector(argb & 0xFFu, Words), Splat(255)};
    }

    // The opaque colours that 8-bit indices name.
    [[gnu::always_inline]] static Channels ThroughPalette(const TexturePalette& palette, const Words& indices)
    {
        if constexpr (wide) {
            return Opaque(UInts(Gathered(palette.data(), __builtin_convertvector(indices & 0xFF, Ints) * 4)));
        } else {
            Argb argb[n];
            for (int k = 0; k < n; ++k) {
                argb[k] = palette[indices[k] & 0xFF];
            }
#if defined(__x86_64__)
            // The entries are split four at a time; a signed pack keeps 0..255.
            __m128i low, high;
            std::memcpy(&low, argb, sizeof(low));
            std::memcpy(&high, argb + 4, sizeof(high));
            const __m128i byte = _mm_set1_epi32(0xFF);
            const auto channel = [&](int shift) {
                return Words(_mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), byte),
                                             _mm_and_si128(_mm_srli_epi32(high, shift), byte)));
            };
            return {channel(16), channel(8), channel(0), Splat(255)};
#else
            UInts entries;
            std::memcpy(&entries, argb, sizeof(entries));
            return Opaque(entries);
#endif
        }
    }

    // The target palette's entries nearest to the colours.
    [[gnu::always_inline]] static Words NearestIndices(const PaletteMap& map, const Channels& c)
    {
        Words rgb555 = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
        if constexpr (wide) {
            // One gather of four-byte reads: looked up lane by lane, the 8-bit targets' blocks
            // spent over a quarter of their time moving lanes to and from general registers.
            return Lanes16(UInts(Gathered(map.Table(), __builtin_convertvector(rgb555, Ints))) & 0xFFu);
        }
        Words indices;
        for (int k = 0; k < n; ++k) {
            indices[k] = map.IndexOf555(rgb555[k]);
        }
        return indices;
    }

    // A texel's channels at its own precision (5-6-5, 5-5-5, 4-4-4-4, or 8 bits through the
    // palette); filtering mixes them at that precision.
    [[gnu::always_inline]] static Channels Split(const TexelSource& s, int tex, const Words& raw)
    {
        switch (tex) {
        case kTexRgb565: return {raw >> 11, (raw >> 5) & 63, raw & 31, Splat(255)};
        case kTexRgb555: return {(raw >> 10) & 31, (raw >> 5) & 31, raw & 31, Splat(255)};
        case kTexArgb4444: return {(raw >> 8) & 15, (raw >> 4) & 15, raw & 15, raw >> 12};
        }
        return ThroughPalette(*s.palette, raw);
    }

    [[gnu::always_inline]] static Words Replicate5(const Words& v) { return (v << 3) | (v >> 2); }
    [[gnu::always_inline]] static Words Replicate6(const Words& v) { return (v << 2) | (v >> 4); }

    // Channels at the texel's precision widened to 8 bits by repeating their top bits.
    [[gnu::always_inline]] static Channels Widen(int tex, const Channels& c)
    {
        switch (tex) {
        case kTexRgb565: return {Replicate5(c.r), Replicate6(c.g), Replicate5(c.b), c.a};
        case kTexRgb555: return {Replicate5(c.r), Replicate5(c.g), Replicate5(c.b), c.a};
        case kTexArgb4444: return {c.r * 17, c.g * 17, c.b * 17, c.a * 17};
        }
        return c;
    }

    // Weight bits of the filter: as many as the narrowest channel leaves room for in a lane.
    [[gnu::always_inline]] static int WeightBits(int tex)
    {
        return tex == kTexPalette8 ? 8 : tex == kTexArgb4444 ? 4 : 5;
    }

    // Mixes two texels' channels by w; alpha only where the format has one (it is 255
    // elsewhere).
    [[gnu::always_inline]] static Channels Lerp(int tex, const Channels& a, const Channels& b, const Words& w, int bits)
    {
        Words v = Splat(1u << bits) - w;
        Words alpha = tex == kTexArgb4444 ? (a.a * v + b.a * w) >> bits : a.a;
        return {(a.r * v + b.r * w) >> bits, (a.g * v + b.g * w) >> bits, (a.b * v + b.b * w) >> bits, alpha};
    }

    // The wide builds filter 16-bit texels with each texel's channels spread over one 32-bit
    // lane with room above each for the filter's weight bits, so that one multiply mixes every
    // channel at once (the baseline instruction set has no 32-bit multiply, so it mixes channel
    // by channel). Blue stays at bit 0 and red where it is, green moves up to bit 21 (5-6-5 and
    // 5-5-5); 4-4-4-4 gets a byte a channel (blue, red, green, alpha from the bottom). Products
    // and their sums stay inside their fields, so each channel comes out exactly as if mixed on
    // its own.
    [[gnu::always_inline]] static UInts Spread(int tex, const Ints& raw)
    {
        const UInts t = UInts(raw);
        switch (tex) {
        case kTexRgb565: return (t & 0xF81Fu) | ((t & 0x07E0u) << 16);
        case kTexRgb555: return (t & 0x7C1Fu) | ((t & 0x03E0u) << 16);
        }
        return (t & 0x0F0Fu) | ((t & 0xF0F0u) << 12);
    }

    // A texel spread unless a window read has spread it already. (A function, not a lambda: a
    // build that does not inline a lambda would pass the vectors between instruction sets.)
    [[gnu::always_inline]] static UInts Spread(int tex, const Ints& texel, bool spreadAlready)
    {
        return spreadAlready ? UInts(texel) : Spread(tex, texel);
    }

    [[gnu::always_inline]] static std::uint32_t SpreadMask(int tex)
    {
        return tex == kTexRgb565 ? 0x07E0F81Fu : tex == kTexRgb555 ? 0x03E07C1Fu : 0x0F0F0F0Fu;
    }

    [[gnu::always_inline]] static UInts LerpSpread(std::uint32_t fields, const UInts& a, const UInts& b, const UInts& w,
                                                   int bits)
    {
        const UInts v = (1u << bits) - w;
        return ((a * v + b * w) >> bits) & fields;
    }

    // Palette entries filtered the same way: red and blue spread over one lane (bits 16 and 0),
    // green in a lane of its own, each with eight bits of room for the weight.
    [[gnu::always_inline]] static Channels FilterPaletted(const TexelSource& s, const TexelReads& r)
    {
#if defined(__x86_64__)
        if constexpr (L::build == SpanBuild::Avx512) {
            __m512i indices;
            if (r.windowed) {
                ReadIndexWindowWide(s, r.xa, r.xb, r.ya, r.yb, r.x0, r.y0, &indices);
            } else {
                PackIndices(r.r00, r.r01, r.r10, r.r11, &indices);
            }
            Words channels[3];
            FilterIndicesWide(*s.planes, indices, r.fx, r.fy, channels);
            return {channels[0], channels[1], channels[2], Splat(255)};
        }
#endif
        const Argb* palette = s.palette->data();
        const UInts e00 = UInts(Gathered(palette, r.r00 * 4)), e10 = UInts(Gathered(palette, r.r10 * 4));
        const UInts e01 = UInts(Gathered(palette, r.r01 * 4)), e11 = UInts(Gathered(palette, r.r11 * 4));
        const UInts wx = UInts(r.fx), wy = UInts(r.fy);
        constexpr std::uint32_t kRedBlue = 0x00FF00FFu, kGreen = 0xFFu;
        const UInts redBlue = LerpSpread(kRedBlue, LerpSpread(kRedBlue, e00 & kRedBlue, e10 & kRedBlue, wx, 8),
                                         LerpSpread(kRedBlue, e01 & kRedBlue, e11 & kRedBlue, wx, 8), wy, 8);
        const UInts green = LerpSpread(kGreen, LerpSpread(kGreen, (e00 >> 8) & kGreen, (e10 >> 8) & kGreen, wx, 8),
                                       LerpSpread(kGreen, (e01 >> 8) & kGreen, (e11 >> 8) & kGreen, wx, 8), wy, 8);
        Words blue, red;
        SplitWords(redBlue, &blue, &red);
        return {red, Lanes16(green), blue, Splat(255)};
    }

    [[gnu::always_inline]] static Words Lanes16(const UInts& v) { return Narrow(Ints(v)); }

    // The low and high 16 bits of each lane.
    [[gnu::always_inline]] static void SplitWords(const UInts& v, Words* low, Words* high)
    {
        if constexpr (wide) {
            SplitWordsWide(Ints(v), low, high);
        } else {
            *low = __builtin_convertvector(v & 0xFFFFu, Words);
            *high = __builtin_convertvector(v >> 16, Words);
        }
    }

    // The channels of a spread texel at the texel's precision.
    [[gnu::always_inline]] static Channels Unspread(int tex, const UInts& t)
    {
        Words low, high;
        SplitWords(t, &low, &high);
        switch (tex) {
        case kTexRgb565: return {low >> 11, high >> 5, low & 31, Splat(255)};
        case kTexRgb555: return {(low >> 10) & 31, high >> 5, low & 31, Splat(255)};
        }
        return {low >> 8, high & 0xFF, low & 0xFF, high >> 8};
    }

    // Keyed neighbours of a kept lane take the nearest texel's value; the lane itself is
    // dropped when the nearest texel is keyed. For stored values in 16-bit or 32-bit lanes.
    template <class V>
    [[gnu::always_inline]] static V KeyNeighbours(const TexelSource& s, const V& fx, const V& fy, V* r00, V* r10,
                                                  V* r01, V* r11, Mask* mask)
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

    // Samples the (u, v) in texels. Colour keying clears the mask of lanes whose nearest texel
    // is keyed; keyed neighbours of a kept lane lend it the nearest texel's value, so the key
    // colour never bleeds into an edge. The wide builds leave filtered 16-bit texels in *reads
    // for FilterReads to finish. Copied 8-bit texels are not looked up in their palette.
    [[gnu::always_inline]] static Texels Sample(const TexelSource& s, int tex, bool bilinear, bool clamp, bool key,
                                                bool copy, const Floats& u, const Floats& v, int lanes, Mask* mask,
                                                TexelReads* reads)
    {
        Texels out;
        if (!bilinear) {
            Ints x = Address(TexelFixed(u) >> 8, s.width, clamp);
            Ints y = Address(TexelFixed(v) >> 8, s.height, clamp);
            out.nearest = Gather(s, tex, TexelOffset(s, tex, x, y));
            if (key) {
                *mask &= ~Mask(Keyed(s, out.nearest));
            }
            out.colour = copy ? Channels{} : Widen(tex, Split(s, tex, out.nearest));
            return out;
        }
        Ints fu, fv, xa, xb, ya, yb;
        if (clamp) {
            fu = ClampedFixed(u, s.lastColumnFixed);
            fv = ClampedFixed(v, s.lastRowFixed);
            ClampedPair(fu >> 8, s.lastColumn, &xa, &xb);
            ClampedPair(fv >> 8, s.lastRow, &ya, &yb);
        } else {
            fu = TexelFixed(u - 0.5f);
            fv = TexelFixed(v - 0.5f);
            const Ints x0 = fu >> 8, y0 = fv >> 8;
            xa = Address(x0, s.width, false);
            xb = Address(x0 + 1, s.width, false);
            ya = Address(y0, s.height, false);
            yb = Address(y0 + 1, s.height, false);
        }
        const Ints rowA = ya * int(s.pitch), rowB = yb * int(s.pitch);
        const int bits = WeightBits(tex);
        // The nearest texel matters only to keying (8-bit copies are never filtered).
        out.nearest = Words{};
        if constexpr (wide) {
            TexelReads& r = *reads;
            r.pending = true;
            r.xa = xa;
            r.xb = xb;
            r.ya = ya;
            r.yb = yb;
            r.fx = fu & 255;
            r.fy = fv & 255;
            if (tex == kTexPalette8) {
                // Keying needs the texels' indices, which the window does not give.
                r.windowed =
                    !key && FindWindow(r, *mask, lanes, clamp, kIndexWindowColumns, kIndexWindowRows, &r.x0, &r.y0);
                if (!r.windowed) {
                    GatherIndexPairsWide(s, rowA, rowB, xa, xb, &r.r00, &r.r10, &r.r01, &r.r11);
                }
                return out;
            }
            r.windowed = FindWindow(r, *mask, lanes, clamp, kWindowColumns, kWindowRows, &r.x0, &r.y0);
            if (!r.windowed) {
                GatherPairs(s, tex, rowA, rowB, xa + xa, xb + xb, &r.r00, &r.r10, &r.r01, &r.r11);
            }
            return out;
        }
        Words r00, r10, r01, r11;
        if (tex == kTexPalette8) {
            r00 = Gather(s, tex, rowA + xa);
            r10 = Gather(s, tex, rowA + xb);
            r01 = Gather(s, tex, rowB + xa);
            r11 = Gather(s, tex, rowB + xb);
        } else {
            GatherPairs(s, tex, rowA, rowB, xa + xa, xb + xb, &r00, &r10, &r01, &r11);
        }
        const Words fx = __builtin_convertvector(fu & 255, Words), fy = __builtin_convertvector(fv & 255, Words);
        if (key) {
            out.nearest = KeyNeighbours(s, fx, fy, &r00, &r10, &r01, &r11, mask);
        }
        const Words wx = fx >> (8 - bits), wy = fy >> (8 - bits);
        Channels top = Lerp(tex, Split(s, tex, r00), Split(s, tex, r10), wx, bits);
        Channels bottom = Lerp(tex, Split(s, tex, r01), Split(s, tex, r11), wx, bits);
        out.colour = Widen(tex, Lerp(tex, top, bottom, wy, bits));
        return out;
    }

    // The second half of sampling in the wide builds: reads what is still to be read, keys and
    // filters. Filtered 16-bit texels are left spread in *spreadTexel where one is given.
    [[gnu::always_inline]] static Texels FilterReads(const TexelSource& s, int tex, bool key, TexelReads& r,
                                                     Mask* mask, UInts* spreadTexel = nullptr)
    {
        Texels out;
        // Unkeyed texels read from a window come spread already.
        bool spread = false;
        if constexpr (L::build == SpanBuild::Avx512) {
            if (r.windowed && tex != kTexPalette8) {
                spread = !key;
                ReadWindowWide(s, tex, spread, r.xa, r.xb, r.ya, r.yb, r.x0, r.y0, &r.r00, &r.r10, &r.r01, &r.r11);
            }
        }
        if constexpr (wide) {
            out.nearest = Words{};
            if (key) {
                out.nearest =
                    __builtin_convertvector(KeyNeighbours(s, r.fx, r.fy, &r.r00, &r.r10, &r.r01, &r.r11, mask), Words);
            }
            if (tex == kTexPalette8) {
                out.colour = FilterPaletted(s, r);
                return out;
            }
            const int bits = WeightBits(tex);
            const UInts wx = UInts(r.fx >> (8 - bits)), wy = UInts(r.fy >> (8 - bits));
            const std::uint32_t fields = SpreadMask(tex);
            const UInts top = LerpSpread(fields, Spread(tex, r.r00, spread), Spread(tex, r.r10, spread), wx, bits);
            const UInts bottom = LerpSpread(fields, Spread(tex, r.r01, spread), Spread(tex, r.r11, spread), wx, bits);
            const UInts filtered = LerpSpread(fields, top, bottom, wy, bits);
            if (spreadTexel != nullptr) {
                *spreadTexel = filtered;
                return out;
            }
            out.colour = Widen(tex, Unspread(tex, filtered));
        }
        return out;
    }

    // Without an alpha channel a texel's alpha is 255, so modulating passes the vertex alpha
    // on.
    [[gnu::always_inline]] static Channels CombineTexture(DWORD blend, bool textureAlpha, const Channels& t,
                                                          const Channels& v)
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

    // The fog colour's share of each channel at fog value f, with Div255's rounding term.
    [[gnu::always_inline]] static Channels FogShares(const Channels& fogColour, const Words& f)
    {
        const Words rest = Splat(255) - f;
        return {fogColour.r * rest + 128, fogColour.g * rest + 128, fogColour.b * rest + 128, Words{}};
    }

    // Div255(c * f + fogColour * (255 - f)) for each channel, from the shares of f.
    [[gnu::always_inline]] static Channels ApplyFog(const Channels& c, const Words& f, const Channels& shares)
    {
        return {MulHigh(c.r * f + shares.r, Splat(257)), MulHigh(c.g * f + shares.g, Splat(257)),
                MulHigh(c.b * f + shares.b, Splat(257)), c.a};
    }

    // A blend factor for one channel; unknown factors count as ONE for the source and ZERO for
    // the destination, which is blending switched off.
    [[gnu::always_inline]] static Words BlendFactor(DWORD factor, const Words& channel, const Words& alpha,
                                                    unsigned fallback)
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

    [[gnu::always_inline]] static Words BlendChannel(const DrawSetup& d, BlendMode mode, const Words& s,
                                                     const Words& dst, const Words& a)
    {
        if (mode == BlendMode::SrcAlphaInvSrcAlpha) {
            return Div255(s * a + dst * (Splat(255) - a));
        }
        Words v = Div255(s * BlendFactor(d.srcBlend, s, a, 255)) + Div255(dst * BlendFactor(d.destBlend, s, a, 0));
        return v < 255 ? v : Splat(255);
    }

    [[gnu::always_inline]] static Channels BlendColours(const DrawSetup& d, BlendMode mode, const Channels& s,
                                                        const Channels& dst)
    {
        return {BlendChannel(d, mode, s.r, dst.r, s.a), BlendChannel(d, mode, s.g, dst.g, s.a),
                BlendChannel(d, mode, s.b, dst.b, s.a), s.a};
    }

    [[gnu::always_inline]] static Channels FromRgb565(const Words& p)
    {
        return {Replicate5(p >> 11), Replicate6((p >> 5) & 63), Replicate5(p & 31), Splat(255)};
    }

    [[gnu::always_inline]] static Words ToRgb565(const Channels& c)
    {
        return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
    }

#if defined(__x86_64__)
    // A vector of 32 words, low in the lower half and high above.
    [[gnu::always_inline]] static WordPairs Halves(unsigned low, unsigned high)
    {
        WordPairs v;
        for (int k = 0; k < 16; ++k) {
            v[k] = std::uint16_t(low);
            v[16 + k] = std::uint16_t(high);
        }
        return v;
    }

    [[gnu::always_inline]] static WordPairs Div255(const WordPairs& x)
    {
        WordPairs q;
        MulHighPairs(x + 128, Halves(257, 257), &q);
        return q;
    }

    // The channels of textured pixels in the AVX-512 build's 16-bit paths, red and green side by
    // side in the halves of one vector: each step then takes one operation for both (16 words
    // fill half a register). Every value is the one that the steps taken channel by channel give.
    struct PairedChannels {
        WordPairs rg;
        Words b, a;
    };

    // 5-6-5 fields in place (red and blue at bit 11, green at bit 5) widened to 8 bits by
    // repeating their top bits, each by one multiply: the high half of (r << 11) * 264 is
    // r * 8.25, which is (r << 3) | (r >> 2), and that of (g << 5) * 8320 is g * 4.0625.
    [[gnu::always_inline]] static PairedChannels Widened565(const WordPairs& redGreen, const Words& blue)
    {
        PairedChannels c{{}, MulHigh(blue, Splat(264)), Splat(255)};
        MulHighPairs(redGreen & Halves(0xF800, 0x07E0), Halves(264, 8320), &c.rg);
        return c;
    }

    // A filtered texel, spread, widened to 8 bits as Widen widens it.
    [[gnu::always_inline]] static PairedChannels PairedTexel(int tex, const UInts& texel)
    {
        // The lanes' low words (red and blue) in the lower half, their high words above.
        WordPairs split;
        SplitWordsPaired(Ints(texel), &split);
        Words low, high;
        HalvesOf(split, &low, &high);
        if (tex == kTexRgb565) {
            return Widened565(split, low << 11);
        }
        // 4-4-4-4: blue and red are the low word's bytes, green and alpha the high word's.
        return {((split >> Halves(8, 0)) & 0xFF) * 17, (low & 0xFF) * 17, (high >> 8) * 17};
    }

    // 5-6-5 pixels widened to 8 bits as FromRgb565 widens them.
    [[gnu::always_inline]] static PairedChannels PairedFromRgb565(const Words& p)
    {
        WordPairs both;
        JoinWords(p, p, &both);
        return Widened565(both, p << 11);
    }

    [[gnu::always_inline]] static Words PairedToRgb565(const PairedChannels& c)
    {
        const WordPairs placed = (c.rg >> Halves(3, 2)) << Halves(11, 5);
        Words red, green;
        HalvesOf(placed, &red, &green);
        return red | green | (c.b >> 3);
    }

    // The texel modulated by the vertex colour, fogged where fogged and blended over the target
    // by its alpha where blended: CombineTexture, ApplyFog and BlendColours in pairs.
    [[gnu::always_inline]] static PairedChannels PairedShade(const PairedChannels& texel, const PairedChannels& colour,
                                                             bool fogged, const Words& f, const Channels& fogShares,
                                                             const Words* target)
    {
        PairedChannels c = texel;
        c.rg = Div255(c.rg * colour.rg);
        c.b = Div255(c.b * colour.b);
        if (fogged) {
            WordPairs fogs, shares;
            JoinWords(f, f, &fogs);
            JoinWords(fogShares.r, fogShares.g, &shares);
            MulHighPairs(c.rg * fogs + shares, Halves(257, 257), &c.rg);
            c.b = MulHigh(c.b * f + fogShares.b, Splat(257));
        }
        if (target != nullptr) {
            const PairedChannels dst = PairedFromRgb565(*target);
            WordPairs alphas;
            JoinWords(c.a, c.a, &alphas);
            c.rg = Div255(c.rg * alphas + dst.rg * (Halves(255, 255) - alphas));
            c.b = Div255(c.b * c.a + dst.b * (Splat(255) - c.a));
        }
        return c;
    }
#endif

    // Whether the attribute has one value all over the triangle, which every pixel then takes.
    [[gnu::always_inline]] static bool Even(const TriangleSetup& t, int k)
    {
        return t.dx[k] == 0.0f && t.dy[k] == 0.0f;
    }

    // That value, as each block would work it out (a pixel's value adds nothing to the base).
    [[gnu::always_inline]] static Words EvenWords(const TriangleSetup& t, int k)
    {
        return ToWords(Floats{} + t.base[k], 0.0f, 255.0f);
    }

    // A block between the two halves of its shading.
    struct Pending {
        std::uint8_t* row;
        std::uint16_t* zRow;
        int x, lanes;
        // The span's attribute values at its first pixel and the block's first lane, from which
        // the second half works out the colours (fewer vectors wait between the halves).
        AttributeValues start;
        float first;
        Mask mask;
        Words zValue, zStored;
        Texels texels;
        TexelReads reads;
    };

    template <class P>
    [[gnu::always_inline]] static void ShadeSpans(const DrawSetup& d, const TriangleSetup& t, const Span* spans,
                                                  int count)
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
        // The vertex alpha reaches a pixel only through blending.
        const bool blended = blend != BlendMode::Off;
        const bool copy = bpp == 8 && tex == kTexPalette8 && d.copyIndices;
        const TexelSource source =
            tex != kNoTexture ? TexelSource(*d.texture, d.texturePalette, d.texturePlanes) : TexelSource();
        const Channels fogColour{Splat((d.fogColour >> 16) & 0xFF), Splat((d.fogColour >> 8) & 0xFF),
                                 Splat(d.fogColour & 0xFF), Splat(255)};
        // Fog that is the same all over the triangle (as it is near the eye, where there is none)
        // is worked out once, not for every block.
        const bool evenFog = fog && Even(t, kFog);
        Words triangleFog{};
        Channels triangleFogShares{};
        if (evenFog) {
            triangleFog = EvenWords(t, kFog);
            triangleFogShares = FogShares(fogColour, triangleFog);
        }
        // So are the colours of blended triangles that have one colour (the effects' glows and
        // particles). Elsewhere vertex colours come from lighting, or are not used (copied texels),
        // and looking costs more than it finds.
        const bool copiedTexels =
            copy || (tex != kNoTexture && (textureBlend == D3DTBLEND_COPY || textureBlend == D3DTBLEND_DECAL));
        const bool evenColour = blended && !copiedTexels && Even(t, kRed) && Even(t, kGreen) && Even(t, kBlue) &&
                                Even(t, kAlpha);
        Channels triangleColour{};
        if (evenColour) {
            triangleColour = {EvenWords(t, kRed), EvenWords(t, kGreen), EvenWords(t, kBlue), EvenWords(t, kAlpha)};
        }
        const Words laneWords = LaneNumbers();
        const Floats laneIndex = __builtin_convertvector(laneWords, Floats);
        // The stage's textured pixels and the effects' blended ones take the AVX-512 build's paired
        // channels.
        constexpr bool paired = L::build == SpanBuild::Avx512 && n == 16 && P::bpp == 16 &&
                                (P::tex == kTexRgb565 || P::tex == kTexArgb4444) && P::filter == kLinear &&
                                (P::blend == kBlendOff || P::blend == kBlendAlpha) &&
                                P::tblend == D3DTBLEND_MODULATE;

        // The second half of a block's shading: finishes the texels, combines the colours and
        // writes the pixels.
        const auto finish = [&](Pending& p) __attribute__((always_inline)) {
            Mask mask = p.mask;
            Texels texels = p.texels;
            // Paired channels take the filtered texels spread.
            UInts spreadTexel{};
            if (p.reads.pending) {
                texels = FilterReads(source, tex, key, p.reads, &mask, paired ? &spreadTexel : nullptr);
                if (!Any(mask)) {
                    return;
                }
            }
            const Floats i = p.first + laneIndex;
            const auto run = [&p, &t](int k) { return Run{p.start[k], t.dx[k]}; };
            // Each pixel's fog value and the fog colour's shares of it.
            Words f = triangleFog;
            Channels fogShares = triangleFogShares;
            if (fog && !evenFog) {
                f = ToWords(At(run(kFog), i), 0.0f, 255.0f);
                fogShares = FogShares(fogColour, f);
            }
            std::uint8_t* row = p.row;
            const int x = p.x, lanes = p.lanes;
            if (zMode == ZMode::TestWrite) {
                StoreLanes(p.zRow + x, mask ? p.zValue : p.zStored, lanes);
            }
#if defined(__x86_64__)
            if constexpr (paired) {
                PairedChannels c = PairedTexel(tex, spreadTexel);
                PairedChannels colour;
                if (evenColour) {
                    JoinWords(triangleColour.r, triangleColour.g, &colour.rg);
                    colour.b = triangleColour.b;
                    colour.a = triangleColour.a;
                } else {
                    NarrowPair(ToInts(At(run(kRed), i), 0.0f, 255.0f), ToInts(At(run(kGreen), i), 0.0f, 255.0f),
                               &colour.rg);
                    colour.b = ToWords(At(run(kBlue), i), 0.0f, 255.0f);
                    colour.a = blended ? ToWords(At(run(kAlpha), i), 0.0f, 255.0f) : Words{};
                }
                if (!textureAlpha) {
                    c.a = colour.a;
                }
                auto* row16 = reinterpret_cast<std::uint16_t*>(row);
                const Words target = blended ? LoadLanes<Words>(row16 + x, lanes) : Words{};
                c = PairedShade(c, colour, fog, f, fogShares, blended ? &target : nullptr);
                StoreDrawn(row16 + x, PairedToRgb565(c), mask, lanes);
                return;
            }
#endif
            Channels c = triangleColour;
            if (!evenColour) {
                c = {ToWords(At(run(kRed), i), 0.0f, 255.0f), ToWords(At(run(kGreen), i), 0.0f, 255.0f),
                     ToWords(At(run(kBlue), i), 0.0f, 255.0f),
                     blended ? ToWords(At(run(kAlpha), i), 0.0f, 255.0f) : Words{}};
            }
            Words indices = texels.nearest;
            if (tex != kNoTexture && !copy) {
                c = CombineTexture(textureBlend, textureAlpha, texels.colour, c);
            }
            if (fog) {
                c = ApplyFog(c, f, fogShares);
            }
            if (bpp == 16) {
                auto* row16 = reinterpret_cast<std::uint16_t*>(row);
                if (blend != BlendMode::Off) {
                    c = BlendColours(d, blend, c, FromRgb565(LoadLanes<Words>(row16 + x, lanes)));
                }
                StoreDrawn(row16 + x, ToRgb565(c), mask, lanes);
            } else {
                Words dst = __builtin_convertvector(LoadLanes<Bytes>(row + x, lanes), Words);
                if (!copy && blend != BlendMode::Off) {
                    c = BlendColours(d, blend, c, ThroughPalette(d.paletteMap->Colours(), dst));
                }
                if (!copy) {
                    indices = NearestIndices(*d.paletteMap, c);
                }
                Words out = mask ? indices : dst;
                StoreLanes(row + x, __builtin_convertvector(out, Bytes), lanes);
            }
        };

        // Where the wide builds read and filter texels in the second half, they finish a block
        // after starting the next, so that the two overlap; the spans of one call never share a
        // pixel. Otherwise each block is finished at once.
        const bool overlap = wide && bilinear && tex != kNoTexture;
        Pending pending[2];
        int next = 0;
        bool waiting = false;
        for (int s = 0; s < count; ++s) {
            const int y = spans[s].y, x0 = spans[s].x0, x1 = spans[s].x1;
            const AttributeValues start = ValuesAt(t, float(x0) + 0.5f - t.refX, float(y) + 0.5f - t.refY);
            const auto run = [&start, &t](int k) { return Run{start[k], t.dx[k]}; };
            const Run z = run(kZ), rhw = run(kRhw), uw = run(kUw), vw = run(kVw);

            std::uint8_t* row = d.colour + static_cast<std::ptrdiff_t>(y) * d.colourPitch;
            std::uint16_t* zRow = nullptr;
            if (zMode != ZMode::Off) {
                zRow = reinterpret_cast<std::uint16_t*>(d.depth + static_cast<std::ptrdiff_t>(y) * d.depthPitch);
            }

            const int width = x1 - x0;
            for (int first = 0; first < width; first += n) {
                const int lanes = std::min(n, width - first);
                const int x = x0 + first;
                const Floats i = float(first) + laneIndex;
                Mask mask = Mask(laneWords < std::uint16_t(lanes));
                Pending& p = pending[next];

                // The first half: the depth test, and the texels as far as they are read here.
                bool ready = true;
                Words zValue{}, zStored{};
                if (zMode != ZMode::Off) {
                    zValue = ToWords(At(z, i), 0.0f, 65535.0f);
                    zStored = LoadLanes<Words>(zRow + x, lanes);
                    mask &= DepthMask(zFunc, zValue, zStored);
                    ready = Any(mask);
                }
                if (ready) {
                    p.reads.pending = false;
                    if (tex != kNoTexture) {
                        Floats u = At(uw, i), v = At(vw, i);
                        if (persp) {
                            Floats w = 1.0f / At(rhw, i);
                            u *= w;
                            v *= w;
                        }
                        const Texels sampled =
                            Sample(source, tex, bilinear, clamp, key, copy, u, v, lanes, &mask, &p.reads);
                        // Texels that the second half filters are not copied on.
                        if (!wide || !p.reads.pending) {
                            p.texels = sampled;
                        }
                        ready = Any(mask);
                    } else {
                        p.texels = Texels{};
                    }
                    p.row = row;
                    p.zRow = zRow;
                    p.x = x;
                    p.lanes = lanes;
                    p.mask = mask;
                    p.zValue = zValue;
                    p.zStored = zStored;
                    p.start = start;
                    p.first = float(first);
                }
                if (overlap) {
                    if (waiting) {
                        finish(pending[1 - next]);
                    }
                    waiting = ready;
                    next = 1 - next;
                } else if (ready) {
                    finish(p);
                }
            }
        }
        if (waiting) {
            finish(pending[1 - next]);
        }
    }
};

// Every span function is built for each instruction set; all compute exactly the same pixels.
template <class P>
void ShadeSpans(const DrawSetup& d, const TriangleSetup& t, const Span* spans, int count)
{
    Block<BaselineLanes>::ShadeSpans<P>(d, t, spans, count);
}

#if defined(__x86_64__)
// Flattened so that the helpers built for the instruction set end up inside.
template <class P>
[[gnu::target("avx2"), gnu::flatten]] void ShadeSpansAvx2(const DrawSetup& d, const TriangleSetup& t,
                                                          const Span* spans, int count)
{
    Block<Avx2Lanes>::ShadeSpans<P>(d, t, spans, count);
}

template <class P>
[[gnu::target(QV_TARGET_AVX512_BYTES), gnu::flatten]] void ShadeSpansAvx512(const DrawSetup& d, const TriangleSetup& t,
                                                                            const Span* spans, int count)
{
    Block<Avx512Lanes>::ShadeSpans<P>(d, t, spans, count);
}
#endif

template <class P>
SpanFunction SpanFor(SpanBuild build)
{
#if defined(__x86_64__)
    switch (build) {
    case SpanBuild::Avx512: return &ShadeSpansAvx512<P>;
    case SpanBuild::Avx2: return &ShadeSpansAvx2<P>;
    case SpanBuild::Baseline: break;
    }
#endif
    return &ShadeSpans<P>;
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
SpanFunction FirstMatch(const DrawSetup& d, SpanBuild build)
{
    SpanFunction found = nullptr;
    ((found = found == nullptr && Matches<Paths>(d) ? SpanFor<Paths>(build) : found), ...);
    return found;
}

} // namespace

bool CanUseSpanBuild(SpanBuild build)
{
#if defined(__x86_64__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    static const bool avx512 = [] {
        __builtin_cpu_init();
        return avx2 && __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512vbmi") != 0;
    }();
    switch (build) {
    case SpanBuild::Avx512: return avx512;
    case SpanBuild::Avx2: return avx2;
    case SpanBuild::Baseline: break;
    }
#endif
    return build == SpanBuild::Baseline;
}

SpanFunction ChooseSpanFunction(const DrawSetup& d, const SpanChoice& choice)
{
    SpanBuild build = choice.widest;
    while (build != SpanBuild::Baseline && !CanUseSpanBuild(build)) {
        build = SpanBuild(int(build) - 1);
    }
    if (choice.specialised) {
        SpanFunction f =
            FirstMatch<StageTexturedPath, StageKeyedPath, StagePalettedPath<16>, StagePalettedPath<8>,
                       HorizonPath<kTexPalette8>, HorizonPath<kTexRgb565>, SpritePath, OverlayPath<kTexRgb565>,
                       OverlayPath<kTexPalette8>, UnfilteredKeyedPath, AlphaTexturedPath<16>, AlphaTexturedPath<8>,
                       FlatColourPath, RampCopyPath, RampAlphaTexturedPath>(d, build);
        if (f != nullptr) {
            return f;
        }
    }
    return SpanFor<GeneralPath>(build);
}
