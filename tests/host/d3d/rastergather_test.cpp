/*
 * Draws one set of random triangles with each texture shape and state case, once per span choice,
 * and compares colour and depth with the first choice's result. PlaceTexture writes the texels
 * into the open middle page of a GuardedPage and returns a RasterTexture that points there, so the
 * page has to outlive the draws. One page serves shape after shape, each written over the last. A
 * read into a guard page ends the whole test process, while a wrong pixel shows up as a failed
 * expectation.
 */
#include "host/d3d/rasterfixture.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The wide span functions read texels four bytes at a time. Each texture here lies against an
// unreadable page, so a read that strays past its first or last byte faults, and every path
// must draw what the general path draws on the baseline instruction set.

class GuardedPage {
public:
    GuardedPage()
    {
        // The size is asked for at run time because mprotect works on whole pages, which are not
        // equally large on every machine.
        page_ = std::size_t(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, page_ * 3, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            base_ = static_cast<std::uint8_t*>(p);
            if (mprotect(base_ + page_, page_, PROT_READ | PROT_WRITE) != 0) {
                // The mapping is given back here because the destructor skips a null base_. Ready
                // then reports false.
                munmap(base_, page_ * 3);
                base_ = nullptr;
            }
        }
    }
    ~GuardedPage()
    {
        if (base_ != nullptr) {
            munmap(base_, page_ * 3);
        }
    }
    // A copy would unmap the same three pages a second time.
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool Ready() const { return base_ != nullptr; }
    std::size_t Size() const { return page_; }
    std::uint8_t* Start() const { return base_ + page_; }

private:
    std::size_t page_ = 0;
    std::uint8_t* base_ = nullptr;
};

struct TextureShape {
    const char* name;
    TexelFormat format;
    int width, height;
    int rowGap;       // bytes between one row's last texel and the next row
    bool upwards;     // rows stored bottom up (negative pitch)
    bool atPageStart; // lowest byte on the page's first byte, else highest byte on its last
};

// The one-texel 565 and three-texel palette textures hold fewer than four bytes, so no four-byte
// read fits inside them.
constexpr TextureShape kShapes[] = {
    {"565 8x8 at the end", TexelFormat::Rgb565, 8, 8, 0, false, false},
    {"565 8x8 at the start", TexelFormat::Rgb565, 8, 8, 0, false, true},
    {"565 upwards at the end", TexelFormat::Rgb565, 5, 4, 2, true, false},
    {"565 upwards at the start", TexelFormat::Rgb565, 5, 4, 2, true, true},
    {"565 one texel", TexelFormat::Rgb565, 1, 1, 0, false, false},
    {"565 two texels", TexelFormat::Rgb565, 2, 1, 0, false, true},
    {"555 odd row gap", TexelFormat::Rgb555, 3, 5, 1, false, false},
    {"4444 6x3", TexelFormat::Argb4444, 6, 3, 0, false, true},
    {"4444 one column", TexelFormat::Argb4444, 1, 7, 0, false, false},
    {"palette 7x5 at the end", TexelFormat::Palette8, 7, 5, 0, false, false},
    {"palette 7x5 at the start", TexelFormat::Palette8, 7, 5, 3, true, true},
    {"palette three texels", TexelFormat::Palette8, 3, 1, 0, false, false},
};

// Places the texture's bytes on the page against one guard and fills them with varied values,
// some of them the key colour.
RasterTexture PlaceTexture(const TextureShape& shape, const GuardedPage& page)
{
    const int bytes = shape.format == TexelFormat::Palette8 ? 1 : 2;
    const int rowBytes = shape.width * bytes;
    const int stride = rowBytes + shape.rowGap;
    // The gap after the last row is left out, so that a texel and not padding touches the guard.
    // For 5x4 565 with a gap of 2, rows are 12 bytes apart and the extent is 12 * 3 + 10 = 46.
    const std::size_t extent = std::size_t(stride) * (shape.height - 1) + rowBytes;
    std::uint8_t* lowest = shape.atPageStart ? page.Start() : page.Start() + page.Size() - extent;
    for (std::size_t i = 0; i < extent; ++i) {
        // Because 151 is odd, the values do not repeat within 256 bytes, so a texel fetched from
        // the wrong place is likely to show.
        lowest[i] = std::uint8_t(i * 151 + 7);
    }
    if (bytes == 2) {
        const std::uint16_t key = 0xF81F;
        // Rounding down to an even offset keeps both bytes inside the extent. A single texel has
        // extent 2, and 2 / 2 = 1 becomes 0; for 8x8 the offset is 64, the first texel of row 4.
        std::memcpy(lowest + (extent / 2 & ~std::size_t(1)), &key, sizeof(key));
    }
    RasterTexture t;
    t.format = shape.format;
    t.width = shape.width;
    t.height = shape.height;
    t.pitch = shape.upwards ? -stride : stride;
    // The pixel pointer names row 0, which is the highest row in memory when the pitch is
    // negative. With four rows 12 bytes apart it is lowest + 36, and row 3 comes back to lowest.
    t.pixels = shape.upwards ? lowest + std::size_t(stride) * (shape.height - 1) : lowest;
    t.hasColourKey = true;
    t.keyLow = t.keyHigh = bytes == 2 ? 0xF81F : 0x2A;
    return t;
}

struct StateCase {
    const char* name;
    int bitsPerPixel;
    void (*configure)(RasterState&);
};

void Filtered(RasterState& s)
{
    s.textureMag = s.textureMin = D3DFILTER_LINEAR;
    s.texturePerspective = TRUE;
    s.textureAddress = D3DTADDRESS_WRAP;
    s.fogEnable = TRUE;
    s.fogColor = RGB_MAKE(180, 200, 220);
}

void FilteredClamped(RasterState& s)
{
    // Filtered has to run first, since it sets the address mode to wrap and would undo the clamp.
    Filtered(s);
    s.textureAddress = D3DTADDRESS_CLAMP;
}

void FilteredClampedKeyed(RasterState& s)
{
    FilteredClamped(s);
    s.colorKeyEnable = TRUE;
}

void NearestKeyedBlended(RasterState& s)
{
    s.textureAddress = D3DTADDRESS_WRAP;
    s.colorKeyEnable = TRUE;
    s.alphaBlendEnable = TRUE;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.destBlend = D3DBLEND_INVSRCALPHA;
}

// Positions reach 4 pixels past each side and texture coordinates leave 0 to 1, so clipping,
// wrapping and clamping all come into play. The compiler may choose the order in which the
// arguments draw their random numbers, so vertices can differ between builds; the comparison needs
// only that each target is given this same list.
std::vector<D3DTLVERTEX> Triangles(int width, int height)
{
    Lcg rng{2024};
    std::vector<D3DTLVERTEX> v;
    for (int i = 0; i < 30 * 3; ++i) {
        D3DCOLOR colour = RGBA_MAKE(rng.Next() & 255, rng.Next() & 255, rng.Next() & 255, rng.Next() & 255);
        v.push_back(Tl(rng.Range(-4, float(width) + 4), rng.Range(-4, float(height) + 4), rng.Range(0, 1), colour,
                       rng.Range(-1.5f, 2.5f), rng.Range(-1.5f, 2.5f), (rng.Next() & 255) << 24,
                       rng.Range(0.2f, 1.0f)));
    }
    return v;
}

TEST(RasterGather, TexelReadsStayInsideTheTextureAndMatchTheBaseline)
{
    GuardedPage page;
    ASSERT_TRUE(page.Ready());
    constexpr int kW = 40, kH = 32;
    const StateCase states[] = {
        {"filtered", 16, Filtered},
        {"filtered clamped", 16, FilteredClamped},
        {"filtered clamped keyed", 16, FilteredClampedKeyed},
        {"nearest keyed blended", 16, NearestKeyedBlended},
        {"8-bit filtered", 8, Filtered},
        {"8-bit nearest keyed blended", 8, NearestKeyedBlended},
    };
    std::array<PALETTEENTRY, 256> palette;
    for (int i = 0; i < 256; ++i) {
        // The conversions to BYTE wrap: entry 100 is (244, 211, 76). Red alone differs in all 256
        // entries, because 5 is odd, so two indices never share a colour.
        palette[i] = {BYTE(i * 5), BYTE(255 - i * 3), BYTE(i * 11), 0};
    }
    const std::vector<D3DTLVERTEX> triangles = Triangles(kW, kH);
    for (const TextureShape& shape : kShapes) {
        RasterTexture texture = PlaceTexture(shape, page);
        texture.palette = palette.data();
        for (const StateCase& state : states) {
            // The first entry is the reference that the others are compared with, so the baseline
            // must stay in front.
            const SpanChoice choices[] = {{false, SpanBuild::Baseline}, {false, SpanBuild::Avx2},
                                          {true, SpanBuild::Avx2},      {false, SpanBuild::Avx512},
                                          {true, SpanBuild::Avx512}};
            std::vector<std::unique_ptr<RasterTarget>> targets;
            for (const SpanChoice& choice : choices) {
                // Held by pointer so that a growing vector does not move a target whose context
                // points into itself.
                targets.push_back(std::make_unique<RasterTarget>(kW, kH, state.bitsPerPixel));
                RasterTarget& t = *targets.back();
                t.rasterizer.SetSpanChoice(choice);
                t.map.Update(palette.data());
                state.configure(t.context.state);
                t.context.texture = &texture;
                ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, triangles), D3D_OK);
            }
            for (std::size_t k = 1; k < targets.size(); ++k) {
                int differences = 0;
                for (int y = 0; y < kH; ++y) {
                    for (int x = 0; x < kW; ++x) {
                        const RasterTarget& a = *targets[0];
                        const RasterTarget& b = *targets[k];
                        bool same = state.bitsPerPixel == 16 ? a.Pixel(x, y) == b.Pixel(x, y)
                                                             : a.Index(x, y) == b.Index(x, y);
                        // The condition covers both the colour and the depth match. Counting gives
                        // one message per span choice instead of up to 1280, one for each pixel.
                        differences += same && a.Depth(x, y) == b.Depth(x, y) ? 0 : 1;
                    }
                }
                EXPECT_EQ(differences, 0) << shape.name << ", " << state.name << ", specialised "
                                          << choices[k].specialised << ", build " << int(choices[k].widest);
            }
        }
    }
}

} // namespace
