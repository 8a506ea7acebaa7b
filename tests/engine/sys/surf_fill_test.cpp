// Filled rectangles: two flat triangles through the real device in 16 and 8 bits, or a colour
// fill by the blitter for the software class outside a stage.
#include "engine/3d/device_fixture.h"
#include "engine/3d/2dtri.h"
#include "engine/3d/renderdevice.h"
#include "engine/sys/surf.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

namespace {

constexpr BYTE kWhite[4] = {255, 255, 255, 255};
constexpr BYTE kRed[4] = {255, 0, 0, 255};
// Red 255 fills the top five bits of a 5-6-5 pixel: 31 << 11 = 0xF800.
constexpr DWORD kRed565 = 0xF800;

class FillTest : public DeviceTest {
protected:
    // The triangles must go before the base fixture takes the device down; open_ skips that step
    // when OpenScreen did not get to its end. The hardware class is put back to 0 so that the next
    // test does not inherit it.
    void TearDown() override
    {
        if (open_) {
            QvDestroy2DTriangles();
        }
        DeviceTest::TearDown();
        QvSetHardwareClass(0);
    }

    // A display on a grey-ramp palette with the 3D device and the 2D triangles set up, as a
    // screen has them.
    void OpenScreen(DWORD bits, bool hardware, int hardwareClass)
    {
        OpenDisplay(bits, true, hardware, hardwareClass);
        for (int i = 0; i < 256; ++i) {
            // Entry i is grey i, so an index read back from the screen is also a brightness.
            display_->PrimarySurface.Palette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        }
        QvInit3D();
        QvSetRenderDevice(nullptr);
        QvInitialised2DTriangles();
        open_ = true;
    }

    // The overlay of one frame on a black back surface: both 2D lists, the Z test off.
    void DrawOverlay()
    {
        // The zeroed fx leaves the fill colour at 0, which wipes whatever the case before has
        // drawn.
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        ASSERT_EQ(display_->BackSurface.lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx),
                  DD_OK);
        IDirect3DDevice2* device = d3d->lpD3DDevice2;
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
        QvProcess2DTriangles();
        QvProcess2DTrianglesOnTop();
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    // Gives the raw value: a palette index on an 8-bit screen, a packed 5-6-5 colour on a 16-bit
    // one.
    DWORD Pixel(int x, int y) { return Pixels(display_->BackSurface.lpSurface)[y][x]; }

    bool open_ = false;
};

TEST_F(FillTest, BothFillsQueueTwoTrianglesInTheirLayer)
{
    OpenScreen(16, true, 1);
    QV_RECT rect{10, 10, 20, 20};
    EXPECT_TRUE(QvFillPolyRect(nullptr, &rect, kWhite));
    EXPECT_EQ(QvCount2DTriangles(1), 2);
    EXPECT_EQ(QvCount2DTriangles(0), 0);
    EXPECT_TRUE(QvFillRect(nullptr, &rect, kWhite));
    EXPECT_EQ(QvCount2DTriangles(0), 2);
    EXPECT_EQ(QvCount2DTriangles(1), 2);
}

TEST_F(FillTest, AFilledRectangleCoversExactlyItsPixelsAndIsClippedAtTheScreenEdges)
{
    struct Case {
        const char* name;
        BOOL (*fill)(QV_SURFACE*, QV_RECT*, const BYTE*);
        QV_RECT rect;
        int insideX, insideY, outsideX, outsideY;
    };
    // Rectangles are x, y, width and height, with the far edges left out. {100, 50, 40, 30} covers
    // x 100 to 139 and y 50 to 79, so (140, 80) lies just outside its corner.
    const Case kCases[] = {
        {"poly fill inside", QvFillPolyRect, {100, 50, 40, 30}, 100, 50, 140, 80},
        {"fill over the top left corner", QvFillRect, {-10, -10, 30, 30}, 0, 0, 20, 20},
        {"poly fill over the bottom right corner", QvFillPolyRect, {300, 220, 50, 50}, 319, 239, 299, 219},
    };
    OpenScreen(16, true, 1);
    for (const Case& c : kCases) {
        QV_RECT rect = c.rect;
        ASSERT_TRUE(c.fill(nullptr, &rect, kRed)) << c.name;
        DrawOverlay();
        EXPECT_EQ(Pixel(c.insideX, c.insideY), kRed565) << c.name;
        EXPECT_NE(Pixel(c.outsideX, c.outsideY), kRed565) << c.name;
        // Drawing has to empty both lists, or this rectangle would appear again in the next case.
        EXPECT_EQ(QvCount2DTriangles(0) + QvCount2DTriangles(1), 0) << c.name;
    }
}

TEST_F(FillTest, TheRampDeviceFillsEightBitScreensWithTheNearestIndex)
{
    OpenScreen(8, false, 5);
    QV_RECT rect{-5, 200, 40, 60};
    ASSERT_TRUE(QvFillPolyRect(nullptr, &rect, kWhite));
    DrawOverlay();
    // The rectangle ends before x = -5 + 40 = 35 and runs past the bottom row, 239, so (34, 200)
    // is its last column and first row.
    const DWORD filled = Pixel(0, 239);
    EXPECT_EQ(Pixel(34, 200), filled);
    EXPECT_NE(Pixel(35, 200), filled);
    EXPECT_NE(Pixel(0, 199), filled);
    EXPECT_GE(filled, 250u) << "white on a grey ramp";
}

TEST_F(FillTest, TheSoftwareClassFillsByTheBlitterOutsideAStage)
{
    OpenScreen(8, false, 6);
    // The copied record points to the same DirectDraw surface, so Pixel() sees what is filled
    // through it.
    QV_SURFACE back = display_->BackSurface;
    // Clipping leaves x 310 to 319 and y 0 to 5, since -4 + 10 = 6 is the first row not filled.
    QV_RECT rect{310, -4, 20, 10};
    ASSERT_TRUE(QvFillRect(&back, &rect, kWhite));
    EXPECT_EQ(QvCount2DTriangles(0), 0);
    EXPECT_EQ(Pixel(319, 0), 255u);
    EXPECT_EQ(Pixel(310, 5), 255u);
    EXPECT_NE(Pixel(309, 0), 255u);
    EXPECT_NE(Pixel(310, 6), 255u);

    QV_RECT onTop{0, 0, 2, 2};
    ASSERT_TRUE(QvFillPolyRect(nullptr, &onTop, kWhite));
    // Counts of 0 in both layers show that the blitter did the work and nothing waits to be drawn.
    EXPECT_EQ(QvCount2DTriangles(1), 0);
    EXPECT_EQ(Pixels(display_->PrimarySurface.lpSurface)[1][1], 255u) << "null means the primary surface";
}

TEST_F(FillTest, AMissingRectangleOrColourIsReportedAndNothingIsQueued)
{
    OpenScreen(16, true, 1);
    QV_RECT rect{0, 0, 4, 4};
    ReportCapture reports;
    EXPECT_FALSE(QvFillPolyRect(nullptr, nullptr, kWhite));
    EXPECT_FALSE(QvFillRect(nullptr, &rect, nullptr));
    EXPECT_TRUE(reports.Has("QvFillPolyRect(): Passed rectangle is NULL"));
    EXPECT_TRUE(reports.Has("QvFillPolyRect(): Passed rgbaColour is NULL"));
    EXPECT_EQ(QvCount2DTriangles(0) + QvCount2DTriangles(1), 0);
}

} // namespace
