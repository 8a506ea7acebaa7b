/*
 * Turns throttle, gear and tyre traction into wheel torque, engine revs and wheel spin for the
 * current car. ComputeEngineTorque uses the revs and over-rev flag left by the step before, writes
 * the wheel torques and goes on to the tyre forces. UpdateEngineRevs later takes the revs from the
 * rolling wheels, or lets them run free in neutral and during a gear change. UpdateWheelSpin must
 * follow it, since it reads the new revs and flag. Wheels 0 and 1 are the front pair, 2 and 3 the
 * rear.
 */
#include "game/car/drivetrain.h"

#include "game/car/damage.h"
#include "game/car/physicsrate.h"
#include "game/car/tyres.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kFreeRevGain = 10 * kOne;
constexpr int kSweepTicks = 25;
constexpr int kSweepAngle = 1592;
constexpr std::int32_t kOverRevBand = 52428;  // 0.8
constexpr std::int32_t kOverRevBrake = 20971;  // 0.32
constexpr std::int32_t kTractionShare = 39321;  // 0.6
constexpr std::int32_t kSpinGain = 0x11113;
constexpr std::int32_t kSpinFollow = kOne;
constexpr std::int32_t kSpinSnap = 0x7AE;
constexpr std::int32_t kSpinRevRamp = 0x1AB85;
constexpr std::int32_t kLimiterStep = 13107;  // 0.2
constexpr std::int32_t kLimiterBand = -0x290;

bool InGear(const CAR_MECHANICS* mech)
{
    return mech->nGear != kGearNeutral;
}

bool Connected(const CAR_MECHANICS* mech)
{
    return InGear(mech) && !mech->boGearChange;
}

std::int32_t Ratio(const CAR_MECHANICS* mech)
{
    return mech->anRatio[mech->nGear & 7];
}

// nFrontDrive is the weight of the front value: 0 returns the rear, 1.0 the front, and 0.25 lies a
// quarter of the way from rear to front.
std::int32_t Blend(const CAR_MECHANICS* mech, std::int32_t nFront, std::int32_t nRear)
{
    return nRear + QvFixedMul(nFront - nRear, mech->nFrontDrive);
}

// nEngineStartCounter serves two phases. While the start is pending it counts down below 2 and is
// then reloaded with 25 for the sweep. The sweep sets the revs outright until the counter reaches
// 0; from then on the engine torque moves them.
void RunFree(CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    if (car->boEngineStartPending) {
        --car->nEngineStartCounter;
        if (car->nEngineStartCounter < 2) {
            car->boEngineStartPending = 0;
            car->nEngineStartCounter = kSweepTicks;
        }
    } else if (car->nEngineStartCounter > 0) {
        int n = car->nEngineStartCounter;
        // The angle runs from 0 to 1528 units: the sine lifts the revs to the maximum near 1024, a
        // quarter turn, and lets them fall to about 0.72 of it on the last tick. The throttle is
        // held open only on the way up.
        std::int32_t angle = QvFixedMul(QvFixedDiv((kSweepTicks - n) * kOne, kSweepTicks * kOne), kSweepAngle * kOne) >> 16;
        mech->nRevs = QvFixedMul(QvSin(angle), mech->nMaxRevs);
        --car->nEngineStartCounter;
        if (angle < 1024)
            mech->nThrottle = kOne;
    } else {
        mech->nRevs += QvFixedMul(car->nEngineTorque, kFreeRevGain);
    }
}

// Leaves nRevs between 0 and nMaxRevs. An excess of 1.3 lies 0.5 past the band and gives a braking
// torque of 0.5 * 0.32 = 0.16, which ComputeEngineTorque applies on its next call; it stops
// growing at 0.32.
void LimitRevs(CAR_MECHANICS* mech)
{
    if (mech->nRevs < 0) {
        mech->nRevs = 0;
        mech->boOverRev = 0;
    } else if (mech->nRevs > mech->nMaxRevs) {
        std::int32_t excess = mech->nRevs - mech->nMaxRevs;
        mech->boOverRev = excess >= kOverRevBand;
        if (mech->boOverRev)
            mech->nOverRevTorque = QvFixedMul(std::min(kOne, excess - kOverRevBand), kOverRevBrake);
        mech->nRevs = mech->nMaxRevs;
    } else {
        mech->boOverRev = 0;
    }
}

bool WheelWorking(const CAR_MECHANICS* mech, int w)
{
    bool accelerate = mech->nAccelIn != 0;
    bool brake = mech->nBrakeIn != 0;
    // With the pedals swapped, the brake input works the driven wheels and the accelerator input
    // the braked ones.
    if (mech->boPedalsSwapped)
        std::swap(accelerate, brake);
    bool active = (accelerate && IsDrivenWheel(mech, w)) || (brake && IsBrakedWheel(mech, w));
    return active || (w >= 2 && (mech->nHandbrakeIn & 0xFF) != 0);
}

// The order of the clamps matters. First the spin may not oppose the gear, or the rolling
// direction on an undriven wheel, so braking locks a wheel at 0 instead of turning it backwards.
// Then positive torque keeps the spin at or above rolling, negative at or below. The cap comes
// last and wins; a negative cap is a lower bound.
std::int32_t SpinWheel(const CAR_MECHANICS* mech, int w, std::int32_t spin, std::int32_t nRate, std::int32_t nGain,
                       std::int32_t nCap)
{
    std::int32_t torque = mech->anTyreTorque[w];
    std::int32_t rolling = mech->anRolling[w];
    spin += QvFixedMul(QvFixedMul(torque, nRate), nGain);
    bool driven = IsDrivenWheel(mech, w);
    if (!driven || mech->boGearChange) {
        if ((spin < 0 && rolling > 0) || (spin > 0 && rolling < 0))
            spin = 0;
    } else {
        std::int32_t ratio = Ratio(mech);
        if ((spin < 0 && ratio > 0) || (spin > 0 && ratio < 0))
            spin = 0;
    }
    if (torque > 0)
        spin = std::max(spin, rolling);
    else if (torque < 0)
        spin = std::min(spin, rolling);
    return nCap > 0 ? std::min(spin, nCap) : std::max(spin, nCap);
}

}  // namespace

bool IsDrivenWheel(const CAR_MECHANICS* pMechanics, int nWheel)
{
    return nWheel < 2 ? pMechanics->nFrontDrive != 0 : pMechanics->nFrontDrive != kOne;
}

bool IsBrakedWheel(const CAR_MECHANICS* pMechanics, int nWheel)
{
    return nWheel < 2 ? pMechanics->nBrakeBalance != 0 : pMechanics->nBrakeBalance != kOne;
}

void ComputeEngineTorque()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    const DAMAGE& damage = gaDamage[car->nSlot & 7];
    std::int32_t friction = QvFixedMul(mech->nEngineFriction, QvFixedMul(mech->nRevs, mech->nRevs));
    std::int32_t torque;
    if (mech->boOverRev) {
        torque = -mech->nOverRevTorque;
    } else if (mech->nRevs < mech->nMaxRevs) {
        if (!InGear(mech) || !mech->boGearChange)
            torque = QvFixedMul(mech->nThrottle, damage.EngineFactor) - friction;
        else
            torque = friction;
    } else if (!InGear(mech)) {
        // In neutral at the maximum, holding the accelerator gives no torque and the revs stay
        // there; letting go lets friction bring them down.
        torque = mech->nAccelIn != 0 ? 0 : -friction;
        mech->nRevs = mech->nMaxRevs;
    } else {
        torque = 0;
    }
    car->nEngineTorque = torque;

    if (!Connected(mech)) {
        for (std::int32_t& t : car->anWheelTorque)
            t = 0;
    } else {
        std::int32_t t = QvFixedMul(torque, Ratio(mech));
        // Both shares are per wheel: with t at 1.0 and a front drive of 0.25, the front wheels get
        // 0.125 each and the rear 0.375, together 1.0 again.
        std::int32_t front = QvFixedMul(t, mech->nFrontDrive) / 2;
        std::int32_t rear = t / 2 - front;
        car->anWheelTorque[0] = car->anWheelTorque[1] = front;
        car->anWheelTorque[2] = car->anWheelTorque[3] = rear;
    }
    ComputeTyreForces();
}

void UpdateEngineRevs()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    if (!Connected(mech)) {
        RunFree(car, mech);
    } else {
        std::int32_t ratio = Ratio(mech);
        std::int32_t r[kCarWheels];
        for (int w = 0; w < kCarWheels; ++w)
            r[w] = QvFixedMul(mech->anRolling[w], ratio);
        mech->nRevs = Blend(mech, (r[0] + r[1]) / 2, (r[2] + r[3]) / 2);
    }
    LimitRevs(mech);
}

void UpdateWheelSpin()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    CAR_MECHANICS* mech = gpCurrentMechanics;
    if (!InGear(mech)) {
        mech->nSpinRevs = mech->nRevs;
        for (std::int32_t& spin : mech->anSpin)
            spin = 0;
    } else {
        std::int32_t traction = 0;
        for (std::int32_t t : mech->anTraction)
            traction += t;
        std::int32_t g = QvFixedMul(QvFixedMul(traction, kOne / 4), kTractionShare);
        int gear = mech->nGear & 7;
        std::int32_t target =
            gear == kGearReverse ? mech->nMaxRevs : QvFixedMul(mech->anUpShift[gear], mech->nMaxRevs);
        std::int32_t u = QvFixedMul(target, mech->anInvRatio[gear]);
        std::int32_t f = std::clamp(QvFixedDiv(target - mech->nRevs, mech->nMaxRevs), 0, kOne);
        // u is the wheel speed at the target revs. The further the revs are below the target, the
        // lower the cap: with f = 0.5 and g = 0.6 it is 1 - 0.5 * 0.4 = 0.8 of u.
        std::int32_t cap = QvFixedMul(kOne - QvFixedMul(f, kOne - g), u);
        std::int32_t sideways = std::abs(QvVecDot(&car->vVelocity, &car->avRow[2]));
        std::int32_t perGear = gear == kGearReverse ? kOne : QvFixedDiv(kOne, gear * kOne);
        // Low gears and sliding sideways make the spin build faster: third gear at a sideways
        // speed of 0.5 gives 0.25 + 0.33 = 0.58, while first gear already reaches 1.0.
        std::int32_t k = std::min(kOne, QvFixedMul(sideways, kOne / 2) + perGear);
        std::int32_t rate = QvFixedMul(g, k);
        std::int32_t gain = QvFixedMul(gnStepScale, kSpinGain);

        for (int w = 0; w < kCarWheels; ++w) {
            std::int32_t& spin = mech->anSpin[w];
            if (WheelWorking(mech, w) && !mech->boOverRev) {
                spin = SpinWheel(mech, w, spin, rate, gain, cap);
            } else {
                std::int32_t rolling = mech->anRolling[w];
                // An idle wheel closes on its rolling speed by at most 1.0 per call and stops
                // exactly on it.
                spin = spin < rolling ? std::min(spin + kSpinFollow, rolling) : std::max(spin - kSpinFollow, rolling);
            }
            if (std::abs(spin) < kSpinSnap)
                spin = 0;
        }
        std::int32_t front = (mech->anSpin[0] + mech->anSpin[1]) / 2;
        std::int32_t rear = (mech->anSpin[2] + mech->anSpin[3]) / 2;
        mech->nSpinRevs = QvFixedMul(Blend(mech, front, rear), Ratio(mech));

        // Higher traction lets the spin revs run further ahead of the engine: an average of 1.5
        // gives g = 0.9 and x = 0.5, adding about 0.21 to f, while 1.0 adds next to nothing. f is
        // the share of the remaining rev range they may use.
        std::int32_t x = std::max(0, QvFixedMul(g, kSpinRevRamp) - kOne);
        f = std::min(kOne, f + QvFixedMul(QvFixedMul(x, kSpinRevRamp), kOne / 4));
        std::int32_t room = QvFixedMul(mech->nMaxRevs - mech->nRevs, f);
        if (mech->nRevs < mech->nSpinRevs && room < mech->nSpinRevs - mech->nRevs)
            mech->nSpinRevs = mech->nRevs + room;
    }

    // Coming within 0.01 of the maximum starts a stutter of 3, counted down to 2 in the same call.
    // The next two calls hold the revs to 0.4 and then 0.2 below the maximum, after which they may
    // climb again.
    std::int32_t limit = mech->nMaxRevs - car->nStutter * kLimiterStep;
    if (mech->nRevs - limit > kLimiterBand) {
        mech->nRevs = limit;
        mech->nSpinRevs = limit;
        if (car->nStutter == 0)
            car->nStutter = 3;
    }
    if (car->nStutter != 0)
        --car->nStutter;
}
