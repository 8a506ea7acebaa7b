/*
 * Brings a car and its mechanics record to a complete starting state for a stage. InitialiseCar
 * runs the other steps in a fixed order, since each builds on fields the earlier ones wrote: type
 * constants, bonuses and mass, the driver's set-up choices, inverse and derived values, the body
 * box, and last the ground. The Setup functions take no arguments and work on gpCurrentDynamics
 * and gpCurrentMechanics, so SetCurrentCar must have named the car before them. Choices come from
 * bytes of a player's record, found through DriverOfSlot. Values are mostly 16.16 fixed point,
 * where 65536 is 1.0.
 */
#include "game/car/cartypes.h"

#include "engine/sys/rand.h"
#include "engine/sys/debug.h"
#include "game/car/carbody.h"
#include "game/car/carmaths.h"
#include "game/car/dynamics.h"
#include "game/car/gamebits.h"
#include "game/car/groundcontact.h"
#include "game/car/groundheights.h"
#include "game/flow/school.h"
#include "game/car/physicsrate.h"
#include "game/fx/weather.h"
#include "game/car/suspension.h"
#include "game/car/surfaces.h"
#include "game/flow/carload.h"
#include "game/flow/gameservices.h"
#include "game/flow/sstest.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* kSource = "Game/C_Files/carmodel";

constexpr std::int32_t kOne = 65536;

// Per car type, 16.16: body length, height, width; bounding-corner margins front, rear, side;
// rolled-contact wheel heights front, rear; full throttle; front drive share; maximum revs;
// full brake.
struct CarTypeConstants {
    std::int32_t nLength, nHeight, nWidth;
    std::int32_t nFrontMargin, nRearMargin, nSideMargin;
    std::int32_t nFrontWheelHeight, nRearWheelHeight;
    std::int32_t nFullThrottle, nFrontDrive, nMaxRevs, nFullBrake;
};

// The row number is the car type. Type 0, for example, is 279904 / 65536 = 4.27 long, 1.37 high
// and 1.81 wide. The front drive share is 65536 for front drive and 0 for rear drive, and
// LaunchDrivenWheels compares with exactly those two values; anything between them drives all four
// wheels.
constexpr CarTypeConstants kCarTypes[kCarTypeCount] = {
    {279904, 89784, 118751, 117964, 85196, 19660, 45219, 64159, 22282, 32768, 625410, 52428},  // 0
    {249888, 93716, 115998, 98304, 32768, 19660, 49741, 68222, 17694, 65536, 586285, 26214},  // 1
    {252641, 92733, 111738, 91750, 39321, 19660, 28049, 43122, 18350, 65536, 566755, 52428},  // 2
    {272171, 86507, 123404, 124518, 65536, 19660, 39976, 71368, 39321, 32768, 820838, 104857},  // 3
    {260177, 85852, 115998, 117964, 65536, 19660, 36634, 56164, 39321, 16384, 820838, 104857},  // 4
    {261947, 87883, 113901, 111411, 72089, 16384, 50921, 53542, 13107, 0, 547225, 52428},  // 5
    {277872, 94371, 112721, 111411, 72089, 19660, 50266, 81461, 22282, 32768, 586285, 52428},  // 6
    {257884, 93716, 114819, 98304, 32768, 19660, 38338, 42401, 19005, 65536, 566755, 78643},  // 7
    {255590, 90112, 115998, 104857, 39321, 19660, 50135, 61014, 30146, 32768, 723124, 78643},  // 8
    {266731, 90439, 117964, 111411, 19660, 19660, 48431, 62193, 21626, 32768, 664469, 26214},  // 9
    {270008, 93388, 115343, 98304, 65536, 19660, 36372, 59768, 21626, 32768, 586285, 78643},  // 10
    {252968, 88473, 120586, 98304, 58982, 19660, 49545, 75169, 19005, 65536, 547225, 78643},  // 11
    {235274, 97845, 120848, 80609, 60293, 41287, 43253, 47054, 32768, 32768, 625410, 52428},  // 12
    {281804, 77332, 117964, 125108, 64159, 18350, 29491, 58916, 24248, 32768, 625410, 52428},  // 13
};

constexpr std::int32_t kMechanicsMass = 1000 * kOne;
constexpr std::int32_t kBodyMassExtra = 120 * kOne;
// In decimals 3.14, 2.22, 1.68, 1.37, 1.16 and 1.0 for the forward gears. Entry 0 is neutral, and
// its zero must never be used as a divisor. The last entry is reverse, whose minus sign turns the
// wheels backwards.
constexpr std::int32_t kGearRatios[kCarGears] = {0, 205783, 145489, 110100, 89784, 76021, 65536, -205783};
constexpr std::int32_t kUpShift[kCarGears] = {0, 64225, 64225, 64225, 64225, 64225, 64225, 0};
constexpr std::int32_t kDownShift[kCarGears] = {0, 32768, 32768, 43253, 43253, 43253, 43253, 0};
constexpr std::int32_t kThrottleTrim = 1310;  // 0.02
constexpr std::int32_t kExtraPowerRevs = 78643;  // 1.2
constexpr std::int32_t kInputRate = 3276;
constexpr std::int32_t kSteerRate = 13107;
constexpr std::int32_t kEngineFriction = 131;  // 0.002
constexpr std::int32_t kFullHandbrake = kOne / 2;
constexpr std::uint8_t kSteerFlags = 3;
constexpr std::int16_t kSteerLock = 682;
constexpr std::int32_t kRearSlideAddend = -19660;
constexpr std::int32_t kHoverBump = -kOne / 2;
constexpr std::int32_t kSideBySide = 2 * kOne;
constexpr std::int32_t kNormalGravity = 39321;
constexpr std::int32_t kLowGravity = 6553;
constexpr int kLaunchTicks = 10;

constexpr int kTyreByte = 101;
constexpr int kSuspensionByte = 103;
constexpr int kBrakesByte = 105;
constexpr int kGearRatioByte = 109;
constexpr int kGearboxByte = 138;

// The current car's nSlot must be set before this is called. The mask leaves 0 to 7, never a
// negative number, which is why CheckedChoice tests only the upper end.
std::int32_t SetupChoice(int nOffset)
{
    return GetPlayerInfoByte(DriverOfSlot(gpCurrentDynamics->nSlot), nOffset) & 7;
}

// A set-up byte beyond the choices the set-up screen offers takes the row that its table gives
// to any other value, and is reported.
int CheckedChoice(int nChoice, int nLast, int nOther, const char* pszWhat)
{
    // With three brake choices nLast is 2, so a stored 2 passes, while a stored 5 is reported and
    // replaced by nOther. The result can therefore index the caller's table directly.
    if (nChoice <= nLast)
        return nChoice;
    QvTryBoolFailed(QvFormatString("Set-up choice %d out of range for %s", nChoice, pszWhat), __LINE__, kSource);
    return nOther;
}

// A type outside the table is reported and answered with row 0, so the caller always gets a usable
// row. InitialiseCar applies the same fallback to the stored nCarType, and the two must agree.
const CarTypeConstants& CarTypeOf(int nCarType)
{
    if (nCarType >= 0 && nCarType < kCarTypeCount)
        return kCarTypes[nCarType];
    QvTryBoolFailed("Error in InitialiseCar: Pass a real car in (not DEFAULT)", __LINE__, kSource);
    return kCarTypes[0];
}

// Writes the gear ratios afresh from the table every time. SetupCarGearRatios reshapes them in
// place afterwards, so without this refill a second set-up would stretch ratios that were already
// changed.
void StoreTypeConstants(CAR_DYNAMICS* car, CAR_MECHANICS* mech, const CarTypeConstants& type)
{
    car->vBox = QV_VECTOR{type.nLength, type.nHeight, type.nWidth};
    car->nFrontMargin = type.nFrontMargin;
    car->nRearMargin = type.nRearMargin;
    car->nSideMargin = type.nSideMargin;
    car->nFrontWheelHeight = type.nFrontWheelHeight;
    car->nRearWheelHeight = type.nRearWheelHeight;
    mech->nFullThrottle = type.nFullThrottle;
    mech->nFrontDrive = type.nFrontDrive;
    mech->nMaxRevs = type.nMaxRevs;
    mech->nFullBrake = type.nFullBrake;
    mech->nMass = kMechanicsMass;
    for (int gear = 0; gear < kCarGears; ++gear) {
        mech->anRatio[gear] = kGearRatios[gear];
        mech->anUpShift[gear] = kUpShift[gear];
        mech->anDownShift[gear] = kDownShift[gear];
    }
}

// Must run before SetUpRatesAndRatios and SetUpBody, which derive the base throttle, the inverse
// revs and the box values from the fields changed here. The trim applies to every car and comes
// before the doubling: type 0 goes from 22282 to 20972, and to 41944 with the power bonus, whose
// revs rise from about 9.54 to 11.45.
void ApplyPowerAndSizeBonuses(CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    mech->nFullThrottle -= kThrottleTrim;
    if (IsBonusBit(37, 1)) {
        mech->nMaxRevs = QvFixedMul(mech->nMaxRevs, kExtraPowerRevs);
        mech->nFullThrottle *= 2;
    }
    // The margins and wheel heights shrink with the box, so that the proportions of the car stay
    // the same. SetUpBody tests the same bonus bit again for the inertia.
    if (IsBonusBit(37, 2)) {
        car->vBox = QV_VECTOR{car->vBox.x / 2, car->vBox.y / 2, car->vBox.z / 2};
        car->nFrontMargin /= 2;
        car->nRearMargin /= 2;
        car->nSideMargin /= 2;
        car->nFrontWheelHeight /= 2;
        car->nRearWheelHeight /= 2;
    }
}

// Passing -1 makes SetCarTyreType read the driver's own choice. In the rally school the exercise
// fixes the tyres instead, except for level 2, task 4, which keeps the driver's choice.
void ChooseTyres(CAR_DYNAMICS* car)
{
    if (!gboInRallySchool) {
        SetCarTyreType(car, -1);
        return;
    }
    int level = GetSchoolLevel();
    int task = GetSchoolTask();
    if (level == 1 && task == 3)
        SetCarTyreType(car, 2);
    else if (level == 2 && task == 4)
        SetCarTyreType(car, -1);
    else
        SetCarTyreType(car, 1);
}

// Runs after the bonuses and the gear choice, because it saves base copies of the final values and
// inverts them. The Base and Init fields keep the starting values beside the working ones.
void SetUpRatesAndRatios(CAR_MECHANICS* mech)
{
    mech->nBaseFullThrottle = mech->nFullThrottle;
    mech->boPedalsSwapped = 0;
    mech->nEngineFriction = kEngineFriction;
    mech->nThrottleRate = mech->nThrottleRateBase = kInputRate;
    mech->nBrakeRate = mech->nBrakeRateBase = kInputRate;
    mech->nHandbrakeRate = mech->nHandbrakeRateBase = kInputRate;
    mech->nFullHandbrake = kFullHandbrake;
    mech->uSteerFlags = kSteerFlags;
    mech->nSteerLock = kSteerLock;
    mech->nSteerRate = mech->nSteerRateBase = kSteerRate;
    mech->nInvMaxRevs = QvFixedDiv(kOne, mech->nMaxRevs);

    // Neutral has ratio 0 and cannot be inverted, so its inverse is set to 0 by hand and the loop
    // starts at 1. A zero inverse also means that the engine turns no wheel in neutral.
    mech->anInvRatio[kGearNeutral] = 0;
    for (int gear = 1; gear < kCarGears; ++gear)
        mech->anInvRatio[gear] = QvFixedDiv(kOne, mech->anRatio[gear]);
    for (int gear = 0; gear < kCarGears; ++gear) {
        mech->anRatioInit[gear] = mech->anRatio[gear];
        mech->anInvRatioInit[gear] = mech->anInvRatio[gear];
    }
    // Wheel speed is revs times the inverse ratio. For type 0 with a top ratio of 1.0 this gives
    // about 9.54, and the sound scale becomes 1 / (9.54 / 4), about 0.42.
    mech->nTopWheelSpeed = QvFixedMul(mech->nMaxRevs, mech->anInvRatio[kGearTop]);
    mech->nEngineSoundScale = QvFixedDiv(kOne, mech->nTopWheelSpeed / 4);
}

void SetUpBody(CAR_DYNAMICS* car)
{
    const QV_VECTOR& box = car->vBox;
    car->vHalfBox = QV_VECTOR{box.x / 2, box.y / 2, box.z / 2};
    car->nRadius = Length(car->vHalfBox);
    // These are small raw integers, not multiples of kOne: 1, 2, 1 for a normal car and 2, 4, 2
    // for the half-sized one, which therefore turns twice as readily under the same torque.
    std::int32_t inertia = IsBonusBit(37, 2) ? 2 : 1;
    car->vInvInertia = QV_VECTOR{inertia, 2 * inertia, inertia};
    car->vInvBox = QV_VECTOR{QvFixedDiv(kOne, box.x), QvFixedDiv(kOne, box.y), QvFixedDiv(kOne, box.z)};
    const QV_VECTOR& h = car->vHalfBox;
    // The bits of the corner number choose the signs: bit 0 the negative z side, bit 1 the
    // negative x end, bit 2 the top. Corner 0 is thus +x, bottom, +z, and corner 5 is +x, top, -z.
    // SettleOntoGround relies on corner 0 being a bottom corner.
    for (int p = 0; p < kCarCorners; ++p) {
        std::int32_t x = (p & 2) ? -h.x : h.x;
        std::int32_t y = (p & 4) ? h.y : -h.y;
        std::int32_t z = (p & 1) ? -h.z : h.z;
        car->avBodyCorner[p] = QV_VECTOR{x, y, z};
    }
}

// Finds the ground under the start pose, turns the car to the ground's normal and then moves it
// vertically until corner 0 rests at its ground height. It needs the box, the rows and the
// position, so it follows SetUpBody.
void SettleOntoGround(CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    ComputeCarBoxCorners(car);
    for (std::int16_t& cache : mech->anCachedTriangle)
        cache = 0;
    gvGravityDirection = QV_VECTOR{0, -kOne / 2, 0};
    UpdateCornerGroundHeights(car, mech);
    ComputeGroundNormal();
    AlignCarToGroundNormal(car);
    WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);
    // The turn has moved the corners, so they are computed again before the height of corner 0 is
    // used. The ground heights are still those found before the turn.
    ComputeCarBoxCorners(car);
    // With corner 0 at 12.0 and its ground at 10.5 the whole car drops by 1.5. The matrix and
    // corners must then be rebuilt once more, or the contacts would be taken from the old height.
    car->vPosition.y += car->anGroundHeight[0] - car->avCorner[0].y;
    WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);
    ComputeCarBoxCorners(car);
    UpdateCornerContacts();
}

}  // namespace

// Turns choices 0, 1 and 2 into a balance of 0.25, 0.5 and 0.75. Any higher stored value counts as
// 2.
void SetupCarBrakes()
{
    int choice = CheckedChoice(SetupChoice(kBrakesByte), 2, 2, "brakes");
    QvLog(QvFormatString("Brakes chosen %d", choice));
    static constexpr std::int32_t kBalance[] = {kOne / 4, kOne / 2, 3 * kOne / 4};
    gpCurrentMechanics->nBrakeBalance = kBalance[choice];
}

// Shifts first gear and then rebuilds the higher gears from it, with the gaps between them scaled.
// It edits anRatio in place, so StoreTypeConstants must come before it and SetUpRatesAndRatios,
// which takes the inverses, after it.
void SetupCarGearRatios()
{
    int choice = CheckedChoice(SetupChoice(kGearRatioByte), 4, 4, "gear ratios");
    QvLog(QvFormatString("Gear ratios chosen %d", choice));
    // half comes out at 3276, or 0.05, and fifth at 6553, or 0.1. The gap scales are therefore
    // 1.1, 1.05, 1.0, 0.95 and 0.9, and the first-gear shifts -0.2, -0.1, 0, 0.1 and 0.2. Choice 2
    // leaves the table as it is.
    const std::int32_t half = QvFixedDiv(6553, 2 * kOne);
    const std::int32_t fifth = QvFixedDiv(13107, 2 * kOne);
    const std::int32_t step[] = {72089, kOne + half, kOne, kOne - half, 58982};
    const std::int32_t shift[] = {-13107, -fifth, 0, fifth, 13107};
    std::int32_t* ratio = gpCurrentMechanics->anRatio;
    std::int32_t d[kGearTop] = {};
    // All the gaps are taken before any ratio changes, because the loop below overwrites the
    // ratios they are measured from.
    for (int gear = 1; gear < kGearTop; ++gear)
        d[gear] = ratio[gear + 1] - ratio[gear];
    ratio[1] += shift[choice];
    // With choice 4 first gear goes from 3.14 to 3.34, and second becomes 3.34 + 0.9 * (2.22 -
    // 3.14), about 2.51. Each gear builds on the new ratio of the one below it.
    for (int gear = 1; gear < kGearTop; ++gear)
        ratio[gear + 1] = ratio[gear] + QvFixedMul(step[choice], d[gear]);
}

// Needs the body mass and gnStepScale to be set already. Bonus bit (38, 1) overrides the driver's
// choice with row 0, and the same bit gives each wheel a bump offset in InitialiseCar.
void SetupCarSuspension()
{
    CAR_MECHANICS* mech = gpCurrentMechanics;
    int choice = IsBonusBit(38, 1) ? 0 : CheckedChoice(SetupChoice(kSuspensionByte), 2, 0, "suspension");
    QvLog(QvFormatString("Suspension chosen %d", choice));
    struct SuspensionChoice {
        std::int32_t nFirstSpring, nLagBase, nLagExtra, nSecondSpring, nMaxTravel, nTravelRate, nTransferBase,
            nCrestDivisor;
    };
    static constexpr SuspensionChoice kChoices[] = {
        {13107, 22937, 36044, 13107, 3276, 655, 19660, 436928},
        {39321, 22937, 36044, 26214, 3276, 655, 13107, 327680},
        {kOne, 32768, 26214, 39321, 0, 1310, 6553, 218431},
    };
    const SuspensionChoice& c = kChoices[choice];
    // The order of these fifteen values is the layout of anSwayConst, so an entry must not be
    // moved. Two of them are scaled by the step length, so they must be worked out at run time.
    const std::int32_t sway[15] = {5898,  kOne,         5898,  6553, kOne, -19660, 13107, QvFixedMul(786, gnStepScale),
                                   c.nFirstSpring, 6553, QvFixedMul(157286, gnStepScale), kOne / 4, 4 * kOne,
                                   c.nLagBase, c.nLagExtra};
    std::copy(std::begin(sway), std::end(sway), mech->anSwayConst);
    mech->nEighthMass = gpCurrentDynamics->nMass / 8;
    // The gain is an inverse, so a smaller transfer base gives a stronger effect: 0.3, 0.2 and 0.1
    // give about 3.3, 5 and 10.
    mech->nLoadTransferGain = QvFixedDiv(kOne, c.nTransferBase);
    mech->nMaxTravel = c.nMaxTravel;
    mech->nTravelRate = c.nTravelRate;
    mech->nCrestThreshold = 65;
    mech->nCrestGain = QvFixedDiv(gnStepScale, c.nCrestDivisor);
    mech->nSwayChoiceConst = c.nSecondSpring;
}

// A value of -1 means the driver's own choice; any other value is taken as the tyre type itself.
// The three stored bits can exceed the number of types, in which case the last type is used and
// the error is reported.
void SetCarTyreType(CAR_DYNAMICS* pDynamics, int nValue)
{
    int tyre = nValue == -1 ? (GetPlayerInfoByte(DriverOfSlot(pDynamics->nSlot), kTyreByte) & 7) : nValue;
    if (tyre < 0 || tyre >= kTyreTypeCount) {
        QvTryBoolFailed(QvFormatString("Tyre type %d out of range", tyre), __LINE__, kSource);
        tyre = kTyreTypeCount - 1;
    }
    pDynamics->nTyreType = tyre;
}

// Players taking turns drive slot 0 in turn, and player two's turn is set up (a super-special
// stage binds player two's car into slot 0 again) before the cars change places: slot 0 belongs
// to the player the turn's cars were loaded for.
int DriverOfSlot(int nSlot)
{
    // While players take turns and gnCarLoadPlayer is 1, slot 0 reads player 1's choices. Other
    // slots, and any slot in other modes, map to themselves.
    return nSlot == 0 && IsTwoPlayerAlternate() ? gnCarLoadPlayer : nSlot;
}

// The inverse ratios must be ready, so this can only follow InitialiseCar. In reverse the wheels
// get a negative speed, and in neutral zero.
void LaunchDrivenWheels(CAR_MECHANICS* pMechanics)
{
    std::int32_t w = QvFixedMul(pMechanics->nRevs, pMechanics->anInvRatio[pMechanics->nGear & 7]);
    // Wheels 0 and 1 are the front pair, 2 and 3 the rear pair. Rear drive runs 2 to 3, front
    // drive 0 to 1, and a shared drive 0 to 3.
    int first = pMechanics->nFrontDrive == 0 ? 2 : 0;
    int last = pMechanics->nFrontDrive == kOne ? 1 : 3;
    for (int wheel = first; wheel <= last; ++wheel)
        pMechanics->anRolling[wheel] = pMechanics->anSpin[wheel] = w;
    pMechanics->uLaunch = kLaunchTicks;
}

// pStartPosition must not be null, whereas paCar may be: the car then starts level, and no actor
// is moved. The steps below depend on their order, as noted where it matters.
void InitialiseCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics, QV_ACTOR* paCar, int nCarType,
                   const QV_VECTOR* pStartPosition, int nCarNumber)
{
    CAR_DYNAMICS* car = pDynamics;
    CAR_MECHANICS* mech = pMechanics;
    // Comes first because the Setup functions reach the car only through the current-car pointers.
    // The slot is stored soon after, since every set-up choice is looked up through it.
    SetCurrentCar(car, mech);
    int slot = std::clamp(nCarNumber, 0, kMaxCars - 1);
    car->nSlot = static_cast<std::int8_t>(slot);
    BindCarActors(slot, car);
    const CarTypeConstants& type = CarTypeOf(nCarType);
    car->nCarType = static_cast<std::int8_t>(nCarType >= 0 && nCarType < kCarTypeCount ? nCarType : 0);
    QvLog(QvFormatString("Initialising car type %d", car->nCarType));
    car->vPosition = *pStartPosition;

    // The start pose was just set on the car actor's local matrix; its world matrix is not
    // derived yet, and under the body dummy, which carries the same pose, it would hold the turn
    // twice.
    QV_VECTOR start[3];
    if (paCar != nullptr) {
        ReadMatrixRows(&paCar->LocalMatrix, start);
    } else {
        QvTryBoolFailed("InitialiseCar: no car actor, the car starts level along x", __LINE__, kSource);
        start[0] = QV_VECTOR{kOne, 0, 0};
        start[1] = QV_VECTOR{0, kOne, 0};
        start[2] = QV_VECTOR{0, 0, kOne};
    }
    bool twoOnCourse = GetPlayerArrangement() == 1 || GetPlayerArrangement() == 3;
    // Slot 0 moves 2.0 along its own sideways row and the other car 2.0 the opposite way, so two
    // cars given the same start stand 4.0 apart.
    if (!gboInRallySchool && twoOnCourse && !IsSuperSpecialStage())
        car->vPosition = VecAdd(car->vPosition, VecMul(start[2], slot == 0 ? kSideBySide : -kSideBySide));

    car->vVelocity = car->vAngVel = QV_VECTOR{0, 0, 0};
    mech->nThrottleRamp = mech->nRevs = mech->nBrake = mech->nBrakeRamp = 0;
    mech->nHandbrake = mech->nHandbrakeRamp = 0;
    mech->nSteerAngle = 0;
    mech->nSteerPosition = 0;
    mech->boGearChange = 0;
    mech->nGear = boThisIsPodiumStage ? 1 : kGearNeutral;
    for (int w = 0; w < kCarWheels; ++w)
        mech->anStaticAddend[w] = mech->anSlideAddend[w] = 0;

    car->uMatrixRef = static_cast<QvRef>(slot + 1);
    for (int row = 0; row < 3; ++row)
        car->avRow[row] = start[row];
    WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);
    mech->uSwayMatrixRef = mech->uSwayMatrix2Ref = static_cast<QvRef>(slot + 1);

    StoreTypeConstants(car, mech, type);
    ApplyPowerAndSizeBonuses(car, mech);
    // 1000 plus 120 gives a body mass of 1120. This has to precede SetupCarSuspension, which
    // stores an eighth of it, 140.
    car->nMass = mech->nMass + kBodyMassExtra;
    car->nInvMass = QvFixedDiv(kOne, car->nMass);
    SetupCarBrakes();
    SetupCarGearRatios();
    SetupCarSuspension();
    ChooseTyres(car);
    car->nSpeed = 0;
    SetUpRatesAndRatios(mech);
    SetUpBody(car);
    for (int p = 0; p < kCarCorners; ++p)
        mech->anCornerSlide[p] = mech->anCornerStatic[p] = 0;
    for (int w = 0; w < kCarWheels; ++w) {
        mech->anRolling[w] = mech->anSpin[w] = 0;
        car->anBumpOffset[w] = IsBonusBit(38, 1) ? kHoverBump : 0;
        car->anBumpPhase[w] = 0;
    }
    mech->nBodyAcrossAddend = mech->nBodyAlongAddend = 0;

    SettleOntoGround(car, mech);
    // Done after settling, so that the actor receives the final height. Only the position is
    // passed on here.
    if (paCar != nullptr)
        QvSetActorPosition(paCar, &car->vPosition);

    car->vImpulseAccel = car->vImpulseTorque = QV_VECTOR{0, 0, 0};
    ResetRollReference(car);
    for (int w = 0; w < kCarWheels; ++w)
        mech->anSpinDiff[w] = mech->anSideSpeed[w] = 0;

    // Bit 4 of the byte selects mode 1, and a clear bit mode 2; the other bits do not matter.
    mech->nGearboxMode = (GetPlayerInfoByte(DriverOfSlot(slot), kGearboxByte) >> 4) & 1 ? 1 : 2;
    mech->boOnRoof = mech->boOnSide = mech->boOnNose = 0;
    mech->uRoofCounter = mech->uSideCounter = mech->uNoseCounter = 0;
    mech->boSettleHold = 0;
    car->boRolledContact = 0;
    car->nLeanAngle = 0;
    car->nLean = 0;
    car->nLeanTicks = 0;
    car->vLaggedHeading = car->avRow[0];
    mech->nRearSlideAddend = kRearSlideAddend;
    car->nRoofContactTicks = 0;
    car->boControlsLocked = 0;
    mech->boRecovering = 0;

    car->boHeadlights = IsNightStage() || IsRainOrSnowStage();
    car->boDamageApplies = 1;
    // With two viewports or in the rally school there is no pending engine start. Otherwise the
    // counter begins at 13 or 23, picked at random.
    if (gnNumViewports == 2 || gboInRallySchool) {
        car->boEngineStartPending = 0;
        car->nEngineStartCounter = 0;
    } else {
        car->boEngineStartPending = 1;
        car->nEngineStartCounter = (QvRand() & 1) ? 23 : 13;
    }

    // The previous-step copies are taken from the settled pose. Taken earlier, they would make the
    // first step see the settling as movement.
    for (int p = 0; p < kCarCorners; ++p)
        car->avPrevCorner[p] = car->avCorner[p];
    for (int row = 0; row < 3; ++row)
        car->avPrevRow[row] = car->avRow[row];
    car->vPrevPosition = car->vPosition;
    car->vPrevNormal = car->vGroundNormal;
    car->uSpare = 0;
    mech->uRecoveryFade = 0;
    car->uHopCounter = 0;
    mech->boGearSuits = 1;
    // Normal gravity is 0.6 and the bonus gravity 0.1. The value is global, so it holds for every
    // car, and the last car initialised sets it.
    gnGravity = IsBonusBit(37, 0) ? kLowGravity : kNormalGravity;
    // Stays last, so that the school's copy is taken from a car that is completely set up.
    if (gboInRallySchool)
        StoreSchoolCar();
}
