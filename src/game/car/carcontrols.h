// The driver controls of each car: the per-tick control step, the drive split of the gear and
// the steering rates.
#pragma once

#include "host/win32/windef.h"

struct CAR_DYNAMICS;
struct CAR_MECHANICS;

extern std::int32_t gnNumMechCars;
extern BOOL gboBrakeAfterFinish;

void PrepareCarControls(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int car);
void NeutraliseCarControls(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics);
void SetDriveTorqueSplit(CAR_MECHANICS* mechanics);
void SetSteeringSensitivity();
