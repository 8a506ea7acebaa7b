#include "engine/sys/framecount.h"

#include "engine/3d/device_fixture.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/display_fixture.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/texmaker.h"
#include "host/win32/clock.h"
#include "host/win32/registry.h"
#include "mkdata/bmp.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts 51 frames, the clock moving on by the step after each of the first 50: the figure stands
// until the 51st ends the computation.
void CountFiftyOneFrames(std::int64_t stepNanoseconds)
{
    const float before = QvGetFps();
    for (int frame = 1; frame < 51; ++frame) {
        QvCountFrame();
        EXPECT_EQ(QvGetFps(), before) << frame;
        HostSetVirtualClock(HostClockNanoseconds() + stepNanoseconds);
    }
    QvCountFrame();
}

TEST(FrameCounter, ComputesOnceEveryFiftyOneFrames)
{
    if (!HostClockIsVirtual())
        GTEST_SKIP() << "needs the headless clock";
    constexpr std::int64_t kTenMilliseconds = 10000000;
    // The counter counts the whole run in computations of 51 frames, and the run's tests leave it
    // between two: 51 frames with no time passed end one there and keep the figure the run has.
    for (int frame = 0; frame < 51; ++frame)
        QvCountFrame();
    CountFiftyOneFrames(kTenMilliseconds);
    EXPECT_FLOAT_EQ(QvGetFps(), 102.0f) << "51 frames in half a second";
    CountFiftyOneFrames(2 * kTenMilliseconds);
    EXPECT_FLOAT_EQ(QvGetFps(), 51.0f) << "51 frames in one second";
    for (int frame = 1; frame <= 51; ++frame)
        QvCountFrame();
    EXPECT_FLOAT_EQ(QvGetFps(), 51.0f) << "no time passed: the last figure stands";
}

class FrameCounterDevice : public DeviceTest {
protected:
    // One displayed frame in which the device draws the triangles of a list.
    static void Frame(DWORD triangles)
    {
        std::vector<D3DTLVERTEX> vertices(3 * triangles, D3DTLVERTEX{});
        for (std::size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = {static_cast<float>(i % 3 == 1 ? 8 : 0), static_cast<float>(i % 3 == 2 ? 8 : 0), 0.5f,
                           1.0f, 0xFFFFFFFF, 0, 0, 0};
        ASSERT_EQ(d3d->lpD3DDevice2->BeginScene(), D3D_OK);
        ASSERT_EQ(d3d->lpD3DDevice2->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, vertices.data(),
                                                   static_cast<DWORD>(vertices.size()), 0),
                  D3D_OK);
        ASSERT_EQ(d3d->lpD3DDevice2->EndScene(), D3D_OK);
        QvCountFrame();
    }
};

// The triangles and vertices the device drew over the 51 frames of a computation, a frame; the
// figures stand between computations.
TEST_F(FrameCounterDevice, TakesTheTrianglesAFrameFromTheDevicesStatistics)
{
    OpenDisplay(16, true, true, 0);
    QvInit3D();
    for (int frame = 0; frame < 51; ++frame)
        Frame(frame < 25 ? 3 : 1);
    EXPECT_FLOAT_EQ(QvGetPolygonsPerFrame(), 101.0f / 51.0f);
    EXPECT_FLOAT_EQ(QvGetVerticesPerFrame(), 303.0f / 51.0f);
    for (int frame = 0; frame < 50; ++frame)
        Frame(2);
    EXPECT_FLOAT_EQ(QvGetPolygonsPerFrame(), 101.0f / 51.0f) << "no computation yet";
    Frame(2);
    EXPECT_FLOAT_EQ(QvGetPolygonsPerFrame(), 2.0f) << "only what was drawn since the last computation";
    EXPECT_FLOAT_EQ(QvGetVerticesPerFrame(), 6.0f);
}

class FpsOverlay : public DisplayTest {
protected:
    void TearDown() override
    {
        gFarClipDistance = savedFar_;
        gnObjectClipDistance = savedObject_;
        DisplayTest::TearDown();
    }

    std::vector<std::vector<DWORD>> Drawn(const std::function<void()>& draw)
    {
        QvClearSurface(&d2d->BackSurface);
        draw();
        return Pixels(&d2d->BackSurface, 0, 0, 640, 90);
    }

    std::int32_t savedFar_ = gFarClipDistance;
    std::int32_t savedObject_ = gnObjectClipDistance;
};

// The figures truncated and the clip distances in whole units, line by line as the large debug
// text draws them.
TEST_F(FpsOverlay, ShowsTheFiguresAndTheClipDistancesInWhiteLargeText)
{
    Open(16);
    gFarClipDistance = (1000 << 16) + 0xFFFF;
    gnObjectClipDistance = (250 << 16) + 0x8000;
    const auto overlay = Drawn(QvDrawFpsOverlay);
    // The figures are those of the frames counted so far in the run.
    const std::string fps = "FPS: " + std::to_string(static_cast<int>(QvGetFps()));
    const std::string polys = "POLYS: " + std::to_string(static_cast<int>(QvGetPolygonsPerFrame()));
    const auto expected = Drawn([&] {
        QvDebugTextLarge(fps.c_str(), 10, 5, 0xFFFFFF);
        QvDebugTextLarge(polys.c_str(), 10, 20, 0xFFFFFF);
        QvDebugTextLarge("TRACK CLIP DISTANCE: 1000", 10, 35, 0xFFFFFF);
        QvDebugTextLarge("OBJECT CLIP DISTANCE: 250", 10, 50, 0xFFFFFF);
    });
    EXPECT_EQ(overlay, expected);
    const auto other = Drawn([&] {
        QvDebugTextLarge(fps.c_str(), 10, 5, 0xFFFFFF);
        QvDebugTextLarge(polys.c_str(), 10, 20, 0xFFFFFF);
        QvDebugTextLarge("TRACK CLIP DISTANCE: 1001", 10, 35, 0xFFFFFF);
        QvDebugTextLarge("OBJECT CLIP DISTANCE: 250", 10, 50, 0xFFFFFF);
    });
    EXPECT_NE(overlay, other) << "a digit changed shows";
    EXPECT_EQ(overlay[8][10], 0xFFFFu) << "the F's stem in white";
}

class FpsImage : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        QvInitialiseTempHeap(1u << 20);
        home_.Write(kRegistryFileName, "CDPath = d:\\\n");
        home_.Write("d/game/objects/cars/kestra.c3d", "car");
        QvSetCDPath("d:\\game");
    }

    TempHome home_;
};

TEST_F(FpsImage, IsLoadedFromTheCDPathAsATexture)
{
    OpenDisplay(16, true, true, 0);
    QvInit3D();
    const std::vector<std::uint8_t> image =
        mkdata::MakeBmp(4, 4, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}}, std::vector<std::uint8_t>(16, 1));
    std::ofstream(home_.Make("d/game/images/fps2.bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ReportCapture output;
    QV_TEXTURE* texture = QvLoadFpsImage();
    ASSERT_NE(texture, nullptr) << output.Text();
    EXPECT_EQ(d3d->Textures[texture->nSlot], texture);
    EXPECT_TRUE(output.Has("loading the fps image"));
}

TEST_F(FpsImage, AMissingImageGivesNone)
{
    OpenDisplay(16, true, true, 0);
    QvInit3D();
    ReportCapture output;
    EXPECT_EQ(QvLoadFpsImage(), nullptr);
    EXPECT_TRUE(output.Has("loading the fps image"));
    EXPECT_TRUE(output.Has("fps2.bmp")) << output.Text();
}

}  // namespace
