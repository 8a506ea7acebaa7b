/*
 * Draws small textured quads and compares single pixels with colours worked out by hand, covering
 * texel formats, texture blends, filtering, addressing, perspective, colour keys and palettes.
 * TextureImage owns the texels and the palette that its RasterTexture points into, and UseTexture
 * stores only a pointer to that texture in the target's context. The image therefore has to
 * outlive the draws that use it. Quads are sized so that each pixel's sample point, taken at its
 * centre, falls at a known place in the texture.
 */
#include "host/d3d/rastertexture.h"

#include "host/d3d/rasterfixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The texture points into this same object, so a copy would still refer to the original's texels
// and palette. Build it in place and do not copy it.
struct TextureImage {
    std::vector<std::uint16_t> texels16;
    std::vector<std::uint8_t> texels8;
    // Zeroed, so entries a test leaves unset are black. Tests fill it after construction, which
    // works because the texture holds its address.
    std::array<PALETTEENTRY, 256> palette{};
    RasterTexture texture;

    // Raw texels come as 32-bit values whatever the format and are narrowed to bytes or 16-bit
    // words. The pitch is in bytes, so it is twice the width for the 16-bit formats.
    TextureImage(TexelFormat format, int width, int height, std::vector<std::uint32_t> raw)
    {
        texture.format = format;
        texture.width = width;
        texture.height = height;
        if (format == TexelFormat::Palette8) {
            texels8.assign(raw.begin(), raw.end());
            texture.pixels = texels8.data();
            texture.pitch = width;
            texture.palette = palette.data();
        } else {
            texels16.assign(raw.begin(), raw.end());
            texture.pixels = texels16.data();
            texture.pitch = width * 2;
        }
    }
};

// Corners run in strip order: top left, top right, bottom left, bottom right. A u range wider than
// 1, or outside 0 to 1, is how a test makes the texture repeat or clamp; v always spans it once.
std::vector<D3DTLVERTEX> TexturedQuad(float x0, float y0, float x1, float y1, D3DCOLOR colour = 0xFFFFFFFF,
                                      float u0 = 0, float u1 = 1)
{
    return {Tl(x0, y0, 0.5f, colour, u0, 0), Tl(x1, y0, 0.5f, colour, u1, 0), Tl(x0, y1, 0.5f, colour, u0, 1),
            Tl(x1, y1, 0.5f, colour, u1, 1)};
}

// COPY is the default so that the vertex colour does not tint the texels a test compares.
void UseTexture(RasterTarget& t, const TextureImage& image, DWORD blend = D3DTBLEND_COPY)
{
    t.context.texture = &image.texture;
    t.context.state.textureMapBlend = blend;
}

TEST(RasterTexture, EachTexelFormatExpandsToItsColour)
{
    struct Case {
        const char* name;
        TexelFormat format;
        std::vector<std::uint32_t> raw;
        std::array<std::uint16_t, 4> expected;
    };
    // Narrow channels widen by repeating their bits. Five-bit 16 becomes 128 + 4 = 132, and a
    // four-bit digit is multiplied by 17, so 0xF8C4 gives 136, 204, 68. Its leading digit is
    // alpha, which has no effect while blending is off: 0x0F0F has alpha 0 and still draws
    // magenta.
    const Case cases[] = {
        {"rgb565", TexelFormat::Rgb565, {Rgb565(255, 0, 0), Rgb565(0, 255, 0), Rgb565(0, 0, 255), 0xFFFF},
         {Rgb565(255, 0, 0), Rgb565(0, 255, 0), Rgb565(0, 0, 255), 0xFFFF}},
        {"rgb555", TexelFormat::Rgb555, {31 << 10 | 16 << 5 | 1, 31 << 5, 1 << 10 | 2 << 5 | 3, 16 << 10 | 31},
         {Rgb565(255, 132, 8), Rgb565(0, 255, 0), Rgb565(8, 16, 24), Rgb565(132, 0, 255)}},
        {"argb4444", TexelFormat::Argb4444, {0xF8C4, 0xFF00, 0x0F0F, 0x1234},
         {Rgb565(136, 204, 68), Rgb565(255, 0, 0), Rgb565(255, 0, 255), Rgb565(34, 51, 68)}},
        {"palette8", TexelFormat::Palette8, {0, 1, 2, 3},
         {Rgb565(10, 20, 30), Rgb565(200, 100, 50), Rgb565(0, 0, 0), Rgb565(255, 255, 255)}},
    };
    for (const Case& c : cases) {
        TextureImage image(c.format, 2, 2, c.raw);
        image.palette[0] = {10, 20, 30, 0};
        image.palette[1] = {200, 100, 50, 0};
        image.palette[3] = {255, 255, 255, 0};
        RasterTarget t(2, 2);
        UseTexture(t, image);
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 2, 2)), D3D_OK);
        EXPECT_EQ(t.Pixel(0, 0), c.expected[0]) << c.name;
        EXPECT_EQ(t.Pixel(1, 0), c.expected[1]) << c.name;
        EXPECT_EQ(t.Pixel(0, 1), c.expected[2]) << c.name;
        EXPECT_EQ(t.Pixel(1, 1), c.expected[3]) << c.name;
    }
}

TEST(RasterTexture, TextureBlendsAndWhereAlphaComesFrom)
{
    struct Case {
        const char* name;
        TexelFormat format;
        std::uint32_t texel;
        DWORD blend;
        // The level expected in all three channels. White weighted by alpha over black leaves the
        // alpha itself: digit 8 gives 8 * 17 = 136, the vertex gives 128, and the two multiplied
        // give 136 * 128 / 255, about 68.
        int grey;
    };
    // White texels over black, blended by source alpha; the vertex is white with alpha 128.
    const Case cases[] = {
        {"modulate takes an alpha texture's alpha", TexelFormat::Argb4444, 0x8FFF, D3DTBLEND_MODULATE, 136},
        {"modulate takes the vertex alpha otherwise", TexelFormat::Rgb565, 0xFFFF, D3DTBLEND_MODULATE, 128},
        {"modulatealpha multiplies both", TexelFormat::Argb4444, 0x8FFF, D3DTBLEND_MODULATEALPHA, 68},
        {"copy takes the texel's alpha", TexelFormat::Argb4444, 0x8FFF, D3DTBLEND_COPY, 136},
        {"copy of an opaque format is opaque", TexelFormat::Rgb565, 0xFFFF, D3DTBLEND_COPY, 255},
        {"decal as copy", TexelFormat::Argb4444, 0x8FFF, D3DTBLEND_DECAL, 136},
    };
    for (const Case& c : cases) {
        TextureImage image(c.format, 1, 1, {c.texel});
        RasterTarget t(2, 2);
        UseTexture(t, image, c.blend);
        t.context.state.alphaBlendEnable = TRUE;
        t.context.state.srcBlend = D3DBLEND_SRCALPHA;
        t.context.state.destBlend = D3DBLEND_INVSRCALPHA;
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 2, 2, RGBA_MAKE(255, 255, 255, 128))), D3D_OK);
        EXPECT_EQ(t.Pixel(1, 1), Rgb565(c.grey, c.grey, c.grey)) << c.name;
    }

    // A white texel multiplies by one, so modulating must give back the vertex colour unchanged.
    TextureImage white(TexelFormat::Rgb565, 1, 1, {0xFFFF});
    RasterTarget t(2, 2);
    UseTexture(t, white, D3DTBLEND_MODULATE);
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 2, 2, RGB_MAKE(66, 130, 8))), D3D_OK);
    EXPECT_EQ(t.Pixel(0, 0), Rgb565(66, 130, 8));
}

TEST(RasterTexture, FilteringAndAddressing)
{
    struct Case {
        const char* name;
        DWORD filter, address;
        float u0, u1;
        // Expected levels from left to right. Bilinear weights are distances between texel
        // centres: a quarter of the way from black to white is 255 / 4, about 63, and three
        // quarters is 191. At the left edge clamping repeats black and gives 0, while wrapping
        // mixes in a quarter of the white texel from the other end and gives 63.
        std::array<int, 4> greys;
    };
    // A black and a white texel stretched over four pixels; pixel centres sample texel
    // coordinates -0.25, 0.25, 0.75 and 1.25 (before the half-texel shift for bilinear).
    const Case cases[] = {
        {"nearest", D3DFILTER_NEAREST, D3DTADDRESS_CLAMP, 0, 1, {0, 0, 255, 255}},
        {"nearest repeats", D3DFILTER_NEAREST, D3DTADDRESS_WRAP, 1, 2, {0, 0, 255, 255}},
        {"nearest clamps", D3DFILTER_NEAREST, D3DTADDRESS_CLAMP, 1, 2, {255, 255, 255, 255}},
        {"bilinear clamped", D3DFILTER_LINEAR, D3DTADDRESS_CLAMP, 0, 1, {0, 63, 191, 255}},
        {"bilinear wrapped", D3DFILTER_LINEAR, D3DTADDRESS_WRAP, 0, 1, {63, 63, 191, 191}},
    };
    for (const Case& c : cases) {
        TextureImage image(TexelFormat::Rgb565, 2, 1, {0x0000, 0xFFFF});
        RasterTarget t(4, 1);
        UseTexture(t, image);
        t.context.state.textureMag = t.context.state.textureMin = c.filter;
        t.context.state.textureAddress = c.address;
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 4, 1, 0xFFFFFFFF, c.u0, c.u1)), D3D_OK);
        for (int x = 0; x < 4; ++x) {
            int g = c.greys[x];
            EXPECT_EQ(t.Pixel(x, 0), Rgb565(g, g, g)) << c.name << " pixel " << x;
        }
    }
}

TEST(RasterTexture, WidthsThatAreNotPowersOfTwoRepeatToo)
{
    const std::vector<std::uint32_t> texels = {Rgb565(255, 0, 0), Rgb565(0, 255, 0), Rgb565(0, 0, 255)};
    TextureImage image(TexelFormat::Rgb565, 3, 1, texels);
    // Both starts are whole repeats, so pixel x must show texel x % 3. From -1 the texel positions
    // begin at -2.5, where rounding toward zero or a plain remainder would pick the wrong texel.
    for (float start : {1.0f, -1.0f}) {
        RasterTarget t(6, 1);
        UseTexture(t, image);
        t.context.state.textureAddress = D3DTADDRESS_WRAP;
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 6, 1, 0xFFFFFFFF, start, start + 2)), D3D_OK);
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(t.Pixel(x, 0), texels[x % 3]) << "from " << start << " pixel " << x;
        }
    }
}

TEST(RasterTexture, PerspectiveCorrectAndAffineMapping)
{
    std::vector<std::uint32_t> ramp;
    for (int i = 0; i < 8; ++i) {
        // Steps of 32 stay distinct in five bits of red, so a pixel's colour tells which texel it
        // came from.
        ramp.push_back(Rgb565(i * 32, 0, 0));
    }
    TextureImage image(TexelFormat::Rgb565, 8, 1, ramp);
    // The right edge is four times as far away as the left.
    std::vector<D3DTLVERTEX> quad = {Tl(0, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0xFF000000, 1.0f),
                                     Tl(8, 0, 0.5f, 0xFFFFFFFF, 1, 0, 0xFF000000, 0.25f),
                                     Tl(0, 1, 0.5f, 0xFFFFFFFF, 0, 1, 0xFF000000, 1.0f),
                                     Tl(8, 1, 0.5f, 0xFFFFFFFF, 1, 1, 0xFF000000, 0.25f)};
    struct Case {
        DWORD perspective;
        int texelAt3, texelAt6;
    };
    // Pixel 3 has its centre at 3.5 / 8 = 0.4375. Affine mapping gives 0.4375 * 8 = 3.5, texel 3.
    // With perspective, u times rhw is 0.109 and rhw is 0.672 there, so u is 0.163 and the texel
    // is 1. Pixel 6 works out in the same way as texel 6 or 4.
    for (Case c : {Case{TRUE, 1, 4}, Case{FALSE, 3, 6}}) {
        RasterTarget t(8, 1);
        UseTexture(t, image);
        t.context.state.texturePerspective = c.perspective;
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, quad), D3D_OK);
        EXPECT_EQ(t.Pixel(3, 0), ramp[c.texelAt3]) << "perspective " << c.perspective;
        EXPECT_EQ(t.Pixel(6, 0), ramp[c.texelAt6]) << "perspective " << c.perspective;
    }
}

TEST(RasterTexture, ColourKeyedTexelsAreNotDrawn)
{
    const std::uint16_t key = Rgb565(255, 0, 255);
    const std::uint16_t background = Rgb565(0, 0, 132);
    struct Case {
        const char* name;
        bool hasKey;
        DWORD keyEnable;
        bool keyedPixelDrawn;
    };
    const Case cases[] = {
        {"keyed", true, TRUE, false},
        {"keying off", true, FALSE, true},
        {"texture without a key", false, TRUE, true},
    };
    for (const Case& c : cases) {
        TextureImage image(TexelFormat::Rgb565, 2, 2, {0xFFFF, key, 0xFFFF, 0xFFFF});
        image.texture.hasColourKey = c.hasKey;
        // The key is a range with both ends included; equal ends key a single value.
        image.texture.keyLow = image.texture.keyHigh = key;
        RasterTarget t(2, 2);
        // The fill differs from both the key and white, so a skipped pixel can be told from a
        // drawn one.
        t.Fill(background);
        UseTexture(t, image);
        t.context.state.colorKeyEnable = c.keyEnable;
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 2, 2)), D3D_OK);
        EXPECT_EQ(t.Pixel(1, 0), c.keyedPixelDrawn ? key : background) << c.name;
        // A keyed pixel must leave depth alone too, or the hole would hide what is drawn behind it
        // later. Depth 0.5 is stored as 0.5 * 65535 rounded up, 32768.
        EXPECT_EQ(t.Depth(1, 0), c.keyedPixelDrawn ? 32768 : 0xFFFF) << c.name;
        EXPECT_EQ(t.Pixel(0, 0), 0xFFFF) << c.name;
    }
}

TEST(RasterTexture, FilteredColourKeyNeverBleedsTheKeyColour)
{
    const std::uint16_t key = Rgb565(255, 0, 255);
    TextureImage image(TexelFormat::Rgb565, 2, 1, {key, 0xFFFF});
    image.texture.hasColourKey = true;
    image.texture.keyLow = image.texture.keyHigh = key;
    RasterTarget t(8, 1);
    UseTexture(t, image);
    t.context.state.colorKeyEnable = TRUE;
    // Two texels over eight pixels is a magnification, so this is the filter that applies.
    t.context.state.textureMag = D3DFILTER_LINEAR;
    t.context.state.textureAddress = D3DTADDRESS_CLAMP;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 8, 1)), D3D_OK);
    // The quad is cut where the nearest texel changes. Pixel 4 samples 0.625 of the way from the
    // key to white, so plain filtering would tint it with 0.375 of the key colour; the loop below
    // expects pure white.
    EXPECT_EQ(t.Mask(0), "....####\n");
    for (int x = 4; x < 8; ++x) {
        EXPECT_EQ(t.Pixel(x, 0), 0xFFFF) << x;
    }
}

TEST(RasterTexture, PalettisedKeyOnIndexZero)
{
    TextureImage image(TexelFormat::Palette8, 2, 1, {0, 1});
    image.palette[0] = {255, 255, 255, 0};
    image.palette[1] = {0, 255, 0, 0};
    // The key's bounds keep their defaults, and index 0 is expected to match them. The comparison
    // is with the index, not the colour: entry 0 is white, yet its pixel stays at the target's 0.
    image.texture.hasColourKey = true;
    RasterTarget t(2, 1);
    UseTexture(t, image);
    t.context.state.colorKeyEnable = TRUE;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 2, 1)), D3D_OK);
    EXPECT_EQ(t.Pixel(0, 0), 0);
    EXPECT_EQ(t.Pixel(1, 0), Rgb565(0, 255, 0));
}

// The rasterizer keeps the palettes it expanded lately; a draw must still show the entries its
// texture's palette holds at that moment, whether it was kept, changed in place or pushed out.
TEST(RasterTexture, EveryDrawShowsItsPalettesEntriesAsTheyAreThen)
{
    RasterTarget t(2, 1);
    TextureImage image(TexelFormat::Palette8, 1, 1, {7});
    UseTexture(t, image);
    // Rewrites the one palette in place, so its address never changes and only its contents can
    // tell an expanded copy that it is stale. The fill removes the previous draw's pixels, which
    // could otherwise pass for this one's. EXPECT is used because ASSERT returns without a value
    // and this lambda returns a bool.
    const auto drawn = [&](int shade) {
        image.palette[7] = {BYTE(shade), BYTE(255 - shade), BYTE(shade / 2), 0};
        t.Fill(0);
        EXPECT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 2, 1)), D3D_OK);
        return t.Pixel(0, 0) == Rgb565(shade, 255 - shade, shade / 2) && t.Pixel(1, 0) == t.Pixel(0, 0);
    };
    // More palettes than are kept, in turns, and again after each has been pushed out.
    for (int round = 0; round < 3; ++round) {
        // Thirty shades a round. Steps of 8 move red by one five-bit level, so neighbouring shades
        // still differ on a 16-bit target.
        for (int shade = 0; shade < 240; shade += 8) {
            EXPECT_TRUE(drawn(shade)) << "round " << round << ", shade " << shade;
        }
    }
    // A few in turns, each drawn twice running.
    for (int shade : {16, 200, 16, 16, 96, 200, 200, 96}) {
        EXPECT_TRUE(drawn(shade)) << "shade " << shade;
    }
}

TEST(RasterTexture, UnusableTexturesDrawUntextured)
{
    // Has a size but is never given pixels. The draw is expected to succeed and show the plain
    // vertex colour instead of failing.
    RasterTexture broken;
    broken.width = 4;
    broken.height = 4;
    RasterTarget t(2, 2);
    t.context.texture = &broken;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, TexturedQuad(0, 0, 2, 2, RGB_MAKE(0, 255, 0))), D3D_OK);
    EXPECT_EQ(t.Pixel(0, 0), Rgb565(0, 255, 0));
}

} // namespace
