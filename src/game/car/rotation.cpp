/*
 * Turns a car's row vectors and works out the pull between networked cars. RotateCarAboutOwnAxes
 * applies the step's angles to the current car's rows only, leaving its matrix to the caller.
 * ApplyNetworkCarPull acts only in a network game: for each active slot it measures from nose to
 * nose with ComputeNetworkPullForce and adds the result to the impulses of car 0, so the pulls
 * accumulate.
 */
#include "game/car/rotation.h"

#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

constexpr std::int32_t kPullDeadZone = 3 * 65536;
constexpr std::int32_t kPullRangeCap = 150 * 65536;
constexpr std::int32_t kPullGain = 262;
constexpr std::int32_t kNoseDistance = 2 * 65536;
constexpr std::int32_t kOne = 65536;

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

// a - b, halved until it fits 16.16: a remote car may stand as far off as the world reaches,
// where only the direction counts, the pull being capped long before.
QV_VECTOR PullDifference(const QV_VECTOR& a, const QV_VECTOR& b)
{
    std::int64_t d[3] = {std::int64_t{a.x} - b.x, std::int64_t{a.y} - b.y, std::int64_t{a.z} - b.z};
    constexpr std::int64_t kFits = std::int64_t{1} << 31;
    // Halving all three together keeps the direction. A gap from -20000.0 to 20000.0 is 40000.0,
    // too big for 16.16, and becomes 20000.0. Ruling out -2^31 as well keeps std::abs defined in
    // ComputeNetworkPullForce.
    while (std::any_of(std::begin(d), std::end(d), [](std::int64_t c) { return c >= kFits || c <= -kFits; })) {
        for (std::int64_t& c : d)
            c /= 2;
    }
    return QV_VECTOR{static_cast<std::int32_t>(d[0]), static_cast<std::int32_t>(d[1]), static_cast<std::int32_t>(d[2])};
}

}  // namespace

void RotateMatrixAboutOwnAxes(QV_VECTOR rows[3], const std::int16_t angles[3])
{
    // Order matters: yaw, then pitch, then roll, each about a row already turned by the ones
    // before.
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

void ApplyNetworkCarPull()
{
    if (!gboNetworkGame)
        return;
    CAR_DYNAMICS* car = &gaCarDynamics[0];
    QV_VECTOR nose = VecAdd(car->vPosition, VecMul(car->avRow[0], kNoseDistance));
    const QV_VECTOR lever{kNoseDistance, 0, 0};
    for (int slot = 0; slot < kNetworkSlots; ++slot) {
        if (!IsNetworkSlotActive(slot))
            continue;
        const REMOTE_CAR_POSE& remote = gaRemoteCarPose[slot];
        QV_VECTOR other = VecAdd(remote.vPosition, VecMul(remote.vForward, kNoseDistance));
        QV_VECTOR pull;
        ComputeNetworkPullForce(&other, &nose, &pull);
        QV_VECTOR local;
        // The acceleration is added in world axes but the torque in the car's own, so the pull is
        // turned into the car's frame to match lever, the nose offset there.
        MatrixTransformPointT(&local, &pull, &car->mCar);
        car->vImpulseAccel = VecAdd(car->vImpulseAccel, pull);
        car->vImpulseTorque = VecAdd(car->vImpulseTorque, Cross(local, lever));
    }
}

void ComputeNetworkPullForce(const QV_VECTOR* pA, const QV_VECTOR* pB, QV_VECTOR* pOut)
{
    QV_VECTOR d = PullDifference(*pA, *pB);
    std::int32_t ax = std::abs(d.x);
    std::int32_t ay = std::abs(d.y);
    std::int32_t az = std::abs(d.z);
    std::int32_t m = (ax >= ay && ax >= az) ? ax : (ay >= ax && ay >= az) ? ay : az;
    // Points less than 1.0 apart along every axis lie within the dead zone.
    if (m < kOne) {
        *pOut = QV_VECTOR{0, 0, 0};
        return;
    }
    QV_VECTOR u;
    // Dividing by the largest component first keeps the values given to Length small: (30, 0, 40)
    // becomes (0.75, 0, 1) with length 1.25, and 1.25 * 40 restores 50.0.
    QvVecDivide(&u, &d, m);
    std::int32_t len = Length(u);
    QvVecDivide(&u, &u, len);
    std::int32_t distance = QvFixedMul(len, m);
    // The gain is about 0.004 in 16.16: at 50.0 apart the pull is 47.0 * 0.004, about 0.19. The
    // cap is reached at 153.0, giving about 0.6.
    std::int32_t magnitude =
        distance < kPullDeadZone ? 0 : QvFixedMul(std::min(distance - kPullDeadZone, kPullRangeCap), kPullGain);
    *pOut = VecMul(u, magnitude);
}
