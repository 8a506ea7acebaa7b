// The super-special opponents' runs on the stages the game ships: driven as the game plays
// them, from either side of the road, the car stays in its lane, passes the finish flat out and
// then brakes.
#include "mkdata/championship.h"

#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "mkdata/fixed.h"
#include "mkdata/rallystages.h"
#include "mkdata/recordedrun.h"
#include "mkdata/stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Speed over the ground: the vertical part of the velocity is left out, so bumps and slopes do not
// count.
double Speed(const CAR_DYNAMICS& car)
{
    return std::hypot(mkdata::ToDouble(car.vVelocity.x), mkdata::ToDouble(car.vVelocity.z));
}

class OpponentRuns : public testing::Test {
protected:
    // gtest runs this before each test of the fixture, and TearDown afterwards even when an ASSERT
    // has ended the test early.
    void SetUp() override
    {
        QvBuildTrigTables();
        QvInitialiseHeap(1 << 20);
    }
    void TearDown() override { QvCallAllDestructors(); }
};

TEST_F(OpponentRuns, EverySuperSpecialRunPassesTheFinishInItsLaneAndThenBrakes)
{
    int stages = 0;
    for (const mkdata::RallyStage& stage : mkdata::RallyStageShapes(mkdata::StageLengths::Table)) {
        const mkdata::DemoStageShape& shape = stage.shape;
        // The super-special stages are picked out by their zero amplitude; the rest are skipped.
        if (shape.amplitude != 0)
            continue;
        ++stages;
        const CAR_START_SET start = mkdata::DemoStartSet(shape);
        const double finishZ = mkdata::ToDouble(mkdata::MakeDemoMarkers(shape).back().nZ);
        for (int side = 0; side < 2; ++side) {
            const std::string where = mkdata::DemoStageBase(shape) + (side == 1 ? " from the right" : " from the left");
            // Worked out separately for the two sides, since they start from different positions
            // and angles.
            const int accelerate = mkdata::OpponentAccelerateTicks(shape, start.avPosition[side], start.aAngles[side]);
            ASSERT_GT(accelerate, 0) << where;
            // Two legs follow one another: accelerating for the ticks just found, then braking for
            // the fixed number.
            const mkdata::RunLeg legs[] = {{accelerate, true, false, 0},
                                           {mkdata::kOpponentRunTicks[0], false, true, 0}};
            int tick = 0;
            CAR_DYNAMICS atBraking{};
            CAR_DYNAMICS last{};
            double widest = 0.0;
            mkdata::DriveRecordedRun(mkdata::DemoHeightBytes(shape), GAME_DATA{}, false, 0, start.avPosition[side],
                                     start.aAngles[side], legs, [&](const CAR_DYNAMICS& car, const CAR_MECHANICS&) {
                                         // The count is raised before it is compared, so with 300
                                         // ticks of accelerating the state is kept at the 300th
                                         // call, the last one before the brakes.
                                         if (++tick == accelerate)
                                             atBraking = car;
                                         // Drift is the distance in x from the start, which
                                         // measures lane keeping because the run goes along z. The
                                         // widest value over the whole run counts, braking
                                         // included.
                                         const double drift = mkdata::ToDouble(car.vPosition.x) -
                                                              mkdata::ToDouble(start.avPosition[side].x);
                                         widest = std::max(widest, std::abs(drift));
                                         last = car;
                                         return true;
                                     });
            EXPECT_GT(mkdata::ToDouble(atBraking.vPosition.z), finishZ) << where << ": past the finish before it brakes";
            EXPECT_LT(widest, 1.5) << where << ": in its own lane all the way";
            // Being a little slower is not enough: a car that begins braking at 40 must end below
            // 20.
            EXPECT_LT(Speed(last), Speed(atBraking) / 2) << where << ": slowing down after the finish";
        }
    }
    // Without this count the test would pass unnoticed if the filter above matched no stage at
    // all.
    EXPECT_EQ(stages, 4 + 3) << "the rallies' four super-special stages and the secret rally's three";
}

}  // namespace
