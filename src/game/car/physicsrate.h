// The physics time base. Every rate of the simulation is tuned for a 40 ms step; these two
// values convert it to the real step (25 or 50 steps a second), with the rounding error of the
// fixed-point arithmetic that computes them.
#pragma once

#include "game/car/carrecords.h"

#include <cstdint>

extern std::int32_t gnStepsPer40ms;
extern std::int32_t gnStepScale;

void SetPhysicsRate(std::int32_t nRate);
void ScaleCarRatesToStep(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
void RestoreCarBaseRates(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);

// A duration in 16.16 seconds as a count of steps at the stage's tick rate.
std::int32_t StepsForSeconds(std::int32_t nSeconds);
