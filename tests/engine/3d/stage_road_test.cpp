// The road painted on the generated track's blocks lies where its plan puts it: seen from above,
// the ground's points on the centre line and just inside the edges show the road, and the points
// just outside show grass, along a tight S-bend that crosses many blocks in both directions.
#include "frame_pixels.h"
#include "generated_stage.h"
#include "engine/3d/matrixop.h"
#include "host/backend/headless.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using frame_pixels::At;
using frame_pixels::Rgb;

constexpr double kHalfWidth = 5.0;
constexpr double kMargin = 1.2;

double SBend(double z)
{
    return 45.0 + 12.0 * std::sin(z * 2.0 * 3.14159265358979 / 60.0);
}

class StageRoad : public testing::Test {
protected:
    void SetUp() override
    {
        stage.road = generated_stage::GentleRoad();
        stage.road.centreX = SBend;
        stage.road.halfWidth = kHalfWidth;
        ASSERT_TRUE(stage.Open()) << stage.failed;
        // Unfogged, so that the colours keep their hues far off, and the car out of the way.
        QvDisableFog();
        const QV_VECTOR away{500 * generated_stage::kOne, 0, 500 * generated_stage::kOne};
        QvSetActorPosition(stage.car, &away);
    }
    void TearDown() override { stage.Close(); }

    TempHome home;
    generated_stage::Stage stage;
};

TEST_F(StageRoad, ThePaintedRoadFollowsItsCentreLineAcrossTheBlocks)
{
    const QV_VECTOR eye{45 * generated_stage::kOne, 40 * generated_stage::kOne, -10 * generated_stage::kOne};
    const QV_ANGLES down{640, 0, 0, 0};
    QvSetActorPosition(stage.camera, &eye);
    QvSetActorRotation(stage.camera, &down);
    stage.RenderFrame();
    const HostFrame& frame = HeadlessLastFrame();

    // Gravel in the track's warm light is redder than it is green; grass is greener.
    auto look = [&](double x, double z, bool road, int& seen) {
        const QV_VECTOR point{static_cast<std::int32_t>(x * generated_stage::kOne), 0,
                              static_cast<std::int32_t>(z * generated_stage::kOne)};
        std::int32_t screen[2];
        QvProjectPointToScreen(screen, &point, stage.camera);
        // The projection leaves out the viewport, whose clip height is the width's share of the
        // height.
        const int sx = screen[0] >> 16;
        const int sy = frame.height / 2 + ((screen[1] >> 16) - frame.height / 2) * frame.height / frame.width;
        if (sx < 0 || sx >= frame.width || sy < 0 || sy >= frame.height)
            return;
        ++seen;
        const Rgb c = At(frame, sx, sy);
        if (road)
            EXPECT_GT(c.r, c.g) << "road at x " << x << " z " << z << " is " << c.r << "," << c.g << "," << c.b;
        else
            EXPECT_GT(c.g, c.r) << "grass at x " << x << " z " << z << " is " << c.r << "," << c.g << "," << c.b;
    };
    int seen = 0;
    for (double z = 2.0; z < 70.0; z += 1.3) {
        const double centre = SBend(z);
        look(centre, z, true, seen);
        for (const double side : {-1.0, 1.0}) {
            look(centre + side * (kHalfWidth - kMargin), z, true, seen);
            look(centre + side * (kHalfWidth + 0.8 + kMargin), z, false, seen);
        }
    }
    EXPECT_GT(seen, 200);
}

}  // namespace
