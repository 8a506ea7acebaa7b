// The per-car damage record: the car model split into damageable parts with their three
// shapes, the roles of the parts, and the thirteen damage levels with the factors the driving
// model reads. Replays store the record whole, so its layout is byte-exact; reference slots
// are 32-bit handles.
#pragma once

#include "common/player.h"
#include "game/car/carrecords.h"

#include <cstddef>
#include <cstdint>

constexpr int kDamageParts = 30;
constexpr int kShellVertices = 100;

// Indexes into DamageLevel. The brakes are numbered 1, 0, 3, 2, so reach them by name and not as
// BRAKE_1 plus a wheel number.
enum DAMAGE_LEVEL {
    WHEEL_0 = 0,
    WHEEL_1 = 1,
    WHEEL_2 = 2,
    WHEEL_3 = 3,
    ELECTRICS = 4,
    SUSPENSION = 5,
    BRAKES = 6,
    ENGINE = 7,
    GEARBOX = 8,
    BRAKE_1 = 9,
    BRAKE_0 = 10,
    BRAKE_3 = 11,
    BRAKE_2 = 12,
};

struct DAMAGE {
    // Handle of the first node in each part's group list; DamageGroup turns it into a pointer, and
    // kNoRef ends a list.
    QvRef pUndamaged[kDamageParts];
    QvRef pDamaged[kDamageParts];
    QvRef pWorking[kDamageParts];
    // The swap handles pick the first group, in model order, whose undamaged and damaged materials
    // differ, or the last group when none do.
    QvRef pUndamagedSwap[kDamageParts];
    QvRef pDamagedSwap[kDamageParts];
    QvRef pWorkingSwap[kDamageParts];
    // -1 while the scan has found no reflection shell.
    std::int32_t nShellPart;
    std::int32_t ShellVertex[kShellVertices][3];
    // 1.0 divided by the number of parts, or 0 when the car has none.
    std::int32_t PartShare;
    std::int32_t PartDamage[kDamageParts];
    std::int32_t DamageLevel[kDamageLevels];
    std::int32_t BrakeEfficiency;
    std::int32_t SteerFactor;
    std::int32_t WheelDrag[kCarWheels];
    std::int32_t FrontBrakeWear;
    std::int32_t RearBrakeWear;
    std::int32_t FrontBrakeFactor;
    std::int32_t RearBrakeFactor;
    std::int32_t EngineFactor;
    std::int32_t GearboxFactor;
    std::int32_t PartHit[kDamageParts];
    std::int32_t PartCentre[kDamageParts][3];
    std::int32_t PartHalfSize[kDamageParts][3];
    // From -68 to 68 as UpdateSteeringPull sets it; two bytes of padding follow, which put
    // nNoOfParts at 2992.
    std::int16_t SteerOffset;
    std::int32_t nNoOfParts;
    std::int32_t boBrakesWet;
    std::int32_t PartSmashed[kDamageParts];
    std::int32_t SmashThreshold[kDamageParts];
    std::int32_t LampBroken[6];
    std::uint8_t nLampsBroken;
    std::uint8_t uFrontPart;
    std::uint8_t uRearPart;
    std::uint8_t uSideAPart;
    std::uint8_t uSideBPart;
    std::uint8_t uGearboxPart[2];
    std::uint8_t uWindowPart[4];
    std::uint8_t uMirrorPart;
    std::uint8_t uHeadlightPart[2];
};
// Two bytes of tail padding after uHeadlightPart are included in this size. Inserting, resizing or
// reordering a field shifts the offsets checked below and breaks the stored replay layout.
static_assert(sizeof(DAMAGE) == 3280);
static_assert(offsetof(DAMAGE, pDamaged) == 120);
static_assert(offsetof(DAMAGE, pWorking) == 240);
static_assert(offsetof(DAMAGE, pUndamagedSwap) == 360);
static_assert(offsetof(DAMAGE, pDamagedSwap) == 480);
static_assert(offsetof(DAMAGE, pWorkingSwap) == 600);
static_assert(offsetof(DAMAGE, nShellPart) == 720);
static_assert(offsetof(DAMAGE, ShellVertex) == 724);
static_assert(offsetof(DAMAGE, PartShare) == 1924);
static_assert(offsetof(DAMAGE, PartDamage) == 1928);
static_assert(offsetof(DAMAGE, DamageLevel) == 2048);
static_assert(offsetof(DAMAGE, BrakeEfficiency) == 2100);
static_assert(offsetof(DAMAGE, SteerFactor) == 2104);
static_assert(offsetof(DAMAGE, WheelDrag) == 2108);
static_assert(offsetof(DAMAGE, FrontBrakeWear) == 2124);
static_assert(offsetof(DAMAGE, RearBrakeWear) == 2128);
static_assert(offsetof(DAMAGE, FrontBrakeFactor) == 2132);
static_assert(offsetof(DAMAGE, RearBrakeFactor) == 2136);
static_assert(offsetof(DAMAGE, EngineFactor) == 2140);
static_assert(offsetof(DAMAGE, GearboxFactor) == 2144);
static_assert(offsetof(DAMAGE, PartHit) == 2148);
static_assert(offsetof(DAMAGE, PartCentre) == 2268);
static_assert(offsetof(DAMAGE, PartHalfSize) == 2628);
static_assert(offsetof(DAMAGE, SteerOffset) == 2988);
static_assert(offsetof(DAMAGE, nNoOfParts) == 2992);
static_assert(offsetof(DAMAGE, boBrakesWet) == 2996);
static_assert(offsetof(DAMAGE, PartSmashed) == 3000);
static_assert(offsetof(DAMAGE, SmashThreshold) == 3120);
static_assert(offsetof(DAMAGE, LampBroken) == 3240);
static_assert(offsetof(DAMAGE, nLampsBroken) == 3264);
static_assert(offsetof(DAMAGE, uFrontPart) == 3265);
static_assert(offsetof(DAMAGE, uRearPart) == 3266);
static_assert(offsetof(DAMAGE, uSideAPart) == 3267);
static_assert(offsetof(DAMAGE, uSideBPart) == 3268);
static_assert(offsetof(DAMAGE, uGearboxPart) == 3269);
static_assert(offsetof(DAMAGE, uWindowPart) == 3271);
static_assert(offsetof(DAMAGE, uMirrorPart) == 3275);
static_assert(offsetof(DAMAGE, uHeadlightPart) == 3276);

extern DAMAGE gaDamage[kMaxCars];
