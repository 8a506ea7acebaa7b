#include "game/car/carcontrols.h"

#include "common/standin.h"

QV_STAND_IN std::int32_t gnNumMechCars = 1;
QV_STAND_IN BOOL gboBrakeAfterFinish = FALSE;

QV_STAND_IN void PrepareCarControls(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int car) {}

QV_STAND_IN void NeutraliseCarControls(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics) {}

QV_STAND_IN void SetDriveTorqueSplit(CAR_MECHANICS* mechanics) {}

QV_STAND_IN void SetSteeringSensitivity() {}
