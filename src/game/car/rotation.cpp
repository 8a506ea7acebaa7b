#include "game/car/rotation.h"

#include "game/car/carmaths.h"
#include "game/car/carrecords.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kPullDeadZone = 3 * 65536;
constexpr std::int32_t kPullRangeCap = 150 * 65536;
constexpr std::int32_t kPullGain = 262;

// Turns two rows about a unit axis by +angle (right-handed) and normalises them.
void TurnRowsAbout(const QV_VECTOR& axis, std::int16_t angle, QV_VECTOR* pFirst, QV_VECTOR* pSecond)
{
    QV_MATRIX turn;
    QvAxisAngleMatrix(&turn, &axis, angle);
    for (QV_VECTOR* row : {pFirst, pSecond}) {
        QV_VECTOR turned;
        MatrixTransformPoint(&turned, row, &turn);
        *row = Normalise(turned);
    }
}

}  // namespace

void RotateMatrixAboutOwnAxes(QV_VECTOR rows[3], const std::int16_t angles[3])
{
    if (angles[1] != 0)
        TurnRowsAbout(rows[1], angles[1], &rows[0], &rows[2]);
    if (angles[2] != 0)
        TurnRowsAbout(rows[2], angles[2], &rows[0], &rows[1]);
    if (angles[0] != 0)
        TurnRowsAbout(rows[0], angles[0], &rows[1], &rows[2]);
}

void RotateCarAboutOwnAxes(const std::int16_t angles[3])
{
    RotateMatrixAboutOwnAxes(gpCurrentDynamics->avRow, angles);
}

void ComputeNetworkPullForce(const QV_VECTOR* pA, const QV_VECTOR* pB, QV_VECTOR* pOut)
{
    QV_VECTOR d = VecSub(*pA, *pB);
    std::int32_t ax = std::abs(d.x);
    std::int32_t ay = std::abs(d.y);
    std::int32_t az = std::abs(d.z);
    std::int32_t m = (ax >= ay && ax >= az) ? ax : (ay >= ax && ay >= az) ? ay : az;
    if (m == 0) {
        *pOut = QV_VECTOR{0, 0, 0};
        return;
    }
    QV_VECTOR u;
    QvVecDivide(&u, &d, m);
    std::int32_t len = Length(u);
    QvVecDivide(&u, &u, len);
    std::int32_t distance = QvFixedMul(len, m);
    std::int32_t magnitude =
        distance < kPullDeadZone ? 0 : QvFixedMul(std::min(distance - kPullDeadZone, kPullRangeCap), kPullGain);
    *pOut = VecMul(u, magnitude);
}
