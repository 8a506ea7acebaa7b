/*
 * Checks what setting up a car makes of the player's choices, the bonus switches and the car type.
 * A test writes raw bytes into the game data, places the car, and compares the fields of its
 * dynamics and mechanics records with expected fixed-point values. The bytes must be written
 * before PlaceCar, since they are read while the car is set up. Tests that try several choices on
 * cleared records call ClearAllCarRecords before each case. The last test goes one step further
 * and launches the placed car's wheels.
 */
#include "carfixture.h"

#include <cmath>
#include <cstdlib>

namespace {

// Turns a 16.16 value into a real number, so expected values can be written as decimals.
double Real(std::int32_t v)
{
    return v / 65536.0;
}

using CarSetUpTest = CarFixture;

TEST_F(CarSetUpTest, GearRatioChoicesStretchOrCloseTheSteps)
{
    struct Case {
        int choice;
        double ratios[6];
    };
    // Choice 2 is the middle set. Choice 0 lowers first gear by 0.2 and widens each step by a
    // tenth: 3.14 - 2.22 = 0.92 becomes 1.012, so second is 2.94 - 1.012 = 1.928. Choice 4 raises
    // first by 0.2 and narrows the steps by a tenth.
    const Case cases[] = {
        {0, {2.94, 1.928, 1.334, 0.993, 0.762, 0.586}},
        {2, {3.14, 2.22, 1.68, 1.37, 1.16, 1.0}},
        {4, {3.34, 2.512, 2.026, 1.747, 1.558, 1.414}},
    };
    for (const Case& c : cases) {
        ClearAllCarRecords();
        PlayerByte(0, 109) = static_cast<std::uint8_t>(c.choice);
        PlaceCar();
        const CAR_MECHANICS& mech = gaCarMechanics[0];
        for (int gear = 1; gear <= 6; ++gear)
            EXPECT_NEAR(Real(mech.anRatio[gear]), c.ratios[gear - 1], 0.0005) << c.choice << " gear " << gear;
        EXPECT_EQ(mech.anRatio[0], 0);
        // This is -3.14, the size of the middle set's first gear, and no choice alters it.
        EXPECT_EQ(mech.anRatio[7], -0x323D7) << "reverse stays";
        EXPECT_EQ(mech.anInvRatio[0], 0);
    }
}

TEST_F(CarSetUpTest, BrakeAndSuspensionChoicesFillTheirFields)
{
    struct Case {
        std::uint8_t brakes, suspension;
        std::int32_t balance, maxTravel, travelRate, secondSpring;
    };
    // Each row tests one brake and one suspension choice together, which works because they fill
    // different fields. The last column is 0.2, 0.4 and 0.6 in 16.16.
    const Case cases[] = {
        {0, 0, kOne / 4, 3276, 655, 13107},
        {1, 1, kOne / 2, 3276, 655, 26214},
        {2, 2, 3 * kOne / 4, 0, 1310, 39321},
    };
    for (const Case& c : cases) {
        ClearAllCarRecords();
        PlayerByte(0, 105) = c.brakes;
        PlayerByte(0, 103) = c.suspension;
        PlaceCar();
        const CAR_MECHANICS& mech = gaCarMechanics[0];
        EXPECT_EQ(mech.nBrakeBalance, c.balance) << int(c.brakes);
        EXPECT_EQ(mech.nMaxTravel, c.maxTravel) << int(c.suspension);
        EXPECT_EQ(mech.nTravelRate, c.travelRate) << int(c.suspension);
        EXPECT_EQ(mech.nSwayChoiceConst, c.secondSpring) << int(c.suspension);
        EXPECT_EQ(mech.nEighthMass, 1120 * kOne / 8);
    }
}

// Bytes the set-up screen never writes take the last choice, and say so.
TEST_F(CarSetUpTest, OutOfRangeChoicesFallBackWithAReport)
{
    PlayerByte(0, 105) = 7;
    PlayerByte(0, 109) = 6;
    PlayerByte(0, 103) = 5;
    PlayerByte(0, 101) = 6;
    // Captured only around the placing, so the text searched below comes from this one set-up.
    testing::internal::CaptureStderr();
    PlaceCar(0, 20);
    std::string reports = testing::internal::GetCapturedStderr();
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    const CAR_MECHANICS& mech = gaCarMechanics[0];
    EXPECT_NE(reports.find("Error in InitialiseCar: Pass a real car in (not DEFAULT)"), std::string::npos);
    EXPECT_NE(reports.find("out of range for brakes"), std::string::npos);
    EXPECT_NE(reports.find("Tyre type 6 out of range"), std::string::npos);
    EXPECT_EQ(car.nCarType, 0);
    EXPECT_EQ(car.vBox.x, 279904) << "the first car type's body";
    // 0.75 is the value of brake choice 2, and the 3.34 below is first gear of ratio choice 4, the
    // highest choice of each.
    EXPECT_EQ(mech.nBrakeBalance, 3 * kOne / 4);
    EXPECT_NEAR(Real(mech.anRatio[1]), 3.34, 0.0005);
    EXPECT_EQ(mech.nMaxTravel, 3276);
    EXPECT_EQ(car.nTyreType, 3);
}

TEST_F(CarSetUpTest, ExtraPowerRaisesRevsAndDoublesTheThrottle)
{
    // Bit 1 of this byte turns on the extra power; it has to be set before the car is placed.
    BonusByte(37) = 1 << 1;
    PlaceCar();
    EXPECT_NEAR(Real(gaCarMechanics[0].nMaxRevs), 11.4516, 0.0001);
    EXPECT_EQ(gaCarMechanics[0].nFullThrottle, 41944);
}

TEST_F(CarSetUpTest, SmallCarsAndLowGravity)
{
    // Bit 0 halves the body's measures and bit 2 lowers gravity to 6553, about 0.1. The two are
    // independent, so one placing tests both.
    BonusByte(37) = (1 << 0) | (1 << 2);
    PlaceCar();
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    EXPECT_EQ(car.vBox.x, 279904 / 2);
    EXPECT_EQ(car.nFrontMargin, 117964 / 2);
    EXPECT_EQ(car.vInvInertia.y, 4);
    EXPECT_EQ(gnGravity, 6553);
}

TEST_F(CarSetUpTest, CarStandsOnTheGroundWithItsConstants)
{
    // Bit 4 of this byte selects the manual gearbox, seen below as mode 1.
    PlayerByte(0, 138) = 1 << 4;
    PlaceCar(0, 3);
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    const CAR_MECHANICS& mech = gaCarMechanics[0];
    EXPECT_EQ(car.nMass, 1120 * kOne);
    EXPECT_EQ(mech.nFrontDrive, kOne / 2);
    // 0.6 less 0.02 in 16.16, which makes 38011.
    EXPECT_EQ(mech.nFullThrottle, 39321 - 1310);
    EXPECT_EQ(mech.nGearboxMode, 1);
    EXPECT_EQ(mech.nGear, 0);
    EXPECT_EQ(mech.boGearSuits, 1);
    EXPECT_EQ(car.nTouching, 4) << "the four bottom corners";
    // The car was placed at height 2.0 and has been settled until its lower corners rest on the
    // ground at 1.0.
    EXPECT_EQ(car.avCorner[0].y, kOne);
    EXPECT_NEAR(Real(car.vGroundNormal.y), 1.0, 0.0002);
    EXPECT_EQ(car.anRollRef[1], kOne);
    EXPECT_EQ(mech.anCachedTriangle[0] >= 0, true);
    EXPECT_EQ(car.boDamageApplies, 1);
}

TEST_F(CarSetUpTest, StartActorGivesTheHeadingAndTakesTheSettledPosition)
{
    // As car loading leaves it: the car actor under its body dummy, both turned to the start
    // heading, and no world matrix derived since.
    QV_ACTOR* dummy = QvCreateActor(m_carActors[0]->pParent);
    qvChangeActorParent(m_carActors[0], dummy);
    // A full turn is 4096 units, so 1024 is a quarter.
    QV_ANGLES quarter{0, 1024, 0, 0};
    for (QV_ACTOR* actor : {dummy, m_carActors[0]})
        QvSetActorRotation(actor, &quarter);
    PlaceCar();
    const CAR_DYNAMICS& car = gaCarDynamics[0];
    // A quarter turn sends the x axis to -z. Adding the dummy's turn to the actor's would make a
    // half turn and give an x of -1.0 instead.
    EXPECT_NEAR(car.avRow[0].x, 0, 64) << "the start heading is taken once, not twice";
    EXPECT_NEAR(car.avRow[0].z, -kOne, 64);
    QV_VECTOR placed;
    GetMatrixPos(&placed, &m_carActors[0]->LocalMatrix);
    EXPECT_EQ(placed.x, car.vPosition.x);
    EXPECT_EQ(placed.y, car.vPosition.y);
}

TEST_F(CarSetUpTest, SplitScreenCarsStartFourApart)
{
    // With this mode the two cars get different z positions although both are placed at the same
    // point.
    m_gameData.uMode = 1 << 2;
    PlaceCar(0, 0, QV_VECTOR{0, 2 * kOne, 0});
    PlaceCar(1, 0, QV_VECTOR{0, 2 * kOne, 0});
    EXPECT_EQ(gaCarDynamics[0].vPosition.z - gaCarDynamics[1].vPosition.z, 4 * kOne);
    // The super-special event removes the offset, so car 1 stays at the z it was given.
    m_gameData.uMode |= MODE_SUPER_SPECIAL_EVENT;
    PlaceCar(1, 0, QV_VECTOR{0, 2 * kOne, 0});
    EXPECT_EQ(gaCarDynamics[1].vPosition.z, 0);
}

TEST_F(CarSetUpTest, EngineStartUpWaitsOnlyForASingleViewportOutsideTheSchool)
{
    // The fixture sets two viewports to keep the start-up out of other tests, so one is asked for
    // here.
    gnNumViewports = 1;
    PlaceCar();
    EXPECT_EQ(gaCarDynamics[0].boEngineStartPending, 1);
    // The counter starts at one of two values, so the test accepts either.
    EXPECT_TRUE(gaCarDynamics[0].nEngineStartCounter == 13 || gaCarDynamics[0].nEngineStartCounter == 23);
    // The viewport count is still 1, so the school flag alone must stop the start-up.
    gboInRallySchool = 1;
    PlaceCar();
    EXPECT_EQ(gaCarDynamics[0].boEngineStartPending, 0);
    gboInRallySchool = 0;
}

TEST_F(CarSetUpTest, LaunchSpinsTheDrivenWheels)
{
    struct Case {
        int carType;
        bool driven[4];
    };
    const Case cases[] = {
        {5, {false, false, true, true}},  // rear-wheel drive
        {1, {true, true, false, false}},  // front-wheel drive
        {0, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        PlaceCar(0, c.carType);
        CAR_MECHANICS& mech = gaCarMechanics[0];
        mech.nGear = 1;
        mech.nRevs = 4 * kOne;
        LaunchDrivenWheels(&mech);
        // Wheel speed is the revs times the inverse ratio. For car type 0 with ratio choice 0,
        // first gear is 2.94, so 4.0 revs give about 1.36.
        std::int32_t expected = QvFixedMul(4 * kOne, mech.anInvRatio[1]);
        for (int w = 0; w < 4; ++w) {
            // Rolling and spin start equal on driven wheels, while the undriven ones stay at 0.
            EXPECT_EQ(mech.anRolling[w], c.driven[w] ? expected : 0) << c.carType << " wheel " << w;
            EXPECT_EQ(mech.anSpin[w], c.driven[w] ? expected : 0) << c.carType << " wheel " << w;
        }
        // The launch leaves its counter at 10; a counter above zero holds back gear changes.
        EXPECT_EQ(mech.uLaunch, 10);
    }
}

}  // namespace
