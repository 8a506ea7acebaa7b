/*
 * Checks the rasterizer against results worked out by hand, from edge coverage and culling through
 * shading, depth, blending, fog and clipping to lines, render states and clears. The drawing tests
 * build a RasterTarget, change its context, draw, and read back single pixels, depths or a text
 * mask. Expected colours pass through Rgb565, so they are compared only to 5 or 6 bits a channel.
 * Where a test draws more than once on a target, pixels, depths and changed states carry over, and
 * Fill resets the pixels alone.
 */
#include "host/d3d/rasterizer.h"

#include "host/d3d/rasterfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// This is also the value a new target is filled with, so a mask against it shows what has been
// drawn in any other colour.
constexpr std::uint16_t kBlack = 0;

// The corners run top left, top right, bottom left, bottom right, which is strip order. As a plain
// triangle list the four vertices would not make a quad; that needs indices such as 0, 1, 2, 1, 3,
// 2. The default specular carries a fog factor of 255, meaning no fog.
std::vector<D3DTLVERTEX> Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour,
                              D3DCOLOR specular = 0xFF000000)
{
    return {Tl(x0, y0, z, colour, 0, 0, specular), Tl(x1, y0, z, colour, 1, 0, specular),
            Tl(x0, y1, z, colour, 0, 1, specular), Tl(x1, y1, z, colour, 1, 1, specular)};
}

// Every triangle adds one to the red channel, so a pixel's red count is how often it was drawn.
void CountDraws(RasterTarget& t)
{
    // Without this, the depth test could reject a second draw of the same pixel and hide it from
    // the count.
    t.context.state.zEnable = FALSE;
    t.context.state.alphaBlendEnable = TRUE;
    t.context.state.srcBlend = D3DBLEND_ONE;
    t.context.state.destBlend = D3DBLEND_ONE;
}

TEST(RasterCoverage, SharedEdgesOfAJitteredMeshDrawEveryPixelExactlyOnce)
{
    constexpr int kSize = 32;
    RasterTarget t(kSize, kSize);
    CountDraws(t);
    // Grid points 3 pixels apart, jittered by sixteenths and many of them exactly on pixel
    // centres or pixel edges, reaching past the target on every side.
    constexpr int kPoints = 14;
    // The jitter runs from -4/16 to 4/16, which floats hold exactly, and each point with (i + j)
    // divisible by 3 goes to a pixel centre: (1, 2) lands on (-0.5, 2.5). Neighbours stay at least
    // 2.25 apart along their axis, so no triangle flips over and overlaps another.
    auto point = [](int i, int j) {
        float jx = float(((i * 7 + j * 13) % 9) - 4) / 16.0f;
        float jy = float(((i * 11 + j * 5) % 9) - 4) / 16.0f;
        if ((i + j) % 3 == 0) {
            jx = 0.5f;
            jy = 0.5f;
        }
        return std::pair<float, float>{float(i) * 3.0f - 4.0f + jx, float(j) * 3.0f - 4.0f + jy};
    };
    std::vector<D3DTLVERTEX> tris;
    for (int i = 0; i + 1 < kPoints; ++i) {
        for (int j = 0; j + 1 < kPoints; ++j) {
            auto [ax, ay] = point(i, j);
            auto [bx, by] = point(i + 1, j);
            auto [cx, cy] = point(i, j + 1);
            auto [dx, dy] = point(i + 1, j + 1);
            // Red 8 is exactly one step of the 5-bit channel, as 8 >> 3 is 1.
            D3DCOLOR one = RGB_MAKE(8, 0, 0);
            // The diagonal changes direction from cell to cell, so shared edges slope both ways.
            // The two triangles of a cell use the very same end points for it.
            if ((i + j) % 2 == 0) {
                tris.insert(tris.end(), {Tl(ax, ay, 0.5f, one), Tl(bx, by, 0.5f, one), Tl(dx, dy, 0.5f, one),
                                         Tl(ax, ay, 0.5f, one), Tl(dx, dy, 0.5f, one), Tl(cx, cy, 0.5f, one)});
            } else {
                tris.insert(tris.end(), {Tl(ax, ay, 0.5f, one), Tl(bx, by, 0.5f, one), Tl(cx, cy, 0.5f, one),
                                         Tl(bx, by, 0.5f, one), Tl(dx, dy, 0.5f, one), Tl(cx, cy, 0.5f, one)});
            }
        }
    }
    // A fan of thin triangles around one pixel centre adds a point where many edges meet.
    constexpr int kFan = 24;
    std::vector<D3DTLVERTEX> fan;
    // This is the exact centre of pixel (15, 16). With radius 40 the outer edges stay more than 39
    // pixels away, while the farthest target corner is about 23.3 away, so the fan covers the
    // whole target.
    const float cx = 15.5f, cy = 16.5f;
    const float pi = 3.14159265f;
    for (int k = 0; k < kFan; ++k) {
        // Triangle k ends at the angle where triangle k + 1 starts, worked out by the same
        // expression, so the edge between them has identical end points.
        float a0 = 2 * pi * k / kFan, a1 = 2 * pi * (k + 1) / kFan;
        fan.insert(fan.end(), {Tl(cx, cy, 0.5f, RGB_MAKE(0, 0, 8)), Tl(cx + 40 * std::cos(a0), cy + 40 * std::sin(a0), 0.5f, RGB_MAKE(0, 0, 8)),
                               Tl(cx + 40 * std::cos(a1), cy + 40 * std::sin(a1), 0.5f, RGB_MAKE(0, 0, 8))});
    }
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, tris), D3D_OK);
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, fan), D3D_OK);
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            std::uint16_t p = t.Pixel(x, y);
            // The mesh adds only to red and the fan only to blue, so one pixel holds both counts.
            // A count of 0 is a gap and 2 or more is an overlap.
            if ((p >> 11) != 1 || (p & 31) != 1) {
                ++wrong;
                ADD_FAILURE() << "pixel " << x << "," << y << " drawn " << (p >> 11) << " and " << (p & 31) << " times";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(RasterCoverage, TopLeftRuleOnCentresLyingOnEdges)
{
    RasterTarget t(6, 6);
    // Top and left edges run through pixel centres and are drawn; the hypotenuse is a right
    // edge and its centres are left to the neighbouring triangle.
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, {Tl(0.5f, 0.5f), Tl(4.5f, 0.5f), Tl(0.5f, 4.5f)}), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack), "####..\n"
                              "###...\n"
                              "##....\n"
                              "#.....\n"
                              "......\n"
                              "......\n");
    // The target is not cleared in between, so the mask shows both triangles together. Pixel (1,
    // 3) has its centre at (1.5, 3.5), on the shared line x + y = 5: the first triangle left it
    // out, and the second takes it as a left edge. The centres at x = 4.5 and y = 4.5 lie on right
    // and bottom edges and stay empty.
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, {Tl(4.5f, 0.5f), Tl(4.5f, 4.5f), Tl(0.5f, 4.5f)}), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack), "####..\n"
                              "####..\n"
                              "####..\n"
                              "####..\n"
                              "......\n"
                              "......\n");
}

TEST(RasterCulling, WindingAgainstCullMode)
{
    struct Case {
        DWORD cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        {D3DCULL_NONE, true, true}, {D3DCULL_NONE, false, true}, {D3DCULL_CW, true, false},
        {D3DCULL_CW, false, true},  {D3DCULL_CCW, true, true},   {D3DCULL_CCW, false, false},
    };
    for (const Case& c : cases) {
        RasterTarget t(8, 8);
        t.context.state.cullMode = c.cull;
        // (0,0), (8,0), (0,8) turns clockwise on a screen whose y grows downwards.
        std::vector<D3DTLVERTEX> v = {Tl(0, 0), Tl(8, 0), Tl(0, 8)};
        // Swapping two vertices reverses the winding but covers the same area, so pixel (1, 1)
        // serves both cases.
        if (!c.clockwise) {
            std::swap(v[1], v[2]);
        }
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, v), D3D_OK);
        EXPECT_EQ(t.Pixel(1, 1) != kBlack, c.drawn) << "cull " << c.cull << " clockwise " << c.clockwise;
    }
}

TEST(RasterCulling, StripKeepsOneWindingAndFlatColourOfEachTrianglesFirstVertex)
{
    RasterTarget t(8, 8);
    // Both triangles must count as clockwise to survive this mode. Taken in plain order, v1, v2,
    // v3 would turn the other way and half the square would be missing.
    t.context.state.cullMode = D3DCULL_CCW;
    t.context.state.shadeMode = D3DSHADE_FLAT;
    std::vector<D3DTLVERTEX> strip = {Tl(0, 0, 0.5f, RGB_MAKE(255, 0, 0)), Tl(8, 0, 0.5f, RGB_MAKE(0, 255, 0)),
                                      Tl(0, 8, 0.5f, RGB_MAKE(0, 0, 255)), Tl(8, 8, 0.5f, RGB_MAKE(255, 255, 255))};
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, strip), D3D_OK);
    EXPECT_EQ(t.Pixel(1, 1), Rgb565(255, 0, 0));
    // Pixel (6, 6) lies in the second triangle, whose first vertex is v1, so it is green and not
    // the blue or white of its other corners.
    EXPECT_EQ(t.Pixel(6, 6), Rgb565(0, 255, 0));

    t.Fill(kBlack);
    t.context.state.cullMode = D3DCULL_CW;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, strip), D3D_OK);
    std::string empty;
    for (int y = 0; y < 8; ++y) {
        empty += "........\n";
    }
    EXPECT_EQ(t.Mask(kBlack), empty);
}

TEST(RasterShading, GouraudInterpolatesAndFlatTakesTheFirstVertex)
{
    RasterTarget t(16, 1);
    std::vector<D3DTLVERTEX> v = {Tl(0, 0, 0.5f, RGB_MAKE(0, 0, 0)), Tl(16, 0, 0.5f, RGB_MAKE(255, 0, 0)),
                                  Tl(0, 1, 0.5f, RGB_MAKE(0, 0, 0)), Tl(16, 1, 0.5f, RGB_MAKE(255, 0, 0))};
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, v), D3D_OK);
    // Centre of pixel 8 is 8.5/16 of the way: 135.5 red.
    EXPECT_EQ(t.Pixel(8, 0), Rgb565(135, 0, 0));
    // Green and blue are zero here, so comparing whole pixels compares red: about 24 at pixel 1
    // against 231 at pixel 14.
    EXPECT_LT(t.Pixel(1, 0), t.Pixel(14, 0));

    // Flat: the strip's second triangle is (v1, v3, v2) and takes v1's red.
    t.context.state.shadeMode = D3DSHADE_FLAT;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, v), D3D_OK);
    // The diagonal crosses the row's centre line at x = 8, so pixels 0 to 7 belong to the first
    // triangle and take v0's black. Nothing was cleared, so this black also shows that the second
    // draw replaced the gradient.
    EXPECT_EQ(t.Pixel(1, 0), kBlack);
    EXPECT_EQ(t.Pixel(8, 0), Rgb565(255, 0, 0));
    EXPECT_EQ(t.Pixel(14, 0), Rgb565(255, 0, 0));
}

TEST(RasterDepth, TestAndWriteAgainstTheStoredDepth)
{
    struct Case {
        const char* name;
        DWORD zEnable, zWrite, zFunc;
        float firstZ, secondZ;
        bool secondWins;
        std::uint16_t depth;
    };
    // Stored depth is z times 65535, rounded: 0.25 gives 16383.75 and so 16384, and 0.5 gives
    // 32768. With writes off the first quad leaves 0xFFFF behind, so a farther second quad still
    // passes. Turning the depth test off stops writes too, even with zWriteEnable set.
    const Case cases[] = {
        {"nearer second wins", TRUE, TRUE, D3DCMP_LESSEQUAL, 0.75f, 0.25f, true, 16384},
        {"farther second loses", TRUE, TRUE, D3DCMP_LESSEQUAL, 0.25f, 0.75f, false, 16384},
        {"equal depth passes lessequal", TRUE, TRUE, D3DCMP_LESSEQUAL, 0.5f, 0.5f, true, 32768},
        {"equal depth fails less", TRUE, TRUE, D3DCMP_LESS, 0.5f, 0.5f, false, 32768},
        {"no writes keeps the cleared depth", TRUE, FALSE, D3DCMP_LESSEQUAL, 0.25f, 0.75f, true, 0xFFFF},
        {"depth off draws in order", FALSE, TRUE, D3DCMP_LESSEQUAL, 0.25f, 0.75f, true, 0xFFFF},
        {"far plane still passes the clear", TRUE, TRUE, D3DCMP_LESSEQUAL, 1.0f, 1.0f, true, 0xFFFF},
    };
    for (const Case& c : cases) {
        RasterTarget t(4, 4);
        t.context.state.zEnable = c.zEnable;
        t.context.state.zWriteEnable = c.zWrite;
        t.context.state.zFunc = c.zFunc;
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 4, c.firstZ, RGB_MAKE(255, 0, 0))), D3D_OK);
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 4, c.secondZ, RGB_MAKE(0, 255, 0))), D3D_OK);
        EXPECT_EQ(t.Pixel(2, 2), c.secondWins ? Rgb565(0, 255, 0) : Rgb565(255, 0, 0)) << c.name;
        EXPECT_EQ(t.Depth(2, 2), c.depth) << c.name;
    }
}

TEST(RasterBlend, EachBlendPair)
{
    // The expected values are src * source factor + dest * destination factor, limited to 255. For
    // srcalpha with invsrcalpha, red is (255 * 64 + 66 * 191) / 255 = 113; for srcalpha with one,
    // it is 64 + 66 = 130.
    struct Case {
        const char* name;
        DWORD blendEnable, stippled, src, dest;
        int r, g, b;
    };
    // Destination (66, 130, 255); source (255, 0, 132) with alpha 64.
    const Case cases[] = {
        {"one zero", TRUE, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, 255, 0, 132},
        {"zero one", TRUE, FALSE, D3DBLEND_ZERO, D3DBLEND_ONE, 66, 130, 255},
        {"srcalpha invsrcalpha", TRUE, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 113, 97, 224},
        {"stippled alpha blends as alpha", FALSE, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 113, 97, 224},
        {"one invsrccolor", TRUE, FALSE, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, 255, 130, 255},
        {"one one saturates", TRUE, FALSE, D3DBLEND_ONE, D3DBLEND_ONE, 255, 130, 255},
        {"srcalpha one", TRUE, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 130, 130, 255},
        {"blending off", FALSE, FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 255, 0, 132},
    };
    for (const Case& c : cases) {
        RasterTarget t(2, 2);
        // Red 66 and green 130 are the values that their 5-bit and 6-bit forms widen back to when
        // the top bits are repeated, so storing them loses nothing.
        t.Fill(Rgb565(66, 130, 255));
        t.context.state.alphaBlendEnable = c.blendEnable;
        // Either flag alone is enough to turn blending on, as the stippled case expects the same
        // colour as the srcalpha one.
        t.context.state.stippledAlpha = c.stippled;
        t.context.state.srcBlend = c.src;
        t.context.state.destBlend = c.dest;
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 2, 2, 0.5f, RGBA_MAKE(255, 0, 132, 64))), D3D_OK);
        EXPECT_EQ(t.Pixel(1, 1), Rgb565(c.r, c.g, c.b)) << c.name;
    }
}

TEST(RasterFog, VertexFogFactorBlendsTowardTheFogColour)
{
    struct Case {
        DWORD fogEnable;
        BYTE factor;
        int r, g, b;
    };
    // A factor of 255 keeps the vertex colour and 0 gives pure fog. Factor 51 is one fifth, so
    // white over blue fog has red 255 / 5 = 51 and blue 51 + 204 = 255.
    const Case cases[] = {
        {TRUE, 255, 255, 255, 255}, {TRUE, 0, 0, 0, 255}, {TRUE, 51, 51, 51, 255}, {FALSE, 0, 255, 255, 255}};
    for (const Case& c : cases) {
        RasterTarget t(2, 2);
        t.context.state.fogEnable = c.fogEnable;
        t.context.state.fogColor = RGB_MAKE(0, 0, 255);
        // The fog factor travels in the top byte of the specular colour.
        D3DCOLOR specular = D3DCOLOR(c.factor) << 24;
        ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 2, 2, 0.5f, RGB_MAKE(255, 255, 255), specular)), D3D_OK);
        EXPECT_EQ(t.Pixel(0, 0), Rgb565(c.r, c.g, c.b)) << "factor " << int(c.factor);
    }
}

TEST(RasterClip, ASmallerDepthBufferLimitsDepthTestedPixels)
{
    RasterTarget t(4, 4);
    // Only the size shrinks; the pitch stays at 8 bytes, so rows are still found in the right
    // place. Pixels without a depth value are skipped while the depth test is on and drawn once it
    // is off.
    t.context.depth.width = 2;
    t.context.depth.height = 3;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF)), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack), "##..\n##..\n##..\n....\n");
    t.context.state.zEnable = FALSE;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF)), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack), "####\n####\n####\n####\n");
}

TEST(RasterClip, ScreenEdgesViewportAndUnsafeCoordinates)
{
    RasterTarget t(8, 8);
    // Far beyond the guard band on every side: the whole target, nothing outside it.
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, {Tl(-1e7f, -1e7f), Tl(1e7f, -1e7f), Tl(0, 1e7f)}), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack).find('.'), std::string::npos);

    t.Fill(kBlack);
    // The viewport spans columns 2 to 5 and rows 3 to 4, and the quad is larger than the target,
    // so the viewport alone shapes the mask.
    t.context.viewport.dwX = 2;
    t.context.viewport.dwY = 3;
    t.context.viewport.dwWidth = 4;
    t.context.viewport.dwHeight = 2;
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(-4, -4, 12, 12, 0.5f, 0xFFFFFFFF)), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack), "........\n"
                              "........\n"
                              "........\n"
                              "..####..\n"
                              "..####..\n"
                              "........\n"
                              "........\n"
                              "........\n");
    // "Do not clip" still stays inside the surface, and only the surface.
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(-4, -4, 12, 12, 0.5f, 0xFFFFFFFF), D3DDP_DONOTCLIP), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack).find('.'), std::string::npos);

    t.Fill(kBlack);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first triangle has a NaN corner and the second an infinite one. Both are dropped without
    // an error, so the call still returns D3D_OK.
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, {Tl(nan, 0), Tl(8, 0), Tl(0, 8), Tl(0, 0), Tl(inf, 0), Tl(0, 8)}), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack).find('#'), std::string::npos);
}

// The engine's projection: near 1, far 250, x scale 1, y scale 1.2.
D3DMATRIX EngineProjection()
{
    // Depth comes out as (z - 1) * 250 / 249 / z, which is 0 at z = 1 and 1 at z = 250. The 1 in
    // _34 copies z into w for that division.
    D3DMATRIX m{};
    m._11 = 1.0f;
    m._22 = 1.2f;
    m._33 = 250.0f / 249.0f;
    m._34 = 1.0f;
    m._43 = -250.0f / 249.0f;
    return m;
}

D3DLVERTEX Lv(float x, float y, float z, D3DCOLOR colour = 0xFFFFFFFF)
{
    return D3DLVERTEX{x, y, z, 0, colour, 0xFF000000, 0, 0};
}

TEST(RasterClip, NearPlaneCutsAFloorReachingBehindTheCamera)
{
    RasterTarget t(32, 24);
    t.context.projection = EngineProjection();
    // The clip height of 2 * 32 / 24 makes one projected unit 9 pixels high, so the floor at
    // distance z falls on row 12 + 10.8 / z.
    t.context.viewport = {sizeof(D3DVIEWPORT2), 0, 0, 32, 24, -1.0f, 32.0f / 24.0f, 2.0f, 2.0f * 32.0f / 24.0f, 0.0f, 1.0f};
    // A floor one unit below the eye from 10 behind to 100 ahead. Its far edge lies at row
    // 12.108 and the near plane (z = 1) cuts it at row 22.8.
    std::vector<D3DLVERTEX> floor = {Lv(-50, -1, -10), Lv(50, -1, -10), Lv(-50, -1, 100), Lv(50, -1, 100)};
    ASSERT_EQ(t.rasterizer.DrawPrimitive(t.context, D3DPT_TRIANGLESTRIP, D3DVT_LVERTEX, floor.data(), 4, 0), D3D_OK);
    std::string expected;
    for (int y = 0; y < 24; ++y) {
        // Rows count when their centre is covered: 12.5 lies below 12.108 and 22.5 lies above
        // 22.8, but 11.5 and 23.5 fall outside. Row 12 is full width because its centre meets the
        // floor at z = 21.6, where 50 units to either side reach past the screen.
        expected += std::string(32, y >= 12 && y <= 22 ? '#' : '.') + "\n";
    }
    EXPECT_EQ(t.Mask(kBlack), expected);

    t.Fill(kBlack);
    // All three points have negative w. Dividing without clipping would mirror them back into
    // view: (-5, -1, -10) would land at (0.5, 0.12).
    std::vector<D3DLVERTEX> behind = {Lv(-5, -1, -10), Lv(5, -1, -10), Lv(0, 5, -2)};
    ASSERT_EQ(t.rasterizer.DrawPrimitive(t.context, D3DPT_TRIANGLELIST, D3DVT_LVERTEX, behind.data(), 3, 0), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack).find('#'), std::string::npos);
}

TEST(RasterClip, PointsThatOverflowWhenProjectedAreDropped)
{
    RasterTarget t(8, 8);
    // With the other matrix entries left as identity, w is 1e-5 for each point, and 3e38 / 1e-5 is
    // more than a float can hold.
    t.context.projection._44 = 1e-5f;
    std::vector<D3DLVERTEX> v = {Lv(3e38f, 0, 0), Lv(0, 3e38f, 0), Lv(-3e38f, -3e38f, 0)};
    EXPECT_EQ(t.rasterizer.DrawPrimitive(t.context, D3DPT_TRIANGLELIST, D3DVT_LVERTEX, v.data(), 3, 0), D3D_OK);
    EXPECT_EQ(t.Mask(kBlack).find('#'), std::string::npos);
}

TEST(RasterVertices, UnlitVerticesTakeTheMaterialColourAndWorldViewTransformsApply)
{
    RasterTarget t(8, 8);
    t.context.state.zEnable = FALSE;
    t.context.materialDiffuse = RGB_MAKE(0, 255, 0);
    // The world moves x by 1 and the view halves everything, so the triangle lands on the
    // screen at (4, 6), (8, 2), (8, 6).
    t.context.world._41 = 1.0f;
    // World comes before view, so the shift is halved as well: x = -1 becomes 0, then 0, which is
    // column 4. In the other order it would become 0.5 and land on column 6.
    t.context.view._11 = t.context.view._22 = 0.5f;
    std::vector<D3DVERTEX> v = {{-1, -1, 0.5f, 0, 0, 1, 0, 0}, {1, 1, 0.5f, 0, 0, 1, 0, 0}, {1, -1, 0.5f, 0, 0, 1, 0, 0}};
    ASSERT_EQ(t.rasterizer.DrawPrimitive(t.context, D3DPT_TRIANGLELIST, D3DVT_VERTEX, v.data(), 3, 0), D3D_OK);
    EXPECT_EQ(t.Pixel(7, 5), Rgb565(0, 255, 0));
    EXPECT_EQ(t.Pixel(5, 3), kBlack);
    EXPECT_EQ(t.Pixel(7, 1), kBlack);
    EXPECT_EQ(t.Pixel(3, 5), kBlack);
}

TEST(RasterVertices, ZeroRhwCountsAsOne)
{
    RasterTarget t(4, 4);
    std::vector<D3DTLVERTEX> v = Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
    for (auto& p : v) {
        // Taking 1 / rhw directly would divide by zero.
        p.rhw = 0.0f;
    }
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, v), D3D_OK);
    EXPECT_EQ(t.Pixel(3, 3), 0xFFFF);
}

TEST(RasterVertices, IndexedListsRefuseIndicesPastTheVertices)
{
    RasterTarget t(4, 4);
    std::vector<D3DTLVERTEX> v = Quad(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
    const WORD good[] = {0, 1, 2, 1, 3, 2};
    // Four vertices allow indices 0 to 3, so the 4 in the second triangle is one too many.
    const WORD bad[] = {0, 1, 2, 1, 4, 2};
    EXPECT_EQ(t.rasterizer.DrawIndexedPrimitive(t.context, D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v.data(), 4, bad, 6, 0),
              E_INVALIDARG);
    // The first triangle of the bad list is valid, yet nothing of it appears: the indices are
    // checked before drawing begins.
    EXPECT_EQ(t.Pixel(0, 0), kBlack);
    EXPECT_EQ(t.rasterizer.DrawIndexedPrimitive(t.context, D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v.data(), 4, good, 6, 0),
              D3D_OK);
    EXPECT_EQ(t.Mask(kBlack).find('.'), std::string::npos);
    EXPECT_EQ(t.rasterizer.DrawPrimitive(t.context, D3DPRIMITIVETYPE(6), D3DVT_TLVERTEX, v.data(), 4, 0), E_INVALIDARG);
}

TEST(RasterLines, FromTheFirstEndUpToTheLastFadingInAlpha)
{
    RasterTarget t(8, 4);
    t.context.state.alphaBlendEnable = TRUE;
    t.context.state.srcBlend = D3DBLEND_SRCALPHA;
    t.context.state.destBlend = D3DBLEND_INVSRCALPHA;
    // Alpha falls from 255 to 0 over five pixels, so it is about 153 at pixel 3 and 51 at pixel 5.
    ASSERT_EQ(t.Draw(D3DPT_LINELIST, {Tl(1.5f, 2.5f, 0.5f, RGBA_MAKE(255, 255, 255, 255)), Tl(6.5f, 2.5f, 0.5f, RGBA_MAKE(255, 255, 255, 0))}),
              D3D_OK);
    EXPECT_EQ(t.Mask(kBlack), "........\n"
                              "........\n"
                              ".#####..\n"
                              "........\n");
    EXPECT_EQ(t.Pixel(1, 2), 0xFFFF);
    EXPECT_LT(t.Pixel(5, 2) >> 11, t.Pixel(3, 2) >> 11);
}

TEST(RasterState, StatesAreStoredByTypeAndUnknownOnesRefused)
{
    RasterState s;
    EXPECT_TRUE(SetRasterState(s, D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS));
    EXPECT_TRUE(SetRasterState(s, D3DRENDERSTATE_FOGCOLOR, 0x00FFFFFF));
    EXPECT_EQ(s.zFunc, DWORD(D3DCMP_ALWAYS));
    EXPECT_EQ(s.fogColor, 0x00FFFFFFu);
    // A refused read must leave the caller's variable alone, so it starts with a value that can be
    // recognised afterwards.
    DWORD value = 7;
    EXPECT_FALSE(SetRasterState(s, D3DRENDERSTATETYPE(5), 1));
    EXPECT_FALSE(GetRasterState(s, D3DRENDERSTATETYPE(5), &value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(GetRasterState(s, D3DRENDERSTATE_COLORKEYENABLE, &value));
    EXPECT_EQ(value, DWORD(FALSE));
}

TEST(RasterClear, ColourAndDepthInsideTheTarget)
{
    RasterTarget t(4, 4);
    // The rectangle is cut to the target and its right and bottom sides are exclusive, which
    // leaves columns 0 to 1 and rows 1 to 3.
    RasterClearColour(t.context.colour, RECT{-5, 1, 2, 9}, RGB_MAKE(255, 0, 0));
    EXPECT_EQ(t.Mask(kBlack), "....\n##..\n##..\n##..\n");
    t.context.state.zWriteEnable = TRUE;
    // Depth 0 is stored everywhere first, so the columns reset to 0xFFFF stand out from those the
    // rectangle does not touch.
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 4, 0.0f, 0xFFFFFFFF)), D3D_OK);
    RasterClearDepth(t.context.depth, RECT{2, 0, 40, 4});
    EXPECT_EQ(t.Depth(1, 1), 0);
    EXPECT_EQ(t.Depth(2, 1), 0xFFFF);
}

} // namespace
