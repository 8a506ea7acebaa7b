#include "game/car/groundheights.h"

#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "game/car/surfaces.h"

#include <algorithm>

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kSink = 19660;
constexpr std::int32_t kSoftLift = 39321;
constexpr std::int32_t kSeaSinkPerStep = 196;
constexpr std::int32_t kUpperCornerDrop = 327680;
constexpr std::int32_t kHoverLift = kOne;

std::int32_t SeaLimit()
{
    return QvFixedDiv(QvFixedMul(kSink, 2 * kOne), kSeaSinkPerStep);
}

bool IsSinkingSurface(std::int16_t nSurface)
{
    switch (nSurface) {
    case POWDER_TERRAIN_SNOW_DEEP:
    case SNOW_BANK_FRONT:
    case SNOW_BANK_REAR:
    case DEEP_WATER:
    case SEA:
    case STREAM:
        return true;
    default:
        return false;
    }
}

// One more step of the point on the sea; on the step the limit is reached the car asks to be
// put back on the road.
void CountSeaStep(CAR_DYNAMICS* pDynamics, int i)
{
    pDynamics->anSeaCounter[i] += kOne;
    if (pDynamics->anSeaCounter[i] >= SeaLimit())
        pDynamics->boRecoveryRequest = 1;
}

// The ground under one point; the adjustments run only on a fresh answer, since a point off
// the height data keeps its previous, already adjusted, height, normal and surface. A point
// that left the data over the sea still counts its steps there, so that the car is put back.
void UpdatePointGroundHeight(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics, int i)
{
    int found = 0;
    std::int32_t height =
        HeightData_GroundUnder(&pDynamics->avCorner[i], &pDynamics->avCornerNormal[i], &pMechanics->anSurface[i],
                               &pMechanics->anCachedTriangle[i], pDynamics->anGroundHeight[i], &found);
    if (!found) {
        if (pMechanics->anSurface[i] == SEA)
            CountSeaStep(pDynamics, i);
        return;
    }

    if (pDynamics->aboInSoftObject[i])
        height += QvFixedMul(std::min(kOne, QvFixedMul(pDynamics->anSoftDepth[i], 2 * kOne)), kSoftLift);

    switch (pMechanics->anSurface[i]) {
    case POWDER_TERRAIN_SNOW_DEEP:
    case SNOW_BANK_FRONT:
    case SNOW_BANK_REAR:
        height -= kSink;
        pDynamics->avCornerNormal[i] = QV_VECTOR{0, kOne, 0};
        break;
    case DEEP_WATER:
    case STREAM:
        height -= kSink;
        break;
    case SEA:
        height -= kSink;
        height -= QvFixedMul(kSeaSinkPerStep, pDynamics->anSeaCounter[i]);
        CountSeaStep(pDynamics, i);
        break;
    default:
        break;
    }

    if (i < kCarWheels)
        height -= pDynamics->anBuckle[i][1];

    if (IsBonusBit(38, 1)) {
        height += kHoverLift;
        pDynamics->avCornerNormal[i] = QV_VECTOR{0, kOne, 0};
        pMechanics->anSurface[i] = DRY_GREY_GRAVEL_ROAD;
    }
    pDynamics->anGroundHeight[i] = height;
}

}  // namespace

std::int32_t GetGroundHeightWithSink(const QV_VECTOR* pPoint, QV_VECTOR* pNormal, std::int16_t* pCachedTriangle,
                                     std::int16_t* pSurface, std::int32_t nReferenceHeight)
{
    int found = 0;
    std::int32_t height =
        HeightData_GroundUnder(pPoint, pNormal, pSurface, pCachedTriangle, nReferenceHeight, &found);
    if (found && IsSinkingSurface(*pSurface))
        height -= kSink;
    return height;
}

void UpdateCornerGroundHeights(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    for (int i = 0; i < kCarCorners; ++i)
        UpdatePointGroundHeight(pDynamics, pMechanics, i);
}

void UpdateWheelGroundHeights(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    for (int i = 0; i < kCarWheels; ++i)
        UpdatePointGroundHeight(pDynamics, pMechanics, i);
    for (int i = kCarWheels; i < kCarCorners; ++i)
        pDynamics->anGroundHeight[i] = pDynamics->anGroundHeight[i - kCarWheels] - kUpperCornerDrop;
}
