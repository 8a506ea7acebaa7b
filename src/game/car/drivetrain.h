// Engine and drivetrain: the throttle turned into wheel torque, engine revs kept in step with
// the wheels, the driven wheels' spin, the start-up sweep and the rev limiter.
#pragma once

#include "game/car/carrecords.h"

void ComputeEngineTorque();
void UpdateEngineRevs();
void UpdateWheelSpin();

bool IsDrivenWheel(const CAR_MECHANICS* pMechanics, int nWheel);
bool IsBrakedWheel(const CAR_MECHANICS* pMechanics, int nWheel);
