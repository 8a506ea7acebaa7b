// The car's force feedback: six effects made on the force-feedback joystick at every stage
// start, driven each tick from the car's state (the steering weight, a steering force, the
// rumble of the surface) and from the jolts and impacts that landings and collisions raise.
// Only the parameters that changed reach the device.
#pragma once

#include "engine/3d/ff.h"

#include <cstdint>

constexpr int kForceFeedbackEffects = 6;

// Per car slot; levels in device units, 0 to 10000, directions in hundredths of a degree.
struct CAR_FORCE_FEEDBACK {
    std::int32_t nJoltLevel;
    std::int32_t nJoltDecay;
    std::int32_t nImpactLevel;
    std::int32_t nImpactDecay;
    std::int32_t nImpactDirection;
    std::int32_t nSteeringWeight;
    std::int32_t nSteeringWeightApplied;
    std::int32_t nGain0;
    std::int32_t nGain1;
    std::int32_t nGain4;
    std::int32_t nGain5;
    std::int32_t nDirection1;
    std::int32_t nDirection4;
    std::int32_t nGain0Applied;
    std::int32_t nGain1Applied;
    std::int32_t nGain4Applied;
    std::int32_t nGain5Applied;
    std::int32_t nDirection1Applied;
    std::int32_t nDirection4Applied;
    std::int32_t nPeriod5Applied;
    std::int32_t nPeriod5;
    std::int32_t boOneAxis;
};

// Per surface kind: the steering weight base, the rumble strength, the rumble period term and
// the steering weight's slide term. The cockpit's steering wheel shakes harder by the first.
struct SURFACE_FORCE_FEEDBACK {
    std::int32_t nWeightBase;
    std::int32_t nRumble;
    std::int32_t nRumblePeriod;
    std::int32_t nSlideTerm;
};

extern CAR_FORCE_FEEDBACK gaCarForceFeedback[8];
extern int gboForceFeedbackStarted;

void InitStageForceFeedback();
void StartForceFeedback();
void StopForceFeedback();
void ResetForceFeedback();
void UpdateForceFeedback(int viewport);
// Strengths and factors 16.16; a strength of 0.1 or less does nothing, and above 1.0 counts as
// 1.0. The impact's direction is a world vector; the flag drops it on a one-axis device.
void ForceFeedbackJolt(int slot, std::int32_t strength, std::int32_t decay);
void ForceFeedbackImpact(int slot, const QV_VECTOR* direction, std::int32_t strength, std::int32_t decay,
                         int ignoreOnOneAxis);

const SURFACE_FORCE_FEEDBACK& SurfaceForceFeedback(int surface);
