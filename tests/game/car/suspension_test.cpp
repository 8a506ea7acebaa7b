/*
 * Drives the suspension, wheel rotation and body sway updates one step at a time and checks the
 * state they leave in the car's records. Each test places car 0 through the fixture, writes the
 * few fields it is about, then runs the update and reads the result. UpdateSuspension and
 * UpdateBodySway take no arguments and work on the current car, so Current() has to come before
 * them; UpdateWheelRotation is handed its car directly. Lengths and loads are 16.16 fixed point.
 */
#include "carfixture.h"

#include "game/car/carmaths.h"
#include "game/car/suspension.h"
#include "game/flow/gamecam.h"

#include <cmath>

namespace {

class SuspensionTest : public CarFixture {
protected:
    void Current()
    {
        SetCurrentCar(&gaCarDynamics[0], &gaCarMechanics[0]);
    }
    // The ground raised under wheel 0 so that it is pressed 0.04 into it.
    void PressWheelZero()
    {
        // 0.04 * 65536 is 2621.44, hence 2621. The height is taken from the corner's present
        // position, so the depth is the same at each call.
        gaCarDynamics[0].anGroundHeight[0] = gaCarDynamics[0].avCorner[0].y + 2621;
    }
};

TEST_F(SuspensionTest, TravelFollowsTheGroundUpToItsLimitExceptWithTheStiffChoice)
{
    struct Case {
        std::uint8_t choice;
        std::int32_t travelAfterTenSteps;
    };
    // With choice 0 the travel comes to the full 2621 the ground is raised by; with choice 2 it
    // stays at zero, yet wheel 0 must still take more load than wheel 1.
    const Case cases[] = {{0, 2621}, {2, 0}};
    for (const Case& c : cases) {
        // The choice is stored before PlaceCar so that it is already in force when the car is set
        // up.
        PlayerByte(0, 103) = c.choice;
        PlaceCar();
        Current();
        for (int step = 0; step < 10; ++step) {
            PressWheelZero();
            UpdateSuspension();
        }
        EXPECT_NEAR(gaCarDynamics[0].anSuspTravel[0], c.travelAfterTenSteps, 4) << int(c.choice);
        EXPECT_GT(gaCarDynamics[0].anLoadTransfer[0], gaCarDynamics[0].anLoadTransfer[1]) << int(c.choice);
    }
}

TEST_F(SuspensionTest, TiltedFarFromTheGroundTheTravelRelaxes)
{
    PlaceCar();
    Current();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    car.anSuspTravel[0] = 3276;
    const double a = 40 * M_PI / 180;
    // A unit normal leaning 40 degrees, about (0, 0.766, 0.643). The travel set above must then
    // shrink by exactly one nTravelRate in the step, and the load transfer must be zero at all
    // four wheels.
    car.vGroundNormal = QV_VECTOR{0, static_cast<std::int32_t>(std::cos(a) * kOne), static_cast<std::int32_t>(std::sin(a) * kOne)};
    UpdateSuspension();
    EXPECT_EQ(car.anSuspTravel[0], 3276 - gaCarMechanics[0].nTravelRate);
    for (std::int32_t factor : car.anLoadTransfer)
        EXPECT_EQ(factor, 0);
}

TEST_F(SuspensionTest, BumpWaveRunsOutWithinEightStepsOffTheBumpySurface)
{
    PlaceCar();
    Current();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    mech.boUpright = 1;
    car.nSpeed = kOne;
    for (int w = 0; w < 4; ++w)
        mech.anSurface[w] = COBBLE_STONES;
    UpdateSuspension();
    EXPECT_NE(car.anBumpPhase[0], 0);
    for (int w = 0; w < 4; ++w)
        mech.anSurface[w] = DRY_TARMAC;
    int steps = 0;
    // The cap of 20 makes a wave that fails to run out end in a failed check instead of an endless
    // loop.
    while (car.anBumpPhase[0] != 0 && steps < 20) {
        UpdateSuspension();
        ++steps;
    }
    EXPECT_LE(steps, 8);
    std::int32_t kept = car.anBumpOffset[0];
    UpdateSuspension();
    EXPECT_EQ(car.anBumpOffset[0], kept) << "the last offset stays once the wave has run out";
}

TEST_F(SuspensionTest, WheelSpinTurnsTheDrawnWheelAtMostARadianAStep)
{
    PlaceCar();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    mech.anSpin[0] = 2 * kOne;
    mech.anSpin[1] = -2 * kOne;
    mech.anSpin[2] = kOne / 2;
    UpdateWheelRotation(&car, &mech);
    // The angle turns against the sign of the spin. 651 is a radian when a full turn is 4096 units
    // (4096 / 2 pi = 651.9, truncated), so a spin of 2.0 is held to 651 and a spin of 0.5 gives
    // 325.
    EXPECT_EQ(car.anWheelSpinAngle[0], -651);
    EXPECT_EQ(car.anWheelSpinAngle[1], 651);
    EXPECT_EQ(car.anWheelSpinAngle[2], -325);
}

TEST_F(SuspensionTest, BuckledWheelSwingsItsGroundHeight)
{
    PlaceCar();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    gaDamage[0].DamageLevel[WHEEL_2] = kOne / 2;
    mech.anSpin[2] = kOne;
    std::int32_t low = 0;
    std::int32_t high = 0;
    // At one radian a step, 20 steps make a little over three turns, enough for the sampled
    // heights to come close to both peaks. Half damage peaks near 0.02 units (1310), and undamaged
    // wheel 0 must stay flat.
    for (int step = 0; step < 20; ++step) {
        UpdateWheelRotation(&car, &mech);
        low = std::min(low, car.anBuckle[2][1]);
        high = std::max(high, car.anBuckle[2][1]);
        EXPECT_EQ(car.anBuckle[0][1], 0);
    }
    EXPECT_NEAR(high, 1310, 20);
    EXPECT_NEAR(low, -1310, 20);
}

TEST_F(SuspensionTest, AStillCarsSwayDecaysAndAHardStopLoadsTheFront)
{
    PlaceCar();
    Current();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    mech.boUpright = 1;
    car.nWheelsOnGround = 4;
    car.boAtRest = 1;
    mech.vSway = QV_VECTOR{2000, 0, 0};
    UpdateBodySway();
    EXPECT_LT(mech.vSway.x, 2000);
    EXPECT_GT(mech.vSway.x, 0);

    car.boAtRest = 0;
    // Both sway vectors are cleared so that nothing of the first half carries over into the
    // braking steps.
    mech.vSway = mech.vSway2 = QV_VECTOR{0, 0, 0};
    // A whole unit of forward speed is lost between the two velocities. Points 0 and 2 stand for
    // front and rear, compared with an even share of a quarter of the mass.
    car.vPrevVelocity = QV_VECTOR{kOne, 0, 0};
    car.vVelocity = QV_VECTOR{0, 0, 0};
    for (int step = 0; step < 10; ++step)
        UpdateBodySway();
    EXPECT_GT(car.anPointLoad[0], car.nMass / 4);
    EXPECT_LT(car.anPointLoad[2], car.nMass / 4);
    for (std::int32_t h : mech.anSwayWheelHeight)
        EXPECT_LE(std::abs(h), kOne / 4);
}

// A hovering car starts half a unit low and rises to its bob over 57 steps, but not while its
// player's camera shows the random shot that waits for the start.
TEST_F(SuspensionTest, AHoveringCarRisesOnlyOnceTheStartsShotIsOver)
{
    struct Case {
        int cameraKind;
        bool rises;
    };
    const Case cases[] = {{kCameraKindRandom, false}, {kCameraKindNearChase, true}, {kCameraKindBlend, true}};
    BonusByte(38) |= 1 << 1;
    for (const Case& c : cases) {
        // Placing the car again for each case puts it back at half a unit low, which the assertion
        // confirms before the steps are run.
        PlaceCar();
        Current();
        CAR_DYNAMICS& car = gaCarDynamics[0];
        ASSERT_EQ(car.anBumpOffset[0], -kOne / 2);
        gDisplayedCamera[0].nKind = c.cameraKind;
        for (int step = 0; step < 57; ++step)
            UpdateSuspension();
        if (c.rises) {
            EXPECT_GE(car.anBumpOffset[0], 0) << c.cameraKind;
        } else {
            EXPECT_EQ(car.anBumpOffset[0], -kOne / 2) << c.cameraKind;
            EXPECT_EQ(car.anBumpPhase[0], 0) << c.cameraKind;
        }
    }
    // The displayed camera is a global, so it is cleared for the tests that follow.
    gDisplayedCamera[0] = {};
}

}  // namespace
