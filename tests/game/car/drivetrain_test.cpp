/*
 * Checks engine torque, revs, wheel spin and slope hold by calling single drivetrain functions
 * instead of running a whole tick. These functions take no arguments and work on the car chosen by
 * SetCurrentCar, so a test first calls Airborne, then writes its inputs into gaCarDynamics[0] and
 * gaCarMechanics[0], makes the call and reads the results back, mostly from the same records.
 * Values are 16.16 fixed point with kOne as 1.0, so 13107 is 0.2 and 52428 is 0.8.
 */
#include "carfixture.h"

#include "game/car/drivetrain.h"
#include "game/car/tyres.h"

namespace {

class DrivetrainTest : public CarFixture {
protected:
    // The car in the air, so the tyres add nothing to the engine's split.
    void Airborne(int carType)
    {
        PlaceCar(0, carType);
        SetCurrentCar(&gaCarDynamics[0], &gaCarMechanics[0]);
        // Set after PlaceCar, so that placing the car cannot overwrite it.
        gaCarDynamics[0].nWheelsOnGround = 0;
    }
};

TEST_F(DrivetrainTest, DriveSplitFollowsTheFrontShare)
{
    struct Case {
        int carType;  // front drive share 1.0, 0.25, 0
        std::int32_t frontShare;
    };
    const Case cases[] = {{1, kOne}, {4, kOne / 4}, {5, 0}};
    for (const Case& c : cases) {
        Airborne(c.carType);
        CAR_MECHANICS& mech = gaCarMechanics[0];
        ASSERT_EQ(mech.nFrontDrive, c.frontShare);
        mech.nGear = 1;
        mech.nAccelIn = kOne;
        mech.nThrottle = mech.nFullThrottle;
        mech.nRevs = 3 * kOne;
        ComputeEngineTorque();
        const CAR_DYNAMICS& car = gaCarDynamics[0];
        std::int32_t t = QvFixedMul(car.nEngineTorque, mech.anRatio[1]);
        // The front share is halved between the two front wheels, and a rear wheel gets what is
        // left of t / 2. With t = 8000 and a share of 0.25, front is 2000 / 2 = 1000 and rear is
        // 4000 - 1000 = 3000.
        std::int32_t front = QvFixedMul(t, c.frontShare) / 2;
        EXPECT_EQ(car.anWheelTorque[0], front) << c.carType;
        EXPECT_EQ(car.anWheelTorque[1], front) << c.carType;
        EXPECT_EQ(car.anWheelTorque[2], t / 2 - front) << c.carType;
        if (c.frontShare == kOne) {
            EXPECT_EQ(car.anWheelTorque[2], 0);
        }
        if (c.frontShare == kOne / 4) {
            // The tolerance absorbs the units lost when the share and the halves are rounded.
            EXPECT_NEAR(car.anWheelTorque[2], 3 * car.anWheelTorque[0], 3);
        }
    }
}

TEST_F(DrivetrainTest, GearChangeOrNeutralDisconnectsTheDrive)
{
    Airborne(0);
    CAR_MECHANICS& mech = gaCarMechanics[0];
    mech.nGear = 2;
    // Gear 2 stays selected, so the flag alone has to cut the drive. What remains is engine
    // friction, which grows with the square of the revs: 25 times the coefficient at 5.0.
    mech.boGearChange = 1;
    mech.nRevs = 5 * kOne;
    ComputeEngineTorque();
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    EXPECT_EQ(car.nEngineTorque, QvFixedMul(mech.nEngineFriction, QvFixedMul(mech.nRevs, mech.nRevs)));
    for (std::int32_t t : car.anWheelTorque)
        EXPECT_EQ(t, 0);
}

TEST_F(DrivetrainTest, NeutralAtTheLimitWithoutThrottleBrakesTheEngine)
{
    Airborne(0);
    CAR_MECHANICS& mech = gaCarMechanics[0];
    mech.nRevs = mech.nMaxRevs + kOne;
    ComputeEngineTorque();
    EXPECT_LT(gaCarDynamics[0].nEngineTorque, 0);
    EXPECT_EQ(mech.nRevs, mech.nMaxRevs);
}

TEST_F(DrivetrainTest, OverRevBrakesOnlyBeyondPointEight)
{
    struct Case {
        std::int32_t excess;
        int overRev;
        std::int32_t brake;
    };
    // The flag comes on at 0.8 over the limit, but the brake there is still 0. At 1.8 over it
    // reaches 20971 (0.32), and 3.0 over gives the same, so it is capped.
    const Case cases[] = {{kOne / 2, 0, 0}, {52428, 1, 0}, {kOne + 52428, 1, 20971}, {3 * kOne, 1, 20971}};
    for (const Case& c : cases) {
        Airborne(0);
        CAR_MECHANICS& mech = gaCarMechanics[0];
        // With no engine torque, the excess set below is the only thing that drives the result.
        gaCarDynamics[0].nEngineTorque = 0;
        mech.nRevs = mech.nMaxRevs + c.excess;
        UpdateEngineRevs();
        EXPECT_EQ(mech.boOverRev, c.overRev) << c.excess;
        if (c.overRev) {
            EXPECT_EQ(mech.nOverRevTorque, c.brake) << c.excess;
        }
        EXPECT_EQ(mech.nRevs, mech.nMaxRevs);
    }
}

TEST_F(DrivetrainTest, StartUpSweepRaisesTheRevsThenHandsBack)
{
    Airborne(0);
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    car.boEngineStartPending = 1;
    car.nEngineStartCounter = 13;
    int ticks = 0;
    std::int32_t peak = 0;
    // The limit of 100 ends the loop if the start-up never finishes; the expected length is 37
    // ticks.
    while ((car.boEngineStartPending || car.nEngineStartCounter > 0) && ticks < 100) {
        car.nEngineTorque = 0;
        UpdateEngineRevs();
        peak = std::max(peak, mech.nRevs);
        ++ticks;
    }
    EXPECT_EQ(ticks, 12 + 25);
    EXPECT_GT(peak, mech.nMaxRevs * 9 / 10);
}

TEST_F(DrivetrainTest, SpinIsZeroInNeutralAndSnapsNearZero)
{
    Airborne(0);
    CAR_MECHANICS& mech = gaCarMechanics[0];
    for (int w = 0; w < 4; ++w)
        mech.anRolling[w] = mech.anSpin[w] = 5 * kOne;
    UpdateWheelSpin();
    for (std::int32_t spin : mech.anSpin)
        EXPECT_EQ(spin, 0);

    mech.nGear = 1;
    for (int w = 0; w < 4; ++w) {
        // Slow enough that the spin must come out as exactly 0 even with a gear engaged.
        mech.anRolling[w] = 1310;  // 0.02
        mech.anSpin[w] = 0;
    }
    UpdateWheelSpin();
    for (std::int32_t spin : mech.anSpin)
        EXPECT_EQ(spin, 0);
}

TEST_F(DrivetrainTest, RevLimiterStuttersBackInFifths)
{
    Airborne(0);
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    mech.nGear = 3;
    std::int32_t seen[3];
    for (int step = 0; step < 3; ++step) {
        // The revs are put back to the limit before each call, so the differing results come from
        // the stutter count kept in the car's record: no cut, then 0.4, then 0.2.
        mech.nRevs = mech.nMaxRevs;
        UpdateWheelSpin();
        seen[step] = mech.nRevs;
    }
    EXPECT_EQ(seen[0], mech.nMaxRevs);
    EXPECT_EQ(seen[1], mech.nMaxRevs - 2 * 13107);
    EXPECT_EQ(seen[2], mech.nMaxRevs - 13107);
    EXPECT_EQ(car.nStutter, 0);
}

TEST_F(DrivetrainTest, AxleWheelsMatchOnlyBeyondATenth)
{
    Airborne(0);
    CAR_MECHANICS& mech = gaCarMechanics[0];
    struct Case {
        std::int32_t a, b, expectA, expectB;
    };
    // A difference of 3276 (0.05) is left alone. One of 13107 (0.2) gives both wheels the mean,
    // 10.0 + 0.1, where 13107 / 2 truncates to 6553.
    const Case cases[] = {
        {10 * kOne, 10 * kOne + 3276, 10 * kOne, 10 * kOne + 3276},
        {10 * kOne, 10 * kOne + 13107, 10 * kOne + 6553, 10 * kOne + 6553},
    };
    for (const Case& c : cases) {
        mech.anRolling[0] = mech.anRolling[2] = c.a;
        mech.anRolling[1] = mech.anRolling[3] = c.b;
        MatchAxleWheelSpeeds();
        EXPECT_EQ(mech.anRolling[0], c.expectA);
        EXPECT_EQ(mech.anRolling[1], c.expectB);
        EXPECT_EQ(mech.anRolling[3], c.expectB);
    }
}

TEST_F(DrivetrainTest, SlopeHoldEasesOffBetweenTwentyAndFortySixDegrees)
{
    Airborne(0);
    struct Case {
        std::int32_t normalY, hold;
    };
    // The y component is the cosine of the slope: 0xF0A3 is 0.94, about 20 degrees, and 45875 is
    // 0.7, about 46. The full hold, 0xE666, is 0.9.
    const Case cases[] = {{kOne, 0xE666}, {0xF0A3, 0xE666}, {45875, 0}, {30000, 0}};
    for (const Case& c : cases) {
        gaCarDynamics[0].vGroundNormal = QV_VECTOR{0, c.normalY, 0};
        ComputeSlopeHold();
        EXPECT_EQ(gnSlopeHold, c.hold) << c.normalY;
    }
    // 55000 is 0.84, a slope of about 33 degrees, so the hold must lie strictly between none and
    // full.
    gaCarDynamics[0].vGroundNormal = QV_VECTOR{0, 55000, 0};
    ComputeSlopeHold();
    EXPECT_GT(gnSlopeHold, 0);
    EXPECT_LT(gnSlopeHold, 0xE666);
}

}  // namespace
