// The tyres: which wheels touch, the load on each wheel and body point, the grip limits from
// the surface and tyre tables, the wheel torques and rolling speeds, and the forward and
// sideways tyre forces with their friction limit.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

extern std::int32_t gnSlopeHold;
extern QV_VECTOR gvUnheldSlopeForce;

void CountWheelContacts();
void ComputeSlopeHold();
void ComputeContactLoads();
void ComputeTyreForces();
void MatchAxleWheelSpeeds();
void ApplyStepPush(std::int32_t nLoadFactor);
