/*
 * Renders small scenes into a recording device and checks the recorded calls: the order of layers,
 * far plane and viewport changes, track lighting and pixel requests. Marker values in the vertex
 * colours tell which layer made a draw, so the first colour of each draw is enough to read the
 * order. Layers fills the queues, QvRender3D or QvRender3DObjects draws from them, and the count
 * functions show what is left.
 */
#include "engine/3d/rendr.h"

#include "engine/3d/c3d.h"
#include "engine/3d/light.h"
#include "engine/3d/tblk.h"
#include "engine/sys/heap.h"
#include "game/car/damageparts.h"
#include "render_fixture.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Frame = RenderTest;

// A layer may take several draws, so just the first sighting of each colour is kept; a colour that
// comes back later leaves no trace in the result.
std::vector<D3DCOLOR> FirstOccurrences(const std::vector<RecordedCall>& draws)
{
    std::vector<D3DCOLOR> order;
    for (const RecordedCall& d : draws) {
        if (std::find(order.begin(), order.end(), d.firstColour) == order.end())
            order.push_back(d.firstColour);
    }
    return order;
}

// The draw calls take a bare pointer, so the bytes must stay at one address. A deque keeps its
// elements in place on push_back, where a vector could move them. The marker is the blue byte: 3
// is drawn as 0xFF000003.
const std::uint8_t* Colour(std::uint8_t marker)
{
    static std::deque<std::array<std::uint8_t, 4>> colours;
    colours.push_back({0, 0, marker, 255});
    return colours.back().data();
}

// Markers 3 to 11 follow the drawing order of a full frame, not the order of the queueing calls;
// the tests' models take 1 and 2.
struct Layers {
    TestTexture texture{77, 64, 64};
    QV_BLIT_RECT source{0, 0, 8, 8};
    QV_BLIT_RECT destination{10, 10, 8, 8};
    QV_3D_BITMAP bitmap{};
    std::int32_t points[3][2] = {{0, 0}, {10 << 16, 0}, {0, 10 << 16}};

    void Queue(QV_ACTOR* owner)
    {
        const QV_VECTOR a{0, 0, 5 << 16};
        const QV_VECTOR b{1 << 16, 0, 5 << 16};
        const QV_VECTOR c{0, 1 << 16, 5 << 16};
        QvDrawActorTriangle(owner, &a, &b, &c, Colour(3), 0);
        bitmap.Position = {0, 0, 5 << 16};
        bitmap.Extent[0] = -(1 << 16);
        bitmap.Extent[3] = 1 << 16;
        bitmap.Extent[1] = 1 << 16;
        bitmap.Extent[4] = -(1 << 16);
        // Alpha 255 and grey level 4, drawn as 0xFF040404.
        bitmap.uColour1 = 255;
        bitmap.uColour2 = 4;
        QvDraw3DBitmap(&bitmap, 1, &texture.texture, QV_3DBMP_UPRIGHT, 0);
        QvDrawLine(&a, &b, Colour(5), nullptr);
        QvDrawTriangle(&a, &b, &c, Colour(6), Colour(6), Colour(6));
        // Queued out of drawing order on purpose.
        QvPolyAlphaBlit(&source, &destination, &texture.texture, Colour(10), BLIT_TO_FRONT, 0, -1, -1, -1, nullptr, 0);
        QvDraw2DTriangleOnTop(points[0], points[1], points[2], Colour(11), 0.0f);
        QvDraw2DTriangle(points[0], points[1], points[2], Colour(9), 0.0f);
        QvPolyAlphaBlit(&source, &destination, &texture.texture, Colour(8), BLIT_TO_MIDDLE, 0, -1, -1, -1, nullptr, 0);
        QvPolyAlphaBlit(&source, &destination, &texture.texture, Colour(7), BLIT_TO_BACK, 0, -1, -1, -1, nullptr, 0);
    }
};

void ExpectQueuesEmpty()
{
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_BACK) + QvCountPolyBlits(BLIT_TO_MIDDLE) + QvCountPolyBlits(BLIT_TO_FRONT), 0);
    EXPECT_EQ(QvCount2DTriangles(0) + QvCount2DTriangles(1), 0);
    EXPECT_EQ(QvCount3DBitmaps(), 0);
    EXPECT_EQ(QvCountLines(), 0);
    EXPECT_EQ(QvCountWorldTriangleVertices() + QvCountActorTriangles(), 0);
}

TEST_F(Frame, LayersDrawInTheirFixedOrderAndEveryQueueEmpties)
{
    HandModel horizon(0xFF000001, 3);
    HandModel object(0xFF000002, 3);
    gpHorizonActor = AddObject(horizon);
    QV_ACTOR* thing = AddObject(object);
    Layers layers;
    layers.Queue(thing);

    EXPECT_EQ(QvRender3D(root, camera, &rect, thing, thing, 0), 1);

    const std::vector<D3DCOLOR> expected = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF040404, 0xFF000005, 0xFF000006,
                                            0xFF000007, 0xFF000008, 0xFF000009, 0xFF00000A, 0xFF00000B};
    EXPECT_EQ(FirstOccurrences(device.Draws()), expected);
    EXPECT_EQ(device.calls.front().what, "viewport");
    EXPECT_EQ(std::count_if(device.calls.begin(), device.calls.end(), [](auto& c) { return c.what == "begin"; }), 1);
    EXPECT_EQ(device.calls.back().what, "end");
    ExpectQueuesEmpty();
}

TEST_F(Frame, HorizonDrawsWithoutColourKeyAndAFarPlaneThatIsPutBack)
{
    HandModel horizon(0xFF000001, 3);
    gpHorizonActor = AddObject(horizon);
    device.calls.clear();

    QvRender3D(root, camera, &rect, camera, camera, 0);

    const auto draw = std::find_if(device.calls.begin(), device.calls.end(),
                                   [](auto& c) { return c.what == "indexed"; });
    ASSERT_NE(draw, device.calls.end());
    bool keyOff = false;
    std::vector<DWORD> farPlanes;
    for (auto c = device.calls.begin(); c != draw; ++c) {
        keyOff |= c->what == "state" && c->a == D3DRENDERSTATE_COLORKEYENABLE && c->b == 0;
        if (c->what == "far")
            farPlanes.push_back(c->a);
    }
    EXPECT_TRUE(keyOff);
    // One far plane is set before the first draw, 25000.0 in 16.16; afterwards the device must be
    // back at 250.0.
    EXPECT_EQ(farPlanes, std::vector<DWORD>{25000u << 16});
    EXPECT_EQ(device.far, 250 << 16);
}

TEST_F(Frame, OverlayLayersWaitForTheViewportThatAsksForThem)
{
    Layers layers;
    const QV_VIEWPORT_RECT top{0, 0, 640, 240};
    const QV_VIEWPORT_RECT bottom{0, 240, 640, 240};
    QvPolyAlphaBlit(&layers.source, &layers.destination, &layers.texture.texture, Colour(7), BLIT_TO_BACK, 0, -1, -1, -1,
                    nullptr, 0);
    QvDraw2DTriangle(layers.points[0], layers.points[1], layers.points[2], Colour(9), 0.0f);

    // With the overlay pass off, the queued 2D items are neither drawn nor dropped; they wait for
    // a later view.
    QvSetFullScreenOverlayPass(0);
    QvRender3D(root, camera, &top, camera, camera, 0);
    EXPECT_TRUE(device.Draws().empty());
    EXPECT_EQ(QvCountPolyBlits(BLIT_TO_BACK), 1);

    QvSetFullScreenOverlayPass(1);
    QvRender3D(root, camera, &bottom, camera, camera, 1);
    const auto draws = device.Draws();
    ASSERT_EQ(draws.size(), 3u);  // the blit, the 2D triangle turned round, the 2D list
    EXPECT_EQ(draws[0].b, DWORD{D3DVT_TLVERTEX});
    // The overlays cover the whole screen, so the viewport ends at 640 x 480 although this view is
    // the lower half.
    EXPECT_EQ(device.viewport.dwWidth, 640u);
    EXPECT_EQ(device.viewport.dwHeight, 480u);
}

TEST_F(Frame, TheViewportIsSetOnlyWhenTheRectangleChanges)
{
    const QV_VIEWPORT_RECT other{0, 240, 640, 240};
    QvSetFullScreenOverlayPass(0);
    const auto viewports = [&] {
        return std::count_if(device.calls.begin(), device.calls.end(), [](auto& c) { return c.what == "viewport"; });
    };
    QvRender3D(root, camera, &rect, camera, camera, 0);
    QvRender3D(root, camera, &rect, camera, camera, 0);
    EXPECT_EQ(viewports(), 1);
    QvRender3D(root, camera, &other, camera, camera, 0);
    QvRender3D(root, camera, &rect, camera, camera, 0);
    EXPECT_EQ(viewports(), 3);
    // The display hands both split-screen views over in the same storage.
    QV_VIEWPORT_RECT view = rect;
    // This storage first holds the values just used, then changes under the same address. The
    // count goes from 3 to 5 over the two renders; comparing addresses alone would miss the second
    // half.
    QvRender3D(root, camera, &view, camera, camera, 0);
    view = other;
    QvRender3D(root, camera, &view, camera, camera, 1);
    EXPECT_EQ(viewports(), 5);
    EXPECT_EQ(device.viewport.dwY, 240u) << "the second view is drawn in its own half";
}

TEST_F(Frame, ANullViewportIsReportedAndNothingIsDrawn)
{
    ReportCapture capture;
    // The result is 1 as for a drawn frame, so the report and the empty call list are what show
    // the refusal.
    EXPECT_EQ(QvRender3D(root, camera, nullptr, camera, camera, 0), 1);
    EXPECT_TRUE(capture.Has("ERROR (QvRender3D): Pointer to viewport is NULL!"));
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(Frame, ObjectFrameDrawsTheTreeThenBlitsWithoutTheOtherLayers)
{
    HandModel object(0xFF000002, 3);
    AddObject(object);
    Layers layers;
    layers.Queue(root->pChild);

    QvRender3DObjects(root, camera, &rect, 0);

    // Lines come last here, after the three blit layers. The 2D triangle and the 3D bitmap stay
    // queued.
    EXPECT_EQ(FirstOccurrences(device.Draws()),
              (std::vector<D3DCOLOR>{0xFF000002, 0xFF000007, 0xFF000008, 0xFF00000A, 0xFF000005}));
    EXPECT_EQ(QvCount2DTriangles(0), 1);
    EXPECT_EQ(QvCount3DBitmaps(), 1);
}

// The car's light changes the track when both the night flag and the hardware flag are set;
// otherwise the vertex colours pass through as they are. One vertex lies at the light, the other
// 500 units off, beyond the 100 given to the light.
TEST_F(Frame, ANightTrackIsLitByTheCarLightsBeforeTheTrackIsDrawn)
{
    struct Case {
        int night;
        int hardware;
        D3DCOLOR underLight;  // the vertex under the car's light as the track pass draws it
        D3DCOLOR farAway;
    };
    constexpr D3DCOLOR kOwn = 0x80102030;
    const Case cases[] = {
        {1, 1, 0xFFFFFFFF, 0x80282828},
        {0, 1, kOwn, kOwn},
        {1, 0, kOwn, kOwn},
    };
    QvInitialiseHeap(1u << 20);
    QV_ACTOR* car = QvCreateActor(root);
    const QV_VECTOR carAt{30 * kOne, 0, 40 * kOne};
    QvSetActorPosition(car, &carAt);
    QV_ACTOR* light = QvCreateSlotLight(car, 100 * kOne, 0);
    ASSERT_NE(light, nullptr);
    // This must come before the light's place is read: row 3 of its world matrix holds the
    // position, turned here from 16.16 to float.
    QvUpdateActorTreeRecursive(root, 0);
    const float lightX = static_cast<float>(light->WorldMatrix.m[3][0] / 65536.0);
    const float lightZ = static_cast<float>(light->WorldMatrix.m[3][2] / 65536.0);
    const int savedCars = gnNumMechCars;
    gnNumMechCars = 1;
    for (const Case& c : cases) {
        // Each case gets a new block, because the lighting writes into the model's own vertex
        // colours.
        HandModel block(kOwn, 3);
        block.vertices[0].x = lightX;
        block.vertices[0].z = lightZ;
        block.vertices[1].x = lightX + 500.0f;
        gTrackBlocks[0] = QV_TRACK_BLOCK{};
        gTrackBlocks[0].pModel = &block.model;
        guNumTrackBlocks = 1;
        gnVisibleTrackBlocks[0] = 0;
        guNumVisibleTrackBlocks = 1;
        gboNightTrack = c.night;
        device.facts.hardware = c.hardware;
        device.calls.clear();

        QvRender3D(root, camera, &rect, car, car, 0);

        const std::vector<RecordedCall> draws = device.Draws();
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws.front().firstColour, c.underLight) << c.night << c.hardware;
        // In the lit case the far vertex keeps its alpha of 0x80 while its colour goes from
        // 0x102030 to 0x282828.
        EXPECT_EQ(block.vertices[1].color, c.farAway) << c.night << c.hardware;
    }
    gnNumMechCars = savedCars;
    gboNightTrack = 0;
    guNumTrackBlocks = 0;
    guNumVisibleTrackBlocks = 0;
    // The entry still points at the last case's model, which went out of scope with the loop, so
    // it is cleared before another test can draw it.
    gTrackBlocks[0] = QV_TRACK_BLOCK{};
}

using States = RenderTest;

TEST_F(States, DrawAllIsTheOppositeOfTheTwoPlayerArgument)
{
    QvSetDrawAllObjects(1);
    EXPECT_EQ(QvGetDrawAllObjects(), 0);
    QvSetDrawAllObjects(0);
    EXPECT_EQ(QvGetDrawAllObjects(), 1);
}

TEST_F(States, PixelRequestsOutsideTheScreenAreRefused)
{
    EXPECT_EQ(QvRequestPixelRead(-1, 0), 0x01020304u);
    EXPECT_EQ(QvRequestPixelRead(640, 0), 0x01020304u);
    // The first request inside the screen gets a placeholder; QvServePixelRequest fetches the
    // pixel, and asking again returns it.
    EXPECT_EQ(QvRequestPixelRead(10, 10), 0x02010102u);
    // In 5-6-5 form this is 31, 0, 31; 31 shifted up by 3 is 0xF8, which gives 0x00F800F8 below.
    device.backPixel = 0xF81F;  // full red and blue
    QvServePixelRequest();
    EXPECT_EQ(QvRequestPixelRead(640, 0), 0x01020304u);
    EXPECT_EQ(QvRequestPixelRead(10, 10), 0x00F800F8u);
}

} // namespace
