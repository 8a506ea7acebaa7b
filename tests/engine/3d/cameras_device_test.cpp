// The camera's view reaches the Direct3D device: a marker drawn through the device after the
// view is set lands on the pixel that the engine's own projection names.
#include "device_fixture.h"
#include "engine/3d/cameras.h"
#include "engine/3d/matrixop.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr DWORD kRed565 = 0xF800;
constexpr std::int32_t kOne = QV_FIXED_ONE;

class CameraDevice : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        SceneDeviceTest::SetUp();
        root = QvCreateWorldActor();
    }

    QV_ACTOR* CameraAt(QV_VECTOR at, QV_ANGLES angles)
    {
        QV_ACTOR* camera = QvCreateCamera(&at, &angles, nullptr, root);
        QvUpdateActorTreeRecursive(root, 0);
        QvRefreshActorTreeFloatData(root);
        return camera;
    }

    // A small red square around the world point, drawn with the identity world: across x and y,
    // or for a camera looking along x across z and y.
    void DrawMarker(float x, float y, float z, bool facingX = false)
    {
        constexpr float h = 0.25f;
        std::array<D3DLVERTEX, 6> v{};
        const float corners[6][2] = {{-h, -h}, {h, -h}, {-h, h}, {-h, h}, {h, -h}, {h, h}};
        for (int i = 0; i < 6; ++i)
            v[i] = {facingX ? x : x + corners[i][0], y + corners[i][1], facingX ? z + corners[i][0] : z, 0,
                    0xFFFF0000, 0xFF000000, 0, 0};
        D3DMATRIX identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        IDirect3DDevice2* device = d3d->lpD3DDevice2;
        ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity), D3D_OK);
        D3DRECT all{0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
        ASSERT_EQ(d3d->lpD3DViewport2->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, v.data(), 6, 0), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    DWORD Pixel(int x, int y) { return Pixels(display_->BackSurface.lpSurface)[y][x]; }

    QV_ACTOR* root = nullptr;
};

TEST_F(CameraDevice, SettingTheViewMovesWhatTheDeviceDraws)
{
    QV_ACTOR* camera = CameraAt(QV_VECTOR{2 * kOne, 0, 0}, QV_ANGLES{});
    QvSetCameraView(camera);
    EXPECT_EQ(d3d->ViewMatrix.m[3][0], -2 * kOne);
    EXPECT_FLOAT_EQ(gViewTransform._41, -2.0f);

    const QV_VECTOR marker{0, 0, 10 * kOne};
    std::int32_t screen[2];
    QvProjectPointToScreen(screen, &marker, camera);
    // x scale 2.0: two units left at depth 10 is a fifth of the half width left of the centre.
    EXPECT_EQ(screen[0], 128 * kOne);
    EXPECT_EQ(screen[1], 120 * kOne);

    DrawMarker(0.0f, 0.0f, 10.0f);
    EXPECT_EQ(Pixel(128, 120), kRed565);
    EXPECT_NE(Pixel(160, 120), kRed565);

    // Turned a quarter to the right the camera looks along +x: a marker ahead lands in the middle.
    const QV_ANGLES right{0, 1024, 0, 0};
    QvSetActorRotation(camera, &right);
    QvUpdateActorTreeRecursive(root, 0);
    QvSetCameraView(camera);
    DrawMarker(12.0f, 0.0f, 0.0f, true);
    EXPECT_EQ(Pixel(160, 120), kRed565);
    EXPECT_NE(Pixel(128, 120), kRed565);
}

TEST_F(CameraDevice, ProjectedPointsFollowTheProjectionScalesAndTheScreenSize)
{
    QV_ACTOR* camera = CameraAt(QV_VECTOR{0, 0, -10 * kOne}, QV_ANGLES{});
    struct Case {
        QV_VECTOR point;
        double x, y;  // pixels
    };
    // x scale 2.0 and y scale 2.4 over a 320 x 240 screen; y grows downward.
    const Case cases[] = {
        {{0, 0, 0}, 160.0, 120.0},
        {{kOne, 0, 0}, 176.0, 120.0},
        {{0, kOne, 0}, 160.0, 105.6},
        {{-5 * kOne, -2 * kOne, 10 * kOne}, 120.0, 134.4},
    };
    ReportCapture capture;
    for (const Case& c : cases) {
        std::int32_t out[2];
        QvProjectPointToScreen(out, &c.point, camera);
        EXPECT_NEAR(out[0] / 65536.0, c.x, 1e-3) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_NEAR(out[1] / 65536.0, c.y, 1e-3) << c.point.x << " " << c.point.y << " " << c.point.z;
    }

    const QV_VECTOR tooNear{0, 0, -9 * kOne - 1};  // just under 1.0 in front of the eye
    const QV_VECTOR behind{0, 0, -20 * kOne};
    for (const QV_VECTOR& point : {tooNear, behind}) {
        std::int32_t out[2] = {0, 0};
        QvProjectPointToScreen(out, &point, camera);
        EXPECT_EQ(out[0], static_cast<std::int32_t>(0xFF9C0000));
        EXPECT_EQ(out[1], static_cast<std::int32_t>(0xFF9C0000));
    }
    // Every perspective step warns that it ignores the viewport; points off screen take none.
    EXPECT_EQ(capture.Occurrences("Line 585, in matrixop"), 4);
    EXPECT_EQ(capture.Count(), 4);
}

}  // namespace
