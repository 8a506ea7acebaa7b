/*
 * Softens the rigid car box for drawing and spreads the car's weight over its wheels.
 * UpdateBodySway turns the current car's velocity changes into two sway vectors kept in the
 * mechanics record: the first gives the four load points, the second the tilt and heave left in
 * mSway. UpdateCarBodyVisual reads both results, lets the drawn rows in mSway2 trail the car's own
 * and lifts the body where a load point would sink too low. The wheel angles and the corner
 * margins stand apart from the sway. Fixed-point values take 65536 as 1.0.
 */
#include "game/car/drawnbody.h"

#include "game/car/carmaths.h"
#include "game/car/damage.h"
#include "game/car/gamebits.h"
#include "game/car/physicsrate.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kSwayStep = 78643;  // 1.2 per 40 ms
constexpr std::int32_t kSnap = 65;
constexpr float kSpinToAngle = 0.0099471839f;
// The whole part of 65536 * 0.00994718 = 651.9, so the turn per call does not jump where the spin
// passes 1.0.
constexpr std::int32_t kMaxSpinAngle = 651;
constexpr std::int32_t kBuckle = 2621;
constexpr float kDegreesToAngle = 0.00017361111f;
constexpr std::int32_t kJerkDegrees = 0x3333;

// The sway constants, by their place in the record's block of fifteen.
enum SwayConstant {
    kTiltLimitX = 0,
    kTiltY = 1,
    kTiltLimitZ = 2,
    kHeaveGain = 3,
    kHeaveLimit = 4,
    kWheelFloor = 5,
    kAirPush = 6,
    kStepLimit = 7,
    kFirstSpring = 8,
    kLagThreshold = 9,
    kLagGain = 10,
    kLoadPointLimit = 11,
    kLoadPointInverse = 12,
    kLagBase = 13,
    kLagExtra = 14,
};

// The push behind both sways, in the car's own frame. On the ground it is the previous velocity
// minus the current one, so the body leans against the change; a car at rest or not upright gets
// none. In the air it is purely vertical, scaled by the height of the car's up row, and a negative
// result counts as zero.
QV_VECTOR SwayExcitation(const CAR_DYNAMICS* car, const CAR_MECHANICS* mech)
{
    if (car->nWheelsOnGround >= 1) {
        if (!mech->boUpright || car->boAtRest)
            return QV_VECTOR{0, 0, 0};
        QV_VECTOR a = IntoFrame(car->avRow, VecSub(car->vPrevVelocity, car->vVelocity));
        return Length(a) == 0 ? QV_VECTOR{0, 0, 0} : a;
    }
    std::int32_t push = QvFixedMul(mech->anSwayConst[kAirPush], car->avRow[1].y);
    return QV_VECTOR{0, std::max(0, push), 0};
}

// The sway has no velocity of its own: each step moves it by the spring's pull, nSpring times the
// sway back towards zero, plus the excitation. A steady excitation settles it where the two
// cancel.
void StepSwayVector(QV_VECTOR* pSway, const QV_VECTOR& excitation, std::int32_t nSpring, std::int32_t nStepLimit)
{
    QV_VECTOR spring{0, 0, 0};
    std::int32_t len = Length(*pSway);
    if (len != 0)
        spring = VecMul(Normalise(*pSway), -QvFixedMul(nSpring, len));
    QV_VECTOR d = VecMul(VecAdd(spring, excitation), QvFixedMul(gnStepScale, kSwayStep));
    QV_VECTOR horizontal{d.x, 0, d.z};
    // Only the horizontal part of the move is limited; the heave in y passes uncut. With a limit
    // of 0.1, a move of (0.3, 0.2, 0.4) has h = 0.5 and cut = 0.2, leaving (0.06, 0.2, 0.08).
    std::int32_t h = Length(horizontal);
    if (h > nStepLimit) {
        std::int32_t cut = QvFixedDiv(nStepLimit, h);
        d.x = QvFixedMul(d.x, cut);
        d.z = QvFixedMul(d.z, cut);
    }
    *pSway = VecAdd(*pSway, d);
}

// The tilted frame of a sway vector with its heave, written into the first drawn-body matrix.
void WriteSwayFrame(CAR_MECHANICS* mech, const QV_VECTOR& sway, const QV_VECTOR& tilt)
{
    const std::int32_t* k = mech->anSwayConst;
    QV_VECTOR rows[3];
    rows[1] = Normalise(tilt);
    QV_VECTOR x{kOne, 0, 0};
    rows[0] = Normalise(VecSub(x, VecMul(rows[1], rows[1].x)));
    rows[2] = Normalise(Cross(rows[0], rows[1]));
    std::int32_t heave = std::clamp(QvFixedMul(sway.y, k[kHeaveGain]), -k[kHeaveLimit], k[kHeaveLimit]);
    WriteMatrixRows(&mech->mSway, rows, QV_VECTOR{0, heave + mech->nSwayHeight, 0});
}

// With y held constant, the limits on x and z bound the lean angle; the stored sway itself stays
// unclamped.
QV_VECTOR ClampedTilt(const CAR_MECHANICS* mech, const QV_VECTOR& sway)
{
    const std::int32_t* k = mech->anSwayConst;
    return QV_VECTOR{std::clamp(sway.x, -k[kTiltLimitX], k[kTiltLimitX]), k[kTiltY],
                     std::clamp(sway.z, -k[kTiltLimitZ], k[kTiltLimitZ])};
}

// Needs mSway to hold the first sway's frame. The points are turned but not heaved, so the heights
// come from the tilt alone.
void PlaceLoadPoints(const CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    QV_VECTOR rows[3];
    ReadMatrixRows(&mech->mSway, rows);
    const std::int32_t hl = car->vHalfBox.x;
    const std::int32_t hw = car->vHalfBox.z;
    const QV_VECTOR points[kCarWheels] = {{hl, 0, hw}, {hl, 0, -hw}, {-hl, 0, hw}, {-hl, 0, -hw}};
    for (int w = 0; w < kCarWheels; ++w) {
        mech->avSwayWheel[w] = FromFrame(rows, points[w]);
        mech->anSwayWheelHeight[w] = mech->avSwayWheel[w].y;
    }
}

// Pitches mSway by 0.2 degrees for each count of nStutter. A count of 2 gives 0.4 degrees, 4 angle
// units after truncation, and a count of 1 gives 2 units, so the jerk dies away as UpdateWheelSpin
// counts down.
void JerkAtRevLimiter(const CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    if (car->nStutter == 0 || mech->anRatio[mech->nGear & 7] == 0)
        return;
    std::int32_t degrees = QvFixedMul(car->nStutter * kOne, kJerkDegrees);
    auto angle = static_cast<std::int16_t>(static_cast<float>(degrees) * kDegreesToAngle);
    QV_MATRIX turn;
    QV_VECTOR axis{0, 0, kOne};
    QvAxisAngleMatrix(&turn, &axis, angle);
    QV_VECTOR rows[3];
    ReadMatrixRows(&mech->mSway, rows);
    for (QV_VECTOR& row : rows) {
        QV_VECTOR turned;
        MatrixTransformPoint(&turned, &row, &turn);
        row = Normalise(turned);
    }
    QV_VECTOR heave;
    GetMatrixPos(&heave, &mech->mSway);
    WriteMatrixRows(&mech->mSway, rows, heave);
}

// Only corners 4 to 7 move. Both signs build the same moves from the rows and margins, so a shrink
// undoes a grow only if neither has changed in between.
void GrowOrShrink(CAR_DYNAMICS* pDynamics, int nSign)
{
    const QV_VECTOR& f = pDynamics->avRow[0];
    const QV_VECTOR& l = pDynamics->avRow[2];
    QV_VECTOR front = VecMul(f, pDynamics->nFrontMargin);
    QV_VECTOR rear = VecMul(f, -pDynamics->nRearMargin);
    QV_VECTOR side = VecMul(l, pDynamics->nSideMargin);
    const QV_VECTOR moves[4] = {VecAdd(front, side), VecSub(front, side), VecAdd(rear, side), VecSub(rear, side)};
    for (int i = 0; i < 4; ++i) {
        QV_VECTOR& corner = pDynamics->avCorner[4 + i];
        corner = nSign > 0 ? VecAdd(corner, moves[i]) : VecSub(corner, moves[i]);
    }
}

}  // namespace

// Both sways share the excitation but not the spring, and both frames go through mSway. The load
// points must be taken from the first frame before the second overwrites it. The second stays for
// drawing, with its lateral push doubled.
void UpdateBodySway()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    const std::int32_t stepLimit = mech->anSwayConst[kStepLimit];
    QV_VECTOR a = SwayExcitation(car, mech);

    StepSwayVector(&mech->vSway, a, mech->anSwayConst[kFirstSpring], stepLimit);
    WriteSwayFrame(mech, mech->vSway, ClampedTilt(mech, mech->vSway));
    PlaceLoadPoints(car, mech);

    StepSwayVector(&mech->vSway2, QV_VECTOR{a.x, a.y, 2 * a.z}, mech->nSwayChoiceConst, stepLimit);
    // The bonus bit drops the tilt limits and reverses the sideways lean.
    QV_VECTOR tilt = IsBonusBit(38, 1) ? QV_VECTOR{mech->vSway2.x, kOne, -mech->vSway2.z}
                                       : ClampedTilt(mech, mech->vSway2);
    WriteSwayFrame(mech, mech->vSway2, tilt);
    JerkAtRevLimiter(car, mech);

    if (car->nWheelsOnGround == kCarWheels) {
        ComputeWheelLoadsFromSway();
    } else {
        for (std::int32_t& load : car->anPointLoad)
            load = car->nLoadPerWheel;
    }
}

void ComputeWheelLoadsFromSway()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    const std::int32_t limit = mech->anSwayConst[kLoadPointLimit];
    std::int32_t m = 0;
    for (std::int32_t h : mech->anSwayWheelHeight)
        m = std::max(m, std::abs(h));
    if (m > limit) {
        std::int32_t cut = QvFixedDiv(limit, m);
        for (std::int32_t& h : mech->anSwayWheelHeight)
            h = QvFixedMul(h, cut);
    }
    for (int w = 0; w < kCarWheels; ++w) {
        std::int32_t shift = QvFixedMul(mech->anSwayWheelHeight[w], mech->anSwayConst[kLoadPointInverse]);
        // A shift plus transfer of 1.0 takes nEighthMass off the quarter share, and -1.0 adds as
        // much.
        car->anPointLoad[w] = car->nMass / 4 - QvFixedMul(mech->nEighthMass, shift + car->anLoadTransfer[w]);
    }
}

// mSway2 is both output and memory: its rows from the last call are the pose that lags. On the
// ground and upright, the up row closes a share f of its gap to the car's, and f grows once the
// gap passes the threshold. Otherwise the drawn rows are the rigid box's at once.
void UpdateCarBodyVisual(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    const std::int32_t* k = pMechanics->anSwayConst;
    QV_VECTOR drawn[3];
    ReadMatrixRows(&pMechanics->mSway2, drawn);
    QV_VECTOR rows[3] = {pDynamics->avRow[0], pDynamics->avRow[1], pDynamics->avRow[2]};
    if (pDynamics->nWheelsOnGround > 0 && pMechanics->boUpright) {
        ReadMatrixRows(&pDynamics->mCar, rows);
        const QV_VECTOR& u = rows[1];
        const QV_VECTOR& w = rows[2];
        QV_VECTOR upGap = VecSub(u, drawn[1]);
        std::int32_t l = Length(upGap);
        std::int32_t f = k[kLagBase];
        if (l > k[kLagThreshold])
            f += QvFixedMul(k[kLagExtra], std::min(kOne, QvFixedMul(l - k[kLagThreshold], k[kLagGain])));
        bool upSnapped = l <= kSnap;
        QV_VECTOR up = upSnapped ? u : Normalise(VecAdd(drawn[1], VecMul(upGap, f)));
        QV_VECTOR sideGap = VecSub(w, drawn[2]);
        bool sideSnapped = Length(sideGap) <= kSnap;
        QV_VECTOR lateral = sideSnapped ? w : VecSub(w, VecMul(up, QvFixedMul(Dot(sideGap, up), kOne - f)));
        if (!(upSnapped && sideSnapped)) {
            // The lateral row starts from the car's own and is squared to the lagged up row, so
            // the tilt trails but the heading does not.
            lateral = Normalise(VecSub(lateral, VecMul(up, Dot(lateral, up))));
            rows[0] = Normalise(Cross(up, lateral));
            rows[1] = up;
            rows[2] = lateral;
        }
    }
    WriteMatrixRows(&pMechanics->mSway2, rows, pDynamics->vPosition);

    QV_VECTOR heave;
    GetMatrixPos(&heave, &pMechanics->mSway);
    std::int32_t depth = 0;
    for (const QV_VECTOR& corner : pMechanics->avSwayWheel) {
        // The corner comes from the first sway and the heave from the second. It goes through the
        // drawn rows to the world and back into the rigid box's frame, where the floor is
        // measured.
        QV_VECTOR raised{corner.x, corner.y + heave.y, corner.z};
        QV_VECTOR p = IntoFrame(pDynamics->avRow, FromFrame(rows, raised));
        if (p.y < k[kWheelFloor])
            depth = std::max(depth, k[kWheelFloor] - p.y);
    }
    if (depth > 0) {
        // The deepest corner decides: with the floor at -0.30 and a corner at -0.35, the body
        // rises by 0.05 along the rigid up row.
        QV_VECTOR lifted = VecAdd(pDynamics->vPosition, VecMul(pDynamics->avRow[1], depth));
        SetMatrixPos(&lifted, &pMechanics->mSway2);
    }
}

void UpdateWheelRotation(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    const DAMAGE& damage = gaDamage[pDynamics->nSlot & 7];
    for (int w = 0; w < kCarWheels; ++w) {
        std::int32_t spin = pMechanics->anSpin[w];
        std::int16_t& angle = pDynamics->anWheelSpinAngle[w];
        if (std::abs(spin) <= kOne)
            angle = static_cast<std::int16_t>(angle - static_cast<std::int32_t>(static_cast<float>(spin) * kSpinToAngle));
        else
            angle = static_cast<std::int16_t>(spin > 0 ? angle - kMaxSpinAngle : angle + kMaxSpinAngle);
        std::int32_t level = damage.DamageLevel[w];
        if (level > 0) {
            // The offset turns with the wheel: a damage level of 1.0 gives a radius of 0.04 along
            // (sin, -cos) of the angle. At level 0 it must be cleared, or an old buckle would
            // remain after a repair.
            std::int32_t amplitude = QvFixedMul(level, kBuckle);
            pDynamics->anBuckle[w][0] = QvFixedMul(QvSin(angle), amplitude);
            pDynamics->anBuckle[w][1] = QvFixedMul(-QvCos(angle), amplitude);
        } else {
            pDynamics->anBuckle[w][0] = 0;
            pDynamics->anBuckle[w][1] = 0;
        }
    }
}

void GrowCarBoundingCorners(CAR_DYNAMICS* pDynamics)
{
    GrowOrShrink(pDynamics, 1);
}

void ShrinkCarBoundingCorners(CAR_DYNAMICS* pDynamics)
{
    GrowOrShrink(pDynamics, -1);
}
