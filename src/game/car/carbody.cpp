/*
 * Advances the current car by one physics step in 16.16 fixed point, with angles of 4096 to a
 * turn. IntegrateCarMotion runs the steering, tip-over and hop stages, sums the contact forces,
 * then moves and turns the car and writes its matrix and corners. The stages hand results on
 * through the car record: avContactForce, vImpulseTorque, vImpulseAccel and boRolling. The rows of
 * avRow are the car's forward, up and side axes. ComputeBodyFriction reads the velocities
 * ComputeCornerVelocities fills, and its forces must be in place before the integration sums them.
 */
#include "game/car/carbody.h"

#include "game/car/carmaths.h"
#include "game/car/drawnbody.h"
#include "game/car/dynamics.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "game/car/physicsrate.h"
#include "game/car/rotation.h"
#include "game/car/surfaces.h"
#include "game/car/wallcalls.h"
#include "game/flow/netplay.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = 65536;
// The yaw rate is scaled up for damping and back down after it, so that small rates keep their low
// bits. 1000 times 0x41 / 65536 is 0.992, so the round trip alone takes off about 0.8%; changing
// either constant changes how yaw dies away.
constexpr std::int32_t kYawScaleUp = 1000 * kOne;
constexpr std::int32_t kYawScaleDown = 0x41;
constexpr std::int32_t kYawDamping = 1572;  // 0.024
constexpr std::int32_t kSteerTurnGain = 0x2604;
constexpr std::int32_t kSteerTurnLimit = 0x312;
constexpr std::int32_t kSideForceGain = 30 * kOne;
// 342 of the 1024 units in a quarter turn, about 30 degrees.
constexpr int kTumbleSlope = 0x156;
constexpr std::int32_t kTumbleLever = 40 * kOne;
// The tick count stops at 200 of these 400, so at most half of gravity goes into the tumble.
constexpr std::int32_t kTumbleTicks = 400;
constexpr std::uint16_t kTumbleTicksMax = 200;
constexpr std::int32_t kLeanStep = 0x1999;
constexpr std::int32_t kFullLean = 0xCCCC;
constexpr std::int32_t kLeanTorque = -10 * kOne;
constexpr std::int32_t kRollTorque = 3000 * kOne;
constexpr std::int32_t kVelocityStep = 0x3333;
constexpr std::int32_t kAngularClamp = 0x3333;
constexpr std::int32_t kRadiansToAngle = 0x28B;
constexpr int kSmallAngle = 10;
constexpr std::int32_t kLevelRoll = 0xCCCC;
constexpr std::int32_t kCreepSpeed = 0xCCC;
constexpr std::int32_t kRestSpeed = 0xA3D;
constexpr std::int32_t kHopPitchDecay = 0xF333;
constexpr std::int32_t kHopLiftUp = 19660;       // 0.3
constexpr std::int32_t kHopLiftForward = 32768;  // 0.5
constexpr std::int32_t kHopStart = 4 * kOne;
constexpr std::int32_t kHopNoseUp = 249036;   // 3.8 s
constexpr std::int32_t kHopPush = 235929;     // 3.6 s
constexpr std::int32_t kHopTurnDegrees = 7 * kOne;
constexpr std::int32_t kHopJoltDecay = 19660;   // 0.3
constexpr std::int32_t kHopImpactDecay = 6553;  // 0.1

// Turns sideways speed into a lean between -1 and 1, and starts a roll once the lean passes
// kFullLean. The two speeds that bound the ramp are averages over the surfaces under the four
// wheels.
void LeanWithSidewaysSpeed(CAR_DYNAMICS* car)
{
    std::int32_t sumStart = 0;
    std::int32_t sumFull = 0;
    for (int w = 0; w < kCarWheels; ++w) {
        const std::uint8_t* lean = SURFACE_ROLL_THRESHOLDS[gpCurrentMechanics->anSurface[w]];
        sumStart += lean[0];
        sumFull += lean[1];
    }
    std::int32_t t1 = QvFixedDiv((sumStart * kOne) >> 2, MPH_PER_SPEED_UNIT);
    std::int32_t t2 = QvFixedDiv((sumFull * kOne) >> 2, MPH_PER_SPEED_UNIT);
    const QV_VECTOR& n = car->vGroundNormal;
    QV_VECTOR lateral = Normalise(Flatten(car->avRow[2], n));
    std::int32_t v = Dot(car->vVelocity, lateral);
    std::int32_t m = 0;
    // With t1 at 2 and t2 at 6, a sideways speed of -4 gives (-4 + 2) / 4 = -0.5. The difference
    // is the divisor, so a full threshold must lie above its start threshold.
    if (std::abs(v) > t1)
        m = std::clamp(QvFixedDiv(v - Sign(v) * t1, t2 - t1), -kOne, kOne);
    car->nLean = Approach(car->nLean, m, kLeanStep);
    car->nLeanTicks = std::abs(car->nLean) > kFullLean ? static_cast<std::int16_t>(car->nLeanTicks + 1) : 0;
    car->nLeanAngle = static_cast<std::int16_t>(QvFixedArcTan(car->nLean, 2 * kOne));
    // One call above kFullLean is enough: the count goes to 1, the roll starts here and the count
    // is cleared again.
    if (car->nLeanTicks > 0) {
        car->nLeanAngle = 0;
        car->nLeanTicks = 0;
        car->boRolling = 1;
        TakeRollReference(car);
        car->vImpulseTorque.x += QvFixedMul(v, kLeanTorque);
    }
}

// Force and torque of the touching points and the gripping wheels, in the body frame.
void SumContactForces(const CAR_DYNAMICS* car, QV_VECTOR* pForce, QV_VECTOR* pTorque)
{
    *pForce = car->vGravityForce;
    *pTorque = QV_VECTOR{0, 0, 0};
    // Only the torque is turned into the car's axes; pForce adds the contact forces as they stand.
    // The cross product is force by lever, the reverse of the usual order, and
    // IntegrateCarMotion's minus signs make up for it.
    auto addTorque = [&](const QV_VECTOR& force, int p) {
        *pTorque = VecAdd(*pTorque, Cross(IntoFrame(car->avRow, force), car->avBodyCorner[p]));
    };
    for (int k = car->nTouching - 1; k >= 0; --k) {
        int p = car->anTouchList[k];
        addTorque(car->avWeightForce[p], p);
        // Wheels are left to the loop below, or a wheel on the touch list would have its contact
        // force counted twice. Weight forces give torque only, because gravity is already in the
        // sum.
        if (p >= kCarWheels) {
            addTorque(car->avContactForce[p], p);
            *pForce = VecAdd(*pForce, car->avContactForce[p]);
        }
    }
    for (int w = kCarWheels - 1; w >= 0; --w) {
        if (!car->aboWheelOnGround[w])
            continue;
        *pForce = VecAdd(*pForce, car->avContactForce[w]);
        addTorque(car->avContactForce[w], w);
    }
}

// The hop's take-off: a bump at the car and a kick back through the wheel.
void HopTakeOff(const CAR_DYNAMICS* car)
{
    PrangSnd_Collision(kOne, &car->vPosition, 0);
    ForceFeedbackJolt(car->nSlot, kOne, kHopJoltDecay);
    const QV_VECTOR backward{-car->avRow[0].x, -car->avRow[0].y, -car->avRow[0].z};
    ForceFeedbackImpact(car->nSlot, &backward, kOne, kHopImpactDecay, 1);
}

}  // namespace

// The up row is set first, the forward row is then laid into the ground plane, and the side row
// comes from those two, which keeps the three at right angles. The car keeps its heading as far as
// the ground allows.
void AlignCarToGroundNormal(CAR_DYNAMICS* pDynamics)
{
    const QV_VECTOR& n = pDynamics->vGroundNormal;
    pDynamics->avRow[1] = n;
    pDynamics->avRow[0] = Normalise(Flatten(pDynamics->avRow[0], n));
    pDynamics->avRow[2] = Normalise(Cross(pDynamics->avRow[0], pDynamics->avRow[1]));
}

// The value TakeRollReference gives when the car's up axis lies along the ground normal.
void ResetRollReference(CAR_DYNAMICS* pDynamics)
{
    pDynamics->anRollRef[0] = 0;
    pDynamics->anRollRef[1] = kOne;
    pDynamics->anRollRef[2] = 0;
}

// Stores the ground normal as seen from the car's own axes at this moment.
void TakeRollReference(CAR_DYNAMICS* pDynamics)
{
    for (int row = 0; row < 3; ++row)
        pDynamics->anRollRef[row] = Dot(pDynamics->avRow[row], pDynamics->vGroundNormal);
}

void ComputeCarBoxCorners(CAR_DYNAMICS* pDynamics)
{
    // Corners p and 7 - p lie opposite each other through vPosition, so four offsets give all
    // eight corners: corner 5 also places corner 2. This numbering and a centred box must hold in
    // avBodyCorner.
    for (int p = 4; p < kCarCorners; ++p) {
        QV_VECTOR offset = FromFrame(pDynamics->avRow, pDynamics->avBodyCorner[p]);
        pDynamics->avCorner[p] = VecAdd(pDynamics->vPosition, offset);
        pDynamics->avCorner[7 - p] = VecSub(pDynamics->vPosition, offset);
    }
    ShrinkCarBoundingCorners(pDynamics);
}

void ComputeCornerVelocities()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    QV_VECTOR matrixRows[3];
    ReadMatrixRows(&car->mCar, matrixRows);
    for (int p = 0; p < kCarCorners; ++p) {
        // The spin part is worked out in the car's axes and turned by mCar, the matrix
        // IntegrateCarMotion writes at its end, not by avRow.
        QV_VECTOR spin = FromFrame(matrixRows, Cross(car->vAngVel, car->avBodyCorner[p]));
        car->avCornerVelocity[p] = VecAdd(car->vVelocity, spin);
    }
}

// Friction for a car that is not upright, on each corner not marked clear. It acts against the
// corner's motion along the ground and replaces that corner's contact force instead of adding to
// it.
void ComputeBodyFriction()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    if (mech->boUpright)
        return;
    const QV_VECTOR& n = car->vGroundNormal;
    for (int p = kCarCorners - 1; p >= 0; --p) {
        if (car->auCornerClear[p])
            continue;
        const QV_VECTOR& cv = car->avCornerVelocity[p];
        QV_VECTOR v = Flatten(cv, n);
        std::int32_t len = Length(v);
        if (len <= 0)
            continue;
        QV_VECTOR u;
        QvVecDivide(&u, &v, len);
        // Grip grows with speed until it passes the static limit, then drops to the sliding force.
        // Speed 2 with weight 30 gives -60; with a static limit of 50 and a slide force of 40 the
        // result is -40.
        std::int32_t f = -QvFixedMul(len, car->nWeightPerPoint);
        if (std::abs(f) > mech->anCornerStatic[p])
            f = Sign(f) * mech->anCornerSlide[p];
        car->avContactForce[p] = VecMul(u, f);
    }
}

void SteerCarBody()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    if (car->nWheelsOnGround < 1 || !mech->boUpright)
        return;

    std::int32_t yaw = QvFixedMul(car->vAngVel.y, kYawScaleUp);
    car->vAngVel.y = QvFixedMul(yaw - QvFixedMul(yaw, QvFixedMul(kYawDamping, gnStepScale)), kYawScaleDown);

    // A reference into avRow, so assigning to it below turns the car itself.
    QV_VECTOR& forward = car->avRow[0];
    QV_VECTOR steer{QvCos(mech->nSteerAngle), 0, -QvSin(mech->nSteerAngle)};
    QV_VECTOR matrixRows[3];
    ReadMatrixRows(&car->mCar, matrixRows);
    QV_VECTOR s = VecMul(FromFrame(matrixRows, steer), QvFixedMul(car->nSpeed, kSteerTurnGain));
    // A car rolling backwards turns its nose the other way for the same steering.
    if (Dot(car->vVelocity, forward) < 0)
        s = VecNeg(s);
    QV_VECTOR turn = VecSub(Normalise(VecAdd(forward, s)), forward);
    // At most 0x312, about 0.012, of turn for a step scale of one. For so small a change the
    // vector's length is close to the angle in radians.
    std::int32_t limit = QvFixedMul(kSteerTurnLimit, gnStepScale);
    std::int32_t len = Length(turn);
    if (len > limit)
        turn = VecMul(turn, QvFixedDiv(limit, len));
    forward = Normalise(VecAdd(forward, turn));
    // The side row is made square to the new forward row before the up row is built from both; the
    // other order would use a stale side.
    car->avRow[2] = Normalise(Flatten(car->avRow[2], forward));
    car->avRow[1] = Normalise(Cross(car->avRow[2], forward));

    const QV_VECTOR& up = car->avRow[1];
    QV_VECTOR flat = Flatten(car->vVelocity, up);
    if (Length(flat) > 0) {
        std::int32_t k = QvFixedMul(QvFixedMul(kSideForceGain, car->nSpeed), mech->nSteerPosition);
        if (mech->nHandbrakeIn & 0xFF)
            k *= 3;
        if (IsBonusBit(37, 4))
            k = -k;
        QV_VECTOR side = VecMul(car->avRow[2], k);
        // SumContactForces counts these two only if their wheels are on the ground.
        car->avContactForce[0] = VecAdd(car->avContactForce[0], side);
        car->avContactForce[1] = VecAdd(car->avContactForce[1], side);
    }

    QV_VECTOR horizontal{car->vVelocity.x, 0, car->vVelocity.z};
    if (Length(horizontal) > 0) {
        QV_VECTOR u = Normalise(horizontal);
        std::int32_t a = Dot(u, car->vGroundNormal);
        std::int32_t b = Dot(u, car->vLastContactNormal);
        // The difference is positive when the ground ahead rises more than at the last contact.
        // From level ground (0) onto a slope giving -0.3 it is 0.3, and a gain of 0.5 leaves 85%
        // of the velocity. The cap at one stops the car at most and cannot reverse it.
        if (b - a > mech->nCrestThreshold) {
            std::int32_t d = std::min(kOne, QvFixedMul(b - a, mech->nCrestGain));
            car->vVelocity = VecMul(car->vVelocity, kOne - d);
        }
    }
}

void CheckCarTipOver()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    if (car->nWheelsOnGround < 1 && car->nTouching < 1)
        return;
    const QV_VECTOR& n = car->vGroundNormal;
    // Angle of the ground from level: a normal with y at 0.5 is 30 degrees by arcsine, so the
    // slope is 60. The test keeps a normal rounded to just above one out of the arcsine.
    int slope = n.y >= kOne ? 0 : 1024 - QvFixedArcSin(n.y);
    // A car held against a barrier on a steep bank scrapes along it rather than tumbling off.
    if (slope < kTumbleSlope || car->boTouchingBarrier) {
        car->uSlopeTicks = 0;
    } else {
        QV_VECTOR r = IntoFrame(car->avRow, VecMul(n, kTumbleLever));
        // Grows with the time spent on the slope: 100 ticks give a quarter of gravity. The first
        // tick gives none, but it still starts the roll.
        std::int32_t share = QvFixedDiv(car->uSlopeTicks * kOne, kTumbleTicks * kOne);
        QV_VECTOR f = IntoFrame(car->avRow, VecMul(car->vGravityForce, share));
        // Divided by the mass here because IntegrateCarMotion multiplies the whole impulse torque
        // by it.
        car->vImpulseTorque = VecAdd(car->vImpulseTorque, VecMul(Cross(f, r), car->nInvMass));
        if (!car->boRolling) {
            car->boRolling = 1;
            TakeRollReference(car);
        }
        car->uSlopeTicks = std::min<std::uint16_t>(car->uSlopeTicks + 1, kTumbleTicksMax);
    }
    // Tested again because the steep branch may just have started a roll.
    if (!car->boRolling)
        LeanWithSidewaysSpeed(car);
}

void UpdateCarHop()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    if (!IsBonusBit(36, 6))
        return;
    // The counter is a byte, so four seconds of steps must stay within 255; a cut value would no
    // longer equal start and the take-off would be missed.
    std::int32_t start = StepsForSeconds(kHopStart);
    if (mech->nHopIn && car->uHopCounter == 0 && mech->boUpright && car->nWheelsOnGround > 0 && mech->nGear >= 1 &&
        mech->nGear <= kGearTop)
        car->uHopCounter = static_cast<std::uint8_t>(start);
    if (car->uHopCounter == 0)
        return;
    if (car->uHopCounter == start)
        HopTakeOff(car);
    // The counter runs down from four seconds, so the nose lifts in the first 0.2 s and the push
    // lasts 0.4 s. A new hop has to wait until it reaches zero.
    if (car->uHopCounter > StepsForSeconds(kHopNoseUp)) {
        std::int32_t degrees = QvFixedMul(kHopTurnDegrees, gnStepScale);
        // At a step scale of one, 7 degrees is 79 units. The turn is about the side row, so only
        // the other two rows have to be changed.
        std::int16_t angle = static_cast<std::int16_t>((static_cast<std::int64_t>(degrees) * 4096 / 360) >> 16);
        QV_MATRIX turn;
        QvAxisAngleMatrix(&turn, &car->avRow[2], angle);
        for (int row = 0; row < 2; ++row) {
            QV_VECTOR turned;
            MatrixTransformPoint(&turned, &car->avRow[row], &turn);
            car->avRow[row] = Normalise(turned);
        }
    }
    if (car->uHopCounter > StepsForSeconds(kHopPush)) {
        QV_VECTOR push = VecAdd(VecMul(car->avRow[1], kHopLiftUp), VecMul(car->avRow[0], kHopLiftForward));
        car->vImpulseAccel = VecAdd(car->vImpulseAccel, push);
        car->boRolling = 1;
    }
    car->vAngVel.z = QvFixedMul(car->vAngVel.z, kHopPitchDecay);
    --car->uHopCounter;
}

void IntegrateCarMotion()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    // These stages change avRow and add to the contact forces and impulses, so they run before
    // anything is summed.
    SteerCarBody();
    CheckCarTipOver();
    UpdateCarHop();
    if (IsBonusBit(39, 2))
        ApplyNetworkCarPull();

    QV_VECTOR force;
    QV_VECTOR torque;
    SumContactForces(car, &force, &torque);

    // The stages leave this torque per unit of mass; it becomes a full torque here, before the
    // roll test and the sum use it.
    car->vImpulseTorque = VecMul(car->vImpulseTorque, car->nMass);
    // Torque about the up axis is left out, since it spins the car without tipping it. The sum is
    // 64-bit so that two large parts cannot overflow.
    if (!car->boRolling &&
        static_cast<std::int64_t>(std::abs(car->vImpulseTorque.x)) + std::abs(car->vImpulseTorque.z) > kRollTorque) {
        car->boRolling = 1;
        car->boRollBegun = 1;
        TakeRollReference(car);
    }

    // Drag grows with the square of speed: at speed 10 it is 100 against the motion.
    force = VecSub(force, VecMul(car->vVelocity, std::abs(car->nSpeed)));
    QV_VECTOR accel = VecAdd(VecMul(force, car->nInvMass), car->vImpulseAccel);
    *gapCarAccel = accel;
    QV_VECTOR spin = VecAdd(torque, car->vImpulseTorque);
    QV_VECTOR angAccel{-QvFixedMul(spin.x, car->vInvInertia.x), -QvFixedMul(spin.y, car->vInvInertia.y),
                       -QvFixedMul(spin.z, car->vInvInertia.z)};

    QV_VECTOR dv = VecMul(VecMul(accel, kVelocityStep), gnStepScale);
    car->vPrevVelocity = car->vVelocity;
    car->vVelocity = VecAdd(car->vVelocity, dv);
    car->nSpeed = Length(car->vVelocity);
    QV_VECTOR dw = VecMul(angAccel, gnStepScale);
    car->vAngVel = VecAdd(car->vAngVel, dw);

    std::int32_t halfStep = gnStepScale / 2;
    // Taking off half of this step's change moves the car at the mean of its old and new velocity:
    // from 10 to 12 over a step of one it moves 11.
    QV_VECTOR move = VecSub(VecMul(car->vVelocity, gnStepScale), VecMul(dv, halfStep));

    if (car->uSlopeTicks != 0 || car->nSecondClamp != 0) {
        car->vAngVel.x = std::clamp(car->vAngVel.x, -kAngularClamp, kAngularClamp);
        car->vAngVel.y = std::clamp(car->vAngVel.y, -kAngularClamp, kAngularClamp);
        car->vAngVel.z = std::clamp(car->vAngVel.z, -kAngularClamp, kAngularClamp);
    }

    QV_VECTOR turn = VecMul(car->vAngVel, gnStepScale);
    // The same averaging for the turn, but a rolling car turns by its full new rate.
    if (!car->boRolling)
        turn = VecSub(turn, VecMul(dw, halfStep));
    std::int16_t angles[3] = {static_cast<std::int16_t>(QvFixedMul(turn.x, kRadiansToAngle)),
                              static_cast<std::int16_t>(QvFixedMul(turn.y, kRadiansToAngle)),
                              static_cast<std::int16_t>(QvFixedMul(turn.z, kRadiansToAngle))};

    if (car->nTouching > 0) {
        std::int32_t g = Dot(car->avRow[1], car->vGroundNormal);
        // Small turns are dropped while the car touches something, so that it can come to rest.
        // Roll is dropped only with the up axis near the ground normal or its opposite; a car on
        // its side keeps it and can still fall over.
        if (std::abs(angles[0]) < kSmallAngle && std::abs(g) > kLevelRoll)
            angles[0] = 0;
        bool steering = mech->nSteerLeftIn != 0 || mech->nSteerRightIn != 0;
        if ((!steering || !mech->boUpright) && std::abs(angles[1]) < kSmallAngle)
            angles[1] = 0;
        if (std::abs(angles[2]) < kSmallAngle)
            angles[2] = 0;
        // Only the move is dropped. The velocity stays, so a steady force can still build up speed
        // and set the car going.
        if (car->nSpeed < kCreepSpeed)
            move = QV_VECTOR{0, 0, 0};
    }

    // On its roof the car may still spin about its up axis, and on its side about its side axis;
    // the other two rates and turns are cleared.
    if (mech->boSettleHold && mech->boOnRoof) {
        car->vAngVel.z = car->vAngVel.x = 0;
        angles[2] = angles[0] = 0;
    } else if (mech->boSettleHold && mech->boOnSide) {
        car->vAngVel.y = car->vAngVel.x = 0;
        angles[1] = angles[0] = 0;
    }

    car->vPosition = VecAdd(car->vPosition, move);
    // At rest needs both no turn in this step and a speed below kRestSpeed, about 0.04.
    car->boAtRest = 0;
    if (angles[0] == 0 && angles[1] == 0 && angles[2] == 0)
        car->boAtRest = car->nSpeed < kRestSpeed;
    else
        RotateCarAboutOwnAxes(angles);
    // The first two angles share one word, the first in the low half. Going through unsigned 16
    // bits keeps a negative first angle from filling the upper half with its sign.
    if (gboNetworkGame && car == &gaCarDynamics[0])
        NetPlay_SetControls(static_cast<std::int32_t>(static_cast<std::uint16_t>(angles[0]) |
                                                      static_cast<std::uint32_t>(static_cast<std::uint16_t>(angles[1])) << 16),
                            angles[2]);

    // Written last, once the rows and the position are final; the corners are built from the same
    // two.
    WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);
    ComputeCarBoxCorners(car);
}
