#include "game/car/knockobjects.h"

#include "common/standin.h"

QV_STAND_IN void InitMovingObjects() {}

QV_STAND_IN void UpdateMovingObjectBlocks() {}

QV_STAND_IN void UpdateMovingObjects() {}

void ComputeBoxCorners(QV_VECTOR* corners, const QV_VECTOR* centre, const QV_MATRIX* orientation,
                       const QV_VECTOR* halfSize)
{
    const auto& r = orientation->m;
    for (int k = 0; k < kBoxCorners; ++k) {
        const std::int32_t x = (k & 2) ? -halfSize->x : halfSize->x;
        const std::int32_t y = (k & 4) ? halfSize->y : -halfSize->y;
        const std::int32_t z = (k & 1) ? -halfSize->z : halfSize->z;
        auto along = [&](int i) { return QvFixedMul(x, r[0][i]) + QvFixedMul(y, r[1][i]) + QvFixedMul(z, r[2][i]); };
        corners[k] = {centre->x + along(0), centre->y + along(1), centre->z + along(2)};
    }
}
