// A generated stage rendered headless from a fixed camera, presented, dumped to a BMP and
// sampled where the sky, the road, the scenery, the car, the fog and a blit must show.
#include "frame_pixels.h"
#include "generated_stage.h"
#include "engine/sys/text.h"
#include "host/backend/headless.h"
#include "mkdata/fon.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using frame_pixels::At;
using frame_pixels::CountIn;
using frame_pixels::Rgb;

int DistanceToFog(const Rgb& c)
{
    return std::abs(c.r - generated_stage::kFogColour[0]) + std::abs(c.g - generated_stage::kFogColour[1]) +
           std::abs(c.b - generated_stage::kFogColour[2]);
}

class StageDump : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.Open()) << stage.failed; }
    void TearDown() override { stage.Close(); }

    TempHome home;
    generated_stage::Stage stage;
};

TEST_F(StageDump, OneFrameShowsSkyRoadSceneryCarFogAndABlit)
{
    QV_TEXTURE* sign = QvFindTexture("SIGN");
    ASSERT_NE(sign, nullptr);
    const QV_BLIT_RECT source{0, 0, 16, 16};
    const QV_BLIT_RECT destination{16, 400, 64, 64};
    const std::uint8_t magenta[4] = {255, 0, 255, 255};
    QvPolyAlphaBlit(&source, &destination, sign, magenta, BLIT_TO_FRONT, 0, -1, -1, -1, nullptr, 0);
    EXPECT_EQ(QvRequestPixelRead(40, 440), 0x02010102u);

    stage.RenderFrame();

    const HostFrame& frame = HeadlessLastFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    const std::string dump = home.Make("dumps/stage.bmp");
    ASSERT_TRUE(HostWriteBmp(dump, frame));
    if (const char* keep = std::getenv("QV_KEEP_STAGE_DUMP"))
        HostWriteBmp(keep, frame);
    std::FILE* file = std::fopen(dump.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 0, SEEK_END);
    EXPECT_EQ(std::ftell(file), 54 + 640 * 480 * 3);
    std::fclose(file);

    // Sky: the top row is the horizon model's sky, blue above all, all along it.
    for (int x = 0; x < 640; x += 16) {
        const Rgb c = At(frame, x, 0);
        EXPECT_GT(c.b, c.r + 32) << x;
        EXPECT_GT(c.b, c.g) << x;
    }
    // Road under the camera: the track's warm ambient colour on its gravel.
    const Rgb road = At(frame, 320, 460);
    EXPECT_GT(road.r, road.g);
    EXPECT_GT(road.g, road.b + 16);
    // Fog: far down the road the ground has turned most of the way to the fog colour, and it is
    // still the warm ground, not the sky.
    const Rgb farRoad = At(frame, 320, 255);
    EXPECT_GT(farRoad.r, farRoad.b);
    EXPECT_LT(DistanceToFog(farRoad), DistanceToFog(road) / 2);
    // The car ahead, side on: its red paint, far redder than the warm road around it, and its
    // black tyres under it.
    EXPECT_GE(CountIn(frame, 300, 280, 40, 24, [](const Rgb& c) { return c.r > 3 * c.g && c.r > 3 * c.b; }), 100);
    EXPECT_GE(CountIn(frame, 270, 280, 100, 28, [](const Rgb& c) { return std::max({c.r, c.g, c.b}) < 64; }), 10);
    // The sign post to the left of the road: the scenery's green ambient colour.
    EXPECT_GE(CountIn(frame, 40, 245, 60, 35, [](const Rgb& c) { return c.g > c.r + 40 && c.g > c.b + 40; }), 10);
    // The blit over everything: the sign's check tinted magenta.
    const Rgb blit = At(frame, 40, 440);
    EXPECT_GT(blit.r, 2 * blit.g + 16);
    EXPECT_GT(blit.b, 2 * blit.g + 16);
    // The present served the pixel request: the blit's colour, one frame later.
    const std::uint32_t read = QvRequestPixelRead(40, 440);
    EXPECT_NEAR(static_cast<int>(read & 0xFF), blit.r, 8);
    EXPECT_NEAR(static_cast<int>(read >> 16 & 0xFF), blit.b, 8);
}

// Text printed onto the back surface before the 3D frame, as the stage clock is, shows over the
// sky that the frame then draws: a font made with the 3D device set up prints in polygon blits.
TEST_F(StageDump, TextPrintedBeforeTheFrameShowsOverIt)
{
    ASSERT_NE(QvInitialiseFonts(1), 0);
    const std::vector<std::uint8_t> file = mkdata::MakeDemoFont(2, 1, PALETTEENTRY{255, 255, 255, 0});
    QV_FONT* font = QvCreateFont(file.data(), static_cast<DWORD>(file.size()), 0);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->pTexture, nullptr);
    QvPrintText(300, 20, "8888", font, &d2d->BackSurface, nullptr, 0x11);

    stage.RenderFrame();

    const HostFrame& frame = HeadlessLastFrame();
    EXPECT_GE(CountIn(frame, 300, 20, 60, 14, [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 40);
    EXPECT_EQ(CountIn(frame, 400, 20, 60, 14, [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 0);
}

}  // namespace
