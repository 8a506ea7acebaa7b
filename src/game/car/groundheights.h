// The ground under a car's wheels and body corners: the height data's answer, adjusted for
// what it does not model (deep snow and water, the sea, soft scenery objects, a buckled
// wheel, the hover bonus mode).
#pragma once

#include "game/car/carrecords.h"

#include <cstdint>

std::int32_t GetGroundHeightWithSink(const QV_VECTOR* pPoint, QV_VECTOR* pNormal, std::int16_t* pCachedTriangle,
                                     std::int16_t* pSurface, std::int32_t nReferenceHeight);
void UpdateCornerGroundHeights(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
void UpdateWheelGroundHeights(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics);
