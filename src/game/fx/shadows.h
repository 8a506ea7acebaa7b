// The cars' shadows: per car slot the roof outline and sweep of its type, and the outline cast
// on the ground in the last frame.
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
