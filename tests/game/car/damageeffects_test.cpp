/*
 * Checks how hits on a car's parts turn into damage levels, and how those levels weaken the
 * engine, steering, wheels, gearbox and brakes. Each test writes part hits or levels straight into
 * the record of car 0 and calls UpdateDamagePenalties, or UpdateWetBrakes for water, then reads
 * the factors left there. Values are 16.16 fixed point, with kOne as 1.0 for full damage or full
 * efficiency. The part roles set up beforehand decide which systems a hit reaches, so they must be
 * in place before the first update.
 */
#include "carfixture.h"

namespace {

class DamageEffectsTest : public CarFixture {
protected:
    void SetUp() override
    {
        CarFixture::SetUp();
        PlaceCar();
        m_damage = &gaDamage[0];
        // The roles are indices into PartHit: a hit on entry 7 counts as a frontal one and a hit
        // on entry 1 as one on side A.
        m_damage->uFrontPart = 7;
        m_damage->uRearPart = 10;
        m_damage->uSideAPart = 1;
        m_damage->uSideBPart = 2;
        m_damage->uGearboxPart[0] = 6;
        m_damage->uGearboxPart[1] = 3;
    }
    DAMAGE* m_damage = nullptr;
};

TEST_F(DamageEffectsTest, FrontHitFeedsFrontWheelsBrakesAndEngine)
{
    m_damage->PartHit[7] = kOne / 2;
    UpdateDamagePenalties(m_damage, 0);
    const std::int32_t* level = m_damage->DamageLevel;
    // 0x2666 is 0.15, so each front wheel and brake takes 0.3 of the hit of 0.5, while the engine
    // takes 0.6 of it: 0x4CCC, or 0.3.
    for (int i : {WHEEL_0, WHEEL_1, BRAKE_0, BRAKE_1})
        EXPECT_EQ(level[i], 0x2666) << i;
    for (int i : {WHEEL_2, WHEEL_3, BRAKE_2, BRAKE_3, GEARBOX})
        EXPECT_EQ(level[i], 0) << i;
    EXPECT_EQ(level[ENGINE], 0x4CCC);
    // The engine loses a fifth of its level: 0.3 times 0.2 leaves a factor of about 0.94.
    EXPECT_EQ(m_damage->EngineFactor, kOne - QvFixedMul(0x4CCC, 0x3333));
    EXPECT_EQ(m_damage->SteerOffset, 0) << "a mean wheel level under 0.4 pulls nothing";
}

TEST_F(DamageEffectsTest, LevelsStopAtOneAndSuspensionUsesTheWholeSum)
{
    m_damage->PartHit[7] = 4 * kOne;
    m_damage->PartHit[1] = 4 * kOne;
    UpdateDamagePenalties(m_damage, 0);
    const std::int32_t* level = m_damage->DamageLevel;
    EXPECT_EQ(level[WHEEL_0], kOne);
    EXPECT_EQ(level[ENGINE], kOne);
    EXPECT_EQ(level[SUSPENSION], kOne);
    // A wheel at full damage drags by 0x0CCC, about 0.05.
    EXPECT_EQ(m_damage->WheelDrag[0], QvFixedMul(kOne, 0x0CCC));
    EXPECT_LT(m_damage->SteerFactor, kOne);
}

TEST_F(DamageEffectsTest, OneSidedDamagePullsTheSteeringFully)
{
    std::int32_t* level = m_damage->DamageLevel;
    // Even wheels are on one side and odd ones on the other. Their levels average 0.7, above the
    // 0.4 below which the steering is not pulled.
    level[WHEEL_0] = level[WHEEL_2] = kOne;
    level[WHEEL_1] = level[WHEEL_3] = 26214;  // 0.4
    UpdateDamagePenalties(m_damage, 0);
    EXPECT_EQ(m_damage->SteerOffset, -68);
}

TEST_F(DamageEffectsTest, GearboxDamageShortensEveryRatio)
{
    m_damage->DamageLevel[GEARBOX] = kOne;
    UpdateDamagePenalties(m_damage, 0);
    const CAR_MECHANICS& mech = gaCarMechanics[0];
    EXPECT_EQ(m_damage->GearboxFactor, kOne - 0x0CCC);
    // Derived from anRatioInit and not from the current ratio, so repeated updates do not shorten
    // the gears further and further.
    for (int gear = 0; gear < kCarGears; ++gear)
        EXPECT_EQ(mech.anRatio[gear], QvFixedMul(mech.anRatioInit[gear], m_damage->GearboxFactor)) << gear;
}

TEST_F(DamageEffectsTest, WaterSoaksTheBrakesOnlyAboveSpeedOneAndUpright)
{
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    struct Case {
        const char* what;
        std::int16_t surface;
        std::int32_t speed;
        bool onSide;
        bool soaked;
    };
    // Soaking needs a wet surface, a speed above 1.0 and an upright car together; each row after
    // the first breaks one of the three.
    const Case cases[] = {
        {"stream at speed 2", STREAM, 2 * kOne, false, true},
        {"shallow water at exactly speed 1", SHALLOW_WATER, kOne, false, false},
        {"dry road at speed 2", DRY_TARMAC, 2 * kOne, false, false},
        {"sea on its side", SEA, 2 * kOne, true, false},
    };
    for (const Case& c : cases) {
        // Reset for each case, as the first one leaves the brakes wet and the electrics damaged.
        m_damage->BrakeEfficiency = kOne;
        m_damage->boBrakesWet = 0;
        m_damage->DamageLevel[ELECTRICS] = 0;
        car.nWheelsOnGround = 4;
        car.vGroundNormal = QV_VECTOR{0, kOne, 0};
        // Row 1 is the car's up direction. Turned to z it is at right angles to the ground normal,
        // which puts the car on its side.
        car.avRow[1] = c.onSide ? QV_VECTOR{0, 0, kOne} : QV_VECTOR{0, kOne, 0};
        car.vVelocity = QV_VECTOR{c.speed, 0, 0};
        for (int w = 0; w < 4; ++w)
            mech.anSurface[w] = c.surface;
        UpdateWetBrakes(&car, &mech);
        EXPECT_EQ(m_damage->boBrakesWet, c.soaked ? 1 : 0) << c.what;
        if (c.soaked) {
            // The speed is measured through the root table, so the excess over 1.0 is nearly 1.0.
            EXPECT_NEAR(m_damage->BrakeEfficiency, kOne - kOne / 2 + 32, 32) << c.what;
            EXPECT_NEAR(m_damage->DamageLevel[ELECTRICS], 0x0CCC, 2) << c.what;
            EXPECT_EQ(m_damage->FrontBrakeFactor, QvFixedMul(m_damage->FrontBrakeWear, m_damage->BrakeEfficiency));
        }
    }
}

TEST_F(DamageEffectsTest, WetBrakesDryFasterWhileBraking)
{
    CAR_DYNAMICS& car = gaCarDynamics[0];
    CAR_MECHANICS& mech = gaCarMechanics[0];
    car.nWheelsOnGround = 0;  // drying goes on in the air
    for (bool braking : {true, false}) {
        m_damage->BrakeEfficiency = 0;
        m_damage->boBrakesWet = 1;
        mech.nBrakeIn = braking ? kOne : 0;
        int steps = 0;
        // The limit of 5000 ends the loop if the brakes never dry, and the step count then fails
        // the check.
        while (m_damage->boBrakesWet && steps < 5000) {
            UpdateWetBrakes(&car, &mech);
            ++steps;
        }
        // 2048 steps match a gain of 32 each, since 2048 times 32 is exactly 65536. 201 steps
        // match 327 each: 200 of them give 65400, and the last one has to stop at 1.0.
        EXPECT_EQ(steps, braking ? 201 : 2048) << braking;
        EXPECT_EQ(m_damage->BrakeEfficiency, kOne);
    }
}

}  // namespace
