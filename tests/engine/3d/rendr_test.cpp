/*
 * Checks the render states that set-up and the cached setters leave on a Direct3D device, and how
 * a back-buffer pixel is read. Each test opens a display of a chosen depth and device kind first;
 * the state tests then call QvInit3D and read the results back with State(). Since the setters
 * remember the last value asked for, a test can change a state directly on the device and tell
 * from what survives whether the next call sent anything. The last test also goes through the log
 * file, which is opened before the read and closed before its text is examined.
 */
#include "engine/3d/rendr.h"

#include "engine/3d/device_fixture.h"
#include "engine/sys/debug.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <cstdlib>
#include <string>
#include <utility>

TEST_F(DeviceTest, SetUpSendsTheDefaultsOfItsDevice)
{
    // The three states that depend on the device. The states checked after them in the loop have
    // to come out the same for both cases.
    struct Case {
        DWORD bits;
        bool hardware;
        DWORD shade, filter, mapBlend;
    };
    constexpr Case kCases[] = {
        {16, true, D3DSHADE_GOURAUD, D3DFILTER_LINEAR, D3DTBLEND_MODULATE},
        {8, false, D3DSHADE_FLAT, D3DFILTER_NEAREST, D3DTBLEND_COPY},
    };
    for (const Case& c : kCases) {
        OpenDisplay(c.bits, true, c.hardware, c.hardware ? 5 : 6);
        QvInit3D();
        EXPECT_EQ(State(D3DRENDERSTATE_SHADEMODE), c.shade);
        EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREMAG), c.filter);
        EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREMIN), c.filter);
        EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREMAPBLEND), c.mapBlend);
        EXPECT_EQ(State(D3DRENDERSTATE_ZENABLE), 1u);
        EXPECT_EQ(State(D3DRENDERSTATE_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
        EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREADDRESS), DWORD(D3DTADDRESS_CLAMP));
        EXPECT_EQ(State(D3DRENDERSTATE_CULLMODE), DWORD(D3DCULL_CCW));
        EXPECT_EQ(State(D3DRENDERSTATE_COLORKEYENABLE), 1u);
        EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
        EXPECT_EQ(State(D3DRENDERSTATE_FOGCOLOR), 0xFFFFFFu);
        // Closed inside the loop, so that the next case opens its own display and finds none of
        // the previous device's states.
        CloseDisplay();
    }
}

TEST_F(DeviceTest, CachedSettersSendOnlyChanges)
{
    OpenDisplay(8, true, false, 6);
    QvInit3D();
    // The ramp device cannot clamp textures: linear filtering is sent as nearest, and the cache
    // keeps what was asked for.
    QvSetTextureFilter(D3DFILTER_LINEAR);
    EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREMAG), DWORD(D3DFILTER_NEAREST));
    // Changes the device behind the cache's back. The cache still holds LINEAR, so the repeated
    // request sends nothing and this value survives; a request that was sent would have arrived as
    // NEAREST.
    d3d->lpD3DDevice2->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    QvSetTextureFilter(D3DFILTER_LINEAR);
    EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREMAG), DWORD(D3DFILTER_LINEAR)) << "same value, nothing sent";

    QvSetCullMode(D3DCULL_CW);
    EXPECT_EQ(State(D3DRENDERSTATE_CULLMODE), DWORD(D3DCULL_CW));
    // The same check for culling: NONE stays on the device because the cache already holds CW.
    d3d->lpD3DDevice2->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    QvSetCullMode(D3DCULL_CW);
    EXPECT_EQ(State(D3DRENDERSTATE_CULLMODE), DWORD(D3DCULL_NONE));
}

TEST_F(DeviceTest, TextureBlendModesOnTheHardwareDevice)
{
    OpenDisplay(16, true, true, 5);
    QvInit3D();
    EXPECT_EQ(QvSetTextureBlendMode(3), 1);
    EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREMAPBLEND), DWORD(D3DTBLEND_MODULATEALPHA));
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(State(D3DRENDERSTATE_DESTBLEND), DWORD(D3DBLEND_INVSRCCOLOR));

    // Leaving mode 3 has to switch blending off again, or solid textures drawn next would still be
    // mixed with the background.
    EXPECT_EQ(QvSetTextureBlendMode(0), 1);
    EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREMAPBLEND), DWORD(D3DTBLEND_MODULATE));
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(State(D3DRENDERSTATE_COLORKEYENABLE), 0u);

    QvSetHardwareClass(2);
    EXPECT_EQ(QvSetTextureBlendMode(1), 1);
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), 1u) << "class 2 blends transparent textures";
    EXPECT_EQ(State(D3DRENDERSTATE_COLORKEYENABLE), 1u);

    {
        ReportCapture reports;
        // Class 2 is still set here. The same mode 4 is refused with 0 and a report now, yet
        // accepted under class 3 below, so the answer depends on the class as well as on the mode.
        EXPECT_EQ(QvSetTextureBlendMode(4), 0);
        EXPECT_TRUE(reports.Has("QvSetTextureBlendMode() : Unknown blend mode"));
    }
    QvSetHardwareClass(3);
    EXPECT_EQ(QvSetTextureBlendMode(4), 1) << "class 3 leaves the blend states alone";
}

// A pixel read of the 16-bit hardware screen gives the pixel's colour; without a back surface it
// says so in the log and answers its failure value, as it does on a screen of another depth.
TEST_F(DeviceTest, APixelReadWithoutABackSurfaceSaysSoInTheLog)
{
    TempHome home;
    setenv("QV_LOG", "1", 1);
    ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
    OpenDisplay(16, true, true, 5);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // Full red in 5-6-5. The five bits, 31, are widened to eight by a shift, 31 << 3 = 0xF8, and
    // red is the lowest byte of the result: 0x000000F8.
    fx.dwFillColor = 0xF800;
    ASSERT_EQ(display_->BackSurface.lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(QvReadBackBufferPixel(3, 4), 0x000000F8u);
    // Only the pointer is taken away and the surface itself is kept, so that it can be put back
    // before the display is closed.
    IDirectDrawSurface* back = std::exchange(display_->BackSurface.lpSurface, nullptr);
    EXPECT_EQ(QvReadBackBufferPixel(3, 4), 0x04030201u);
    display_->BackSurface.lpSurface = back;
    // The log is closed before the file is read, so that all its text has been written out.
    QvCloseLog();
    unsetenv("QV_LOG");
    const std::string log = home.Read("c/error.txt");
    EXPECT_EQ(ReportCapture::Count(log, "Backsurface == NULL"), 1) << log;
    // The read gave up at the missing surface and did not go on to lock it, so the log names the
    // one cause.
    EXPECT_EQ(log.find("Can't lock backbuffer"), std::string::npos) << log;
}
