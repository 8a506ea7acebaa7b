// A small scene drawn through the real device into a 16-bit back surface and sampled.
#include "device_fixture.h"
#include "engine/3d/2dtri.h"
#include "engine/3d/cameras.h"
#include "engine/3d/model.h"
#include "engine/3d/rendr.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/shad.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "support/demo_home.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Five bits of red, six of green and five of blue, each mask being also the pixel of that pure
// colour at full strength.
constexpr DWORD kRed565 = 0xF800;
constexpr DWORD kGreen565 = 0x07E0;
constexpr DWORD kBlue565 = 0x001F;

// A square facing the camera at depth z, drawn from both sides.
struct Square {
    // The group and model point into this object's own arrays, so a Square must stay where it was
    // made and outlive the actor that shows it.
    std::array<D3DLVERTEX, 4> vertices{};
    std::array<std::uint16_t, 6> indices{0, 1, 2, 2, 1, 3};
    QV_MATERIAL_GROUP group{};
    QV_MODEL model{};

    Square(float half, float z, D3DCOLOR colour)
    {
        // The corners run in rows, not round the edge; indices 0, 1, 2 and 2, 1, 3 make two
        // triangles that share the diagonal from corner 1 to corner 2.
        const float corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
        for (int i = 0; i < 4; ++i)
            vertices[i] = {corners[i][0], corners[i][1], z, 0, colour, 0xFF000000, 0, 0};
        group = {-1, nullptr, 4, vertices.data(), 6, indices.data(), nullptr};
        model.Detail[0] = {1, {}, D3DVT_LVERTEX, &group};
        model.uNumDetails = 1;
    }
};

class ScenePixels : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        SceneDeviceTest::SetUp();
        gpHorizonActor = nullptr;
        // Clears any replacement device, so that drawing reaches the Direct3D device whose back
        // surface is sampled.
        QvSetRenderDevice(nullptr);
        QvInitialised2DTriangles();
        root = QvCreateWorldActor();
        const QV_VECTOR at{0, 0, 0};
        const QV_ANGLES angles{0, 0, 0, 0};
        camera = QvCreateCamera(&at, &angles, nullptr, root);
    }

    void TearDown() override
    {
        QvDestroy2DTriangles();
        SceneDeviceTest::TearDown();
    }

    QV_ACTOR* Place(QV_MODEL* model)
    {
        QV_ACTOR* actor = QvCreateActor(root);
        QvSetActorModel(actor, QV_ACTOR_MODEL, model);
        actor->uDrawFlag = 1;
        actor->uDrawMask = 0xFF;
        return actor;
    }

    // Rows come first, so y is indexed before x.
    DWORD Pixel(int x, int y) { return Pixels(display_->BackSurface.lpSurface)[y][x]; }

    QV_ACTOR* root = nullptr;
    QV_ACTOR* camera = nullptr;
    QV_VIEWPORT_RECT rect{0, 0, 320, 240};
};

TEST_F(ScenePixels, NearerObjectsHideFartherOnesAndTheOverlayLiesOnTop)
{
    // At depth 10 one unit is 16 pixels wide on this screen, and at depth 20 it is 8. The near
    // square thus reaches 1 * 16 = 16 pixels from the middle and the far one 4 * 8 = 32, which
    // puts the sample 24 pixels out on the far square alone.
    Square far(4.0f, 20.0f, 0xFF0000FF);
    Square near(1.0f, 10.0f, 0xFFFF0000);
    Place(&far.model);
    Place(&near.model);
    const std::int32_t a[2] = {0, 0}, b[2] = {40 << 16, 0}, c[2] = {0, 40 << 16};
    const std::uint8_t green[4] = {0, 255, 0, 255};
    QvDraw2DTriangleOnTop(a, b, c, green, 0.0f);

    QvClearViewport();
    QvClearZBuffer();
    QvRender3D(root, camera, &rect, camera, camera, 0);

    EXPECT_EQ(Pixel(160, 120), kRed565);     // the near square in the middle
    EXPECT_EQ(Pixel(160 + 24, 120), kBlue565);  // only the far square out there
    EXPECT_EQ(Pixel(5, 5), kGreen565);        // the on-top triangle in the corner
    // The background's exact colour is left open; it just must not be that of either square.
    const DWORD background = Pixel(319, 239);
    EXPECT_NE(background, kBlue565);
    EXPECT_NE(background, kRed565);
}

TEST_F(ScenePixels, APixelRequestIsAnsweredOneFrameLater)
{
    Square near(1.0f, 10.0f, 0xFFFF0000);
    Place(&near.model);
    QvClearViewport();
    QvClearZBuffer();
    QvRender3D(root, camera, &rect, camera, camera, 0);
    // The first call only places the request and answers a stand-by value. QvServePixelRequest
    // does the reading, and the next call for the same pixel returns it: red 31 << 3 = 0xF8 in the
    // lowest byte.
    EXPECT_EQ(QvRequestPixelRead(160, 120), 0x02010102u);
    QvServePixelRequest();
    EXPECT_EQ(QvRequestPixelRead(160, 120), 0x000000F8u);
}

// A shadow laid over a white wall the way the frame draws shadows, its texture made from the
// images of the demo home.
class ShadowPixels : public ScenePixels {
protected:
    void SetUp() override
    {
        ScenePixels::SetUp();
        // 65536 bytes. The fixture does not set up the shadows itself, because the images are read
        // then and one test removes an image first.
        QvInitialiseTempHeap(1u << 16);
        ASSERT_TRUE(WriteTestDemoHome(home.path()));
        QvSetCDPath("d:\\game");
    }

    void TearDown() override
    {
        // The shadows are released before the base class takes the display down.
        QvDestroyShadows();
        ScenePixels::TearDown();
    }

    // A square shadow two units either side of the middle at depth 10, in front of the wall.
    void DrawShadowOverWall()
    {
        // At depth 30 a unit is about 5.3 pixels wide and 3.7 high, so 40 units reach some 213 and
        // 147 pixels from the middle, beyond the screen's 160 and 120. Every sample therefore has
        // white behind it.
        Square wall(40.0f, 30.0f, 0xFFFFFFFF);
        Place(&wall.model);
        QvClearViewport();
        QvClearZBuffer();
        QvRender3D(root, camera, &rect, camera, camera, 0);
        // A failed ASSERT leaves this helper only; the calling test carries on with its own
        // checks.
        ASSERT_EQ(Pixel(160, 120), 0xFFFFu) << "the wall behind the shadow";

        QV_SHADOW shadow{};
        // These corners go round the edge in turn, unlike those of Square.
        const std::int32_t corners[4][2] = {{-2, 2}, {2, 2}, {2, -2}, {-2, -2}};
        for (int i = 0; i < 4; ++i)
            shadow.Points[i] = QV_VECTOR{corners[i][0] << 16, corners[i][1] << 16, 10 << 16};
        QvDrawShadow(&shadow);
        // QvRender3D has finished its frame by now, so the shadow gets a scene of its own, with
        // blending switched on just for it.
        ASSERT_EQ(d3d->lpD3DDevice2->BeginScene(), D3D_OK);
        QvSetAlphaBlending(1);
        QvProcessShadows();
        QvSetAlphaBlending(0);
        ASSERT_EQ(d3d->lpD3DDevice2->EndScene(), D3D_OK);
    }

    // The red of a 5-6-5 pixel, 0 (black) to 31 (white).
    int Red(int x, int y) { return static_cast<int>(Pixel(x, y) >> 11); }

    TempHome home;
};

TEST_F(ShadowPixels, TheShadowIsDarkInTheMiddleAndFadesToTheWallAtItsEdges)
{
    QvInitialiseShadows();
    DrawShadowOverWall();
    // The shadow covers 64 x 44 pixels about the middle of the 320 x 240 screen.
    const int middle = Red(160, 120);
    EXPECT_LE(middle, 1) << "the texture's opaque middle";
    // The shadow reaches 32 pixels sideways and 22 up. 24 and 16 are each about three quarters of
    // the way out, where the fade should lie between the middle and the sample at 30.
    const int across = Red(160 + 24, 120);
    const int up = Red(160, 120 - 16);
    const int edge = Red(160 + 30, 120);
    for (int fading : {across, up}) {
        EXPECT_GT(fading, middle);
        EXPECT_LT(fading, edge);
    }
    EXPECT_LT(edge, 31);
    // 40 is past the 32 pixels sideways and 30 past the 22 upwards, so the wall has to be
    // untouched at full 31.
    EXPECT_EQ(Red(160 + 40, 120), 31) << "the wall beside the shadow";
    EXPECT_EQ(Red(160, 120 - 30), 31) << "the wall above the shadow";
}

TEST_F(ShadowPixels, WithoutItsImagesTheShadowIsEvenlyDark)
{
    // Removed before the set-up that would load it, so the shadow is drawn without its texture.
    std::remove(home.Make("d/game/images/shadam.bmp").c_str());
    QvInitialiseShadows();
    DrawShadowOverWall();
    const int middle = Red(160, 120);
    // Alpha 200 lets 55 / 255 of the white through: 31 * 55 / 255 = 6 in whole numbers. The
    // tolerance of 1 allows for rounding to five bits.
    EXPECT_NEAR(middle, 31 * 55 / 255, 1) << "black at alpha 200 over white";
    // Both samples lie just inside the edges at 32 and 22 pixels, where the textured shadow would
    // already have faded.
    EXPECT_EQ(Red(160 + 30, 120), middle);
    EXPECT_EQ(Red(160, 120 - 20), middle);
    EXPECT_EQ(Red(160 + 40, 120), 31);
}

} // namespace
