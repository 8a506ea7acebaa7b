// Driver controls: the raw inputs a car receives each tick turned into the gear, the steered
// wheels' angle and the throttle, brake and handbrake outputs with their ramps; the per-stage
// steering sensitivity; the per-tick preparation of the inputs; the hold of two touching cars.
#pragma once

#include "game/car/carrecords.h"
#include "host/win32/windef.h"

// Finished cars are braked to a stop while set; the game start sets it.
extern BOOL gboBrakeAfterFinish;

constexpr std::int32_t kFullInput = 65470;

void SetSteeringSensitivity();
void PrepareCarControls(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int car);
void NeutraliseCarControls(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics);
// Once per physics step, inside the dynamics step (which calls it through its controls hook).
void ProcessCarControls(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int player);
void LowerFullThrottle(CAR_MECHANICS* mechanics);

// Sub-steps, each on the car that ProcessCarControls made current.
void UpdateAutomaticGears();
void UpdateManualGears();
void RateManualGear();
void UpdateAutoReverseGears();
void SteerAnalogue();
void SteerDigital();
std::int32_t GetSteeringLock();
void UpdateSteerKeyDirection();
std::int32_t GetSteerKeyStep();
void RampThrottle();
void RampBrake();
void RampHandbrake();
