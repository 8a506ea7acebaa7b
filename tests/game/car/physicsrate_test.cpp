/*
 * Checks how a step rate becomes the global step factors, and how those factors scale a car's
 * control rates and turn seconds into steps. The rate and gboFiftyHertz are globals that must
 * agree, so the test sets them together and puts back 25 steps a second at the end.
 */
#include "game/car/physicsrate.h"

#include "game/car/gamebits.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kOne = 65536;

TEST(PhysicsRate, RatesCarryTheArithmeticsRoundingError)
{
    struct Case {
        int stepsPerSecond;
        std::int32_t stepsPer40ms, stepScale, ramp, steer;
        std::int32_t twelveSeconds;
    };
    // The factors miss the exact 65536 by 11 either way, and the results inherit it: 13107 * 65547
    // / 65536 gives 13109, and at 50 steps 13107 * 32773 / 65536 gives 6554.
    const Case cases[] = {
        {25, 65525, 65547, 3276, 13109, 300},
        {50, 131050, 32773, 1638, 6554, 600},
    };
    for (const Case& c : cases) {
        gboFiftyHertz = c.stepsPerSecond == 50;
        SetPhysicsRate(c.stepsPerSecond * kOne);
        EXPECT_EQ(gnStepsPer40ms, c.stepsPer40ms);
        EXPECT_EQ(gnStepScale, c.stepScale);

        CAR_MECHANICS mech{};
        mech.nThrottleRateBase = mech.nBrakeRateBase = mech.nHandbrakeRateBase = 3276;
        mech.nSteerRateBase = 13107;
        ScaleCarRatesToStep(nullptr, &mech);
        EXPECT_EQ(mech.nThrottleRate, c.ramp);
        EXPECT_EQ(mech.nBrakeRate, c.ramp);
        EXPECT_EQ(mech.nHandbrakeRate, c.ramp);
        EXPECT_EQ(mech.nSteerRate, c.steer);
        RestoreCarBaseRates(nullptr, &mech);
        EXPECT_EQ(mech.nThrottleRate, 3276);
        EXPECT_EQ(mech.nSteerRate, 13107);

        EXPECT_EQ(StepsForSeconds(12 * kOne), c.twelveSeconds);
    }
    gboFiftyHertz = 0;
    SetPhysicsRate(25 * kOne);
}

}  // namespace
