/*
 * Runs single dynamics steps on car 0 and checks the contact forces, speeds and wheel directions
 * that come out. Each test picks the ground or the bonuses, places the car, overwrites some of its
 * motion and then calls StepOnly. That order matters, since placing the car afterwards would set
 * up again what the test had written. Several of the expected forces rest on the tarmac row of the
 * surface tables, which are checked in their own tests.
 */
#include "carfixture.h"

#include "game/car/carmaths.h"
#include "game/hud/credits.h"

#include <cstdlib>

namespace {

class TyresTest : public CarFixture {
protected:
    void StepOnly()
    {
        // The order list names the cars to step by index; one entry of 0 steps car 0 alone.
        std::int16_t order[1] = {0};
        StepCarDynamics(gaCarMechanics, gaCarDynamics, order, 1);
    }
};

// On dry tarmac (static along 0.24, across 0.2, sideways factor 3.0) with a tyre that loses
// nothing there, a wheel sliding sideways carries 0.6 L and one skidding along carries 0.2 L.
TEST_F(TyresTest, SlidingWheelsCarryTheirSlidingForce)
{
    struct Case {
        const char* what;
        QV_VECTOR velocity;
        std::int32_t gripShare;  // of the across grip 0.2 L
    };
    // The share multiplies the across grip of 0.2 L: 3.0 gives 0.6 L for the sideways slide and
    // 1.0 gives 0.2 L for the skid along.
    const Case cases[] = {
        {"sliding sideways", {0, 0, 2 * kOne}, 3 * kOne},
        {"skidding along on locked wheels", {2 * kOne, 0, 0}, kOne},
    };
    for (const Case& c : cases) {
        PlaceCar(0, 0);
        // The expected forces hold for tyre 0, whose tarmac entries are zero; another tyre would
        // lose some grip and miss them.
        ASSERT_EQ(gaCarDynamics[0].nTyreType, 0);
        gaCarDynamics[0].vVelocity = c.velocity;
        gaCarDynamics[0].nSpeed = 2 * kOne;
        StepOnly();
        const CAR_DYNAMICS& car = gaCarDynamics[0];
        const CAR_MECHANICS& mech = gaCarMechanics[0];
        ASSERT_EQ(car.aboWheelOnGround[0], 1) << c.what;
        std::int32_t expected = QvFixedMul(mech.anGripAcross[0], c.gripShare);
        // One per cent plus two units of slack absorbs the fixed-point rounding.
        EXPECT_NEAR(Length(car.avContactForce[0]), expected, expected / 100 + 2) << c.what;
        // 0.2 * 6 and 0.24 * 5 are both 1.2, so the ratio of the two grips is tested without
        // dividing.
        EXPECT_NEAR(mech.anGripAcross[0] * 6, mech.anGripAlong[0] * 5, mech.anGripAlong[0] / 1000) << "0.2 L against 0.24 L";
    }
}

TEST_F(TyresTest, AWheelClearOfTheGroundHasNoGrip)
{
    PlaceCar();
    CAR_DYNAMICS& car = gaCarDynamics[0];
    // The position and the corners are raised together, because the corners are stored separately
    // and would otherwise stay on the ground.
    car.vPosition.y += kOne;
    for (QV_VECTOR& corner : car.avCorner)
        corner.y += kOne;
    SetCurrentCar(&car, &gaCarMechanics[0]);
    // The contacts have to be worked out again after the lift, for the car made current just
    // above; the step would otherwise start from those found on the ground.
    UpdateCornerContacts();
    StepOnly();
    EXPECT_EQ(car.nWheelsOnGround, 0);
    EXPECT_EQ(car.nLoadPerWheel, 0);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(gaCarMechanics[0].anGripAlong[w], 0) << w;
        EXPECT_EQ(car.avContactForce[w].x, 0) << w;
    }
}

TEST_F(TyresTest, SeaDragSlowsARollingWheelFarMoreThanTheRoad)
{
    std::int32_t after[2] = {};
    const std::int16_t surfaces[2] = {DRY_TARMAC, SEA};
    for (int i = 0; i < 2; ++i) {
        // The ground is replaced before the car is placed on it, so both runs start alike except
        // for the surface.
        LoadGround(surfaces[i]);
        PlaceCar();
        gaCarDynamics[0].vVelocity = QV_VECTOR{kOne, 0, 0};
        gaCarDynamics[0].nSpeed = kOne;
        for (int w = 0; w < 4; ++w)
            gaCarMechanics[0].anRolling[w] = 4 * kOne;
        StepOnly();
        after[i] = gaCarDynamics[0].vVelocity.x;
    }
    // Sea must cost at least a tenth of a unit of speed more than tarmac within this single step.
    EXPECT_LT(after[1], after[0] - kOne / 10);
}

// The rear wheels steer against the front ones with the four-wheel-steer bonus, and always while
// the end credits drive the car, but not in the rally school.
TEST_F(TyresTest, TheRearWheelsSteerWithTheBonusOrUnderTheEndCredits)
{
    struct Case {
        const char* what;
        bool bonus;
        bool credits;
        bool school;
        bool rearSteers;
    };
    const Case cases[] = {
        {"plain", false, false, false, false},
        {"four-wheel-steer bonus", true, false, false, true},
        {"end credits", false, true, false, true},
        {"end credits in the school", false, true, true, false},
    };
    for (const Case& c : cases) {
        // The bonus, the credits and the school flag are all set before the car is placed and
        // stepped, and undone at the end of each pass so that cases don't mix.
        BonusByte(38) = c.bonus ? 1 << 7 : 0;
        if (c.credits)
            StartCredits();
        gboInRallySchool = c.school;
        PlaceCar();
        gaCarMechanics[0].nSteerAngle = 200;
        StepOnly();
        const CAR_DYNAMICS& car = gaCarDynamics[0];
        const CAR_MECHANICS& mech = gaCarMechanics[0];
        // Row 2 is the car's sideways axis, so each product tells how far that axle's forward
        // direction is turned to the side: zero is straight ahead, and opposite signs mean
        // opposite steering.
        const std::int32_t front = Dot(mech.vFrontForwardDir, car.avRow[2]);
        const std::int32_t rear = Dot(mech.vRearForwardDir, car.avRow[2]);
        // Without a clearly turned front axle, two straight axles would also satisfy rear ==
        // -front.
        ASSERT_GT(std::abs(front), kOne / 8) << c.what;
        if (c.rearSteers)
            EXPECT_NEAR(rear, -front, kOne / 64) << c.what;
        else
            EXPECT_NEAR(rear, 0, kOne / 64) << c.what;
        ResetCredits();
        gboInRallySchool = 0;
    }
    BonusByte(38) = 0;
}

}  // namespace
