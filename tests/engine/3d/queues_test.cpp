// Limits and edge cases of the renderer's queues: 2D triangles, polygon blits, 3D bitmaps,
// free triangles, lines, shadows and camera-facing quads.
#include "render_fixture.h"
#include "engine/3d/rendrobj.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

namespace {

using Queues = RenderTest;

// The queues take a colour as red, green, blue and alpha bytes; the line test below shows the
// order, where {10, 20, 30, 255} reaches the device as 0xFF0A141E.
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};

TEST_F(Queues, ASingle2DTriangleIsDrawnTwiceAndNothingElse)
{
    // Screen positions are 16.16 fixed point, so the corners are (0,0), (10,0) and (0,10) and each
    // << 16 is a factor of 65536.
    const std::int32_t a[2] = {0, 0}, b[2] = {10 << 16, 0}, c[2] = {0, 10 << 16};
    QvDraw2DTriangle(a, b, c, kWhite, 0.5f);
    QvProcess2DTriangles();
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 3u);  // the turned-round copy covers the one triangle only
    EXPECT_EQ(draws[1].count, 3u);
    // Drawing also empties the list. Left full, the same triangle would come back in the next
    // frame.
    EXPECT_EQ(QvCount2DTriangles(0), 0);
}

TEST_F(Queues, TwoDimensionalListsHoldAtMost2047)
{
    const std::int32_t a[2] = {0, 0};
    // Fills the on-top list exactly to its limit, so that the next call is the first that has no
    // room. The corners may all coincide because only the number of entries matters here.
    for (int i = 0; i < MAX_2DTRI; ++i)
        QvDraw2DTriangleOnTop(a, a, a, kWhite, 0.0f);
    ReportCapture capture;
    QvDraw2DTriangleOnTop(a, a, a, kWhite, 0.0f);
    // This call meets a full list as well as a null corner, so the unchanged count below holds for
    // both reasons at once.
    QvDraw2DTriangleOnTop(a, nullptr, a, kWhite, 0.0f);
    // The spelling belongs to the engine's message, so the two have to change together.
    EXPECT_TRUE(capture.Has("The number of trianmglesis greater than MAX_2DTRI!"));
    EXPECT_EQ(QvCount2DTriangles(1), MAX_2DTRI);
    // List 1 is the on-top list and list 0 the ordinary one. Each has its own count, so filling
    // one leaves the other at zero.
    EXPECT_EQ(QvCount2DTriangles(0), 0);
}

TEST_F(Queues, BlitAnglesTurnFromDegreesToTurnFractions)
{
    TestTexture texture(1, 64, 64);
    const QV_BLIT_RECT r{0, 0, 8, 8};
    // The stored angle is degrees * 4096 / 360: 90 gives 1024, and 1 gives 11.38, kept as 11. The
    // sign survives, and a full turn stays 4096 instead of wrapping to 0.
    const std::pair<std::int16_t, std::int16_t> cases[] = {{90, 1024}, {-90, -1024}, {1, 11}, {360, 4096}};
    for (const auto& [degrees, stored] : cases)
        QvQueuePolyBlit(&r, &r, &texture.texture, BLIT_TO_MIDDLE, degrees, -1, -1, -1, nullptr, 0);
    // Entries are read back by index in the order they were queued, which is what lets cases[i] be
    // compared with blit i.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QvGetPolyBlit(BLIT_TO_MIDDLE, i)->angle, cases[i].second);
}

TEST_F(Queues, ABlitQueueDropsPast2047WithoutTouchingTheOthers)
{
    TestTexture texture(1, 64, 64);
    const QV_BLIT_RECT r{0, 0, 8, 8};
    // The <= makes one call more than the queue holds; the last blit is dropped and the count
    // stays at QV_MAX_POLY_BLITS.
    for (int i = 0; i <= QV_MAX_POLY_BLITS; ++i)
        QvPolyAlphaBlit(&r, &r, &texture.texture, kWhite, BLIT_TO_FRONT, 0, -1, -1, -1, nullptr, 0);
    // Queued after the front queue has overflowed, to show that the limit applies to each order by
    // itself and not to the blits of all orders together.
    QvPolyAlphaBlit(&r, &r, &texture.texture, kWhite, BLIT_TO_BACK, 0, -1, -1, -1, nullptr, 0);
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_FRONT), QV_MAX_POLY_BLITS);
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_BACK), 1);
}

// The queued blits' textures go with the screen change that runs the clean-ups, and the queues go
// with them: a frame drawn before the next set-up reaches none of those textures.
TEST_F(Queues, TheCleanUpsEmptyTheBlitQueues)
{
    TestTexture texture(1, 64, 64);
    const QV_BLIT_RECT r{0, 0, 8, 8};
    constexpr std::int8_t kOrders[] = {BLIT_TO_FRONT, BLIT_TO_MIDDLE, BLIT_TO_BACK};
    for (std::int8_t order : kOrders)
        QvPolyAlphaBlit(&r, &r, &texture.texture, kWhite, order, 0, -1, -1, -1, nullptr, 0);
    // The fixture's TearDown calls this again after the test, so a second run of the clean-ups has
    // to be harmless.
    QvCallAllDestructors();
    // The order is widened to int for the failure message, since a stream prints an 8-bit integer
    // as a character.
    for (std::int8_t order : kOrders)
        EXPECT_EQ(QvCountPolyBlits(order), 0) << int{order};
}

TEST_F(Queues, BlitsRefuseAMissingTextureOrOrderAndKeepAlphaOnlyWithAlphaTextures)
{
    TestTexture texture(1, 64, 64);
    const QV_BLIT_RECT r{0, 0, 8, 8};
    const std::uint8_t half[4] = {10, 20, 30, 128};
    {
        ReportCapture capture;
        QvPolyAlphaBlit(&r, &r, nullptr, half, BLIT_TO_BACK, 0, -1, -1, -1, nullptr, 0);
        // The texture is valid here, so the order 4 alone is the reason for the refusal. Neither
        // of the two calls may leave an entry behind, as the count of 0 after the block checks.
        QvPolyAlphaBlit(&r, &r, &texture.texture, half, 4, 0, -1, -1, -1, nullptr, 0);
        EXPECT_TRUE(capture.Has("Texture passed is NULL (destrect = 0,0,8,8)"));
        EXPECT_TRUE(capture.Has("Invalid BltOrder"));
    }
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_BACK), 0);
    QvPolyAlphaBlit(&r, &r, &texture.texture, half, BLIT_TO_BACK, 0, -1, -1, -1, nullptr, 0);
    // The device's facts are consulted when a blit is queued, not when it is read back. The first
    // blit therefore keeps its alpha of 128 although the flag is cleared before the check, and the
    // second, queued with the flag at 0, is stored fully opaque with 255.
    device.facts.alphaTextures = 0;
    QvPolyAlphaBlit(&r, &r, &texture.texture, half, BLIT_TO_BACK, 0, -1, -1, -1, nullptr, 0);
    EXPECT_EQ(QvGetPolyBlit(BLIT_TO_BACK, 0)->colour[3], 128);
    EXPECT_EQ(QvGetPolyBlit(BLIT_TO_BACK, 1)->colour[3], 255);
}

TEST_F(Queues, MirrorFlagsSwapTextureCoordinates)
{
    struct Case {
        std::int32_t flags;
        bool uSwapped, vSwapped;
    };
    const Case cases[] = {{0, false, false},
                          {QV_BLIT_MIRROR_U, true, false},
                          {QV_BLIT_MIRROR_V, false, true},
                          {QV_BLIT_MIRROR_U | QV_BLIT_MIRROR_V, true, true},
                          {QV_BLIT_MIRROR_BOTH, true, true}};
    TestTexture texture(1, 64, 64);
    // The source covers half the width and a quarter of the height of the 64 x 64 texture.
    // Unmirrored, the first vertex carries its left and top edge, 0 and 0; mirrored, it carries
    // the opposite edge, 32 / 64 = 0.5 in u or 16 / 64 = 0.25 in v.
    const QV_BLIT_RECT source{0, 0, 32, 16};
    const QV_BLIT_RECT destination{0, 0, 8, 8};
    // The recording device keeps just the first vertex's colour, so this one copies the whole
    // vertex while the caller's array is still valid, then passes the call on to be recorded as
    // usual.
    struct Capture : RecordingDevice {
        D3DTLVERTEX first{};
        HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, D3DVERTEXTYPE vt, const void* v, DWORD n, DWORD f) override
        {
            first = *static_cast<const D3DTLVERTEX*>(v);
            return RecordingDevice::DrawPrimitive(t, vt, v, n, f);
        }
    } capture;
    // The new device starts with default facts; without those of the fixture's device the renderer
    // could take another path than in the other tests.
    capture.facts = device.facts;
    QvSetRenderDevice(&capture);
    for (const Case& c : cases) {
        QvPolyAlphaBlit(&source, &destination, &texture.texture, kWhite, BLIT_TO_FRONT, 0, -1, -1, -1, nullptr, c.flags);
        QvProcessFrontPolyBlits();
        EXPECT_FLOAT_EQ(capture.first.tu, c.uSwapped ? 0.5f : 0.0f) << c.flags;
        EXPECT_FLOAT_EQ(capture.first.tv, c.vSwapped ? 0.25f : 0.0f) << c.flags;
    }
    // The local device dies with the test body, while TearDown runs the clean-ups before it clears
    // the device. The fixture's own device has to be back by then, or the renderer would hold a
    // pointer to a dead object.
    QvSetRenderDevice(&device);
}

// Links the elements in order and returns the first. The last keeps the null pNext it got when the
// vector was made, which ends the list. The links point into the vector, so it must not grow while
// the chain is in use. Writing i + 1 < size() also copes with an empty vector, where size() - 1
// would wrap round.
QV_3D_BITMAP* Chain(std::vector<QV_3D_BITMAP>& bitmaps)
{
    for (std::size_t i = 0; i + 1 < bitmaps.size(); ++i)
        bitmaps[i].pNext = &bitmaps[i + 1];
    return bitmaps.data();
}

TEST_F(Queues, ThreeDimensionalBitmapBatchesFitOrAreDroppedWhole)
{
    TestTexture texture(1, 16, 16);
    std::vector<QV_3D_BITMAP> bitmaps(10);
    for (int i = 0; i < 59; ++i)
        QvDraw3DBitmap(Chain(bitmaps), 10, &texture.texture, QV_3DBMP_UPRIGHT, 0);
    ASSERT_EQ(QvCount3DBitmaps(), 590);
    // 590 + 10 would make 600, which is too many, so none of the ten is taken. The batch of 9
    // after it brings the count to 599 and fits, which shows that the refused batch left no trace.
    QvDraw3DBitmap(Chain(bitmaps), 10, &texture.texture, QV_3DBMP_UPRIGHT, 0);
    EXPECT_EQ(QvCount3DBitmaps(), 590);
    QvDraw3DBitmap(Chain(bitmaps), 9, &texture.texture, QV_3DBMP_UPRIGHT, 0);
    EXPECT_EQ(QvCount3DBitmaps(), 599);
}

TEST_F(Queues, ABitmapBatchCountsOnlyWhatItCopiedAndRefusesMoreThan400)
{
    TestTexture texture(1, 16, 16);
    std::vector<QV_3D_BITMAP> bitmaps(3);
    {
        ReportCapture capture;
        // Five are announced but the chain ends after three. The copy stops at the null link,
        // reports it, and counts the three it has.
        QvDraw3DBitmap(Chain(bitmaps), 5, &texture.texture, QV_3DBMP_SCREEN, 0);
        EXPECT_TRUE(capture.Has("ERROR: The bitmap is NULL!"));
    }
    EXPECT_EQ(QvCount3DBitmaps(), 3);
    std::vector<QV_3D_BITMAP> many(401);
    {
        ReportCapture capture;
        // This batch is refused for its own size: the queue holds three, so there would still be
        // room for 401 beside them.
        QvDraw3DBitmap(Chain(many), 401, &texture.texture, QV_3DBMP_SCREEN, 0);
        EXPECT_GT(capture.Count(), 0);
    }
    EXPECT_EQ(QvCount3DBitmaps(), 3);
    QvProcess3DBitmaps(camera);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Each bitmap is a quad of 4 vertices and 6 indices, and one batch goes out in one draw: 3 * 6
    // = 18 indices over 3 * 4 = 12 vertices.
    EXPECT_EQ(draws[0].count, 18u);
    EXPECT_EQ(device.lastIndexedVertexCount, 12u);
}

TEST_F(Queues, AGlowBatchDrawsAdditivelyThenPutsTheBlendBack)
{
    TestTexture texture(1, 16, 16);
    std::vector<QV_3D_BITMAP> bitmaps(2);
    // The single brightness of 100 is 0x64 and fills all three colour channels at full alpha,
    // hence 0xFF646464 at the draw.
    bitmaps[0].uColour1 = 100;
    QvDraw3DBitmap(Chain(bitmaps), 2, &texture.texture, QV_3DBMP_UPRIGHT | QV_3DBMP_GLOW, 1);
    device.facts.hardwareClass = 2;
    QvProcess3DBitmaps(camera);
    std::vector<std::pair<DWORD, DWORD>> states;
    for (const auto& c : device.calls) {
        // Texture changes are left out, so that the list holds just the other states and does not
        // depend on when the texture is selected.
        if (c.what == "state" && c.a != D3DRENDERSTATE_TEXTUREHANDLE)
            states.emplace_back(c.a, c.b);
        if (c.what == "indexed") {
            // The pair (0, 0) marks the place of the draw among the state changes, so one
            // comparison checks both the values and whether they come before or after the draw.
            states.emplace_back(0, 0);
            EXPECT_EQ(c.firstColour, 0xFF646464u);
        }
    }
    // Pairs of render state number and value. States 19 and 20 are set before the draw and get
    // other values after it; state 27 is set once and not touched again.
    const std::vector<std::pair<DWORD, DWORD>> expected = {{27, 1}, {19, 4}, {20, 2}, {0, 0}, {19, 5}, {20, 6}};
    EXPECT_EQ(states, expected);
}

TEST_F(Queues, WorldTrianglesPast1024AreDroppedUntilTheFlush)
{
    const QV_VECTOR p{0, 0, 0};
    for (int i = 0; i < 1025; ++i)
        QvDrawTriangle(&p, &p, &p, kWhite, kWhite, kWhite);
    // 1024 triangles of 3 vertices make 3072; the 1025th is not stored.
    EXPECT_EQ(QvCountWorldTriangleVertices(), 3072);
    // World triangles stay queued through this call and reach the device only with the flush, all
    // in a single draw.
    QvProcessTriangles(nullptr);
    EXPECT_TRUE(device.Draws().empty());
    QvFlushTriangles(nullptr);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].count, 3072u);
    QvDrawTriangle(&p, &p, &p, kWhite, kWhite, kWhite);
    // The flush starts the count again: 3 here and not 3075.
    EXPECT_EQ(QvCountWorldTriangleVertices(), 3);
}

TEST_F(Queues, MissingPointsAreReportedAndNotQueued)
{
    const QV_VECTOR p{0, 0, 0};
    ReportCapture capture;
    QvDrawTriangle(&p, nullptr, &p, kWhite, kWhite, kWhite);
    QvDrawActorTriangle(nullptr, &p, &p, &p, kWhite, 0);
    QvDrawLine(&p, nullptr, kWhite, nullptr);
    EXPECT_TRUE(capture.Has("QvDrawTriangle(): One of the vectors passed is NULL!"));
    EXPECT_TRUE(capture.Has("QvDrawActorTriangle(): Pointer to actor is NULL!"));
    EXPECT_TRUE(capture.Has("QvDrawLine(): One of the passed vectors is NULL!"));
    // Counts cannot be negative, so a sum of zero means that each of the three queues is empty.
    EXPECT_EQ(QvCountWorldTriangleVertices() + QvCountActorTriangles() + QvCountLines(), 0);
}

TEST_F(Queues, ALineQueuedAfterTheCleanUpIsReportedAsTheLineQueueAndKept)
{
    // Undoes the fixture's QvInitialiseLines. The next QvDrawLine finds the queue not set up,
    // reports that under the name checked below, and still stores its line.
    QvLineDestructor();
    const QV_VECTOR p{0, 0, 0};
    ReportCapture capture;
    QvDrawLine(&p, &p, kWhite, nullptr);
    EXPECT_TRUE(capture.Has("QvLineDestructor(): Lines have not been initialised!"));
    EXPECT_EQ(QvCountLines(), 1);
}

TEST_F(Queues, LinesFadeToTransparentAtTheSecondEnd)
{
    struct Capture : RecordingDevice {
        D3DLVERTEX ends[2]{};
        HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, D3DVERTEXTYPE vt, const void* v, DWORD n, DWORD f) override
        {
            // Copies two vertices whatever n says, which fits a line list of one line; a draw with
            // fewer would be read past its end.
            std::memcpy(ends, v, sizeof ends);
            return RecordingDevice::DrawPrimitive(t, vt, v, n, f);
        }
    } capture;
    QvSetRenderDevice(&capture);
    const QV_VECTOR p{1 << 16, 2 << 16, 3 << 16};
    const QV_VECTOR q{-(1 << 15), 0, 0};
    const std::uint8_t colour[4] = {10, 20, 30, 255};
    QvDrawLine(&p, &q, colour, nullptr);
    QvProcessLines(nullptr);
    // Both ends share the colour bytes 0A 14 1E; the alpha falls from FF at the first end to 00 at
    // the second, and the device blends between them.
    EXPECT_EQ(capture.ends[0].color, 0xFF0A141Eu);
    EXPECT_EQ(capture.ends[1].color, 0x000A141Eu);
    // Fixed point becomes float by dividing by 65536: 3 << 16 gives 3.0 and -(1 << 15) gives -0.5.
    EXPECT_FLOAT_EQ(capture.ends[0].z, 3.0f);
    EXPECT_FLOAT_EQ(capture.ends[1].x, -0.5f);
    QvSetRenderDevice(&device);
}

TEST_F(Queues, UnlitLinesFaceTheCameraAndLiftTheSecondEndsNormal)
{
    struct Capture : RecordingDevice {
        std::vector<D3DVERTEX> ends;
        std::vector<DWORD> types;
        HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, D3DVERTEXTYPE vt, const void* v, DWORD n, DWORD f) override
        {
            const auto* vertices = static_cast<const D3DVERTEX*>(v);
            // Appends instead of overwriting, because the two lines arrive in separate draws and
            // all four ends are checked together.
            ends.insert(ends.end(), vertices, vertices + n);
            types.push_back(vt);
            return RecordingDevice::DrawPrimitive(t, vt, v, n, f);
        }
    } capture;
    QvSetRenderDevice(&capture);
    const QV_VECTOR p{1 << 16, 2 << 16, 3 << 16};
    const QV_VECTOR q{0, 0, -(1 << 15)};
    QvDrawLine(&p, &q, kWhite, nullptr);
    // The same line with its ends exchanged, to show that the lifted normal goes with the second
    // end and not with a particular point.
    QvDrawLine(&q, &p, kWhite, nullptr);
    // The third row of the camera's matrix becomes (0, 0.5, 1). The normals are its negative, (0,
    // -0.5, -1), and the second end has 20 added to y: -0.5 + 20 = 19.5.
    camera->WorldMatrix.m[2][0] = 0;
    camera->WorldMatrix.m[2][1] = 1 << 15;
    camera->WorldMatrix.m[2][2] = 1 << 16;

    QvProcessLinesFloat(camera);

    ASSERT_EQ(capture.ends.size(), 4u);
    EXPECT_EQ(capture.types, (std::vector<DWORD>{D3DVT_VERTEX, D3DVT_VERTEX}));
    EXPECT_FLOAT_EQ(capture.ends[0].z, 3.0f);
    EXPECT_FLOAT_EQ(capture.ends[1].z, -0.5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(capture.ends[i].nz, -1.0f);
        EXPECT_FLOAT_EQ(capture.ends[i].ny, i % 2 == 0 ? -0.5f : 19.5f);
    }
    EXPECT_EQ(QvCountLines(), 0);

    ReportCapture reports;
    QvDrawLine(&p, &q, kWhite, nullptr);
    // Without a camera there is no direction to face, so the call makes one report and leaves the
    // line in the queue.
    QvProcessLinesFloat(nullptr);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(QvCountLines(), 1);
    QvSetRenderDevice(&device);
}

TEST_F(Queues, MirroredActorTrianglesKeepTheirWinding)
{
    struct Capture : RecordingDevice {
        D3DLVERTEX v[3]{};
        HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, D3DVERTEXTYPE vt, const void* p, DWORD n, DWORD f) override
        {
            std::memcpy(v, p, sizeof v);
            return RecordingDevice::DrawPrimitive(t, vt, p, n, f);
        }
    } capture;
    QvSetRenderDevice(&capture);
    QvUpdateActorTreeRecursive(root, 0);
    // The depths 1, 2 and 3 tell the corners apart. Mirroring negates z and reverses the winding;
    // sending b and c in exchanged places, as -1, -3, -2, reverses it back, so culling still
    // treats the triangle as before.
    const QV_VECTOR a{0, 0, 1 << 16}, b{1 << 16, 0, 2 << 16}, c{0, 1 << 16, 3 << 16};
    QvDrawActorTriangle(root, &a, &b, &c, kWhite, 1);
    QvProcessTriangles(nullptr);
    EXPECT_FLOAT_EQ(capture.v[0].z, -1.0f);
    EXPECT_FLOAT_EQ(capture.v[1].z, -3.0f);
    EXPECT_FLOAT_EQ(capture.v[2].z, -2.0f);
    QvSetRenderDevice(&device);
}

TEST_F(Queues, ShadowsDrawTheirKindsAndANinthIsDropped)
{
    QV_SHADOW shadows[3]{};
    shadows[1].nKind = 1;
    shadows[2].nKind = 2;
    // The kinds go round as 0, 1, 2, 0 and so on. Eight are kept and drawn, so the first three
    // draws show one of each kind.
    for (int i = 0; i < 9; ++i)
        QvDrawShadow(&shadows[i % 3]);
    EXPECT_EQ(QvCountShadows(), QV_MAX_SHADOWS);
    QvProcessShadows();
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 8u);
    EXPECT_EQ(draws[0].what, "draw");
    EXPECT_EQ(draws[0].count, 4u);
    EXPECT_EQ(draws[1].count, 24u);
    EXPECT_EQ(draws[2].count, 36u);
    // Black with an alpha of 0xC8 = 200, the value the pixel test of the untextured shadow relies
    // on.
    EXPECT_EQ(draws[0].firstColour, 0xC8000000u);
    EXPECT_EQ(QvCountShadows(), 0);
}

TEST_F(Queues, ShadowsAreOffOnADeviceWithoutADepthBuffer)
{
    // The fact is set before the shadow is offered, and the refusal happens at queueing, so there
    // is nothing left to skip at drawing time.
    device.facts.zBufferlessHSR = 1;
    QV_SHADOW shadow{};
    QvDrawShadow(&shadow);
    EXPECT_EQ(QvCountShadows(), 0);
}

TEST_F(Queues, AFacingLevelDrawsOnlyGroupsOfFourVertices)
{
    // The two models share the level flag 0x04 and differ in vertex count. Six is not a multiple
    // of four, so the group cannot be split into quads and nothing is drawn for it.
    HandModel quad(0xFF00FF00, 4, 0x04);
    HandModel strip(0xFF0000FF, 6, 0x04);
    QV_ACTOR* good = AddObject(quad);
    QV_ACTOR* bad = AddObject(strip);
    good->Scale[0] = good->Scale[1] = good->Scale[2] = 1 << 16;
    const QV_VECTOR side{1 << 16, 0, 0};
    // The refused model goes first, while the record of draws is still empty; after the good one
    // the list could not show it.
    QvDrawObjectFacing(bad, &side, 0);
    EXPECT_TRUE(device.Draws().empty());
    QvDrawObjectFacing(good, &side, 0);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.lastIndexedVertexCount, 4u);
}

} // namespace
