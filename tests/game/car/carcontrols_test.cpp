/*
 * Checks how one car's inputs become gear, throttle, brake and steering values, one physics step
 * at a time. The fixture fills the global records of car slot 0 by hand with round numbers, so no
 * car has to be loaded and no ground is needed. A test writes the input fields, calls Step, and
 * reads the results back from the same records. The finish, night event and locked-control rules
 * are run through their own functions, because they overwrite the inputs before a step would read
 * them. A gear change takes two steps, so many tests step twice before they look at the gear.
 */
#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "game/car/carcontrols.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/pause.h"
#include "game/flow/podium.h"
#include "game/flow/race.h"
#include "game/car/damage.h"
#include "game/car/physicsrate.h"
#include "game/car/surfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kOne = 65536;

// The code under test works on globals, so SetUp has to reset what an earlier test may have
// changed, and gpGame_Data points into the fixture object for as long as a test runs.
class CarControls : public testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&m_gameData, 0, sizeof m_gameData);
        m_savedGameData = gpGame_Data;
        gpGame_Data = &m_gameData;
        QvBuildTrigTables();
        // The per-step rates below are meant for 25 steps a second; a test that changes the rate
        // relies on TearDown to put it back.
        SetPhysicsRate(25 * kOne);
        ClearAllCarRecords();
        std::memset(gaDamage, 0, sizeof gaDamage);
        // This must follow the memset, which leaves the factor at 0 rather than 1.0.
        gaDamage[0].SteerFactor = kOne;
        gboInRallySchool = FALSE;
        gboBrakeAfterFinish = TRUE;
        // Neither player counting down nor waiting at the start, as a new stage sets them.
        for (int player = 0; player < 2; ++player)
            InitPlayerStageState(player);
        // At 100 the car still counts as racing; the finish test sets 99 to start the braking. Set
        // after InitPlayerStageState, so these values hold whatever that call leaves.
        gnEndCountdown[0] = gnEndCountdown[1] = 100;
        // Reads the players' settings through gpGame_Data, so the pointer must already be
        // switched. The zeroed block means choice 0: key step 3276, gain 32768.
        SetSteeringSensitivity();

        CAR_MECHANICS& m = Mech();
        m.nFullThrottle = m.nBaseFullThrottle = 40000;
        m.nFullBrake = 50000;
        m.nFullHandbrake = kOne / 2;
        // 3276 is about 0.05 in 16.16, a twentieth of 65536.
        m.nThrottleRate = m.nBrakeRate = m.nHandbrakeRate = 3276;
        m.nSteerRate = 13107;
        m.nSteerLock = 682;
        m.uSteerFlags = 3;
        m.nMaxRevs = 8 * kOne;
        // Index 0 is neutral with no ratio, 1 to 6 are the forward gears and 7 is reverse, the
        // only negative one.
        constexpr std::int32_t kRatios[kCarGears] = {0, 4 * kOne, 3 * kOne, 2 * kOne, 3 * kOne / 2, kOne + kOne / 4, kOne, -4 * kOne};
        constexpr std::int32_t kDown[kCarGears] = {0, 32768, 32768, 43253, 43253, 43253, 43253, 0};
        for (int g = 0; g < kCarGears; ++g) {
            m.anRatio[g] = kRatios[g];
            // Neutral's ratio is 0, so it must be kept away from the division.
            m.anInvRatio[g] = kRatios[g] ? QvFixedDiv(kOne, kRatios[g]) : 0;
            // The shift points act as shares of nMaxRevs: 64225 is 0.98, 32768 is 0.5 and 43253 is
            // 0.66. Neutral and reverse have none.
            m.anUpShift[g] = g >= 1 && g <= 6 ? 64225 : 0;
            m.anDownShift[g] = kDown[g];
        }
        m.boGearSuits = 1;
        m.anSurface[0] = m.anSurface[1] = WET_GREY_GRAVEL_ROAD;  // no steering reduction
        // An upright normal makes x and z the ground plane, which the finish test needs when it
        // expects the y velocity to stay as it was.
        Dyn().vGroundNormal = QV_VECTOR{0, kOne, 0};
        Dyn().avRow[0] = QV_VECTOR{kOne, 0, 0};
    }

    void TearDown() override
    {
        // The test's block goes away with the fixture, so the global must not keep pointing at it.
        gpGame_Data = m_savedGameData;
        gboBrakeAfterFinish = FALSE;
        SetPhysicsRate(25 * kOne);
    }

    static CAR_MECHANICS& Mech() { return gaCarMechanics[0]; }
    static CAR_DYNAMICS& Dyn() { return gaCarDynamics[0]; }
    static void Step() { ProcessCarControls(&Mech(), &Dyn(), 0); }

    // A gear request held for one step, then the step in which the pending change lands.
    static int AfterRequest(int gear, int request)
    {
        // The gear is forced directly, so a case doesn't depend on where the previous one ended.
        Mech().nGear = static_cast<std::int8_t>(gear);
        Mech().nGearRequest = static_cast<std::int8_t>(request);
        Step();
        // With the request still held, the second step could queue another change on top of the
        // one it lands.
        Mech().nGearRequest = 0;
        Step();
        return Mech().nGear;
    }

    GAME_DATA m_gameData{};
    GAME_DATA* m_savedGameData = nullptr;
};

TEST_F(CarControls, ManualRequestsMoveOneGearAndFirstDownIsReverse)
{
    Mech().nGearboxMode = 1;
    struct Case {
        int gear, request, expected;
    };
    // Neutral is passed over once the car is in gear: up from reverse (7) gives first, and down
    // from first gives reverse. Sixth and reverse are the ends, where a further request changes
    // nothing.
    constexpr Case kCases[] = {
        {0, +1, 1}, {1, +1, 2}, {5, +1, 6}, {6, +1, 6}, {7, +1, 1},
        {3, -1, 2}, {1, -1, 7}, {7, -1, 7}, {0, -1, 7}, {4, 0, 4},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(AfterRequest(c.gear, c.request), c.expected) << c.gear << " " << c.request;
}

TEST_F(CarControls, AGearChangeWaitsOneStepAndForTheLaunchCounter)
{
    Mech().nGearboxMode = 1;
    Mech().nGearRequest = 1;
    Step();
    EXPECT_EQ(Mech().nGear, 0);
    EXPECT_EQ(Mech().boGearChange, 1);
    Mech().nGearRequest = 0;
    // A launch counter above zero holds the change back but doesn't drop it: boGearChange
    // survives, and the gear lands in the first step after the counter is cleared.
    Mech().uLaunch = 3;
    Step();
    EXPECT_EQ(Mech().nGear, 0);
    Mech().uLaunch = 0;
    Step();
    EXPECT_EQ(Mech().nGear, 1);
    EXPECT_EQ(Mech().boGearChange, 0);
}

TEST_F(CarControls, ABadlyDamagedGearboxMissesSecondOnceInSixShifts)
{
    Mech().nGearboxMode = 1;
    // The limit is 0.7, which is 45875.2 in 16.16, so 45876 is the smallest level that counts as
    // bad and 45875, used below, still passes.
    gaDamage[0].DamageLevel[GEARBOX] = 45876;
    std::vector<int> up;
    for (int n = 0; n < 7; ++n)
        up.push_back(AfterRequest(1, +1));
    // A miss skips second gear and lands in third. The first shift misses, the next five are good
    // and the seventh misses again, which gives the period of six.
    EXPECT_EQ(up, (std::vector<int>{3, 2, 2, 2, 2, 2, 3}));
    // Clearing the shift memory makes the next shift a missing one again, so the down-shift from
    // third must skip second and end in first.
    Mech().uGearMemoryC = 0;
    EXPECT_EQ(AfterRequest(3, -1), 1);
    gaDamage[0].DamageLevel[GEARBOX] = 45875;
    Mech().uGearMemoryC = 0;
    EXPECT_EQ(AfterRequest(1, +1), 2) << "at 0.7 the gearbox still works";
}

TEST_F(CarControls, AutomaticShiftsNeedAPedalAndAWheelOnTheGround)
{
    Mech().nGearboxMode = 0;
    Mech().nGear = 1;
    Mech().nRevs = 8 * kOne;
    Step();
    EXPECT_EQ(Mech().boGearChange, 0) << "no pedal";
    Mech().nAccelIn = kFullInput;
    // A corner flag of 1 means clear of the ground. Clearing a single flag below is enough to
    // allow the shift.
    std::memset(Dyn().auCornerClear, 1, sizeof Dyn().auCornerClear);
    Step();
    EXPECT_EQ(Mech().boGearChange, 0) << "wheels off the ground";
    Dyn().auCornerClear[2] = 0;
    Step();
    EXPECT_EQ(Mech().boGearChange, 1);
    EXPECT_EQ(Mech().uPendingGear, 2);
    Step();
    EXPECT_EQ(Mech().nGear, 2);
}

TEST_F(CarControls, AfterAnAutomaticUpShiftADownShiftWaitsTenSteps)
{
    Mech().nGearboxMode = 0;
    Mech().nGear = 2;
    Mech().nAccelIn = kFullInput;
    Mech().nRevs = 8 * kOne;
    // The first step queues the change from second to third and the next one lands it.
    Step();
    Step();
    ASSERT_EQ(Mech().nGear, 3);
    Mech().nRevs = kOne;  // far below the down-shift revs
    int steps = 0;
    // The bound of 20 ends the loop if the down-shift doesn't come.
    while (Mech().nGear == 3 && steps < 20) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 11) << "ten refused steps, then one to land the pending change";
    // Both gears go in one change. The same road speed would give 1.0 * 3 / 2 = 1.5 revs in
    // second, still well under half of the 8.0 maximum, so second is passed over.
    EXPECT_EQ(Mech().nGear, 1) << "the rule steps down as far as the revs ask";
}

TEST_F(CarControls, AutoReverseSwapsThePedalsWhileReversing)
{
    Mech().nGearboxMode = 2;
    Mech().nGear = 1;
    Mech().nBrakeIn = kFullInput;
    // About 0.1 revs, so the car is nearly at rest when the brake pedal asks for reverse.
    Mech().nRevs = 6552;
    Step();
    Step();
    ASSERT_EQ(Mech().nGear, 7);
    EXPECT_EQ(Mech().boPedalsSwapped, 1);
    Step();
    EXPECT_GT(Mech().nThrottle, 0) << "the brake pedal drives backwards";
    EXPECT_EQ(Mech().nBrake, 0);
    EXPECT_EQ(Dyn().boReversingLights, 1);
    EXPECT_EQ(Dyn().boBrakeLights, 1);
    Mech().nBrakeIn = 0;
    Step();
    EXPECT_EQ(Dyn().boBrakeLights, 0) << "while reversing the brake light follows the throttle pedal";
    // The throttle pedal now asks for forward: the first step queues first gear, and the second
    // lands it and undoes the swap.
    Mech().nAccelIn = kFullInput;
    Step();
    EXPECT_EQ(Dyn().boBrakeLights, 1);
    Step();
    EXPECT_EQ(Mech().nGear, 1);
    EXPECT_EQ(Mech().boPedalsSwapped, 0);
}

TEST_F(CarControls, KeySteeringStepsShrinkNearLockAndCentringStopsAtZero)
{
    Mech().nSteerLeftIn = kFullInput;
    Step();
    EXPECT_EQ(Mech().nSteerPosition, 3276);
    const std::int32_t p = Mech().nSteerPosition;
    Step();
    // The key step is scaled by the square of the distance to full lock. At the centre that is 1,
    // giving 3276; at 3276 it is about 0.95 * 0.95 = 0.90, giving about 2957.
    const std::int32_t shrink = QvFixedMul(p - kOne, p - kOne);
    EXPECT_EQ(Mech().nSteerPosition, p + QvFixedMul(3276, shrink));
    EXPECT_LT(Mech().nDrawnSteerAngle, 0) << "left is negative";

    Mech().nSteerLeftIn = 0;
    Step();
    // The position was about 6233, under one centring step of 13107, so it is cut to 0 instead of
    // passing to the other side.
    EXPECT_EQ(Mech().nSteerPosition, 0) << "less than one centring step from the centre";
    Mech().nSteerPosition = 30000;
    Step();
    EXPECT_EQ(Mech().nSteerPosition, 30000 - 13107);
}

TEST_F(CarControls, KeySteeringAtFiftyStepsUsesHalfTheKeyStep)
{
    SetPhysicsRate(50 * kOne);
    Mech().nSteerRightIn = kFullInput;
    Step();
    EXPECT_EQ(Mech().nSteerPosition, -QvFixedMul(3276, gnStepScale));
    // Half of 3276 is 1638; the tolerance allows for rounding in the step scale.
    EXPECT_NEAR(Mech().nSteerPosition, -1638, 1);
}

TEST_F(CarControls, TheKeyTowardTheCentreReturnsFasterAndStopsThere)
{
    Mech().nSteerPosition = 40000;
    Mech().nSteerRightIn = kFullInput;
    Step();
    const std::int32_t toLock = 40000 - kOne;
    // Centring step and key step add up: 40000 - 13107 - 497 = 26396. The next step leaves about
    // 12120, and the third would cross zero, so it stops there.
    EXPECT_EQ(Mech().nSteerPosition, 40000 - 13107 - QvFixedMul(3276, QvFixedMul(toLock, toLock)));
    Step();
    Step();
    EXPECT_EQ(Mech().nSteerPosition, 0);
    Step();
    EXPECT_LT(Mech().nSteerPosition, 0) << "from the centre the key steers right";
}

TEST_F(CarControls, TheWheelFollowsTheShownAngleByALimitedStep)
{
    Mech().nSteerPosition = kOne;
    Mech().nSteerLeftIn = kFullInput;
    Step();
    EXPECT_EQ(Mech().nDrawnSteerAngle, -682);
    // The drawn angle jumps to the full lock, while the wheel moves only 34 a step, about a
    // twentieth of 682.
    EXPECT_EQ(Mech().nSteerAngle, -34);
    Step();
    EXPECT_EQ(Mech().nSteerAngle, -68);
}

TEST_F(CarControls, AnalogueSteeringScalesByGainAndMovesAtMostNinetyUnitsAStep)
{
    Mech().boAnalogSteer = 1;
    Mech().uSteerFlags = 0;
    Mech().nSteerRightIn = kFullInput;
    Step();
    EXPECT_EQ(Mech().nSteerAngle, 90);
    EXPECT_EQ(Mech().nDrawnSteerAngle, 180);
    // Eleven steps of up to 90 make 990, more than the lock of 682, so the wheel has surely
    // settled.
    for (int n = 0; n < 10; ++n)
        Step();
    const std::int32_t s = QvFixedMul(kFullInput, 32768);
    // Multiplying by 5760 before the fixed-point product and dividing after it keeps fraction bits
    // that would otherwise be lost.
    EXPECT_EQ(Mech().nSteerAngle, QvFixedMul(682 * 5760, s) / 5760);
}

TEST_F(CarControls, KeyThrottleFallsFromFullInSevenStepsAndTheBrakeDropsAtOnce)
{
    Mech().nAccelIn = kFullInput;
    Mech().nBrakeIn = kFullInput;
    Mech().nHandbrakeIn = 1;
    // The slowest to fill is the brake: 50000 at 3276 a step takes 16 steps, so 25 leave a margin.
    for (int n = 0; n < 25; ++n)
        Step();
    EXPECT_EQ(Mech().nThrottle, 40000);
    EXPECT_EQ(Mech().nBrake, 50000);
    EXPECT_EQ(Mech().nHandbrake, kOne / 2);
    Mech().nAccelIn = Mech().nBrakeIn = Mech().nHandbrakeIn = 0;
    std::vector<bool> zero;
    for (int n = 0; n < 7; ++n) {
        Step();
        zero.push_back(Mech().nThrottle == 0);
    }
    // Zero at the seventh step fits a fall of twice the rate: six steps of 6552 take off 39312 and
    // leave 688 of the 40000.
    EXPECT_EQ(zero, (std::vector<bool>{false, false, false, false, false, false, true}));
    EXPECT_EQ(Mech().nBrake, 0);
    EXPECT_EQ(Mech().nHandbrake, 0);
}

TEST_F(CarControls, AnaloguePedalsScaleTheFullValues)
{
    Mech().boAnalogAccel = Mech().boAnalogBrake = 1;
    Mech().nAccelIn = kOne / 2;
    Mech().nBrakeIn = kOne / 4;
    Step();
    // Analogue pedals reach their share of the full value in one step, with no rate limit: 0.5 *
    // 40000 here and 0.25 * 50000 for the brake.
    EXPECT_EQ(Mech().nThrottle, 20000);
    EXPECT_EQ(Mech().nBrake, 12500);
}

TEST_F(CarControls, AFinishedCarIsBrakedAndSlides)
{
    gnEndCountdown[0] = 99;
    Dyn().vVelocity = QV_VECTOR{kOne, kOne / 2, 0};
    Mech().nAccelIn = kFullInput;
    PrepareCarControls(&Mech(), &Dyn(), 0);
    EXPECT_EQ(Mech().nAccelIn, 0);
    EXPECT_EQ(Mech().nBrakeIn, kOne);
    EXPECT_EQ(Mech().nHandbrakeIn, 1);
    // The loss is about 0.02 of the speed, 65536 * 0.02 = 1310 rounded down.
    EXPECT_EQ(Dyn().vVelocity.x, kOne - 1310);
    EXPECT_EQ(Dyn().vVelocity.y, kOne / 2) << "only the ground-plane part slows";

    gboInRallySchool = TRUE;
    // The first call cleared the throttle, so it has to be pressed again to show that the rally
    // school leaves it alone.
    Mech().nAccelIn = kFullInput;
    PrepareCarControls(&Mech(), &Dyn(), 0);
    EXPECT_EQ(Mech().nAccelIn, kFullInput);
    gboInRallySchool = FALSE;
}

TEST_F(CarControls, TheNightEventTakesThePedalsAndKeepsTheThrottle)
{
    Dyn().nNightEvent = 5;
    Dyn().nSpeed = 6552;
    Mech().nAccelIn = kFullInput;
    Mech().nGearRequest = 1;
    PrepareCarControls(&Mech(), &Dyn(), 0);
    // The pedal value is saved here before the input is cleared, so the event can still tell that
    // the driver accelerates.
    EXPECT_EQ(Dyn().boNightAccelerate, kFullInput);
    EXPECT_EQ(Mech().nAccelIn, 0);
    EXPECT_EQ(Mech().nGearRequest, 0);
    EXPECT_EQ(Mech().nHandbrakeIn, 1);
}

TEST_F(CarControls, LockedControlsAreNeutralised)
{
    Mech().nSteerLeftIn = Mech().nAccelIn = kFullInput;
    Mech().nGearRequest = 1;
    // Takes the dynamics record first, the other way round from PrepareCarControls.
    NeutraliseCarControls(&Dyn(), &Mech());
    EXPECT_EQ(Mech().nAccelIn, kFullInput) << "not locked";
    Dyn().boControlsLocked = 1;
    NeutraliseCarControls(&Dyn(), &Mech());
    EXPECT_EQ(Mech().nSteerLeftIn, 0);
    EXPECT_EQ(Mech().nAccelIn, 0);
    EXPECT_EQ(Mech().nBrakeIn, kOne);
    EXPECT_EQ(Mech().nHandbrakeIn, 1);
    EXPECT_EQ(Mech().nGearRequest, 0);
}

TEST_F(CarControls, SensitivityComesFromEachPlayersSteeringSetting)
{
    struct Case {
        int choice;
        std::int32_t keyStep, speedFactor, gain;
    };
    constexpr Case kCases[] = {
        {0, 3276, kOne / 2, 32768}, {1, 4915, 21845, 49152}, {2, 6553, kOne / 4, kOne}, {5, 4915, 21845, 49152},
    };
    for (const Case& c : kCases) {
        // 0xF8 fills the upper five bits, which shows that only the low three select the choice.
        // An unknown choice such as 5 gets the values of choice 1.
        m_gameData.aPlayers[1].aSetup[3].uSetting = static_cast<BYTE>(0xF8 | c.choice);
        SetSteeringSensitivity();
        const std::int32_t* rates = gaCarMechanics[1].anSteerSensitivity;
        EXPECT_EQ(rates[0], c.keyStep) << c.choice;
        EXPECT_EQ(rates[1], c.speedFactor) << c.choice;
        EXPECT_EQ(rates[2], 45875) << c.choice;
        EXPECT_EQ(rates[3], c.gain) << c.choice;
        EXPECT_EQ(gaCarMechanics[0].anSteerSensitivity[0], 3276) << c.choice;
    }
}

TEST_F(CarControls, LoweringTheFullThrottleKeepsItsBaseCopyInStep)
{
    LowerFullThrottle(&Mech());
    // 64880 is about 0.99, so 40000 becomes about 39600. The base copy must get the same value.
    EXPECT_EQ(Mech().nFullThrottle, QvFixedMul(40000, 64880));
    EXPECT_EQ(Mech().nBaseFullThrottle, Mech().nFullThrottle);
}

}  // namespace
