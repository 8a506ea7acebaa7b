// The camera kinds that ride with a car: the bonnet and driver's eye views, the near and far
// chase views and the look-back chase view. Each offers start, per-tick follow, re-set (jump to
// the car without lag) and re-aim (place the eye from the current orientation); the car matrix
// is the target car's of the last tick, row 0 forward, row 3 the position.
#pragma once

#include "engine/3d/ff.h"
#include "game/flow/stagefolders.h"

#include <cstdint>

struct CAMERA_VIEW;
struct CAR_DYNAMICS;

constexpr int kInCarEye = 0;
constexpr int kInCarBonnet = 1;
constexpr int kChaseNear = 0;
constexpr int kChaseFar = 3;
constexpr int kChaseLookBack = 6;

constexpr int kCameraViewSlots = 4;

extern std::uint8_t gaInCarVariant[kCameraViewSlots];
extern std::uint8_t gaInCarType[kCameraViewSlots];
extern std::uint8_t gaChaseVariant[kCameraViewSlots];
extern std::int16_t gaChaseJoltTicks[kCameraViewSlots];
extern std::int32_t gaChaseJoltAmplitude[8];

// The eye rises with the body: out of the ground its wheels sank into, with the bouncing car's
// bob, and out of the car before the night event puts it back on the road.
std::int32_t InCarEyeLift(const CAR_DYNAMICS& dynamics);

void InCarCam_Init(CAMERA_VIEW* view, const QV_MATRIX* car, int displayedKind, int carType, int variant);
void InCarCam_Follow(CAMERA_VIEW* view, const QV_MATRIX* car, int snap);
void InCarCam_Set(CAMERA_VIEW* view, const QV_MATRIX* car);
void InCarCam_Aim(CAMERA_VIEW* view, const QV_MATRIX* car);
// A bonnet or driver's eye view becomes current: the target car's body is hidden from its own
// player's viewport; leaving it shows the body in every viewport again.
void InCarCam_Enter(const CAMERA_VIEW* view);
void InCarCam_Leave(const CAMERA_VIEW* view);

void ChaseCam_Init(CAMERA_VIEW* view, const QV_MATRIX* car, int variant);
void ChaseCam_Follow(CAMERA_VIEW* view, const QV_MATRIX* car, int snap);
void ChaseCam_Set(CAMERA_VIEW* view, const QV_MATRIX* car);
void ChaseCam_Aim(CAMERA_VIEW* view, const QV_MATRIX* car);
