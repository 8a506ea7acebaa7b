/*
 * Draws small squares into 8-bit targets and checks which palette index each pixel ends up with. A
 * RampTarget builds its colour map from its own palette before a test draws, and Square supplies
 * the vertices as a triangle strip. Plain colours, blends, fog and clears are matched to palette
 * entries, while a copied texture in the target's own palette keeps its indices.
 */
#include "host/d3d/palettemap.h"
#include "host/d3d/rasterfixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// 0 black, 1 red, 2 green, 3 blue, 4 white, 5 grey, 6 purple, 7 and 8 two nearly equal
// oranges, the rest magenta.
std::array<PALETTEENTRY, 256> TestPalette()
{
    std::array<PALETTEENTRY, 256> p;
    p.fill({255, 0, 255, 0});
    p[0] = {0, 0, 0, 0};
    p[1] = {255, 0, 0, 0};
    p[2] = {0, 255, 0, 0};
    p[3] = {0, 0, 255, 0};
    p[4] = {255, 255, 255, 0};
    p[5] = {128, 128, 128, 0};
    p[6] = {128, 0, 128, 0};
    p[7] = {250, 128, 0, 0};
    p[8] = {251, 129, 1, 0};
    return p;
}

// The base class holds the map but not the colours behind it, so the palette is kept here for
// textures to share. It has to be filled before the map is updated from it.
class RampTarget : public RasterTarget {
public:
    RampTarget(int width, int height) : RasterTarget(width, height, 8), palette(TestPalette())
    {
        map.Update(palette.data());
    }
    std::array<PALETTEENTRY, 256> palette;
};

std::vector<D3DTLVERTEX> Square(int size, D3DCOLOR colour)
{
    float s = float(size);
    return {Tl(0, 0, 0.5f, colour, 0, 0), Tl(s, 0, 0.5f, colour, 1, 0), Tl(0, s, 0.5f, colour, 0, 1),
            Tl(s, s, 0.5f, colour, 1, 1)};
}

TEST(RasterRamp, ColoursMapToTheNearestPaletteEntryButNeverIndexZero)
{
    struct Case {
        D3DCOLOR colour;
        BYTE index;
    };
    // Black equals entry 0 exactly, yet 1 is expected. That is not the next nearest colour: by
    // squared distance purple is 32768 away and red 65025.
    const Case cases[] = {
        {RGB_MAKE(250, 5, 5), 1},     {RGB_MAKE(0, 250, 0), 2},  {RGB_MAKE(120, 130, 125), 5},
        {RGB_MAKE(255, 255, 255), 4}, {RGB_MAKE(0, 0, 0), 1},    {RGB_MAKE(130, 0, 120), 6},
    };
    for (const Case& c : cases) {
        RampTarget t(2, 2);
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Square(2, c.colour)), D3D_OK);
        EXPECT_EQ(t.Index(1, 1), c.index) << std::hex << c.colour;
    }
}

TEST(RasterRamp, MapRebuildsOnlyWhenThePaletteChanges)
{
    PaletteMap map;
    // The same array is edited in place below, so the second Update can notice the change only
    // from the contents, not from the address.
    auto palette = TestPalette();
    map.Update(palette.data());
    // Blue is 123 away and purple just over 128, so entry 3 wins until entry 9 matches exactly.
    EXPECT_EQ(map.IndexOf(RGB_MAKE(0, 0, 132)), 3);
    palette[9] = {0, 0, 132, 0};
    map.Update(palette.data());
    EXPECT_EQ(map.IndexOf(RGB_MAKE(0, 0, 132)), 9);
    EXPECT_EQ(map.ColourOf(9), RGB_MAKE(0, 0, 132));
}

TEST(RasterRamp, TexturesInTheTargetPaletteCopyTheirIndices)
{
    RampTarget t(2, 2);
    // 7 and 8 are too close for the 5-5-5 table to tell apart; copying keeps them apart.
    std::vector<std::uint8_t> texels = {7, 8, 8, 7};
    RasterTexture texture{texels.data(), 2, 2, 2, TexelFormat::Palette8, t.palette.data()};
    t.context.texture = &texture;
    t.context.state.textureMapBlend = D3DTBLEND_COPY;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Square(2, 0xFFFFFFFF)), D3D_OK);
    EXPECT_EQ(t.Index(0, 0), 7);
    EXPECT_EQ(t.Index(1, 0), 8);
    EXPECT_EQ(t.Index(0, 1), 8);

    // In a palette of its own the texture's colours are matched instead.
    std::array<PALETTEENTRY, 256> own{};
    own[7] = {0, 250, 0, 0};
    own[8] = {0, 0, 250, 0};
    texture.palette = own.data();
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Square(2, 0xFFFFFFFF)), D3D_OK);
    EXPECT_EQ(t.Index(0, 0), 2);
    EXPECT_EQ(t.Index(1, 0), 3);
}

TEST(RasterRamp, BlendingAndFogWorkOnPaletteColours)
{
    RampTarget t(2, 2);
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Square(2, RGB_MAKE(255, 0, 0))), D3D_OK);
    t.context.state.alphaBlendEnable = TRUE;
    t.context.state.srcBlend = D3DBLEND_SRCALPHA;
    t.context.state.destBlend = D3DBLEND_INVSRCALPHA;
    // Alpha 128 is about half, so blue over the red read back through the palette gives roughly
    // (127, 0, 128), nearest to purple.
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Square(2, RGBA_MAKE(0, 0, 255, 128))), D3D_OK);
    EXPECT_EQ(t.Index(0, 0), 6);

    // Blending goes off first: RGB_MAKE leaves alpha at 0, so a blended white square would not
    // show.
    t.context.state.alphaBlendEnable = FALSE;
    t.context.state.fogEnable = TRUE;
    t.context.state.fogColor = RGB_MAKE(0, 255, 0);
    auto fogged = Square(2, RGB_MAKE(255, 255, 255));
    // The top byte of specular is the fog factor, and 0 means nothing but fog colour.
    for (auto& v : fogged) {
        v.specular = 0;
    }
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, fogged), D3D_OK);
    EXPECT_EQ(t.Index(1, 1), 2);
}

TEST(RasterRamp, ClearUsesTheNearestEntry)
{
    RampTarget t(3, 1);
    RasterClearColour(t.context.colour, RECT{0, 0, 3, 1}, RGB_MAKE(0, 0, 240));
    EXPECT_EQ(t.Index(2, 0), 3);
}

TEST(RasterRamp, EightBitTargetWithoutAPaletteIsRefused)
{
    RampTarget t(2, 2);
    t.context.colour.paletteMap = nullptr;
    EXPECT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Square(2, 0xFFFFFFFF)), E_INVALIDARG);
}

} // namespace
