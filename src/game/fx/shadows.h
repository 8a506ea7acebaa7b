// The cars' shadows: per car slot the roof outline and sweep of its type, and the outline cast
// on the ground in the last frame: the car's footprint, swept away from a low sun with the roof
// cast beyond it while the car stands upright.
#pragma once

#include "engine/3d/ff.h"
#include "game/car/carrecords.h"

#include <cstdint>

constexpr int kShadowPoints = 11;
constexpr int kRoofPoints = 4;

struct SHADOW_OUTLINE {
    QV_VECTOR avPoint[kShadowPoints];
    std::int32_t nMode;  // 0 four points, 1 seven points, 2 eleven points
};
static_assert(sizeof(SHADOW_OUTLINE) == 136);

struct CAR_SHADOW {
    QV_VECTOR avRoof[kRoofPoints];
    std::int32_t nFrontSweep;
    std::int32_t nRearSweep;
    std::int32_t nFrontLimit;
    std::int32_t nRearLimit;
    SHADOW_OUTLINE Outline;
    std::int32_t boReady;
    // Per outline point: the ground triangle found last and the height it gave.
    std::int16_t anTriangle[kShadowPoints];
    std::int32_t anGroundHeight[kShadowPoints];
};

extern CAR_SHADOW gCarShadows[kMaxCars];
// A unit vector pointing away from the sun.
extern QV_VECTOR gvShadowDirection;

struct QV_ACTOR;

void InitialiseShadows();
void UpdateCarShadows();
void UpdateCarShadow(int car);
void DrawCarShadows(int viewport);
void DrawObjectShadow(QV_ACTOR* actor, int viewport);
// Moves each point farther than the least distance from the camera one step of 1 / k toward it,
// so that the shadow is not hidden inside the ground it lies on.
void PullShadowTowardCamera(SHADOW_OUTLINE& outline, const QV_VECTOR& camera, bool splitPlain);
