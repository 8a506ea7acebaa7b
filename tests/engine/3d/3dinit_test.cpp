/*
 * Runs the Direct3D set-up on displays of differing depth, window mode and hardware class, and
 * checks what it leaves in the shared d3d and d2d records: device, depth buffer, texture formats,
 * viewport, projection and render states. A table drives the choice of device, and single tests
 * cover the rest. Each opens a display and calls QvInit3D before it looks at anything. Several
 * then take the device down to see that no pointer or cached state outlives it.
 */
#include "engine/3d/3dcap.h"
#include "engine/3d/rendr.h"
#include "engine/3d/tblk.h"
#include "engine/3d/device_fixture.h"
#include "support/report_capture.h"

#include <cstring>

namespace {

// One row of the device choice: the name becomes part of the test's name, the next four fields go
// to OpenDisplay, and the last three are the answers expected after set-up.
struct DeviceCase {
    const char* name;
    DWORD bits;
    bool fullScreen;
    bool hardware;
    int hardwareClass;
    std::int32_t hardwareDevice;
    std::int32_t palettised;
    DWORD zCaps;
};

// Full screen with 3D hardware takes the hardware device; a window or no hardware the ramp
// device. Palettised textures on the hardware device only outside classes 0, 1, 3 and 4.
constexpr DeviceCase kDeviceCases[] = {
    {"stage class 5", 16, true, true, 5, 1, 1, DDSCAPS_VIDEOMEMORY},
    {"stage class 0", 16, true, true, 0, 1, 0, DDSCAPS_VIDEOMEMORY},
    {"stage class 3", 16, true, true, 3, 1, 0, DDSCAPS_VIDEOMEMORY},
    {"window class 2", 16, false, true, 2, 0, 1, DDSCAPS_SYSTEMMEMORY},
    {"window class 4", 16, false, true, 4, 0, 0, DDSCAPS_SYSTEMMEMORY},
    {"eight-bit screen", 8, true, false, 6, 0, 1, DDSCAPS_SYSTEMMEMORY},
};

class DeviceChoiceTest : public DeviceTest, public testing::WithParamInterface<DeviceCase> {};

} // namespace

TEST_P(DeviceChoiceTest, PicksTheDeviceZBufferAndTextureFormats)
{
    const DeviceCase& c = GetParam();
    OpenDisplay(c.bits, c.fullScreen, c.hardware, c.hardwareClass);
    QvInit3D();
    ASSERT_NE(d3d->lpD3DDevice2, nullptr);
    ASSERT_NE(d3d->lpD3DDevice, nullptr);
    EXPECT_EQ(QvIsHardwareDevice(), c.hardwareDevice);
    EXPECT_EQ(gbo3DInitialised, 1);

    ASSERT_NE(d2d->ZBuffer.lpSurface, nullptr);
    DDSCAPS caps{};
    d2d->ZBuffer.lpSurface->GetCaps(&caps);
    // Other capability bits may be set too, so the mask leaves just the two that say where the
    // depth buffer lives: video memory for the hardware device, system memory for the ramp device.
    EXPECT_EQ(caps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY), c.zCaps);
    DDSCAPS zCaps{DDSCAPS_ZBUFFER};
    IDirectDrawSurface* attached = nullptr;
    ASSERT_EQ(d2d->BackSurface.lpSurface->GetAttachedSurface(&zCaps, &attached), DD_OK);
    EXPECT_EQ(attached, d2d->ZBuffer.lpSurface);
    // GetAttachedSurface hands out a counted reference, which has to be given back or the surface
    // would outlive the display.
    attached->Release();

    const QV_TEXTURE_FORMAT& standard = *d3d->pStandardTextureFormat;
    EXPECT_EQ(standard.boPalettised, c.palettised);
    if (c.palettised == 0) {
        // Of the two RGB formats offered, the later (5-6-5) is taken.
        EXPECT_EQ(standard.uRedBits, 5);
        EXPECT_EQ(standard.uGreenBits, 6);
        EXPECT_EQ(standard.uBlueBits, 5);
        // Red sits above 6 bits of green and 5 of blue, so its shift is 11 and its mask 31 << 11 =
        // 0xF800.
        EXPECT_EQ(standard.uRedShift, 11);
        EXPECT_EQ(standard.uGreenShift, 5);
        EXPECT_EQ(standard.Desc.ddpfPixelFormat.dwRBitMask, 0xF800u);
    } else {
        EXPECT_EQ(standard.uIndexBits, 8);
    }
    ASSERT_NE(d3d->pAlphaTextureFormat, nullptr);
    const QV_TEXTURE_FORMAT& alpha = *d3d->pAlphaTextureFormat;
    EXPECT_EQ(alpha.uAlphaBits, 4);
    // With four bits to each channel alpha takes the top: blue starts at bit 0, green at 4, red at
    // 8 and alpha at 12.
    EXPECT_EQ(alpha.uAlphaShift, 12);
    EXPECT_EQ(alpha.uRedShift, 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceChoiceTest, testing::ValuesIn(kDeviceCases),
                         [](const testing::TestParamInfo<DeviceCase>& info) {
                             // GoogleTest does not take spaces or hyphens in a parameter name, so
                             // "eight-bit screen" becomes "eight_bit_screen". Two cases must not
                             // end up with the same name.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ' || ch == '-') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST_F(DeviceTest, ViewportCoversTheScreenAndClearsToTheBackground)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    D3DVIEWPORT2 viewport{};
    viewport.dwSize = sizeof(viewport);
    ASSERT_EQ(d3d->lpD3DViewport2->GetViewport2(&viewport), D3D_OK);
    EXPECT_EQ(viewport.dwWidth, kWidth);
    EXPECT_EQ(viewport.dwHeight, kHeight);
    // The clip volume is as tall as the screen's proportions ask: the top is at 320 / 240 = 1.333,
    // and the height of 2.667 reaches down to -1.333.
    EXPECT_FLOAT_EQ(viewport.dvClipY, 320.0f / 240.0f);
    EXPECT_FLOAT_EQ(viewport.dvClipHeight, 2.0f * 320.0f / 240.0f);

    EXPECT_EQ(QvClearViewport(), 1);
    EXPECT_EQ(QvClearZBuffer(), 1);
    // Diffuse 0.7, 0.8, 0.9 packed 5-6-5.
    const DWORD background = (22u << 11) | (51u << 5) | 28u;
    const auto colour = Pixels(d2d->BackSurface.lpSurface);
    const auto depth = Pixels(d2d->ZBuffer.lpSurface);
    // The four corners show that the clear reaches the edges of the screen. The packed background
    // is 0xB67C, and 0xFFFF is the farthest depth 16 bits can hold.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{319, 0}, std::pair{0, 239}, std::pair{319, 239}}) {
        EXPECT_EQ(colour[y][x], background) << x << "," << y;
        EXPECT_EQ(depth[y][x], 0xFFFFu) << x << "," << y;
    }
}

TEST_F(DeviceTest, ProjectionKeepsTheArgumentsThatAreZero)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    // A reference, so the checks after later calls see the matrix as it then stands.
    const QV_MATRIX& p = d3d->ProjectionMatrix;
    EXPECT_EQ(p.m[0][0], 65536);
    EXPECT_EQ(p.m[1][1], 78643);
    // Far / (far - near) in 16.16 with far 250 and near 1: 65536 * 250 / 249 = 65799. The entry
    // below it is the same value times the near distance, negated.
    EXPECT_EQ(p.m[2][2], 65799);
    EXPECT_EQ(p.m[3][2], -65799);
    EXPECT_EQ(p.m[2][3], 65536);
    EXPECT_EQ(p.m[3][3], 0);
    EXPECT_EQ(gFarClipDistance, 250 << 16);

    // The third argument is the far distance and the fourth the near one. The zeros keep both
    // scales and the near distance of 1, so the depth term becomes 65536 * 500 / 499 = 65667.
    QvSetProjectionMatrix(0, 0, 500 << 16, 0);
    EXPECT_EQ(p.m[0][0], 65536);
    EXPECT_EQ(p.m[1][1], 78643);
    EXPECT_EQ(p.m[2][2], 65667) << "500 / 499";
    EXPECT_EQ(gFarClipDistance, 500 << 16);

    QvSetProjectionMatrix(0, 0, 0, 0);
    EXPECT_EQ(gFarClipDistance, 500 << 16) << "a zero far distance keeps the culling distance";
}

TEST_F(DeviceTest, AFarDistanceEqualToTheNearOneIsRefusedKeepingTheProjection)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    // A copy this time, not a reference, because the comparison below needs the values from before
    // the refused calls.
    const QV_MATRIX before = d3d->ProjectionMatrix;
    ReportCapture reports;
    // The near distance is left at its current 1, which the far distance of 1 then equals. The
    // next call gives both as 3, so it is refused too but its report names another number.
    QvSetProjectionMatrix(4 << 16, 4 << 16, 1 << 16, 0);
    QvSetProjectionMatrix(0, 0, 3 << 16, 3 << 16);
    EXPECT_EQ(reports.Occurrences("The far distance 65536 equals the near one"), 1);
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_EQ(std::memcmp(&before, &d3d->ProjectionMatrix, sizeof before), 0);
    EXPECT_EQ(gFarClipDistance, 250 << 16);
    // An accepted call follows, since a scale of 4 remembered from the refused one would show up
    // in the matrix only now.
    QvSetProjectionMatrix(0, 0, 500 << 16, 0);
    EXPECT_EQ(d3d->ProjectionMatrix.m[0][0], 65536) << "the refused scale was not kept";
}

TEST_F(DeviceTest, ANewSetUpForgetsTheLastStagesTrackGrid)
{
    // Set before the display opens, as if left over from an earlier stage.
    gboTrackGridExists = 1;
    OpenDisplay(16, true, true);
    QvInit3D();
    EXPECT_EQ(gboTrackGridExists, 0) << "the renderer must not cull against a grid in the cleared heap";
}

TEST_F(DeviceTest, TheDestructorLeavesNoInterfaceBehind)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    EXPECT_EQ(Direct3DDestructor(), 1);
    EXPECT_EQ(d3d->lpD3D, nullptr);
    EXPECT_EQ(d3d->lpD3D2, nullptr);
    EXPECT_EQ(d3d->lpD3DDevice, nullptr);
    EXPECT_EQ(d3d->lpD3DDevice2, nullptr);
    EXPECT_EQ(d3d->lpD3DViewport2, nullptr);
    EXPECT_EQ(d3d->Mats.BackGround.lpD3DMaterial, nullptr);
    ReportCapture reports;
    // With the viewport gone the call still answers 1, so the report is the one sign that nothing
    // was set.
    EXPECT_EQ(SetRenderState(1, 1), 1);
    EXPECT_TRUE(reports.Has("SetRenderState() : No viewport"));
}

TEST_F(DeviceTest, TheTextureFormatsGoWithTheDevice)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    ASSERT_NE(d3d->pStandardTextureFormat, nullptr);
    ASSERT_NE(d3d->pAlphaTextureFormat, nullptr);
    Direct3DDestructor();
    EXPECT_EQ(d3d->pStandardTextureFormat, nullptr) << "it lay in the heap that the screen change wipes";
    EXPECT_EQ(d3d->pAlphaTextureFormat, nullptr);
}

TEST_F(DeviceTest, ANewDeviceReceivesStatesTheCachesHeldForTheOldOne)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    // These calls fill the caches of the first device with values that the second device has never
    // been sent.
    QvSetZEnable(0);
    QvSetRenderTextureHandle(0);
    EXPECT_EQ(State(D3DRENDERSTATE_ZENABLE), 0u);
    CloseDisplay();

    OpenDisplay(16, true, true);
    QvInit3D();
    EXPECT_EQ(State(D3DRENDERSTATE_ZENABLE), 1u) << "the defaults of the set-up";
    // The same value as the last one sent to the old device. A cache that survived the change
    // would take it for no change and skip the call, leaving the new device at 1.
    QvSetZEnable(0);
    EXPECT_EQ(State(D3DRENDERSTATE_ZENABLE), 0u) << "the cached value of the old device must not hold it back";
}

TEST_F(DeviceTest, TextureSurfacesTakeTheDeviceFormats)
{
    struct Case {
        int hardwareClass;
        DWORD flags;
        DWORD bits;
        DWORD redMask;
        DWORD alphaMask;
    };
    // Class 0 has RGB textures and class 5 palettised ones, whose 8-bit pixels have no colour
    // masks. The alpha flag selects 4-4-4-4 for source and destination textures alike.
    constexpr Case kCases[] = {
        {0, QVCS_SOURCE_TEXTURE, 16, 0xF800, 0},
        {0, QVCS_SOURCE_TEXTURE | QVCS_ALPHA_TEXTURE, 16, 0x0F00, 0xF000},
        {0, QVCS_DEST_TEXTURE | QVCS_ALPHA_TEXTURE, 16, 0x0F00, 0xF000},
        {5, QVCS_DEST_TEXTURE, 8, 0, 0},
    };
    for (const Case& c : kCases) {
        OpenDisplay(16, true, true, c.hardwareClass);
        QvInit3D();
        // The depth asked for is 16 in each case, yet the class 5 surface comes out with 8 bits:
        // the device's texture format decides, not the argument.
        QV_SURFACE* surface = QvCreateNewSurface(8, 8, 16, c.flags);
        ASSERT_NE(surface, nullptr);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->lpSurface->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.bits) << c.hardwareClass << " " << c.flags;
        EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, c.redMask) << c.hardwareClass << " " << c.flags;
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBAlphaBitMask, c.alphaMask) << c.hardwareClass << " " << c.flags;
        // Closed inside the loop so that the next class gets a set-up of its own.
        CloseDisplay();
    }
}

TEST_F(DeviceTest, TheObsoleteTransformSetUpReportsItselfAndStillAnswersOne)
{
    OpenDisplay(16, true, true);
    QvInit3D();
    {
        // The inner block ends this capture before the device goes, so the capture after it counts
        // from zero.
        ReportCapture reports;
        EXPECT_EQ(qvsetuptransformationmatrices(), 1);
        EXPECT_EQ(reports.Count(), 1) << reports.Text();
        EXPECT_TRUE(reports.Has("qvsetuptransformationmatrices() : Obsolete, must not be used"));
    }
    Direct3DDestructor();
    ReportCapture reports;
    EXPECT_EQ(qvsetuptransformationmatrices(), 1) << "without a device there is nothing to write to";
    EXPECT_EQ(reports.Count(), 2);
}
