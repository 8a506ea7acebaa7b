// The generated stage drawn with the device's default culling: the faces the generators wind
// towards the viewer are drawn, the ones turned away are not, and the view culling of the track
// blocks keeps the ground around the camera.
#include "frame_pixels.h"
#include "generated_stage.h"
#include "host/backend/headless.h"
#include "mkdata/bmp.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using frame_pixels::At;
using frame_pixels::CountIn;
using frame_pixels::Rgb;

// The generated box's coloured faces come out near black in this unlit scene; nothing else
// in the frame (sky, horizon, ground) is that dark.
bool Dark(const Rgb& c)
{
    return std::max({c.r, c.g, c.b}) < 48;
}

class StageCulling : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.Open()) << stage.failed; }
    void TearDown() override { stage.Close(); }

    void LookFrom(double x, double y, double z)
    {
        const QV_VECTOR eye{static_cast<std::int32_t>(x * generated_stage::kOne),
                            static_cast<std::int32_t>(y * generated_stage::kOne),
                            static_cast<std::int32_t>(z * generated_stage::kOne)};
        QvSetActorPosition(stage.camera, &eye);
    }

    const HostFrame& Render()
    {
        stage.RenderFrame();
        return HeadlessLastFrame();
    }

    // A scenery box of half size 3 standing at (20, 3, 90), coloured or with the given picture.
    QV_ACTOR* PlaceBox(const C3dTextureSpec& picture)
    {
        constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
        constexpr std::int32_t kHalf = 3 * generated_stage::kOne;
        C3dModelSpec spec;
        if (!picture.data.empty())
            spec.textures.push_back(picture);
        spec.shapes.push_back(
            MakeC3dBox("CUBE", QV_VECTOR{kHalf, kHalf, kHalf}, spec.textures.empty() ? -1 : 0, kWhite));
        C3dObjectSpec object;
        object.matrix = C3dPlacement(0, 0, 0);
        object.id = kC3dSceneryPostId;
        object.levels = {0};
        spec.objects.push_back(object);
        QV_ACTOR* box = stage.LoadModel(spec, QV_C3D_SCENERY);
        if (box == nullptr)
            return nullptr;
        const QV_VECTOR place{20 * generated_stage::kOne, 3 * generated_stage::kOne, 90 * generated_stage::kOne};
        QvSetActorPosition(box, &place);
        QvUpdateActorAndAncestors(box);
        QvAddActorToTrackBlock(box);
        return box;
    }

    TempHome home;
    generated_stage::Stage stage;
};

// Standing inside the horizon ring, the band between the far ground and the top of the ring is
// the ring, not the cleared background above it.
TEST_F(StageCulling, TheHorizonRingIsSeenFromItsCentre)
{
    const HostFrame& frame = Render();
    const Rgb background = At(frame, 0, 0);
    const int differs = CountIn(frame, 0, 224, 640, 12, [&](const Rgb& c) {
        return std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 24;
    });
    EXPECT_GT(differs, 640 * 12 * 9 / 10);
}

// A generated box loaded as scenery near the far end of the grid: from outside its near side
// fills the middle of the screen; from inside every face turns its back to the camera and the
// view passes through to the ground and the horizon.
TEST_F(StageCulling, ABoxShowsItsOutsideAndHidesItsInside)
{
    ASSERT_NE(PlaceBox({}), nullptr);

    LookFrom(20, 3, 78);
    EXPECT_GT(CountIn(Render(), 270, 190, 100, 100, Dark), 100 * 100 * 9 / 10);

    LookFrom(20, 3, 90);
    EXPECT_EQ(CountIn(Render(), 0, 0, 640, 480, Dark), 0);
}

// A box's sides show its picture the right way round from outside: the picture's left half (red)
// on the left, seen square on from the front and from the side.
TEST_F(StageCulling, ABoxShowsItsPictureTheRightWayRound)
{
    std::vector<PALETTEENTRY> palette(256, PALETTEENTRY{0, 0, 0, 0});
    palette[1] = {255, 0, 0, 0};
    palette[2] = {0, 255, 0, 0};
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(x < 8 ? 1 : 2);
    ASSERT_NE(PlaceBox({"HALVES", mkdata::MakeBmp(16, 16, 8, palette, pixels)}), nullptr);
    auto red = [](const Rgb& c) { return c.r > c.g; };
    auto green = [](const Rgb& c) { return c.g > c.r; };
    const QV_ANGLES facingMinusX{0, 3072, 0, 0};
    for (const bool side : {false, true}) {
        SCOPED_TRACE(side ? "from +x" : "from -z");
        if (side) {
            LookFrom(32, 3, 90);
            QvSetActorRotation(stage.camera, &facingMinusX);
        } else {
            LookFrom(20, 3, 78);
        }
        const HostFrame& frame = Render();
        EXPECT_GT(CountIn(frame, 280, 220, 30, 40, red), 30 * 40 * 9 / 10);
        EXPECT_GT(CountIn(frame, 330, 220, 30, 40, green), 30 * 40 * 9 / 10);
    }
}

// With view culling on, the frame is the one drawn with every block: the blocks the view
// reaches, the ground under and beside the camera among them, are all in the visible set.
TEST_F(StageCulling, ViewCullingKeepsEveryBlockTheViewReaches)
{
    LookFrom(45, 4, 4);
    QvSetAllTrackBlocksVisible(0);
    const std::vector<std::uint32_t> culled = Render().pixels;
    EXPECT_LT(guNumVisibleTrackBlocks, generated_stage::kColumns * generated_stage::kRows);
    QvSetAllTrackBlocksVisible(1);
    const HostFrame& everyBlock = Render();
    EXPECT_EQ(CountIn(everyBlock, 0, 400, 640, 80, [](const Rgb& c) { return c.r > c.b + 16; }), 640 * 80);
    EXPECT_TRUE(culled == everyBlock.pixels);
}

}  // namespace
