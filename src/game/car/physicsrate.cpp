/*
 * Converts rates tuned for 40 ms steps to the real step: SetPhysicsRate sets the scale that
 * ScaleCarRatesToStep applies, so it has to run first for a new rate to count.
 */
#include "game/car/physicsrate.h"

#include "game/car/gamebits.h"

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kFortyMs = 2621;  // 0.04 as the arithmetic holds it
constexpr std::int32_t kRate25 = 25 * kOne;
constexpr std::int32_t kRate50 = 50 * kOne;

}  // namespace

std::int32_t gnStepsPer40ms = kOne;
std::int32_t gnStepScale = kOne;

void SetPhysicsRate(std::int32_t nRate)
{
    // At 50 steps a second, 2621 x 50 is 131050, about 1.9997 steps in 40 ms, and the scale comes
    // to about 0.5001.
    gnStepsPer40ms = QvFixedMul(kFortyMs, nRate);
    gnStepScale = QvFixedDiv(kOne, gnStepsPer40ms);
}

// Scaling from the base values lets this be called again without compounding.
void ScaleCarRatesToStep(CAR_DYNAMICS*, CAR_MECHANICS* pMechanics)
{
    pMechanics->nThrottleRate = QvFixedMul(pMechanics->nThrottleRateBase, gnStepScale);
    pMechanics->nBrakeRate = QvFixedMul(pMechanics->nBrakeRateBase, gnStepScale);
    pMechanics->nHandbrakeRate = QvFixedMul(pMechanics->nHandbrakeRateBase, gnStepScale);
    pMechanics->nSteerRate = QvFixedMul(pMechanics->nSteerRateBase, gnStepScale);
}

void RestoreCarBaseRates(CAR_DYNAMICS*, CAR_MECHANICS* pMechanics)
{
    pMechanics->nThrottleRate = pMechanics->nThrottleRateBase;
    pMechanics->nBrakeRate = pMechanics->nBrakeRateBase;
    pMechanics->nHandbrakeRate = pMechanics->nHandbrakeRateBase;
    pMechanics->nSteerRate = pMechanics->nSteerRateBase;
}

std::int32_t StepsForSeconds(std::int32_t nSeconds)
{
    // The fraction is cut off: half a second at 25 steps a second gives 12, not 12.5.
    return QvFixedMul(nSeconds, gboFiftyHertz ? kRate50 : kRate25) >> 16;
}
