/*
 * Sets up one condition in a car's record, runs the car step and checks what the step made of it:
 * visiting order, track blocks, recovery requests, wobble, landing jolts, steering and rolling
 * over. StepOnly runs StepCarDynamics alone for effects visible after a single step, while the
 * fixture's Tick is used where a condition has to develop over time. The state lives in global
 * arrays, so cases call PlaceCar again before changing a record, and values kept outside the car
 * records are reset by hand.
 */
#include "carfixture.h"

#include "engine/3d/tblk.h"
#include "game/car/carbody.h"
#include "game/car/carmaths.h"
#include "game/car/damageparts.h"
#include "game/car/impactdamage.h"
#include "game/fx/crowdsnd.h"
#include "game/testscreen.h"

#include <cmath>
#include <vector>

namespace {

std::vector<int> gVisited;

// Installed as the control hook, so gVisited records the order in which the step reaches the cars.
void NoteVisit(CAR_MECHANICS*, CAR_DYNAMICS* car, int)
{
    gVisited.push_back(car->nSlot);
}

class DynamicsStepTest : public CarFixture {
protected:
    void StepOnly(int cars = 1)
    {
        // Slot numbers in plain order; only the first entries, as many as the count passed, are
        // used.
        std::int16_t order[kMaxCars] = {0, 1, 2, 3, 4, 5, 6, 7};
        StepCarDynamics(gaCarMechanics, gaCarDynamics, order, static_cast<std::int16_t>(cars));
    }
};

TEST_F(DynamicsStepTest, EveryPassVisitsTheSecondCarFirst)
{
    PlaceCar(0);
    PlaceCar(1);
    gpfnProcessCarControls = NoteVisit;
    gVisited.clear();
    StepOnly(2);
    EXPECT_EQ(gVisited, (std::vector<int>{1, 0}));
    gVisited.clear();
    StepOnly(1);
    EXPECT_EQ(gVisited, (std::vector<int>{0}));
}

// The wall lines, scenery and the other car are found through the blocks the step leaves in the
// car's record.
TEST_F(DynamicsStepTest, TheStepFindsTheCarsTrackBlockAndItsNeighbour)
{
    guNumTrackBlocks = 0;
    for (int column = 0; column < 3; ++column) {
        QV_TRACK_BLOCK& block = gTrackBlocks[guNumTrackBlocks++];
        block = QV_TRACK_BLOCK{};
        // The centres lie at x = -464, -400 and -336. The car at -369 is nearest to -400, which is
        // block 1, and only one unit from the midpoint -368 towards block 2.
        block.Centre = QV_VECTOR{(-464 + 64 * column) * kOne, 0, 0};
    }
    RegisterMaterialCleanUp();
    QvInitialiseTrackBlocks();
    PlaceCar(0, 0, QV_VECTOR{-369 * kOne, 2 * kOne, 0});
    StepOnly();
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    EXPECT_EQ(car.nTrackBlock, 1);
    EXPECT_EQ(car.anNeighbourBlock[0], 2) << "the car stands near the next block's edge";
    EXPECT_EQ(car.anNeighbourBlock[1], QV_TRACK_BLOCK_NONE);
    // The blocks are global, so they are removed before another test can find them.
    QvClearTrackBlocks();
}

TEST_F(DynamicsStepTest, NightEventAsksForRecoveryAfterTwelvePlusNineSeconds)
{
    PlaceCar();
    gaCarDynamics[0].nNightEvent = static_cast<std::int16_t>(StepsForSeconds(12 * kOne));
    int steps = 0;
    // 12 + 9 seconds at 25 steps a second make the 525 expected below; the limit of 1000 only
    // stops a loop that gets no request.
    while (!gaCarDynamics[0].boRecoveryRequest && steps < 1000) {
        Tick();
        ++steps;
    }
    EXPECT_EQ(steps, 525);
    EXPECT_EQ(gaCarMechanics[0].boNightRecovery, 1);
}

TEST_F(DynamicsStepTest, TheCrowdCheersOnlyWhileTheStageRuns)
{
    PlaceCar();
    gaCarDynamics[0].nNightEvent = static_cast<std::int16_t>(StepsForSeconds(12 * kOne) - StepsForSeconds(2 * kOne));
    gboCrowdNightSound = false;
    StepOnly();
    EXPECT_FALSE(gboCrowdNightSound) << "no stage is running";
}

// Each wobble step moves the car's shimmer on: its phase tells which cars wobbled.
std::vector<int> WobbledCars(int cars)
{
    std::vector<int> wobbled;
    for (int k = 0; k < cars; ++k) {
        if (gaCarWobble[k].Phase != 0)
            wobbled.push_back(k);
        // Reading also resets, so a call reports only the wobbles since the previous one. The
        // tests use this by calling it once just to discard old state.
        ResetCarWobble(k);
    }
    return wobbled;
}

TEST_F(DynamicsStepTest, AWobblingCarShakesItsShapesByItsPlaceInTheOrder)
{
    PlaceCar(0);
    PlaceCar(1);
    WobbledCars(2);
    StepOnly(2);
    EXPECT_TRUE(WobbledCars(2).empty());
    gaCarDynamics[0].boWobble = 1;
    StepOnly(2);
    EXPECT_EQ(WobbledCars(2), (std::vector<int>{0}));
    // The car's own flag is cleared first, so the bonus bit alone must account for both cars
    // wobbling.
    gaCarDynamics[0].boWobble = 0;
    BonusByte(38) |= 1;
    StepOnly(2);
    EXPECT_EQ(WobbledCars(2), (std::vector<int>{0, 1})) << "the bonus mode wobbles every car";
}

TEST_F(DynamicsStepTest, LandingJoltOnlyForARisingVerticalSpeedOfAnUprightCar)
{
    struct Case {
        std::int32_t rise;
        int upright;
        std::int32_t jolt;
    };
    // A rise of 19660 (0.3) gives half a jolt and 45875 (0.7) a full one. Falling or unchanged
    // speed gives none, and neither does a car that is not upright.
    const Case cases[] = {{45875, 1, kOne}, {-kOne / 2, 1, 0}, {0, 1, 0}, {45875, 0, 0}, {19660, 1, 32767}};
    for (const Case& c : cases) {
        PlaceCar();
        ganImpactJolt[0] = 0;
        CAR_DYNAMICS& car = gaCarDynamics[0];
        car.boLanded = 1;
        // The previous speed is -rise and the current one 0, so the change the step sees is
        // exactly rise.
        car.vPrevVelocity.y = -c.rise;
        car.vVelocity.y = 0;
        gaCarMechanics[0].boUpright = c.upright;
        StepOnly();
        EXPECT_NEAR(ganImpactJolt[0], c.jolt, 2) << c.rise << " " << c.upright;
    }
}

TEST_F(DynamicsStepTest, LyingOnTheRoofStartsTheSettlingHoldButTheNoseDoesNot)
{
    PlaceCar();
    CAR_MECHANICS& mech = gaCarMechanics[0];
    mech.boOnRoof = 1;
    StepOnly();
    EXPECT_EQ(mech.boSettleHold, 1);
    EXPECT_EQ(mech.uRoofCounter, 20);

    PlaceCar();
    mech.boOnNose = 1;
    // The car really stands on its wheels, so the step has to drop the nose flag and clear a
    // counter already under way.
    mech.uNoseCounter = 12;
    StepOnly();
    EXPECT_EQ(mech.boSettleHold, 0);
    EXPECT_EQ(mech.boOnNose, 0);
    EXPECT_EQ(mech.uNoseCounter, 0);
}

TEST_F(DynamicsStepTest, UprightUpToThirtyDegreesOfPitchAndSixtyOfRoll)
{
    struct Case {
        double pitchDegrees, rollDegrees;
        int upright;
    };
    // The cases sit one degree either side of each limit. A roll of 120 degrees has the same sine
    // as 60, so only the negative y of the normal shows that the car is past its side.
    const Case cases[] = {{0, 0, 1}, {29, 0, 1}, {31, 0, 0}, {0, 59, 1}, {0, 61, 0}, {0, 120, 0}};
    for (const Case& c : cases) {
        PlaceCar();
        double pitch = c.pitchDegrees * M_PI / 180;
        double roll = c.rollDegrees * M_PI / 180;
        gaCarDynamics[0].vGroundNormal =
            QV_VECTOR{static_cast<std::int32_t>(std::sin(pitch) * kOne),
                      static_cast<std::int32_t>(std::cos(pitch) * std::cos(roll) * kOne),
                      static_cast<std::int32_t>(std::sin(roll) * kOne)};
        StepOnly();
        EXPECT_EQ(gaCarMechanics[0].boUpright, c.upright) << c.pitchDegrees << " " << c.rollDegrees;
    }
}

TEST_F(DynamicsStepTest, SteeringIsIgnoredWhileTheCarIsAlmostStill)
{
    struct Case {
        std::int32_t speed;
        std::int32_t expectLeft;
    };
    // 0x147 is 327, about 0.005, the lowest speed tested at which steering is kept; one unit less
    // and the step clears the input.
    const Case cases[] = {{0, 0}, {0x146, 0}, {0x147, kOne}};
    for (const Case& c : cases) {
        PlaceCar();
        gaCarDynamics[0].nSpeed = c.speed;
        gaCarMechanics[0].nSteerLeftIn = kOne;
        StepOnly();
        EXPECT_EQ(gaCarMechanics[0].nSteerLeftIn, c.expectLeft) << c.speed;
    }
}

TEST_F(DynamicsStepTest, CarTippedOverOnFlatGroundRolls)
{
    PlaceCar();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    // Turned 70 degrees about its forward row, one side down.
    const double a = 70 * M_PI / 180;
    car.avRow[1] = QV_VECTOR{0, static_cast<std::int32_t>(std::cos(a) * kOne), static_cast<std::int32_t>(std::sin(a) * kOne)};
    // The third row is rebuilt from the other two, so the three stay at right angles after the
    // turn.
    car.avRow[2] = Normalise(Cross(car.avRow[0], car.avRow[1]));
    car.vPosition.y += kOne;
    // The matrix and the box corners are derived from the rows and position, so both must be
    // rewritten after those change, the matrix first.
    WriteMatrixRows(&car.mCar, car.avRow, car.vPosition);
    ComputeCarBoxCorners(&car);
    car.uAirborne = 1;
    int ticks = 0;
    while (!car.boRolling && ticks < 50) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(car.boRolling, 1);
    EXPECT_LT(ticks, 50);
}

TEST_F(DynamicsStepTest, CarOnItsRoofSettlesAndAsksToBePutBack)
{
    PlaceCar();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    // Negating two rows is a half turn about the forward row; negating just one would mirror the
    // car.
    car.avRow[1] = VecNeg(car.avRow[1]);
    car.avRow[2] = VecNeg(car.avRow[2]);
    WriteMatrixRows(&car.mCar, car.avRow, car.vPosition);
    ComputeCarBoxCorners(&car);
    car.boRolling = 1;
    car.anRollRef[1] = -kOne;
    int ticks = 0;
    bool sawHold = false;
    while (!car.boRecoveryRequest && ticks < 200) {
        Tick();
        // Remembered because the hold may already be over when the loop ends.
        sawHold = sawHold || mech.boSettleHold;
        ++ticks;
    }
    EXPECT_TRUE(sawHold);
    EXPECT_EQ(car.boRecoveryRequest, 1);
    EXPECT_LT(ticks, 60);
    // -60000 is about -0.92, so the car lies within some 24 degrees of fully upside down.
    EXPECT_LT(car.avRow[1].y, -60000) << "still on its roof";
}

}  // namespace
