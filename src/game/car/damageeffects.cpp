/*
 * Turns part hits into damage levels, and the levels into the factors that weaken steering,
 * brakes, engine and gearbox. UpdateDamagePenalties adds the hits in PartHit to the levels, caps
 * them at 1.0 and recomputes the factors. UpdateWetBrakes lowers the brake efficiency in water and
 * restores it while drying. Both paths meet in UpdateBrakeFactors, which multiplies brake wear by
 * efficiency, so it must run after either one changes. Values are 16.16 fixed point.
 */
#include "game/car/damageeffects.h"

#include "game/car/carmaths.h"
#include "game/car/gamebits.h"
#include "game/car/surfaces.h"

#include <algorithm>

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kHalf = 0x8000;
constexpr std::int32_t kQuarter = 0x4000;
constexpr std::int32_t kSideHitShare = 0x4CCC;  // 0.6 x 0.5
constexpr std::int32_t kPointSix = 0x9999;
constexpr std::int32_t kPointTwo = 0x3333;
constexpr std::int32_t kPointZeroFive = 0x0CCC;
constexpr std::int32_t kPullStart = 0x6666;
// About 1.667, which stretches the span from 0.4 to 1.0 over the full range: 0.6 x 1.667 = 1.0.
constexpr std::int32_t kPullRamp = 0x1AAC0;
constexpr std::int32_t kPullGain = 10 * kOne;
constexpr std::int32_t kPullAngle = 68;
constexpr std::int32_t kThrottleScale = 0x2F0A3;
constexpr std::int32_t kUprightInWater = 0xF0A3;
constexpr std::int32_t kDryingBraking = 327;
constexpr std::int32_t kDryingCoasting = 32;

// A role byte outside the part tables counts as no hit instead of reading past PartHit.
std::int32_t PartHit(const DAMAGE& damage, int nPart)
{
    return nPart < kDamageParts ? damage.PartHit[nPart] : 0;
}

// Wear and wetness are kept apart so that drying restores the brakes without undoing wear: wear
// 0.9 at efficiency 0.5 gives a factor of 0.45.
void UpdateBrakeFactors(DAMAGE* pDamage)
{
    pDamage->FrontBrakeFactor = QvFixedMul(pDamage->FrontBrakeWear, pDamage->BrakeEfficiency);
    pDamage->RearBrakeFactor = QvFixedMul(pDamage->RearBrakeWear, pDamage->BrakeEfficiency);
}

// Expects WheelDrag to hold the full wheel levels, not the final drag. The pull grows with the
// difference between odd and even wheels, but stays zero until the mean level reaches 0.4. With
// levels 0.6, 0.65, 0.6, 0.65 the mean 0.625 ramps to 0.375, the difference 0.1 becomes 0.1 x
// 0.375 x 10 = 0.375, and the offset is about 25 of 68.
void UpdateSteeringPull(DAMAGE* pDamage, std::int32_t nWheelSum)
{
    const std::int32_t* drag = pDamage->WheelDrag;
    std::int32_t d = (drag[1] - drag[0]) + (drag[3] - drag[2]);
    std::int32_t s = QvFixedMul(nWheelSum, kQuarter);
    s = s < kPullStart ? 0 : std::min(kOne, QvFixedMul(s - kPullStart, kPullRamp));
    d = std::clamp(QvFixedMul(d, QvFixedMul(s, kPullGain)), -kOne, kOne);
    pDamage->SteerOffset = static_cast<std::int16_t>(QvFixedMul(d, kPullAngle));
}

// Scales from the initial ratios, so repeated calls do not compound. At full damage the ratios
// shrink to 0.95 and their inverses grow by 1 / 0.95, which keeps each pair reciprocal.
void UpdateGearboxRatios(DAMAGE* pDamage, CAR_MECHANICS* pMechanics)
{
    pDamage->GearboxFactor = kOne - QvFixedMul(pDamage->DamageLevel[GEARBOX], kPointZeroFive);
    std::int32_t r = QvFixedDiv(kOne, pDamage->GearboxFactor);
    for (int gear = 0; gear < kCarGears; ++gear) {
        pMechanics->anRatio[gear] = QvFixedMul(pMechanics->anRatioInit[gear], pDamage->GearboxFactor);
        pMechanics->anInvRatio[gear] = QvFixedMul(pMechanics->anInvRatioInit[gear], r);
    }
}

// Relies on the water surfaces being numbered without a gap from SHALLOW_WATER to STREAM.
bool IsWaterSurface(std::int16_t nSurface)
{
    return nSurface >= SHALLOW_WATER && nSurface <= STREAM;
}

}  // namespace

// Adds PartHit to the levels without clearing it, so a second call with the same hits counts them
// again.
void UpdateDamagePenalties(DAMAGE* pDamage, int nSlot)
{
    if (nSlot < 0 || nSlot >= kMaxCars || !gaCarDynamics[nSlot].boDamageApplies)
        return;
    CAR_MECHANICS* pMechanics = &gaCarMechanics[nSlot];
    std::int32_t* level = pDamage->DamageLevel;

    std::int32_t frontHit = PartHit(*pDamage, pDamage->uFrontPart);
    std::int32_t f = QvFixedMul(frontHit, kSideHitShare);
    std::int32_t r = QvFixedMul(PartHit(*pDamage, pDamage->uRearPart), kSideHitShare);
    std::int32_t a = QvFixedMul(PartHit(*pDamage, pDamage->uSideAPart), kSideHitShare);
    std::int32_t b = QvFixedMul(PartHit(*pDamage, pDamage->uSideBPart), kSideHitShare);
    // Each corner takes 0.3 of its end's hit and 0.3 of its side's: a front hit of 0.5 alone
    // raises wheels 0 and 1 by 0.15.
    level[WHEEL_0] += f + a;
    level[WHEEL_1] += f + b;
    level[WHEEL_2] += r + a;
    level[WHEEL_3] += r + b;
    level[BRAKE_0] += f + a;
    level[BRAKE_1] += f + b;
    level[BRAKE_2] += r + a;
    level[BRAKE_3] += r + b;

    std::int32_t wheelSum = level[WHEEL_0] + level[WHEEL_1] + level[WHEEL_2] + level[WHEEL_3];
    // SUSPENSION and BRAKES are means recomputed on each call, while the other levels here
    // accumulate.
    level[SUSPENSION] = QvFixedMul(wheelSum, kQuarter);
    level[BRAKES] = QvFixedMul(level[BRAKE_1] + level[BRAKE_0] + level[BRAKE_3] + level[BRAKE_2], kQuarter);
    level[ENGINE] += QvFixedMul(frontHit, kPointSix);
    std::int32_t gearboxHits = PartHit(*pDamage, pDamage->uGearboxPart[0]) + PartHit(*pDamage, pDamage->uGearboxPart[1]);
    level[GEARBOX] += QvFixedMul(QvFixedMul(gearboxHits, kHalf), kPointSix);
    for (int i = 0; i < kDamageLevels; ++i)
        level[i] = std::min(level[i], kOne);

    // WheelDrag carries the full levels just long enough for the steering pull and SteerFactor;
    // the later loop replaces them with the real drag, at most 0.05. Moving that loop up would all
    // but remove the steering damage.
    for (int w = 0; w < kCarWheels; ++w)
        pDamage->WheelDrag[w] = level[w];
    UpdateSteeringPull(pDamage, wheelSum);
    pDamage->SteerFactor = kOne - QvFixedMul(QvFixedMul(pDamage->WheelDrag[0] + pDamage->WheelDrag[1], kHalf), kPointSix);

    // Full damage on both brakes of an axle takes off a fifth, leaving 0.8.
    pDamage->FrontBrakeWear = kOne - QvFixedMul(QvFixedMul(level[BRAKE_1] + level[BRAKE_0], kHalf), kPointTwo);
    pDamage->RearBrakeWear = kOne - QvFixedMul(QvFixedMul(level[BRAKE_3] + level[BRAKE_2], kHalf), kPointTwo);
    UpdateBrakeFactors(pDamage);

    for (int w = 0; w < kCarWheels; ++w)
        pDamage->WheelDrag[w] = QvFixedMul(level[w], kPointZeroFive);

    // The loss at full engine damage is 0.2 until nFullThrottle passes about 0.34, then grows with
    // it: 0.5 gives k = 1.47 and an EngineFactor of about 0.71.
    std::int32_t k = std::max(kOne, QvFixedMul(pMechanics->nFullThrottle, kThrottleScale));
    pDamage->EngineFactor = kOne - QvFixedMul(level[ENGINE], QvFixedMul(kPointTwo, k));
    UpdateGearboxRatios(pDamage, pMechanics);
}

void UpdateWetBrakes(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    if ((!gboInRallySchool && gboSuperSpecialStage) || !pDynamics->boDamageApplies)
        return;
    DAMAGE* pDamage = &gaDamage[pDynamics->nSlot];

    if (pDynamics->nWheelsOnGround >= 1) {
        bool inWater = false;
        for (int w = 0; w < kCarWheels; ++w)
            inWater = inWater || IsWaterSurface(pMechanics->anSurface[w]);
        // For unit vectors 0.94 is the cosine of about 20 degrees, so a car tilted further from
        // the ground normal does not soak its brakes.
        if (inWater && QvVecDot(&pDynamics->avRow[1], &pDynamics->vGroundNormal) > kUprightInWater) {
            const QV_VECTOR& n = pDynamics->vGroundNormal;
            std::int32_t along = QvVecDot(&pDynamics->vVelocity, &n);
            // Removing the part of the velocity along the normal leaves the speed across the
            // ground, so dropping into water does not count as driving through it.
            QV_VECTOR flat{pDynamics->vVelocity.x - QvFixedMul(n.x, along),
                           pDynamics->vVelocity.y - QvFixedMul(n.y, along),
                           pDynamics->vVelocity.z - QvFixedMul(n.z, along)};
            std::int32_t v = Length(flat);
            if (v > kOne) {
                std::int32_t e = v - kOne;
                // Half the speed above 1.0 is lost per call: at 1.4 the efficiency drops by 0.2
                // and ELECTRICS rises by 0.02.
                pDamage->BrakeEfficiency -= std::min(kOne, QvFixedMul(e, QvFixedDiv(kOne, 2 * kOne)));
                pDamage->BrakeEfficiency = std::max(0, pDamage->BrakeEfficiency);
                pDamage->DamageLevel[ELECTRICS] += std::min(kOne, QvFixedMul(e, kPointZeroFive));
                pDamage->DamageLevel[ELECTRICS] = std::min(kOne, pDamage->DamageLevel[ELECTRICS]);
                pDamage->boBrakesWet = 1;
            }
        }
        UpdateBrakeFactors(pDamage);
    }

    // Runs in the air and in water too, not just on dry ground. From zero, full efficiency takes
    // 201 calls with the brake applied and 2048 without.
    if (pDamage->boBrakesWet) {
        pDamage->BrakeEfficiency += pMechanics->nBrakeIn != 0 ? kDryingBraking : kDryingCoasting;
        if (pDamage->BrakeEfficiency >= kOne) {
            pDamage->BrakeEfficiency = kOne;
            pDamage->boBrakesWet = 0;
        }
        UpdateBrakeFactors(pDamage);
    }
}
