/*
 * Finds the plane of the ground under the current car and moves the suspension toward it.
 * UpdateSuspension reads the normal that ComputeGroundNormal stores, both to judge how upright the
 * car is and to measure how deep the corners sit, so the normal has to be up to date first. Travel
 * is worked out before the wheel offsets, which show the part of the penetration that travel has
 * not yet taken up. With bonus bit (38, 1) set, a hover motion kept in wheel 0's bump phase and
 * offset replaces the offsets and bumps.
 */
#include "game/car/suspension.h"

#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/flow/gamecam.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kOne = 65536;
// 0.8 in 16.16 fixed point: the car counts as upright up to about 37 degrees from the ground
// normal.
constexpr std::int32_t kSuspensionUpright = 0xCCCD;
constexpr std::int32_t kOffsetLimit = 0x28F;
constexpr std::int32_t kOffsetRate = 0x41;
constexpr int kWaveRunOut = 0x238;
// Turns 16.16 degrees into angle units of 4096 to the turn: 360 x 65536 / 5760 = 4096.
constexpr float kDegreesToAngle = 1.0f / 5760.0f;
constexpr std::int32_t kDefaultAmplitude = 983;
constexpr int kHoverRise = 18;
constexpr int kHoverBob = 0x5B;
constexpr std::int32_t kHoverDepth = 0x8000;
constexpr std::int32_t kHoverBobHeight = 0x1999;

struct BumpGroup {
    std::int32_t nPhaseSpeed;  // degrees per step at speed 1.0
    std::int32_t nAmplitude;
};

constexpr BumpGroup kGravelRoad{200, 983};
constexpr BumpGroup kRoughGround{200, 1638};
constexpr BumpGroup kRockAndCobbles{300, 2949};

const BumpGroup* BumpGroupOf(std::int16_t nSurface)
{
    switch (nSurface) {
    case 10: case 11: case 12: case 13: case 16: case 17:
        return &kGravelRoad;
    case 14: case 15: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29:
    case 40: case 41: case 42: case 45: case 71: case 72: case 80: case 81: case 82: case 83: case 98: case 99:
    case 100: case 101:
        return &kRoughGround;
    case 43: case 90: case 91: case 92: case 93:
        return &kRockAndCobbles;
    default:
        return nullptr;
    }
}

// The flip makes the result point up whichever way round the edges are given, so two triangle
// normals can be added without cancelling.
QV_VECTOR UpwardNormal(const QV_VECTOR& a, const QV_VECTOR& b)
{
    QV_VECTOR n = Cross(a, b);
    if (n.y < 0)
        n = VecNeg(n);
    return Normalise(n);
}

void UpdateTravel(CAR_DYNAMICS* car, const CAR_MECHANICS* mech, std::int32_t g, std::int32_t penetration[kCarWheels])
{
    // Tipped too far, the wheels ease back to zero travel and the zeroed penetration stops the
    // later offset step from reading an unset array.
    if (g < kSuspensionUpright) {
        for (int w = 0; w < kCarWheels; ++w) {
            car->anSuspTravel[w] = Approach(car->anSuspTravel[w], 0, mech->nTravelRate);
            car->anLoadTransfer[w] = 0;
            penetration[w] = 0;
        }
        return;
    }
    std::int32_t rate = QvFixedMul(mech->nTravelRate, g);
    std::int32_t target[kCarWheels];
    std::int32_t sum = 0;
    for (int w = 0; w < kCarWheels; ++w) {
        // Positive when the corner is below the ground. Multiplying by the normal's y turns the
        // vertical gap into distance from the plane: 0.1 deep at y = 0.9 gives 0.09.
        penetration[w] = -QvFixedMul(car->avCorner[w].y - car->anGroundHeight[w], car->vGroundNormal.y);
        // Dividing by g measures the same gap along the car's own up axis; g is at least 0.8 here,
        // so the quotient stays close to the gap.
        target[w] = QvFixedDiv(penetration[w], g);
        sum += target[w];
        std::int32_t travel = Approach(car->anSuspTravel[w], target[w], rate);
        car->anSuspTravel[w] = std::clamp(travel, -mech->nMaxTravel, mech->nMaxTravel);
    }
    std::int32_t mean = sum / 4;
    std::int32_t largest = 0;
    for (int w = 0; w < kCarWheels; ++w) {
        car->anLoadTransfer[w] = QvFixedMul(target[w] - mean, mech->nLoadTransferGain);
        largest = std::max(largest, std::abs(car->anLoadTransfer[w]));
    }
    // Scales the four factors together so the largest is one and their proportions hold: 2.0 and
    // -1.0 become 1.0 and -0.5.
    if (largest > kOne)
        for (std::int32_t& factor : car->anLoadTransfer)
            factor = QvFixedDiv(factor, largest);
}

void UpdateBumps(CAR_DYNAMICS* car, const CAR_MECHANICS* mech)
{
    // Declared outside the loop, so a wheel running out its wave uses the amplitude of the last
    // bumpy wheel before it.
    std::int32_t amplitude = kDefaultAmplitude;
    for (int w = 0; w < kCarWheels; ++w) {
        const BumpGroup* group = BumpGroupOf(mech->anSurface[w]);
        std::int16_t& phase = car->anBumpPhase[w];
        if (group != nullptr && !car->auCornerClear[w] && mech->boUpright) {
            amplitude = group->nAmplitude;
            std::int32_t v = std::min(kOne, car->nSpeed - Dot(car->avCornerVelocity[w], car->vGroundNormal));
            // At speed 1.0 on kGravelRoad this is 200 degrees, or 2275 phase units a step.
            std::int32_t degrees = QvFixedMul(v, group->nPhaseSpeed * kOne);
            phase = static_cast<std::int16_t>(
                (phase + static_cast<std::int32_t>(static_cast<float>(degrees) * kDegreesToAngle)) & 4095);
        } else if (phase != 0) {
            // Off the bumps, a wave already begun runs on to its end instead of stopping part way.
            phase = static_cast<std::int16_t>(phase + kWaveRunOut > 4096 ? 0 : phase + kWaveRunOut);
        }
        if (phase != 0)
            car->anBumpOffset[w] = QvFixedMul(QvSin(phase), amplitude);
    }
}

// The car waits low for the start while its player's camera shows the random shot of the wait.
bool CameraHoldsTheRise(const CAR_DYNAMICS* car)
{
    const int player = car->nSlot;
    return player >= 0 && player < 2 && gDisplayedCamera[player].nKind == kCameraKindRandom;
}

void UpdateHoverBob(CAR_DYNAMICS* car)
{
    std::int16_t& phase = car->anBumpPhase[0];
    std::int32_t& offset = car->anBumpOffset[0];
    if (offset < 0) {
        if (CameraHoldsTheRise(car))
            return;
        phase = static_cast<std::int16_t>(phase + kHoverRise);
        offset = QvFixedMul(QvSin(phase - 1024), kHoverDepth);
        // Picks the bob phase whose height equals the current offset, by inverting (sin + 1) x
        // 0.1, so the change from rise to bob shows no jump.
        if (offset >= 0)
            phase = static_cast<std::int16_t>(QvFixedArcSin(QvFixedMul(offset, 10 * kOne) - kOne));
    } else {
        // The bob height runs from 0 to about 0.2 and so does not fall back into the rising
        // branch.
        phase = static_cast<std::int16_t>((phase + kHoverBob) & 4095);
        offset = QvFixedMul(QvSin(phase) + kOne, kHoverBobHeight);
    }
}

}  // namespace

void ComputeGroundNormal()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    std::int32_t forwardY = std::abs(car->avRow[0].y);
    std::int32_t upY = std::abs(car->avRow[1].y);
    std::int32_t lateralY = std::abs(car->avRow[2].y);
    static constexpr int kBottom[4] = {0, 1, 2, 3};
    static constexpr int kFront[4] = {0, 1, 4, 5};
    static constexpr int kSide[4] = {0, 2, 4, 6};
    // Uses the box face across the car's most vertical axis, whose corners spread widest over the
    // ground and give well-shaped triangles.
    const int* corners = (upY >= forwardY && upY >= lateralY) ? kBottom : (forwardY >= lateralY) ? kFront : kSide;
    QV_VECTOR p[4];
    for (int i = 0; i < 4; ++i) {
        const QV_VECTOR& c = car->avCorner[corners[i]];
        p[i] = QV_VECTOR{c.x, car->anGroundHeight[corners[i]], c.z};
    }
    // The two triangles share the diagonal between p[1] and p[2]; adding their normals averages
    // ground that is not flat.
    QV_VECTOR first = UpwardNormal(VecSub(p[2], p[0]), VecSub(p[1], p[0]));
    QV_VECTOR second = UpwardNormal(VecSub(p[2], p[3]), VecSub(p[1], p[3]));
    car->vGroundNormal = Normalise(VecAdd(first, second));
}

void UpdateSuspension()
{
    CAR_DYNAMICS* car = gpCurrentDynamics;
    const CAR_MECHANICS* mech = gpCurrentMechanics;
    std::int32_t g = Dot(car->avRow[1], car->vGroundNormal);
    std::int32_t penetration[kCarWheels];
    UpdateTravel(car, mech, g, penetration);

    if (IsBonusBit(38, 1)) {
        UpdateHoverBob(car);
        return;
    }
    if (!car->boRolling) {
        for (int w = 0; w < kCarWheels; ++w) {
            // The visible offset is held within about 0.01 and moves about 0.001 a step.
            std::int32_t d = std::clamp(penetration[w] - car->anSuspTravel[w], -kOffsetLimit, kOffsetLimit);
            car->anWheelOffset[w] = Approach(car->anWheelOffset[w], d, kOffsetRate);
        }
    }
    UpdateBumps(car, mech);
}
