/*
 * Checks how the ground heights under a car's corners are worked out from the height data, and
 * what surfaces, soft objects, buckled wheels and the hover bonus do to them. The fixture builds a
 * small square of one surface, loads it as a stage and sets the car's corners over it; a test then
 * runs the update step and reads the car's records. Those records carry the last height and the
 * count of steps over the sea from one update to the next, so the number and order of updates
 * matter. The later tests move the corners off the square to see what is kept.
 */
#include "game/car/groundheights.h"

#include "common/gamedata.h"
#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "heightstage.h"
#include "game/car/surfaces.h"
#include "mkdata/hpc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kOne = mkdata::kHpcOne;
// 0.3 in 16.16 fixed point: 0.3 * 65536 is 19660.8, cut to 19660.
constexpr std::int32_t kSink = 19660;

// A 20 x 20 square at height 2.0 rising 0.5 per unit along x, all of one surface.
class GroundHeightsTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&m_gameData, 0, sizeof(m_gameData));
        m_savedGameData = gpGame_Data;
        gpGame_Data = &m_gameData;
        ClearAllCarRecords();
        m_dyn = &gaCarDynamics[0];
        m_mech = &gaCarMechanics[0];
        // The corners stand in a row at x = 2.0, 3.0 and so on with z at 5.0, over the square. On
        // the slope each therefore has a height of its own, and a mixed-up index shows.
        for (int i = 0; i < kCarCorners; ++i)
            m_dyn->avCorner[i] = QV_VECTOR{(2 + i) * kOne, 0, 5 * kOne};
    }
    void TearDown() override
    {
        m_stage.Leave();
        gpGame_Data = m_savedGameData;
    }

    void LoadSurface(std::int16_t surface, bool sloped = false)
    {
        // Two by two cells of 10.0 make the square. Sloped, a point at x = 3.0 lies at 2.0 + 1.5 =
        // 3.5.
        mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
            0, 0, 2, 2, 10 * kOne,
            [sloped](std::int32_t x, std::int32_t) { return 2 * kOne + (sloped ? x / 2 : 0); },
            [surface](int, int) { return surface; });
        m_bytes = mkdata::HpcBytes(mkdata::HpcBuild(mesh));
        ASSERT_EQ(m_stage.Load(m_bytes), 1);
    }

    GAME_DATA m_gameData;
    GAME_DATA* m_savedGameData = nullptr;
    std::vector<std::uint8_t> m_bytes;
    HeightStage m_stage;
    CAR_DYNAMICS* m_dyn = nullptr;
    CAR_MECHANICS* m_mech = nullptr;
};

TEST_F(GroundHeightsTest, SinkingSurfacesReadLowerAndSnowReadsLevel)
{
    struct Case {
        std::int16_t surface;
        std::int32_t drop;
        bool level;
    };
    const Case cases[] = {
        {DRY_TARMAC, 0, false},        {POWDER_TERRAIN_SNOW_DEEP, kSink, true}, {SNOW_BANK_FRONT, kSink, true},
        {SNOW_BANK_REAR, kSink, true}, {DEEP_WATER, kSink, false},              {STREAM, kSink, false},
        {SEA, kSink, false},
    };
    for (const Case& c : cases) {
        // Each case starts from the fixture's own car, put back as a test of its own would be.
        TearDown();
        SetUp();
        LoadSurface(c.surface, true);
        UpdateWheelGroundHeights(m_dyn, m_mech);
        // Corner 1 is at x = 3.0, so the plane is 3.5 and a sinking surface reads 3.2.
        std::int32_t plane = 2 * kOne + m_dyn->avCorner[1].x / 2;
        EXPECT_NEAR(m_dyn->anGroundHeight[1], plane - c.drop, 4) << c.surface;
        EXPECT_EQ(m_mech->anSurface[1], c.surface);
        // Ground that rises along x has a normal leaning towards negative x. Snow gives a level
        // normal, though its height still follows the slope.
        if (c.level)
            EXPECT_EQ(m_dyn->avCornerNormal[1].x, 0) << c.surface;
        else
            EXPECT_LT(m_dyn->avCornerNormal[1].x, 0) << c.surface;
        EXPECT_EQ(m_dyn->anGroundHeight[5], m_dyn->anGroundHeight[1] - 5 * kOne) << "upper corner over wheel 1";
        m_stage.Leave();
    }
}

TEST_F(GroundHeightsTest, SeaSwallowsTheCarOnTheTwoHundredAndFirstStep)
{
    LoadSurface(SEA);
    for (int step = 1; step <= 200; ++step) {
        UpdateWheelGroundHeights(m_dyn, m_mech);
        ASSERT_EQ(m_dyn->boRecoveryRequest, 0) << step;
    }
    // Each lookup starts again from 2.0, less the sink and 196 for each step counted before this
    // one. On step 200 that is 196 * 199 = 39004, or about 0.6.
    EXPECT_EQ(m_dyn->anGroundHeight[0], 2 * kOne - kSink - 196 * 199);
    UpdateWheelGroundHeights(m_dyn, m_mech);
    EXPECT_EQ(m_dyn->boRecoveryRequest, 1);
}

TEST_F(GroundHeightsTest, SoftObjectLiftsAsADome)
{
    LoadSurface(DRY_TARMAC);
    const std::int32_t depths[] = {0, kOne / 4, kOne / 2, kOne};
    // In 16.16 the lifts are 0.3 for a depth of a quarter and 0.6 for a half. A depth of 1.0 lifts
    // no further than a half does.
    const std::int32_t lifts[] = {0, 19660, 39321, 39321};
    for (int i = 0; i < 4; ++i) {
        m_dyn->aboInSoftObject[i] = 1;
        m_dyn->anSoftDepth[i] = depths[i];
    }
    UpdateWheelGroundHeights(m_dyn, m_mech);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_dyn->anGroundHeight[i], 2 * kOne + lifts[i]) << i;
}

TEST_F(GroundHeightsTest, HoverReadsOneAboveLevelOnGravelAndStillCountsTheSea)
{
    LoadSurface(SEA, true);
    // The bonus array begins at byte 35, so byte 38 is entry 3; bit 1 of it is the hover mode.
    m_gameData.auBonus[38 - 35] = 1 << 1;
    UpdateCornerGroundHeights(m_dyn, m_mech);
    for (int i = 0; i < kCarCorners; ++i) {
        EXPECT_EQ(m_mech->anSurface[i], DRY_GREY_GRAVEL_ROAD);
        EXPECT_EQ(m_dyn->avCornerNormal[i].y, kOne);
        EXPECT_EQ(m_dyn->anSeaCounter[i], kOne);
    }
    // Corner 0 at x = 2.0 has its plane at 3.0. The sea still takes its 0.3 and the hover adds
    // 1.0, which gives 3.7.
    std::int32_t plane = 2 * kOne + m_dyn->avCorner[0].x / 2;
    EXPECT_NEAR(m_dyn->anGroundHeight[0], plane - kSink + kOne, 4);
}

TEST_F(GroundHeightsTest, BuckledWheelLowersOnlyTheWheels)
{
    LoadSurface(DRY_TARMAC);
    // A different buckle for each wheel, 1000 for the first and 2000 for the second, shows a
    // height lowered by the wrong wheel's value.
    for (int w = 0; w < kCarWheels; ++w)
        m_dyn->anBuckle[w][1] = (w + 1) * 1000;
    UpdateCornerGroundHeights(m_dyn, m_mech);
    for (int w = 0; w < kCarWheels; ++w)
        EXPECT_EQ(m_dyn->anGroundHeight[w], 2 * kOne - (w + 1) * 1000);
    EXPECT_EQ(m_dyn->anGroundHeight[4], 2 * kOne);
}

// A point that leaves the height data keeps what it had; a sinking surface does not sink it again.
TEST_F(GroundHeightsTest, OffTheDataKeepsThePreviousAnswerWithoutSinkingAgain)
{
    LoadSurface(DEEP_WATER);
    UpdateWheelGroundHeights(m_dyn, m_mech);
    std::int32_t before = m_dyn->anGroundHeight[0];
    // x = -50.0 is left of the square, where a lookup finds no triangle.
    m_dyn->avCorner[0].x = -50 * kOne;
    // The kept height of 1.7 already contains the sink. Taking it off again would lower the height
    // by 0.3 on each of these steps.
    for (int step = 0; step < 3; ++step) {
        UpdateWheelGroundHeights(m_dyn, m_mech);
        EXPECT_EQ(m_dyn->anGroundHeight[0], before);
        EXPECT_EQ(m_mech->anSurface[0], DEEP_WATER);
    }
}

// A wheel that leaves the height data over the sea keeps its height but goes on counting its steps
// there, so the car is still put back on the two hundred and first.
TEST_F(GroundHeightsTest, OffTheDataOverTheSeaTheCarIsStillPutBack)
{
    LoadSurface(SEA);
    for (int step = 1; step <= 5; ++step)
        UpdateWheelGroundHeights(m_dyn, m_mech);
    const std::int32_t before = m_dyn->anGroundHeight[0];
    for (int i = 0; i < kCarCorners; ++i)
        m_dyn->avCorner[i].x = -50 * kOne;
    // The numbering runs on from the five steps over the sea, because the counter does too: 200
    // steps in all without a request, and the next one raises it.
    for (int step = 6; step <= 200; ++step) {
        UpdateWheelGroundHeights(m_dyn, m_mech);
        ASSERT_EQ(m_dyn->boRecoveryRequest, 0) << step;
    }
    EXPECT_EQ(m_dyn->anGroundHeight[0], before) << "the kept height does not sink again";
    EXPECT_EQ(m_dyn->anSeaCounter[0], 200 * kOne);
    EXPECT_EQ(m_dyn->anSeaCounter[4], 0) << "the upper corners are not looked up upright";
    UpdateWheelGroundHeights(m_dyn, m_mech);
    EXPECT_EQ(m_dyn->boRecoveryRequest, 1);
}

TEST_F(GroundHeightsTest, OffTheDataOverOtherGroundNothingIsCounted)
{
    LoadSurface(STREAM);
    UpdateCornerGroundHeights(m_dyn, m_mech);
    for (int i = 0; i < kCarCorners; ++i)
        m_dyn->avCorner[i].x = -50 * kOne;
    // 300 steps are well past the 201 at which the sea would ask for recovery. A stream sinks the
    // wheels too but must not count.
    for (int step = 0; step < 300; ++step)
        UpdateCornerGroundHeights(m_dyn, m_mech);
    EXPECT_EQ(m_dyn->anSeaCounter[0], 0);
    EXPECT_EQ(m_dyn->boRecoveryRequest, 0);
}

TEST_F(GroundHeightsTest, CameraHeightSinksOnlyOnAFreshAnswer)
{
    LoadSurface(STREAM);
    QV_VECTOR point{kOne, 0, kOne};
    QV_VECTOR normal{};
    std::int16_t cache = -1;
    std::int16_t surface = 0;
    EXPECT_EQ(GetGroundHeightWithSink(&point, &normal, &cache, &surface, 0), 2 * kOne - kSink);
    // Just left of the square nothing is found, so the reference height of 3.0 comes back as it
    // went in, without the 0.3 taken off.
    point.x = -kOne;
    EXPECT_EQ(GetGroundHeightWithSink(&point, &normal, &cache, &surface, 3 * kOne), 3 * kOne);
}

}  // namespace
