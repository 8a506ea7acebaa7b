/*
 * Turns a car's inputs into its gear, steered wheel angle, throttle, brake and handbrake, one
 * physics step at a time. ProcessCarControls first stores the car in gpControlMechanics,
 * gpControlDynamics and gnControlPlayer, and the sub-steps work from those, so they must run after
 * it has set them. Gears come first, then steering, throttle, brake and handbrake; the brake stage
 * follows the throttle because swapped pedals let it overwrite nThrottle. A chosen gear is left as
 * a request that a later step applies. PrepareCarControls and NeutraliseCarControls overwrite raw
 * inputs, so they matter to the step that runs after them.
 */
#include "game/car/carcontrols.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/ff.h"
#include "engine/sys/debug.h"
#include "game/car/carmaths.h"
#include "game/car/cartypes.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/pause.h"
#include "game/flow/podium.h"
#include "game/flow/race.h"
#include "game/car/damage.h"
#include "game/car/dynamics.h"
#include "game/car/gamebits.h"
#include "game/car/physicsrate.h"
#include "game/car/surfaces.h"

#include <cstdlib>

BOOL gboBrakeAfterFinish = FALSE;

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kDegreesToAngle = 5760;  // 16.16 degrees in one 4096th of a turn
constexpr std::int32_t kNinetyDegrees = 90 * kOne;
constexpr std::int32_t kThrottleFallFactor = 3;
constexpr std::int32_t kFinishedSlide = 1310;    // 0.02 of the ground-plane velocity a tick
constexpr std::int32_t kNightSlide = 655;        // 0.01
constexpr std::int32_t kNightCreepSpeed = 6553;  // 0.1
constexpr std::int32_t kReverseRevs = 6553;      // 0.1
constexpr std::int32_t kGearboxMissLevel = 45875;  // 0.7
constexpr std::int32_t kThrottleLowering = 64880;  // 0.99
constexpr std::int32_t kEndCountdownRunning = 100;
constexpr std::int32_t kAnalogueWheelLimit = 90;
constexpr std::int32_t kAnalogueShownLimit = 180;
constexpr std::int32_t kKeyWheelFollow = 34;
constexpr int kGearMisses = 5;
constexpr int kShiftMemoryTicks = 10;

constexpr std::uint8_t kShiftDown = 1;
constexpr std::uint8_t kShiftUp = 2;

constexpr std::uint8_t STEER_LOCK_FALLS_WITH_SPEED = 0x1;
constexpr std::uint8_t STEER_KEY_STEP_FALLS_NEAR_LOCK = 0x2;

constexpr int GEARBOX_AUTOMATIC = 0;
constexpr int GEARBOX_MANUAL = 1;
constexpr int GEARBOX_AUTO_REVERSE = 2;

constexpr BONUS_BIT BONUS_HOVER{38, 1};

// The five sensitivity rates, in the order of CAR_MECHANICS::anSteerSensitivity.
enum SENSITIVITY_RATE { KEY_STEP, SPEED_FACTOR, LOCK_REDUCTION_CAP, ANALOGUE_GAIN, LEAST_KEY_DEFLECTION };

// One row of steering rates in 16.16. The speed rate is written here as a divisor but handed to
// the car as its reciprocal, so 2.0 becomes a factor of 0.5.
struct SENSITIVITY_CHOICE {
    std::int32_t nKeyStep;
    std::int32_t nSpeedDivisor;
    std::int32_t nLockReductionCap;
    std::int32_t nAnalogueGain;
    std::int32_t nLeastKeyDeflection;
};
constexpr SENSITIVITY_CHOICE kSensitivity[3] = {
    {3276, 2 * kOne, 45875, 32768, 0},
    {4915, 3 * kOne, 45875, 49152, 0},
    {6553, 4 * kOne, 45875, 65536, 0},
};
constexpr int kSensitivityChoiceOffset = 107;
constexpr int kSensitivityChoiceMask = 0x7;

// The car that ProcessCarControls works on, and its scratch values for this step.
CAR_MECHANICS* gpControlMechanics = nullptr;
CAR_DYNAMICS* gpControlDynamics = nullptr;
int gnControlPlayer = 0;
std::int32_t gnSteerLock = 0;
std::int32_t gnKeyStep = 0;
std::int32_t gnCentreStep = 0;

// The assignment runs as a side effect of static initialisation. It relies on
// gpfnProcessCarControls getting its own starting value statically: a dynamic initialiser in
// another source file could run later and wipe the hook.
const bool gboControlsHooked = [] {
    gpfnProcessCarControls = ProcessCarControls;
    return true;
}();

// Guards the ratio and shift tables: a gear outside 0 to kCarGears - 1 is treated as neutral, so
// the result can be used as an index.
int ValidGear(int gear)
{
    return gear >= 0 && gear < kCarGears ? gear : kGearNeutral;
}

// A countdown still at kEndCountdownRunning means the player has not finished. Players other than
// 0 and 1 count as unfinished, and gnEndCountdown is not indexed for them.
bool PlayerFinished(int player)
{
    return player >= 0 && player < 2 && gnEndCountdown[player] != kEndCountdownRunning;
}

bool GearboxDamaged()
{
    if (gnControlPlayer < 0 || gnControlPlayer >= kMaxCars)
        return false;
    return gaDamage[gnControlPlayer].DamageLevel[GEARBOX] > kGearboxMissLevel;
}

// A damaged gearbox misses second gear now and then: the first shift into it, then one in six.
int ApplyDamagedGearbox(int gear, int step, std::uint8_t* missCounter)
{
    if (gear != 2 || !GearboxDamaged())
        return gear;
    // The byte is read as signed, so a value above 127 counts as used up. After a miss it holds 5;
    // five shifts into second bring it to 0, and the sixth misses again.
    const auto counter = static_cast<std::int8_t>(*missCounter);
    if (counter <= 0) {
        *missCounter = kGearMisses;
        // A miss skips second in the direction of travel: up from first lands in third, down from
        // third lands in first.
        return step > 0 ? 3 : 1;
    }
    *missCounter = static_cast<std::uint8_t>(counter - 1);
    return gear;
}

std::int32_t ShiftRevs(const std::int32_t* fractions, int gear)
{
    return QvFixedMul(fractions[gear], gpControlMechanics->nMaxRevs);
}

// The gear the automatic rule chooses from the current gear and revs.
int AutomaticGearChoice(std::uint8_t* missCounter)
{
    const CAR_MECHANICS* mech = gpControlMechanics;
    const int g = ValidGear(mech->nGear);
    std::int32_t revs = mech->nRevs;
    // The revs on the wheel side of the gearbox stay fixed during the search, so each candidate
    // gear's revs follow from its ratio. With 2000 at the wheels, a ratio of 1.5 gives 3000 and a
    // ratio of 2 gives 4000.
    const std::int32_t wheelRevs = QvFixedMul(revs, mech->anInvRatio[g]);
    int j = g;
    int direction = 0;
    for (;;) {
        const std::int32_t down = ShiftRevs(mech->anDownShift, j);
        const std::int32_t up = ShiftRevs(mech->anUpShift, j);
        // The bounds are strict: revs exactly on the lower threshold ask for a shift down, and
        // revs exactly on the upper one for a shift up.
        if (down < revs && revs < up)
            break;
        if (revs <= down) {
            // Shifts down start from second up to the top gear. The direction test forbids turning
            // back within one search; without it, overlapping thresholds could swing the loop
            // between two gears for ever.
            if (j < 2 || j > kGearTop || direction > 0)
                break;
            j = ApplyDamagedGearbox(j - 1, -1, missCounter);
            direction = -1;
        } else {
            if (j < 1 || j > kGearTop - 1 || direction < 0)
                break;
            j = ApplyDamagedGearbox(j + 1, +1, missCounter);
            direction = +1;
        }
        revs = QvFixedMul(wheelRevs, mech->anRatio[j]);
    }
    return j;
}

// Leaves the gear for the next step in which ProcessCarControls may change gears. A second request
// before then replaces the first, which lets a driver's request override the automatic one.
void RequestGear(int gear)
{
    gpControlMechanics->uPendingGear = static_cast<std::uint8_t>(gear);
    gpControlMechanics->boGearChange = 1;
}

bool AnyWheelCornerOnGround()
{
    for (int c = 0; c < kCarWheels; ++c) {
        if (gpControlDynamics->auCornerClear[c] == 0)
            return true;
    }
    return false;
}

// Steps 1 and 2 of the automatic gearbox: the shift memory and the revs rule.
void RunAutomaticShift()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    // The memory runs down even when the pedals are idle or the car is in the air. The step that
    // applies a gear does not come through here, so it takes nothing off the count.
    if (mech->uGearMemoryA > 0)
        --mech->uGearMemoryA;
    // With neither pedal pressed, or with no wheel corner touching, revs say little about the gear
    // needed, so the current one is held.
    if ((mech->nAccelIn == 0 && mech->nBrakeIn == 0) || !AnyWheelCornerOnGround())
        return;
    const int g = ValidGear(mech->nGear);
    const int j = AutomaticGearChoice(&mech->uGearMemoryC);
    if (j == g)
        return;
    // Only a change of direction is held back: after a shift from second to third, going on to
    // fourth is free, but returning to second must wait until uGearMemoryA reaches 0.
    const bool reverses = (mech->uGearMemoryB == kShiftUp && j < g) || (mech->uGearMemoryB == kShiftDown && j > g);
    if (mech->uGearMemoryA != 0 && reverses)
        return;
    RequestGear(j);
    mech->uGearMemoryB = j > g ? kShiftUp : kShiftDown;
    mech->uGearMemoryA = kShiftMemoryTicks;
}

// The wheel angle, negative to the left, for a lock and a steering position.
std::int32_t WheelAngle(std::int32_t lock, std::int32_t position)
{
    // The lock is in 16.16 degrees and the position a 16.16 share of it; the result is in 4096ths
    // of a turn. A lock of 45 degrees at position 0.5 gives 1474560 / 5760 = 256.
    return QvFixedMul(lock, position) / kDegreesToAngle;
}

std::int32_t SurfaceSteerReduction(int wheel)
{
    const int surface = gpControlMechanics->anSurface[wheel];
    return surface >= 0 && surface < kSurfaceCount ? SURFACE_STEER_FACTOR[surface] : 0;
}

std::int32_t DamageSteerFactor()
{
    if (gnControlPlayer < 0 || gnControlPlayer >= kMaxCars)
        return kOne;
    return gaDamage[gnControlPlayer].SteerFactor;
}

std::int32_t SineCurve(std::int32_t full, std::int32_t ramp)
{
    // A ramp of 1.0 maps to 90 degrees, table index 1024. Halfway, 0.5 gives index 512 and a sine
    // of about 0.707, so the output rises quickly at first and flattens towards full.
    const int angle = (QvFixedMul(ramp, kNinetyDegrees) / kDegreesToAngle) & QV_ANGLE_MASK;
    return QvFixedMul(full, gSinTable[angle]);
}

// Raises a ramp by its rate; the output follows the quarter sine of the ramp up to full.
void RaiseRamp(std::int32_t* ramp, std::int32_t* output, std::int32_t rate, std::int32_t full)
{
    *ramp += rate;
    if (*ramp > kOne) {
        *ramp = kOne;
        *output = full;
    } else {
        *output = SineCurve(full, *ramp);
    }
}

// The velocity's part along the ground plane loses the given share of itself.
void SlowOnGround(CAR_DYNAMICS* dynamics, std::int32_t share)
{
    // Flatten removes the part along the ground normal, which must be of unit length. Only the
    // sliding part is reduced, so rising and falling are untouched: with a share of 0.02, a slide
    // of 1.0 becomes 0.98.
    const QV_VECTOR along = Flatten(dynamics->vVelocity, dynamics->vGroundNormal);
    dynamics->vVelocity = VecSub(dynamics->vVelocity, VecMul(along, share));
}

std::int32_t Clamp(std::int32_t v, std::int32_t low, std::int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

void SetSteeringSensitivity()
{
    const auto* block = reinterpret_cast<const BYTE*>(gpGame_Data);
    for (int k = 0; k < kMaxCars; ++k) {
        // The choice is read from a raw byte offset inside the player's record, so a change to the
        // layout of PLAYER_INFO moves it without a compile error. The assertion covers driver
        // numbers up to kMaxCars - 1.
        const std::size_t at =
            offsetof(GAME_DATA, aPlayers) + DriverOfSlot(k) * sizeof(PLAYER_INFO) + kSensitivityChoiceOffset;
        static_assert(offsetof(GAME_DATA, aPlayers) + (kMaxCars - 1) * sizeof(PLAYER_INFO) + kSensitivityChoiceOffset <
                      sizeof(GAME_DATA));
        const int choice = block[at] & kSensitivityChoiceMask;
        // Choices 0 and 2 have their own rows; 1 and the unused values 3 to 7 share the middle
        // row, which keeps the index inside the table.
        const SENSITIVITY_CHOICE& rates = kSensitivity[choice == 0 || choice == 2 ? choice : 1];
        std::int32_t* out = gaCarMechanics[k].anSteerSensitivity;
        out[KEY_STEP] = rates.nKeyStep;
        out[SPEED_FACTOR] = QvFixedDiv(kOne, rates.nSpeedDivisor);
        out[LOCK_REDUCTION_CAP] = rates.nLockReductionCap;
        out[ANALOGUE_GAIN] = rates.nAnalogueGain;
        out[LEAST_KEY_DEFLECTION] = rates.nLeastKeyDeflection;
        QvLog(QvFormatString("Sensitivity %d for player %d", choice, k));
    }
}

// Does nothing unless the controls are locked. It replaces inputs, not outputs, so the wheels and
// pedals still move through the usual steering and ramp steps.
void NeutraliseCarControls(CAR_DYNAMICS* dynamics, CAR_MECHANICS* mechanics)
{
    if (!dynamics->boControlsLocked)
        return;
    mechanics->nSteerLeftIn = 0;
    mechanics->nSteerRightIn = 0;
    mechanics->nAccelIn = 0;
    mechanics->nBrakeIn = kOne;
    mechanics->nHandbrakeIn = 1;
    mechanics->nHopIn = 0;
    mechanics->nGearRequest = 0;
}

void PrepareCarControls(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int car)
{
    // Both velocities are cleared on each call during the countdown, so whatever motion the
    // physics step added is dropped again.
    if (PlayerCountingDown(car)) {
        mechanics->nBrake = kOne;
        mechanics->nHandbrake = kOne;
        dynamics->vVelocity = QV_VECTOR{};
        dynamics->vAngVel = QV_VECTOR{};
    }
    if (gboBrakeAfterFinish && PlayerFinished(car) && !gboInRallySchool) {
        mechanics->nAccelIn = 0;
        // With swapped pedals the brake input drives the throttle, so it has to be 0 here; full
        // brake input would push the car backwards.
        mechanics->nBrakeIn = mechanics->boPedalsSwapped ? 0 : kOne;
        mechanics->nHandbrakeIn = 1;
        SlowOnGround(dynamics, kFinishedSlide);
    }
    if (dynamics->nNightEvent != 0) {
        // The driver's accelerator is saved before the inputs are cleared; swapping these two
        // lines would lose it. This block comes after the finish block and overrides the inputs
        // set there.
        dynamics->boNightAccelerate = mechanics->nAccelIn;
        mechanics->nAccelIn = 0;
        mechanics->nBrakeIn = 0;
        mechanics->nHandbrakeIn = 0;
        mechanics->nHopIn = 0;
        mechanics->nGearRequest = 0;
        if (dynamics->nSpeed < kNightCreepSpeed)
            mechanics->nHandbrakeIn = 1;
        SlowOnGround(dynamics, kNightSlide);
    }
}

void ProcessCarControls(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int player)
{
    gpControlMechanics = mechanics;
    gpControlDynamics = dynamics;
    gnControlPlayer = player;
    CAR_MECHANICS* mech = mechanics;

    dynamics->boReversingLights = mech->anRatio[ValidGear(mech->nGear)] < 0;
    dynamics->boBrakeLights = mech->nBrakeIn != 0 || (mech->boPedalsSwapped && mech->nAccelIn != 0);

    if (!PlayerCountingDown(player) && !PlayerWaitingToStart(player) && mech->uLaunch == 0) {
        // Applying a pending gear takes the whole gear stage of this step, and no new choice is
        // made until the next. During the countdown, the wait or the launch a pending gear stays
        // pending.
        if (mech->boGearChange) {
            mech->boGearChange = 0;
            mech->nGear = static_cast<std::int8_t>(ValidGear(mech->uPendingGear));
        } else if (mech->nGearboxMode == GEARBOX_AUTOMATIC) {
            UpdateAutomaticGears();
        } else if (mech->nGearboxMode == GEARBOX_MANUAL) {
            if (mech->nGearRequest != 0)
                UpdateManualGears();
        } else if (mech->nGearboxMode == GEARBOX_AUTO_REVERSE) {
            UpdateAutoReverseGears();
        }
    }

    if (mech->boAnalogSteer)
        SteerAnalogue();
    else
        SteerDigital();

    if (mech->boAnalogAccel)
        mech->nThrottle = QvFixedMul(mech->nFullThrottle, mech->nAccelIn);
    else
        RampThrottle();

    // This must stay below the throttle stage. With swapped pedals a pressed brake replaces the
    // throttle just worked out, and the brake output stays at 0.
    if (mech->boAnalogBrake) {
        if (mech->nBrakeIn == 0) {
            mech->nBrake = 0;
        } else if (mech->boPedalsSwapped) {
            mech->nThrottle = QvFixedMul(mech->nFullThrottle, mech->nBrakeIn);
            mech->nBrake = 0;
        } else {
            mech->nBrake = QvFixedMul(mech->nFullBrake, mech->nBrakeIn);
        }
    } else {
        RampBrake();
        if (mech->boAnalogAccel && mech->boPedalsSwapped)
            mech->nThrottle = QvFixedMul(mech->nFullThrottle, mech->nBrakeIn);
    }

    RampHandbrake();
    // Overrides the brake lights worked out from the pedals at the start of the step, so it has to
    // come after them.
    if (IsBonusBit(BONUS_HOVER.byte, BONUS_HOVER.bit))
        dynamics->boBrakeLights = 1;
    if (mech->nGearboxMode == GEARBOX_MANUAL)
        RateManualGear();
}

void LowerFullThrottle(CAR_MECHANICS* mechanics)
{
    // The reduction compounds: ten calls leave about 0.904 of the starting value. The base is
    // lowered with it, so the two end up equal.
    mechanics->nFullThrottle = QvFixedMul(mechanics->nFullThrottle, kThrottleLowering);
    mechanics->nBaseFullThrottle = mechanics->nFullThrottle;
}

void UpdateAutomaticGears()
{
    RunAutomaticShift();
    CAR_MECHANICS* mech = gpControlMechanics;
    // Runs after the automatic rule so that the driver's request wins. Either sign of nGearRequest
    // toggles between first and reverse; in other gears it is ignored.
    if (mech->nGearRequest == 0)
        return;
    if (mech->nGear == kGearReverse)
        RequestGear(1);
    else if (mech->nGear == 1)
        RequestGear(kGearReverse);
}

void UpdateManualGears()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    const int g = ValidGear(mech->nGear);
    if (mech->nGearRequest > 0) {
        if (g == kGearReverse)
            RequestGear(1);
        else if (g < kGearTop)
            RequestGear(ApplyDamagedGearbox(g + 1, +1, &mech->uGearMemoryC));
    } else if (mech->nGearRequest < 0 && g != kGearReverse) {
        // Below first is reverse, from neutral too: the gear never leaves the tables.
        const int target = g > 1 ? ApplyDamagedGearbox(g - 1, -1, &mech->uGearMemoryC) : kGearReverse;
        RequestGear(target);
    }
}

void RateManualGear()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    // The search runs on a copy of the miss counter, because merely rating a gear must not use up
    // the shifts that lead to the next miss.
    std::uint8_t missCounter = mech->uGearMemoryC;
    // Only a gear above the automatic choice is marked unsuitable: fourth when the rule picks
    // third gives 0, second when it picks third gives 1.
    mech->boGearSuits = ValidGear(mech->nGear) > AutomaticGearChoice(&missCounter) ? 0 : 1;
}

void UpdateAutoReverseGears()
{
    RunAutomaticShift();
    CAR_MECHANICS* mech = gpControlMechanics;
    // A finished car can have its brake input forced on, which at low revs in first would
    // otherwise look like a request for reverse.
    if (PlayerFinished(gnControlPlayer) && !gboInRallySchool)
        return;
    if (mech->nBrakeIn != 0 && mech->nGear == 1 && mech->nAccelIn == 0 && mech->nRevs < kReverseRevs) {
        RequestGear(kGearReverse);
        // The pedals swap at once, while the gear itself waits for a later step.
        mech->boPedalsSwapped = 1;
    } else if (mech->nAccelIn != 0 && mech->nBrakeIn == 0 && mech->nGear == kGearReverse) {
        RequestGear(1);
        mech->boPedalsSwapped = 0;
    }
}

std::int32_t GetSteeringLock()
{
    const CAR_MECHANICS* mech = gpControlMechanics;
    if (!(mech->uSteerFlags & STEER_LOCK_FALLS_WITH_SPEED))
        return mech->nSteerLock * kDegreesToAngle;
    // The speed along the car's first row counts the same forwards and backwards. At 1.0 with a
    // factor of 0.5 the lock is halved; the cap of 45875 keeps at least about 0.3 of it at high
    // speed.
    const std::int32_t along = std::abs(Dot(gpControlDynamics->vVelocity, gpControlDynamics->avRow[0]));
    std::int32_t reduction = QvFixedMul(along, mech->anSteerSensitivity[SPEED_FACTOR]);
    if (reduction > mech->anSteerSensitivity[LOCK_REDUCTION_CAP])
        reduction = mech->anSteerSensitivity[LOCK_REDUCTION_CAP];
    return QvFixedMul(kOne - reduction, mech->nSteerLock) * kDegreesToAngle;
}

void UpdateSteerKeyDirection()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    if (mech->nSteerRightIn != 0)
        mech->nSteerKeyDirection = -kOne;
    else if (mech->nSteerLeftIn != 0)
        mech->nSteerKeyDirection = kOne;
    else
        mech->nSteerKeyDirection = 0;
}

std::int32_t GetSteerKeyStep()
{
    UpdateSteerKeyDirection();
    const CAR_MECHANICS* mech = gpControlMechanics;
    if (mech->nSteerLeftIn == 0 && mech->nSteerRightIn == 0)
        return 0;
    std::int32_t step = QvFixedMul(mech->anSteerSensitivity[KEY_STEP], gnStepScale);
    if (mech->uSteerFlags & STEER_KEY_STEP_FALLS_NEAR_LOCK) {
        // The step shrinks with the square of the distance left to full lock: at position 0.5 it
        // is a quarter of its size, and at full lock it is 0.
        const std::int32_t toLock = std::abs(mech->nSteerPosition) - kOne;
        step = QvFixedMul(step, QvFixedMul(toLock, toLock));
    }
    step = QvFixedMul(step, std::abs(mech->nSteerKeyDirection));
    return mech->nSteerRightIn != 0 ? -step : step;
}

void SteerAnalogue()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    std::int32_t s = QvFixedMul(mech->nSteerRightIn - mech->nSteerLeftIn, mech->anSteerSensitivity[ANALOGUE_GAIN]);
    // Damage is applied before clamping, so a gain or factor above one can reach full lock but not
    // pass it. The surface plays no part here, unlike in SteerDigital.
    s = Clamp(QvFixedMul(s, DamageSteerFactor()), -kOne, kOne);
    const std::int32_t target = s == 0 ? 0 : WheelAngle(GetSteeringLock(), s);
    mech->nSteerAngle = static_cast<std::int16_t>(Approach(mech->nSteerAngle, target, kAnalogueWheelLimit));
    mech->nDrawnSteerAngle = static_cast<std::int16_t>(Approach(mech->nDrawnSteerAngle, target, kAnalogueShownLimit));
}

void SteerDigital()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    gnSteerLock = GetSteeringLock();
    gnKeyStep = GetSteerKeyStep();
    const std::int32_t position = mech->nSteerPosition;
    gnCentreStep = position > 0 ? -mech->nSteerRate : (position < 0 ? mech->nSteerRate : 0);

    // The mean reduction of wheels 0 and 1 is taken off: 0.2 and 0.4 leave a grip of 0.7. It slows
    // both the key step and the self-centring.
    std::int32_t grip = kOne - (SurfaceSteerReduction(0) + SurfaceSteerReduction(1)) / 2;
    grip = QvFixedMul(grip, DamageSteerFactor());
    gnKeyStep = QvFixedMul(gnKeyStep, grip);
    gnCentreStep = QvFixedMul(gnCentreStep, grip);

    const bool right = mech->nSteerRightIn != 0;
    const bool left = mech->nSteerLeftIn != 0 && !right;
    const bool against = (left && position < 0) || (right && position > 0);
    const std::int32_t least = QvFixedMul(mech->anSteerSensitivity[LEAST_KEY_DEFLECTION], grip);
    // Steering against the current position adds the centring step to the key step. From 0.3 with
    // steps of 0.1 and 0.05 the position goes to 0.15, then stops at exactly 0 instead of crossing
    // over.
    if ((!left && !right) || against) {
        const std::int32_t t = gnCentreStep + gnKeyStep;
        mech->nSteerPosition = std::abs(position) <= std::abs(t) ? 0 : position + t;
    } else if (right) {
        mech->nSteerPosition = Clamp(position + gnKeyStep, -kOne, -least);
    } else {
        mech->nSteerPosition = Clamp(position + gnKeyStep, least, kOne);
    }

    // Positions are positive to the left but wheel angles negative, hence the sign change.
    mech->nDrawnSteerAngle = static_cast<std::int16_t>(-WheelAngle(gnSteerLock, mech->nSteerPosition));
    // Less grip makes the wheels follow faster: 34 units a step at full grip, 51 at a grip of 0.5.
    const std::int32_t follow = kKeyWheelFollow + ((kKeyWheelFollow * static_cast<std::int64_t>(kOne - grip)) >> 16);
    mech->nSteerAngle = static_cast<std::int16_t>(Approach(mech->nSteerAngle, mech->nDrawnSteerAngle, follow));
}

void RampThrottle()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    if (mech->nAccelIn != 0 || (mech->boPedalsSwapped && mech->nBrakeIn != 0)) {
        RaiseRamp(&mech->nThrottleRamp, &mech->nThrottle, mech->nThrottleRate, mech->nFullThrottle);
        return;
    }
    // Release falls three times as fast as the rise, but not at once like the brakes. At a rate of
    // 6553 a full ramp goes 65536, 45877, 26218, 6559 and then 0.
    mech->nThrottleRamp -= kThrottleFallFactor * mech->nThrottleRate;
    if (mech->nThrottleRamp < 0) {
        mech->nThrottleRamp = 0;
        mech->nThrottle = 0;
    } else {
        mech->nThrottle = SineCurve(mech->nFullThrottle, mech->nThrottleRamp);
    }
}

void RampBrake()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    if (mech->nBrakeIn != 0 && !mech->boPedalsSwapped) {
        RaiseRamp(&mech->nBrakeRamp, &mech->nBrake, mech->nBrakeRate, mech->nFullBrake);
    } else {
        // Letting go drops the brake at once, and so do swapped pedals, where the brake input
        // feeds RampThrottle instead.
        mech->nBrakeRamp = 0;
        mech->nBrake = 0;
    }
}

void RampHandbrake()
{
    CAR_MECHANICS* mech = gpControlMechanics;
    if (mech->nHandbrakeIn != 0) {
        RaiseRamp(&mech->nHandbrakeRamp, &mech->nHandbrake, mech->nHandbrakeRate, mech->nFullHandbrake);
    } else {
        mech->nHandbrakeRamp = 0;
        mech->nHandbrake = 0;
    }
}
