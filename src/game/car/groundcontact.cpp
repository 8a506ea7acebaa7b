/*
 * Keeps a car on or above the ground and turns it to suit, in one of two modes chosen by
 * boRolling. An upright car is aligned to the ground normal under its wheels, lifted clear and
 * stripped of its speed into the ground. Once it tips too far, the rolled path takes over, working
 * with every box corner, tumbling spin, strikes and resting poses until the car is upright and
 * quiet again. The helpers reach the car through gpCurrentDynamics and gpCurrentMechanics, so
 * ResolveCarGroundContact sets these first. Contact flags go stale whenever the car is lifted and
 * are then taken again.
 */
#include "game/car/groundcontact.h"

#include "game/car/carbody.h"
#include "game/car/carmaths.h"
#include "game/car/forcefeedback.h"
#include "game/car/groundheights.h"
#include "game/car/impactdamage.h"
#include "game/car/physicsrate.h"
#include "game/car/suspension.h"
#include "game/car/gamebits.h"
#include "game/car/wallcalls.h"
#include "game/flow/gameservices.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Lengths, speeds and cosines here are 16.16 fixed point, so 6553 is 0.1 and 58982 is 0.9.
constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kContactBand = 6553;
// Rolling starts at a cosine of 0.7 or less (about 46 degrees of tilt) but ends only above
// kUprightAgain, 0.9 (about 26 degrees), so a car near one limit does not flip between the modes.
constexpr std::int32_t kRollOver = 45875;
constexpr std::int32_t kRestAlignment = 64880;
constexpr std::int32_t kLiftOffBand = 6553;
constexpr std::int32_t kLiftOffSpeed = 49152;  // 0.75
constexpr std::int32_t kUprightDamping = 7864;
constexpr std::int32_t kNearGround = 13107;
constexpr std::int32_t kLandingLever = -2 * kOne;
constexpr std::int32_t kTumbleImpactSpeed = -13107;
constexpr std::int32_t kTumbleLever = -3 * kOne;
constexpr int kLandingGain = 4;
constexpr std::int32_t kJoltDecay = kOne / 2;
constexpr std::int32_t kImpactDecay = 2 * kOne;
constexpr int kGhostSlot = 1;
constexpr std::int32_t kSettleChord = 655;
constexpr std::int32_t kRoofContactLimit = 100;
constexpr int kPoseTicks = 10;
constexpr std::int32_t kNoseOrTail = 58982;
constexpr std::int32_t kOnRoof = -62259;
constexpr std::int32_t kOnSide = 62259;
constexpr std::int32_t kUprightAgain = 58982;
constexpr std::int32_t kRestingRate = 655;
constexpr std::int32_t kTumbleSpinGain = 5 * kOne;
constexpr std::int32_t kTumbleSpinCap = 0xCCCC;
constexpr std::int32_t kFastShare = 0x9999;
constexpr std::int32_t kSlowShare = 0x6666;
constexpr std::int32_t kSlideSpeed = 0x8000;
constexpr std::int32_t kNearlyLevel = 64553;
constexpr std::int32_t kWheelTopDamping = 3276;
constexpr std::int32_t kSteadyUp = 64225;
constexpr std::int32_t kSteadySide = 0x3333;
constexpr std::int32_t kSteadyNose = 6553;
constexpr std::int32_t kSteadyGainDivisor = 5461;

bool OppositeSigns(std::int32_t a, std::int32_t b)
{
    return a != 0 && b != 0 && ((a < 0) != (b < 0));
}

// The car-space point of a ground strike: the lever along the normal, within the half box.
void NoteGroundStrike(CAR_DYNAMICS* car, std::int32_t nLever)
{
    // The levers are negative, so the point lies towards the ground: with the normal straight up
    // the car and a lever of -2.0, y clamps to -half.y on any box less than 4.0 high.
    QV_VECTOR point = IntoFrame(car->avRow, VecMul(car->vGroundNormal, nLever));
    const QV_VECTOR& half = car->vHalfBox;
    car->vImpactPoint = QV_VECTOR{std::clamp(point.x, -half.x, half.x), std::clamp(point.y, -half.y, half.y),
                                  std::clamp(point.z, -half.z, half.z)};
}

// The damage, sound and force feedback of a strike on the ground, from the impact vector and
// impact point already in the car record. The hover bonus strikes without harm.
void StrikeGround(CAR_DYNAMICS* car)
{
    int smashKind = 0;
    std::int32_t strength = 0;
    if (!IsBonusBit(38, 1))
        strength = ApplyImpactDamage(car, &smashKind);
    QV_VECTOR point = VecAdd(FromFrame(car->avRow, car->vImpactPoint), car->vPosition);
    // The ghost leaves only after ApplyImpactDamage has run; it skips just the sound and the force
    // feedback.
    if (GhostActive() && car->nSlot == kGhostSlot)
        return;
    if (smashKind != 0)
        PrangSnd_Bump(smashKind, &point);
    if (strength > 0) {
        PrangSnd_Collision(strength, &point, 0);
        ForceFeedbackJolt(car->nSlot, strength, kJoltDecay);
        // Doubling lets weaker blows through the 0.1 threshold: a strength of 0.08 gives no jolt
        // but an impact of 0.16. From 0.5 upwards the impact is already at full strength.
        ForceFeedbackImpact(car->nSlot, &car->vGroundNormal, 2 * strength, kImpactDecay, 0);
    }
}

// A car coming down after no corner touched: the first touching corner's closing speed, four
// times over, is the blow; the impact vector is only borrowed for it.
void StrikeOnLanding(CAR_DYNAMICS* car)
{
    int first = 0;
    while (first < kCarCorners && car->auCornerClear[first])
        ++first;
    if (first == kCarCorners)
        return;
    const std::int32_t v = Dot(car->avCornerVelocity[first], car->vGroundNormal);
    const QV_VECTOR saved = car->vImpulseAccel;
    car->vImpulseAccel = QV_VECTOR{kLandingGain * v, 0, 0};
    NoteGroundStrike(car, kLandingLever);
    StrikeGround(car);
    car->vImpulseAccel = saved;
}

// Turns the car matrix by the body lean about the forward row.
void WriteLeanedMatrix(CAR_DYNAMICS* car)
{
    // The lean goes into copies and reaches only mCar. Written back to avRow it would add up call
    // after call and tilt the contact tests. Row 0 is the axis, so only rows 1 and 2 turn.
    QV_VECTOR rows[3] = {car->avRow[0], car->avRow[1], car->avRow[2]};
    if (car->nLeanAngle != 0) {
        QV_MATRIX lean;
        QvAxisAngleMatrix(&lean, &car->avRow[0], car->nLeanAngle);
        for (int row = 1; row < 3; ++row) {
            QV_VECTOR turned;
            MatrixTransformPoint(&turned, &car->avRow[row], &lean);
            rows[row] = Normalise(turned);
        }
    }
    WriteMatrixRows(&car->mCar, rows, car->vPosition);
}

// Eases a car lying on its roof or side flat onto the ground, moving the up or lateral row by a
// chord of 0.01 per call, under 0.6 degrees. The result is true when the pose counter runs out,
// whether or not the row has arrived; a counter already at 0 ends at once.
bool RunSettle(CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    const QV_VECTOR& n = car->vGroundNormal;
    bool roof = mech->boOnRoof != 0;
    QV_VECTOR& moving = roof ? car->avRow[1] : car->avRow[2];
    QV_VECTOR& next = roof ? car->avRow[2] : car->avRow[0];
    QV_VECTOR& third = roof ? car->avRow[0] : car->avRow[1];
    QV_VECTOR target = (roof || car->avRow[2].y < 0) ? VecNeg(n) : n;
    std::uint8_t& counter = roof ? mech->uRoofCounter : mech->uSideCounter;
    counter = counter > 0 ? static_cast<std::uint8_t>(counter - 1) : 0;
    bool ended = counter == 0;

    QV_VECTOR gap = VecSub(target, moving);
    // Within one step the row lands exactly on the target, so it cannot overshoot and swing about
    // it.
    if (Length(gap) <= kSettleChord)
        moving = target;
    else
        moving = Normalise(VecAdd(moving, VecMul(Normalise(gap), kSettleChord)));
    // The row order is cyclic in both cases, which keeps the frame's handedness the same.
    next = Normalise(Flatten(next, moving));
    third = Normalise(Cross(moving, next));
    return ended;
}

// A settling car is eased down and then asks for recovery; a recovering one is pinned to its start
// pose; otherwise calls with a corner from 4 up touching are counted. From a count of 0, the 101st
// such call makes the request. The contact flags are those of the previous pass, since this runs
// before they are refreshed.
void HoldRestingPose(CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    if (mech->boSettleHold) {
        if (RunSettle(car, mech)) {
            mech->boSettleHold = 0;
            mech->boOnRoof = mech->boOnSide = 0;
            mech->uRoofCounter = mech->uSideCounter = 0;
            car->boRecoveryRequest = 1;
        }
    } else if (mech->boRecovering) {
        for (int row = 0; row < 3; ++row)
            car->avRow[row] = car->avStartRow[row];
        car->vPosition = car->vStartPosition;
    } else {
        for (int p = 4; p < kCarCorners; ++p) {
            if (car->auCornerClear[p])
                continue;
            if (car->nRoofContactTicks >= kRoofContactLimit)
                car->boRecoveryRequest = 1;
            else
                ++car->nRoofContactTicks;
            break;
        }
    }
}

void UpdateWheelTops(CAR_DYNAMICS* car)
{
    std::int8_t previous = car->nDeepestWheel;
    std::int32_t depth = 0;
    std::int8_t deepest = -1;
    for (int w = 0; w < kCarWheels; ++w) {
        std::int32_t lift = w < 2 ? car->nFrontWheelHeight : car->nRearWheelHeight;
        // The up row's y carries the tilt: upside down, at -1.0, a lift of 0.5 puts the wheel top
        // 0.5 below its corner.
        std::int32_t top = car->avCorner[w].y + QvFixedMul(car->avRow[1].y, lift);
        std::int32_t d = (car->anGroundHeight[w] + car->anGroundHeight[w + 4]) / 2 - top;
        if (d > depth) {
            depth = d;
            deepest = static_cast<std::int8_t>(w);
        }
    }
    car->nWheelTopDepth = depth;
    car->nDeepestWheel = deepest;
    // A twentieth of the spin across the normal is lost only when a different wheel becomes the
    // deepest; a wheel that stays deepest does not damp it again.
    if (deepest != -1 && deepest != previous) {
        QV_VECTOR n = IntoFrame(car->avRow, car->vGroundNormal);
        QV_VECTOR across = Flatten(car->vAngVel, n);
        car->vAngVel = VecSub(car->vAngVel, VecMul(across, kWheelTopDamping));
    }
}

// The flag needs 11 calls in the pose without a break, as one miss resets the count. Once set, it
// freezes the counter, so it cannot wrap and RunSettle can count it down undisturbed.
void CountPose(std::int32_t* pFlag, std::uint8_t* pCounter, bool inPose)
{
    if (*pFlag)
        return;
    *pCounter = inPose ? static_cast<std::uint8_t>(*pCounter + 1) : 0;
    if (*pCounter > kPoseTicks)
        *pFlag = 1;
}

}  // namespace

// A corner up to 0.1 above the ground still counts as touching, so small gaps do not make the car
// airborne. The touch list runs from the highest corner index down.
void UpdateCornerContacts()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    car->nTouching = 0;
    car->uAirborne = 1;
    for (int i = kCarCorners - 1; i >= 0; --i) {
        if (car->avCorner[i].y - car->anGroundHeight[i] > kContactBand) {
            car->auCornerClear[i] = 1;
        } else {
            car->auCornerClear[i] = 0;
            car->uAirborne = 0;
            car->anTouchList[car->nTouching++] = static_cast<std::int8_t>(i);
        }
    }
}

void LiftCarOutOfGround()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    std::int32_t lift = 0;
    for (int i = 0; i < kCarCorners; ++i)
        if (!car->auCornerClear[i])
            lift = std::max(lift, car->anGroundHeight[i] - car->avCorner[i].y);
    car->vPosition.y += lift;
    for (QV_VECTOR& corner : car->avCorner)
        corner.y += lift;
}

void ResolveCarGroundContact(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    SetCurrentCar(pDynamics, pMechanics);
    CAR_DYNAMICS* car = pDynamics;
    car->vLastContactNormal = car->vGroundNormal;
    for (int w = 0; w < kCarWheels; ++w)
        car->avPrevWheelNormal[w] = car->avCornerNormal[w];
    if (car->boRolling) {
        UpdateRolledCar(pDynamics, pMechanics);
        return;
    }

    bool wheelsRead = false;
    if (car->uAirborne) {
        UpdateWheelGroundHeights(pDynamics, pMechanics);
        UpdateCornerContacts();
        wheelsRead = true;
    }
    if (!car->uAirborne) {
        if (!wheelsRead)
            UpdateWheelGroundHeights(pDynamics, pMechanics);
        QV_VECTOR kept = car->vGroundNormal;
        ComputeGroundNormal();
        std::int32_t vn = Dot(car->vGroundNormal, car->vVelocity);
        // The speed away from the ground that counts as leaving it shrinks as the car goes faster:
        // 0.1 at a standstill, 0.05 at a speed of 0.375, and 0 from 0.75 up. Past the limit the
        // old normal returns and the car is not turned to the slope.
        std::int32_t slow = std::min(kOne, QvFixedMul(car->nSpeed, QvFixedDiv(kOne, kLiftOffSpeed)));
        std::int32_t limit = QvFixedMul(kOne - slow, kLiftOffBand);
        bool justRolled = false;
        if (vn > limit) {
            car->vGroundNormal = kept;
        } else {
            std::int32_t c = Dot(car->avRow[1], car->vGroundNormal);
            if (c <= kRollOver) {
                car->boRolling = 1;
                car->boRollBegun = 1;
                justRolled = true;
            } else if (car->boAtRest && c >= kRestAlignment) {
                // A parked car within 0.99 of the normal gets its start rows back, so repeated
                // alignment cannot make it creep.
                for (int row = 0; row < 3; ++row)
                    car->avRow[row] = car->avStartRow[row];
            } else {
                AlignCarToGroundNormal(car);
            }
        }
        TakeRollReference(car);
        WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);
        ComputeCarBoxCorners(car);
        // A car that has just begun to roll may touch with any corner, so the wheels' heights
        // alone no longer suffice.
        if (justRolled)
            UpdateCornerGroundHeights(pDynamics, pMechanics);
        else
            UpdateWheelGroundHeights(pDynamics, pMechanics);
        LiftCarOutOfGround();
        UpdateCornerContacts();
        if (!car->uAirborne) {
            if (vn < 0)
                car->vVelocity = VecSub(car->vVelocity, VecMul(car->vGroundNormal, vn));
            std::int32_t damping = QvFixedMul(kUprightDamping, gnStepScale);
            car->vAngVel.x = QvFixedMul(car->vAngVel.x, damping);
            car->vAngVel.z = QvFixedMul(car->vAngVel.z, damping);
        }
    }
    UpdateSuspension();
    WriteLeanedMatrix(car);
    car->nWheelTopDepth = 0;
}

// Expects the current car to be set already, as ResolveCarGroundContact does. The old touch count
// must be read before UpdateCornerContacts clears it, since it tells a landing from a continuing
// tumble.
void UpdateRolledCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    CAR_DYNAMICS* car = pDynamics;
    HoldRestingPose(car, pMechanics);

    int touchedBefore = car->nTouching;
    UpdateCornerGroundHeights(pDynamics, pMechanics);
    UpdateCornerContacts();
    if (car->nTouching == 0) {
        bool near = false;
        // Corners between 0.1 and 0.2 up do not touch, yet still let the tumble lose spin.
        for (int i = 0; i < kCarCorners; ++i)
            near = near || std::abs(car->avCorner[i].y - car->anGroundHeight[i]) < kNearGround;
        if (near) {
            ComputeGroundNormal();
            ResolveTumbleContact();
        }
        TakeRollReference(car);
    } else {
        ComputeGroundNormal();
        LiftCarOutOfGround();
        UpdateCornerContacts();
        if (touchedBefore == 0)
            StrikeOnLanding(car);
        else
            ResolveTumbleContact();
        // The speed into the ground goes only after the tumble, whose slide test needs it: with
        // nSpeed 1.0 and 0.7 of it into the ground, the test sees 0.3; cut earlier, it would see
        // 1.0.
        std::int32_t vn = Dot(car->vGroundNormal, car->vVelocity);
        if (vn < 0)
            car->vVelocity = VecSub(car->vVelocity, VecMul(car->vGroundNormal, vn));
        TakeRollReference(car);
    }

    UpdateWheelTops(car);
    SteadyRolledOrientation(1);
    UpdateSuspension();

    std::int32_t upright = Dot(car->avRow[1], car->vGroundNormal);
    if (!car->boRollBegun && upright < 0)
        car->boRollBegun = 1;
    if (car->uHopCounter == 0 && upright > kUprightAgain && std::abs(car->vAngVel.x) < kRestingRate &&
        std::abs(car->vAngVel.z) < kRestingRate) {
        car->boRolling = 0;
        car->boRollBegun = 0;
    }
}

void ResolveTumbleContact()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    const QV_VECTOR& n = car->vGroundNormal;

    // The faster the spin, the smaller the share taken off: at a spin of 0.1, s is 0.5 and the
    // shares are 0.3 and 0.2; from 0.16 up, s stays at 0.2. A car with little speed along the
    // ground gets 0.8 and 0.6 instead.
    std::int32_t s = kOne - std::min(kTumbleSpinCap, QvFixedMul(Length(car->vAngVel), kTumbleSpinGain));
    std::int32_t fast = QvFixedMul(kFastShare, s);
    std::int32_t slow = QvFixedMul(kSlowShare, s);
    if (car->nSpeed - std::abs(Dot(n, car->vVelocity)) < kSlideSpeed) {
        fast = 0xCCCC;
        slow = 0x9999;
    }

    QV_VECTOR flat[3];
    bool crossed[3];
    for (int i = 0; i < 3; ++i) {
        std::int32_t d = Dot(car->avRow[i], n);
        flat[i] = Normalise(VecSub(car->avRow[i], VecMul(n, d)));
        // A sign change since the last reference means this axis has swung through the ground
        // plane, as when up goes from 0.1 to -0.05. A zero on either side does not count.
        crossed[i] = OppositeSigns(d, car->anRollRef[i]);
        car->anRollRef[i] = d;
    }
    CountPose(&mech->boOnNose, &mech->uNoseCounter, std::abs(car->anRollRef[0]) > kNoseOrTail);
    CountPose(&mech->boOnRoof, &mech->uRoofCounter, car->anRollRef[1] < kOnRoof);
    CountPose(&mech->boOnSide, &mech->uSideCounter, std::abs(car->anRollRef[2]) > kOnSide);

    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (!crossed[i])
            continue;
        any = true;
        QV_VECTOR a = Normalise(Cross(flat[i], n));
        std::int32_t w = Dot(a, car->vAngVel);
        if (i == 1) {
            car->vAngVel = VecSub(car->vAngVel, VecMul(a, QvFixedMul(w, slow)));
        } else {
            // anRollRef[1] is already this call's value, because the loop above finishes all three
            // axes first.
            std::int32_t f = QvFixedMul(w, car->anRollRef[1] >= kNearlyLevel ? fast : slow);
            car->vAngVel.x -= QvFixedMul(a.x, f);
            car->vAngVel.z -= QvFixedMul(a.z, f);
        }
    }
    if (!any)
        return;
    for (int p = 0; p < kCarCorners; ++p) {
        const std::int32_t v = Dot(car->avCornerVelocity[p], n);
        // One strike per call at most: the first corner by index closing faster than 0.2, and only
        // when some axis crossed.
        if (v < kTumbleImpactSpeed) {
            car->vImpulseAccel = QV_VECTOR{v, 0, 0};
            NoteGroundStrike(car, kTumbleLever);
            StrikeGround(car);
            break;
        }
    }
}

// Pulls small turns back towards the start rows to calm jitter and leaves large ones alone. With
// nStrength set and a step scale of 1.0, a change of 1/24 keeps 0.75 of itself, and one of 1/12 or
// more is kept whole.
void SteadyRolledOrientation(int nStrength)
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    const QV_VECTOR& n = car->vGroundNormal;
    std::int32_t base = nStrength ? kOne / 2 : 6553;
    std::int32_t range = nStrength ? kOne / 2 : 19660;
    std::int32_t gain = QvFixedMul(QvFixedDiv(kOne, kSteadyGainDivisor), gnStepScale);
    QV_VECTOR& forward = car->avRow[0];
    QV_VECTOR& up = car->avRow[1];
    QV_VECTOR& lateral = car->avRow[2];
    auto share = [&](std::int32_t length) { return base + QvFixedMul(range, std::min(kOne, QvFixedMul(length, gain))); };

    if (std::abs(Dot(up, n)) > kSteadyUp) {
        QV_VECTOR d = VecSub(up, car->avStartRow[1]);
        std::int32_t l = Length(d);
        if (l > 0)
            up = Normalise(VecAdd(car->avStartRow[1], VecMul(d, share(l))));
    }
    if (std::abs(Dot(lateral, n)) > kSteadySide && std::abs(Dot(forward, n)) < kSteadyNose) {
        QV_VECTOR d = Flatten(VecSub(lateral, car->avStartRow[2]), up);
        std::int32_t l = Length(d);
        if (l > 0)
            lateral = Normalise(VecSub(lateral, VecMul(d, kOne - share(l))));
    }
    // Up has priority: lateral is squared to it and forward is rebuilt from both, as the separate
    // pulls leave the rows out of square.
    lateral = Normalise(Flatten(lateral, up));
    forward = Normalise(Cross(up, lateral));
    WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);
}
