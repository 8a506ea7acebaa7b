// The dynamics step: every driven car advanced by one physics step in nine passes, each pass
// visiting every car (the last first) before the next pass starts.
#pragma once

#include "game/car/carrecords.h"

#include <cstdint>

extern QV_VECTOR gvGravityDirection;
extern std::int32_t gnGravity;
// The acceleration of the last step, one entry per index of the car order.
extern QV_VECTOR gaCarAccel[kMaxCars];
extern QV_VECTOR* gapCarAccel;
extern std::int32_t ganImpactJolt[kMaxCars];

// The driver controls run in the second pass; the controls module installs itself here.
using CarControlsFunction = void (*)(CAR_MECHANICS* pMechanics, CAR_DYNAMICS* pDynamics, int nOrderIndex);
extern CarControlsFunction gpfnProcessCarControls;

void StepCarDynamics(CAR_MECHANICS* paMechanics, CAR_DYNAMICS* paDynamics, const std::int16_t* pnCarOrder,
                     std::int16_t nCarCount);
void LatchCarRestingPose();
