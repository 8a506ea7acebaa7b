// A recorded run as mkdata writes it: a replay file the game accepts, whose scene is the car
// standing on the stage's ground as a stage's start leaves it, and whose frames last the run.
#include "mkdata/recordedrun.h"

#include "engine/3d/ff.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "game/flow/replay.h"
#include "game/flow/trackcams.h"
#include "mkdata/stage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One world unit in 16.16 fixed point, so the tolerance kOne / 10 is 6553 and kOne / 4 is 16384.
constexpr std::int32_t kOne = 65536;

class RecordedRun : public testing::Test {
protected:
    void SetUp() override
    {
        QvBuildTrigTables();
        QvInitialiseHeap(1 << 20);
    }
    // Runs even when an ASSERT has left the test early, so the next SetUp still follows a
    // teardown.
    void TearDown() override { QvCallAllDestructors(); }
};

TEST_F(RecordedRun, TheSceneIsTheCarStandingOnTheStageAndTheFramesLastTheRun)
{
    const mkdata::DemoStageShape& shape = mkdata::DemoStageShapes()[0];
    const CAR_START_SET start = mkdata::DemoStartSet(shape);
    // The legs last 100 and 30 ticks, 130 in all. The first is too long for one frame and takes
    // two; the second, with other controls, takes a third.
    const mkdata::RunLeg legs[] = {{100, true, false, 0}, {30, false, true, mkdata::kSteerLeft}};
    // The 3 is the car type read back from the scene below, and start place 1 is the one the
    // position checks compare with.
    std::vector<std::uint8_t> bytes =
        mkdata::MakeRecordedRun(mkdata::DemoHeightBytes(shape), 3, start.avPosition[1], start.aAngles[1], legs);

    // The block is a view into the vector's own storage, so bytes must not be resized or destroyed
    // while block or scene is in use.
    auto* block = reinterpret_cast<REPLAY_HEADER*>(bytes.data());
    // A wrong size ends the test here, before anything follows the block's pointers.
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), ReplayBlockSize(block->nMaxScenes, block->nMaxFrames))
        << "the game takes a file only at its exact size";
    ReplayFixPointers(block);
    EXPECT_EQ(block->nScenes, 1);
    EXPECT_EQ(block->boPlaying, 0);
    EXPECT_EQ(ReplayCountFrames(block), mkdata::RunTicks(legs));
    EXPECT_EQ(ReplayFrameCounts(block)[0], 3) << "100 ticks in two frames, 30 in one";

    const REPLAY_GAME_STATESAVE* scene = ReplayScene(block, 0);
    CAR_DYNAMICS car;
    CAR_MECHANICS mechanics;
    std::memcpy(&car, scene->aDynamics, sizeof car);
    std::memcpy(&mechanics, scene->aMechanics, sizeof mechanics);
    EXPECT_EQ(car.nCarType, 3);
    EXPECT_EQ(car.nWheelsOnGround, 4) << "let down onto the ground";
    EXPECT_EQ(mechanics.boUpright, 1);
    EXPECT_EQ(mechanics.nGear, 1) << "in first gear, as the start signal leaves a car";
    // Settling may shift the car slightly, so x and z get tolerances, while y need only be below
    // the start height.
    EXPECT_NEAR(car.vPosition.x, start.avPosition[1].x, kOne / 10) << "where it was put";
    EXPECT_NEAR(car.vPosition.z, start.avPosition[1].z, kOne / 4);
    EXPECT_LT(car.vPosition.y, start.avPosition[1].y) << "it has come down onto the ground";
    EXPECT_EQ(scene->aLap[0], 1) << "with the stage's one lap to drive";
    EXPECT_EQ(scene->nEndCountdown, 100);
}

}  // namespace
