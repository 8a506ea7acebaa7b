/*
 * Turns the current car's wheel contacts into tyre forces and wheel rolling speeds. Counting the
 * contacts sets the load per wheel, ComputeContactLoads derives grip limits from loads and
 * surfaces, and ComputeTyreForces works within those limits, so they depend on running in that
 * order, with the slope hold computed before the loads. The functions hand results on through the
 * current dynamics and mechanics records. With no wheel down, or the car not upright, the wheels
 * just spin under engine, brake and drag torque and no contact force is written.
 */
#include "game/car/tyres.h"

#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/damage.h"
#include "game/car/drivetrain.h"
#include "game/car/dynamics.h"
#include "game/car/gamebits.h"
#include "game/car/physicsrate.h"
#include "game/car/surfaces.h"
#include "game/hud/credits.h"

#include <algorithm>
#include <cstdlib>

// Share of the down-slope pull that is cancelled, from 0 to 0.9; ComputeContactLoads lets the rest
// through.
std::int32_t gnSlopeHold = 0;
QV_VECTOR gvUnheldSlopeForce{0, 0, 0};

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kWheelBand = 52428;  // 0.8
constexpr std::int32_t kFullHold = 0xE666;
constexpr std::int32_t kFlatGround = 0xF0A3;
constexpr std::int32_t kSteepGround = 45875;  // 0.7
constexpr std::int32_t kHoldRamp = 15728;     // 0.24
constexpr std::int32_t kLoadAddend = 30 * kOne;
constexpr std::int32_t kEngineBrake = 6553;
constexpr std::int32_t kAirWheelGain = 10 * kOne;
constexpr std::int32_t kSkidGain = 0xF000;
constexpr std::int32_t kWheelGain = 0x11113;
constexpr std::int32_t kLaunchForce = 0x147A;
constexpr std::int32_t kGripBlend = 0x6666;
constexpr std::int32_t kSpinDriveShare = 6553;
constexpr std::int32_t kSoftObjectDrag = kOne / 2;
constexpr std::int32_t kAxleMatch = 0x1999;
constexpr std::int32_t kAngleToDegrees = 5760;
constexpr std::int32_t kPushStart = 10 * kOne;
constexpr std::int32_t kPushRange = 50 * kOne;
constexpr std::int32_t kPushGain = 20 * kOne;

// The rolling and sideways directions of one axle, lying in the ground plane. A flag is false, and
// its vector zero, when the direction had no part in that plane.
struct WheelFrame {
    QV_VECTOR forward;
    QV_VECTOR lateral;
    bool forwardValid;
    bool lateralValid;
};

// With no contacts the share is zero, which avoids dividing by zero.
std::int32_t ShareOf(std::int32_t nMass, int nCount)
{
    switch (nCount) {
    case 0:
        return 0;
    case 1:
        return nMass;
    case 2:
        return nMass >> 1;
    case 4:
        return nMass >> 2;
    default:
        return nMass / nCount;
    }
}

// The direction projected into the ground plane and normalised; false when nothing is left.
bool OnGround(const QV_VECTOR& v, const QV_VECTOR& n, QV_VECTOR* pOut)
{
    QV_VECTOR flat = Flatten(v, n);
    if (Length(flat) == 0) {
        *pOut = QV_VECTOR{0, 0, 0};
        return false;
    }
    *pOut = Normalise(flat);
    return true;
}

void BrakeTorques(const CAR_MECHANICS* mech, const DAMAGE& damage, std::int32_t* pFront, std::int32_t* pRear)
{
    bool pedals = mech->nAccelIn != 0 || mech->nBrakeIn != 0;
    if (!pedals && mech->nGear != kGearNeutral) {
        *pFront = QvFixedMul(kEngineBrake, mech->nBrakeBalance);
        *pRear = QvFixedMul(kEngineBrake, kOne - mech->nBrakeBalance);
    } else {
        *pFront = QvFixedMul(QvFixedMul(mech->nBrake, damage.FrontBrakeFactor), mech->nBrakeBalance);
        *pRear = QvFixedMul(QvFixedMul(mech->nBrake, damage.RearBrakeFactor), kOne - mech->nBrakeBalance);
    }
    if (mech->nHandbrakeIn & 0xFF)
        *pRear += mech->nHandbrake;
}

// Braking acts against the rolling direction and does nothing to a still wheel, so it cannot set
// one turning. A large brake can still carry the result past zero; SignRule deals with that.
std::int32_t BrakeAndDrag(std::int32_t nTorque, std::int32_t nRolling, std::int32_t nBrakeAndDrag)
{
    if (nRolling > 0)
        return nTorque - nBrakeAndDrag;
    if (nRolling < 0)
        return nTorque + nBrakeAndDrag;
    return nTorque;
}

// Keeps a step from turning a wheel the wrong way. A wheel that is undriven, in neutral or in mid
// gear change stops at zero when the step crosses it: 0.2 before and -0.1 after gives 0. A driven
// wheel is held at zero when it would turn against the sign of its gear ratio.
std::int32_t SignRule(const CAR_MECHANICS* mech, int w, std::int32_t nBefore, std::int32_t nAfter)
{
    if (mech->nGear == kGearNeutral || mech->boGearChange || !IsDrivenWheel(mech, w)) {
        if ((nBefore > 0 && nAfter < 0) || (nBefore < 0 && nAfter > 0))
            return 0;
        return nAfter;
    }
    std::int32_t ratio = mech->anRatio[mech->nGear & 7];
    if ((nAfter > 0 && ratio < 0) || (nAfter < 0 && ratio > 0))
        return 0;
    return nAfter;
}

void RollWheel(CAR_MECHANICS* mech, int w, std::int32_t nTorque, std::int32_t nGain)
{
    std::int32_t before = mech->anRolling[w];
    mech->anRolling[w] = SignRule(mech, w, before, before + QvFixedMul(nTorque, nGain));
}

// With no road to push against, the torque goes into wheel speed alone. The braked torque is
// stored in both torque arrays, as the ground path also fills both.
void SpinFreeWheels(CAR_DYNAMICS* car, CAR_MECHANICS* mech, const DAMAGE& damage, std::int32_t bFront,
                    std::int32_t bRear)
{
    std::int32_t gain = QvFixedMul(gnStepScale, kAirWheelGain);
    for (int w = kCarWheels - 1; w >= 0; --w) {
        std::int32_t b = w < 2 ? bFront : bRear;
        std::int32_t torque = BrakeAndDrag(car->anWheelTorque[w], mech->anRolling[w], b + damage.WheelDrag[w]);
        car->anWheelTorque[w] = torque;
        RollWheel(mech, w, torque, gain);
        mech->anTyreTorque[w] = torque;
    }
    MatchAxleWheelSpeeds();
}

// The end credits drive the car with all four wheels steering, whatever the bonus bits.
bool FourWheelSteer()
{
    return IsBonusBit(38, 7) || (CreditsRunning() && !gboInRallySchool);
}

// The front axle follows the steered direction and the rear the lagged heading. The copies in the
// mechanics record are made last, so they include four-wheel steering and the axle swap.
void WheelFrames(CAR_DYNAMICS* car, CAR_MECHANICS* mech, WheelFrame frames[2])
{
    const QV_VECTOR& n = car->vGroundNormal;
    WheelFrame& front = frames[0];
    WheelFrame& rear = frames[1];
    front.forwardValid = OnGround(car->vFrontForward, n, &front.forward);
    front.lateralValid = OnGround(car->vFrontLateral, n, &front.lateral);
    rear.forwardValid = OnGround(car->vLaggedHeading, n, &rear.forward);
    rear.lateralValid = OnGround(Cross(car->vLaggedHeading, car->avRow[1]), n, &rear.lateral);
    if (FourWheelSteer() && front.forwardValid) {
        // Reflects the front direction about the car's line by reversing its sideways part: 0.8
        // forward and 0.6 sideways becomes 0.8 and -0.6, so the rear wheels steer opposite to the
        // front.
        QV_VECTOR mirrored = VecSub(front.forward, VecMul(rear.lateral, 2 * Dot(front.forward, rear.lateral)));
        rear.forwardValid = OnGround(mirrored, n, &rear.forward);
        // The rear's sideways direction has to be rebuilt at right angles to its new forward, or
        // the two force parts would overlap.
        rear.lateralValid = OnGround(Flatten(rear.lateral, rear.forward), n,
                                     &rear.lateral);
    }
    // Swapping the finished frames makes the rear axle take the steered directions and the front
    // the lagged heading.
    if (IsBonusBit(37, 4))
        std::swap(front, rear);
    mech->vFrontForwardDir = front.forward;
    mech->vRearForwardDir = rear.forward;
    mech->vFrontLateralDir = front.lateral;
    mech->vRearLateralDir = rear.lateral;
}

// sqrt((k cos t)^2 + (sin t)^2) with t = arctan(along x k / across): the grip ellipse.
std::int32_t EllipseScale(std::int32_t nAlong, std::int32_t nAcross, std::int32_t k)
{
    // The result runs from k for a purely sideways demand (t = 0) to one for a purely forward
    // demand (t = a quarter turn).
    int t = QvFixedArcTan(QvFixedMul(nAlong, k), nAcross);
    std::int32_t c = QvFixedMul(k, QvCos(t));
    std::int32_t s = QvSin(t);
    return static_cast<std::int32_t>(QvFixedSqrt(static_cast<std::uint32_t>(QvFixedMul(c, c) + QvFixedMul(s, s))));
}

// Builds f x along + l x across; the length is found with the larger part divided out first.
QV_VECTOR TyreForce(const WheelFrame& frame, std::int32_t nAlong, std::int32_t nAcross, std::int32_t* pLength,
                    QV_VECTOR* pUnit)
{
    // Dividing by the larger part keeps the squares inside Length small enough for fixed point.
    // For 30 along and 40 across, the scaled vector is 0.75 and 1.0 with length 1.25, and
    // multiplying by 40 restores 50.
    std::int32_t m = std::max(std::abs(nAlong), std::abs(nAcross));
    if (m > kOne) {
        QV_VECTOR scaled = VecAdd(VecMul(frame.forward, QvFixedDiv(nAlong, m)), VecMul(frame.lateral, QvFixedDiv(nAcross, m)));
        *pLength = QvFixedMul(Length(scaled), m);
        *pUnit = Normalise(scaled);
        return VecMul(scaled, m);
    }
    QV_VECTOR force = VecAdd(VecMul(frame.forward, nAlong), VecMul(frame.lateral, nAcross));
    *pLength = Length(force);
    *pUnit = Normalise(force);
    return force;
}

}  // namespace

void CountWheelContacts()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    int count = 0;
    for (int w = 0; w < kCarWheels; ++w) {
        // A wheel counts as down within 0.8 of the ground height, above or below, so one riding
        // slightly clear still carries load and grip.
        car->aboWheelOnGround[w] = std::abs(car->anGroundHeight[w] - car->avCorner[w].y) < kWheelBand;
        count += car->aboWheelOnGround[w];
    }
    car->nWheelsOnGround = count;
    car->nLoadPerWheel = ShareOf(car->nMass, count);
}

// The hold rises in a straight line between normal heights 0.7 and 0.94: y = 0.82 gives half the
// ramp, a hold of 0.45. Ground steeper than 0.7 gets none.
void ComputeSlopeHold()
{
    std::int32_t y = gpCurrentDynamics->vGroundNormal.y;
    if (y >= kFlatGround)
        gnSlopeHold = kFullHold;
    else
        gnSlopeHold = QvFixedMul(kFullHold, std::max(0, QvFixedDiv(y - kSteepGround, kHoldRamp)));
}

// Shares the weight among the touching points and turns it into limits: tyre grip for wheels of an
// upright car, body slide and static limits for the other points in contact. ComputeTyreForces
// later reads the grip.
void ComputeContactLoads()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    const QV_VECTOR& n = car->vGroundNormal;
    car->nWeightPerPoint = ShareOf(car->nMass, car->nTouching);
    // Gravity points against the normal, so the minus sign makes the load positive.
    std::int32_t w = -QvFixedMul(car->nWeightPerPoint + kLoadAddend, Dot(n, gvGravityDirection));
    QV_VECTOR weight = VecMul(n, w);

    for (int p = 0; p < kCarCorners; ++p) {
        bool touching = car->auCornerClear[p] == 0;
        bool wheelDown = p < kCarWheels && car->aboWheelOnGround[p];
        const SURFACE_PHYSICS& surface = gaSurfacePhysics[mech->anSurface[p]];
        // Points out of contact have their limits cleared, since otherwise last tick's values
        // would still be there.
        if (!touching && !wheelDown) {
            if (p < kCarWheels)
                mech->anGripAlong[p] = mech->anGripAcross[p] = 0;
            mech->anCornerSlide[p] = mech->anCornerStatic[p] = 0;
            continue;
        }
        // The per-point weight is left out here when exactly four points touch.
        if (car->nTouching != 4)
            car->avWeightForce[p] = VecAdd(car->avWeightForce[p], weight);
        if (p < kCarWheels && mech->boUpright) {
            // On level ground a point load of 10 gives (10 + 30) / 2 = 20; a sloping corner normal
            // lowers it.
            std::int32_t load = QvFixedMul(QvFixedMul(car->anPointLoad[p] + kLoadAddend, kOne / 2), car->avCornerNormal[p].y);
            std::int32_t tyre = mech->anStaticLoss[p] + mech->anStaticAddend[p];
            mech->anGripAlong[p] = QvFixedMul(load, surface.along.nStatic + tyre);
            mech->anGripAcross[p] = QvFixedMul(load, surface.across.nStatic + tyre);
        } else {
            mech->anCornerSlide[p] = QvFixedMul(w, surface.across.nStatic + mech->nBodyAcrossAddend);
            mech->anCornerStatic[p] = QvFixedMul(w, surface.along.nStatic + mech->nBodyAlongAddend);
        }
    }

    // The share of the down-slope pull that the slope hold lets through; the unheld per-point
    // share of it is scaled by a ramp the handling as tuned keeps at zero.
    gvUnheldSlopeForce = QV_VECTOR{0, 0, 0};
    // Once something touches, gravity keeps just its part in the ground plane, less the slope
    // hold: a hold of 0.9 leaves a tenth. The force is overwritten, so a second call on the same
    // value would cut it again.
    if (car->nTouching > 0) {
        const QV_VECTOR& g = car->vGravityForce;
        QV_VECTOR inPlane = Flatten(g, n);
        car->vGravityForce = VecMul(inPlane, kOne - gnSlopeHold);
    }
}

// Works in two passes. The first finds each grounded wheel's skid and updates torque and rolling
// speed; the second turns the saved skid into force. The force therefore answers the slip from
// before this step's change of wheel speed, even though the rolling speeds have moved on and been
// matched across the axles.
void ComputeTyreForces()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    const DAMAGE& damage = gaDamage[car->nSlot & 7];
    std::int32_t bFront = 0;
    std::int32_t bRear = 0;
    BrakeTorques(mech, damage, &bFront, &bRear);
    if (car->nWheelsOnGround == 0 || !mech->boUpright) {
        SpinFreeWheels(car, mech, damage, bFront, bRear);
        return;
    }

    WheelFrame frames[2];
    WheelFrames(car, mech, frames);
    std::int32_t loadFactor = QvFixedMul(car->nLoadPerWheel, gnStepsPer40ms);
    std::int32_t skidGain = QvFixedMul(gnStepsPer40ms, kSkidGain);
    std::int32_t wheelGain = QvFixedMul(gnStepScale, kWheelGain);
    bool pedals = mech->nAccelIn != 0 || mech->nBrakeIn != 0;
    bool handbrake = (mech->nHandbrakeIn & 0xFF) != 0;

    std::int32_t skid[kCarWheels] = {};
    bool launching[kCarWheels] = {};
    for (int w = kCarWheels - 1; w >= 0; --w) {
        std::int32_t torque = car->anWheelTorque[w];
        if (car->aboWheelOnGround[w]) {
            const WheelFrame& frame = frames[w < 2 ? 0 : 1];
            std::int32_t brakeAndDrag = (w < 2 ? bFront : bRear) + damage.WheelDrag[w];
            torque = BrakeAndDrag(torque, mech->anRolling[w], brakeAndDrag);
            if (frame.forwardValid) {
                std::int32_t v = Dot(car->avCornerVelocity[w], frame.forward);
                // Rolling speed is held at four times ground speed, so zero means clean rolling.
                // With v = 0.5 and rolling 1.6, the skid is 2.0 - 1.6 = 0.4: the wheel turns too
                // slowly.
                skid[w] = 4 * v - mech->anRolling[w];
                // True when the wheel turns faster than the road passes, in the direction of
                // travel.
                bool spinsAhead = (v < 0 && skid[w] > 0) || (v > 0 && skid[w] < 0);
                launching[w] = mech->uLaunch != 0 && IsDrivenWheel(mech, w);
                // A rear wheel under the handbrake takes the other branch, unless it is spinning
                // ahead of the road and still needs the road to slow it.
                if (w < 2 || !handbrake || spinsAhead) {
                    mech->anTyreTorque[w] = torque;
                    std::int32_t grip = mech->anGripAcross[w];
                    std::int32_t t = std::clamp(QvFixedMul(4 * skid[w], skidGain), -grip, grip);
                    // The road's reaction, held within the grip, is fed back to the wheel in part:
                    // 1/32 at launch, 1/4 with the pedals up and 1/8 otherwise. A smaller share
                    // lets the wheel keep its spin longer.
                    torque += launching[w] ? (t >> 5) : !pedals ? (t >> 2) : (t >> 3);
                } else {
                    // Engine torque is dropped here, leaving brake and drag to stop the wheel.
                    torque = BrakeAndDrag(0, mech->anRolling[w], brakeAndDrag);
                    mech->anTyreTorque[w] = torque;
                }
            }
        }
        car->anWheelTorque[w] = torque;
        RollWheel(mech, w, torque, wheelGain);
    }
    // Has to come before the second pass, which compares anSpin with the matched rolling speeds.
    MatchAxleWheelSpeeds();

    for (int w = kCarWheels - 1; w >= 0; --w) {
        const WheelFrame& frame = frames[w < 2 ? 0 : 1];
        if (!car->aboWheelOnGround[w] || !frame.forwardValid)
            continue;
        std::int16_t surface = mech->anSurface[w];
        const SURFACE_PHYSICS& physics = gaSurfacePhysics[surface];
        std::int32_t v = Dot(car->avCornerVelocity[w], frame.forward);
        std::int32_t u = Dot(car->avCornerVelocity[w], frame.lateral);
        mech->anSideSpeed[w] = u;
        mech->anSpinDiff[w] = 4 * v - mech->anSpin[w];

        // A quarter of the skid is back in ground-speed units; the minus sign makes the force
        // oppose the slip.
        std::int32_t along = -QvFixedMul(QvFixedMul(skid[w], kOne / 4), loadFactor);
        if (launching[w])
            along = QvFixedMul(along, kLaunchForce);
        std::int32_t across = -QvFixedMul(u, loadFactor);
        std::int32_t length = 0;
        QV_VECTOR unit;
        QV_VECTOR force = TyreForce(frame, along, across, &length, &unit);

        std::int32_t slideTerms = mech->anSlideLoss[w] + mech->anSlideAddend[w] + (w >= 2 ? mech->nRearSlideAddend : 0);
        std::int32_t a = physics.along.nSideways + slideTerms;
        std::int32_t b = physics.across.nSideways + slideTerms;
        std::int32_t gripAlong = mech->anGripAlong[w];
        std::int32_t gripAcross = mech->anGripAcross[w];
        std::int32_t threshold;
        std::int32_t sliding;
        // Near either axis the ellipse is replaced by its end value. An along force of 0.2 is
        // under the 0.4 limit and is treated as purely sideways; if both parts are small, this
        // first case wins.
        if (std::abs(along) < kGripBlend) {
            threshold = QvFixedMul(gripAlong, a);
            sliding = QvFixedMul(gripAcross, b);
        } else if (std::abs(across) < kGripBlend) {
            threshold = gripAlong;
            sliding = gripAcross;
        } else {
            threshold = QvFixedMul(gripAlong, EllipseScale(std::abs(along), std::abs(across), a));
            sliding = QvFixedMul(gripAcross, EllipseScale(std::abs(along), std::abs(across), b));
        }
        // Up to the threshold the tyre holds and the force stands. Beyond it the direction is kept
        // but the size becomes the sliding limit.
        if (length > threshold)
            force = VecMul(unit, sliding);

        std::int32_t ratio = mech->anRatio[mech->nGear & 7];
        std::int32_t ahead = mech->anSpin[w] - mech->anRolling[w];
        // Adds extra drive when the wheel's anSpin is ahead of its rolling speed in the direction
        // of the gear.
        if (mech->boGearSuits && ((ratio > 0 && ahead > 0) || (ratio < 0 && ahead < 0))) {
            std::int32_t e = QvFixedMul(QvFixedMul(ahead, kOne / 4), QvFixedMul(loadFactor, kSpinDriveShare));
            if (std::abs(e) > gripAlong)
                e = Sign(e) * gripAcross;
            force = VecAdd(force, VecMul(frame.forward, e));
            std::int32_t acrossNow = Dot(force, frame.lateral);
            if (std::abs(acrossNow) < std::abs(across)) {
                // Gives back sideways force lost to the friction cut, by no more than the size of
                // the drive term: 3.0 wanted, 2.0 left and a drive of 0.4 adds 0.4.
                std::int32_t back = std::min(std::abs(across) - std::abs(acrossNow), std::abs(e));
                force = VecAdd(force, VecMul(frame.lateral, Sign(across) * back));
            }
        }

        bool soft = car->aboInSoftObject[w] != 0;
        if ((SURFACE_DRAG[surface] != 0 || soft) && v != 0) {
            // A soft object's drag of one half takes the place of the surface's own drag; the two
            // are not added.
            std::int32_t k = soft ? kSoftObjectDrag : SURFACE_DRAG[surface];
            force = VecAdd(force, VecMul(frame.forward, -QvFixedMul(QvFixedMul(v / 4, loadFactor), k)));
        }
        // This assignment replaces the stored force, so ApplyStepPush, which adds to it, has to
        // run afterwards.
        car->avContactForce[w] = force;
    }
    ApplyStepPush(loadFactor);
}

// Wheels of an axle that differ by more than about 0.1 both take the mean: 2.0 and 1.6 become 1.8,
// while 1.0 and 1.05 stay apart.
void MatchAxleWheelSpeeds()
{
    std::int32_t* rolling = gpCurrentMechanics->anRolling;
    for (int axle = 0; axle < kCarWheels; axle += 2) {
        if (std::abs(rolling[axle] - rolling[axle + 1]) > kAxleMatch)
            rolling[axle] = rolling[axle + 1] = (rolling[axle] + rolling[axle + 1]) / 2;
    }
}

// Pushes the car back when a wheel meets ground that turns sharply upward. The first loop picks
// the wheels and counts them, because the push is divided by that count; the second applies it.
void ApplyStepPush(std::int32_t nLoadFactor)
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    bool flagged[kCarWheels] = {};
    std::int32_t angle[kCarWheels] = {};
    int count = 0;
    for (int w = 0; w < kCarWheels; ++w) {
        if (!car->aboWheelOnGround[w])
            continue;
        const QV_VECTOR& c = car->avCornerNormal[w];
        const QV_VECTOR& n = car->avPrevWheelNormal[w];
        std::int32_t cn = Dot(c, n);
        // A quarter turn less the arcsine is the angle between the normals, scaled to 16.16
        // degrees. The guard keeps a dot product rounded above one away from the arcsine.
        angle[w] = cn >= kOne ? 0 : (1024 - QvFixedArcSin(cn)) * kAngleToDegrees;
        const QV_VECTOR& cv = car->avCornerVelocity[w];
        QV_VECTOR along = Flatten(cv, n);
        // Needs a turn of more than 10 degrees, a steeper new normal and motion into the new
        // slope.
        flagged[w] = angle[w] > kPushStart && c.y < n.y && Dot(along, c) < 0;
        count += flagged[w];
    }
    for (int w = 0; w < kCarWheels; ++w) {
        if (!flagged[w])
            continue;
        const QV_VECTOR& c = car->avCornerNormal[w];
        const QV_VECTOR& n = car->avPrevWheelNormal[w];
        QV_VECTOR d = Normalise(Flatten(c, n));
        // For a flagged wheel this speed is negative, since d leans away from the slope. The push
        // is negative too, so their product points along d, back from the step.
        std::int32_t speed = std::clamp(Dot(car->avCornerVelocity[w], d), -kOne, kOne);
        // The ramp starts at 10 degrees and is full at 60: 35 degrees gives 0.5.
        std::int32_t ramp = std::min(kOne, QvFixedDiv(angle[w] - kPushStart, kPushRange));
        std::int32_t push = -(QvFixedMul(QvFixedMul(ramp, nLoadFactor), kPushGain) / count);
        car->avContactForce[w] = VecAdd(car->avContactForce[w], VecMul(VecMul(d, speed), push));
    }
}
