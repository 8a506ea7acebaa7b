/*
 * Advances the listed cars by one physics step. StepCarDynamics runs the passes of kPasses in
 * order, and each pass covers all the cars before the next begins. The passes save the starting
 * state and count timers, take the controls, judge whether the car is upright, build the forces,
 * integrate the motion and then bring revs and wheel spin into line. The order carries data: the
 * body sway needs the new boUpright, and the impulses may be cleared only after the integration.
 * Much of the work reaches its car through the current-car globals.
 */
#include "game/car/dynamics.h"

#include "engine/3d/tblk.h"

#include "game/car/carbody.h"
#include "game/car/carmaths.h"
#include "game/car/damage.h"
#include "game/car/damageeffects.h"
#include "game/car/drawnbody.h"
#include "game/car/drivetrain.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "game/car/impactdamage.h"
#include "game/car/physicsrate.h"
#include "game/car/surfaces.h"
#include "game/car/tyres.h"
#include "game/flow/gmhndlr.h"
#include "game/fx/crowdsnd.h"

#include <algorithm>
#include <cstdlib>

QV_VECTOR gvGravityDirection{0, -32768, 0};
std::int32_t gnGravity = 39321;
// Indexed by place in the car order, as PassIntegrate points gapCarAccel at entry k, whereas
// ganImpactJolt goes by slot.
QV_VECTOR gaCarAccel[kMaxCars];
QV_VECTOR* gapCarAccel = &gaCarAccel[0];
std::int32_t ganImpactJolt[kMaxCars];
CarControlsFunction gpfnProcessCarControls = nullptr;

namespace {

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kNightEvent = 12 * kOne;
constexpr std::int32_t kNightCall = 2 * kOne;
constexpr std::int32_t kNightGrace = 6 * kOne;
constexpr std::int32_t kNightLate = 3 * kOne;
constexpr std::int32_t kJolt = 0x1AAAA;
constexpr std::int32_t kLandingFeedbackGain = 98304;  // 1.5
constexpr std::int32_t kLandingJoltDecay = kOne / 2;
constexpr std::int32_t kLandingImpactDecay = 2 * kOne;
constexpr std::uint8_t kSettleTicks = 20;
constexpr std::int32_t kLaunchSlip = -6552;
constexpr std::int32_t kStillSpeed = 0x147;
constexpr std::int32_t kUprightMinY = 0x107;
constexpr std::int32_t kTan30 = 0x93CD;
constexpr std::int32_t kTan60 = 0x1BB67;
constexpr std::int32_t kHeadingGain = 78643;  // 1.2
constexpr std::int32_t kHeadingThrottle = 52428;  // 0.8
constexpr std::int32_t kHeadingBase = 13107;  // 0.2

using CarPass = void (*)(CAR_DYNAMICS* car, CAR_MECHANICS* mech, int k);

// At 0 nothing runs. A positive count falls step by step, with the crowd heard two seconds into a
// count that began at twelve. It skips from 1 to -1 so that the count can go on below zero; once
// it is more than nine seconds down, each further step asks for a recovery.
void CountNightEvent(CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    if (car->nNightEvent > 0) {
        if (car->nNightEvent == StepsForSeconds(kNightEvent) - StepsForSeconds(kNightCall) &&
            GetGameState() == GAME_STATE_RACE)
            CrowdNoise_PlayOnce();
        --car->nNightEvent;
        if (car->nNightEvent == 0)
            car->nNightEvent = -1;
    } else if (car->nNightEvent < 0) {
        --car->nNightEvent;
        if (car->nNightEvent < -(StepsForSeconds(kNightGrace) + StepsForSeconds(kNightLate))) {
            car->boRecoveryRequest = 1;
            mech->boNightRecovery = 1;
        }
    }
}

// A hard landing shakes the chase camera of an upright car and jolts the wheel back.
void TakeLandingJolt(const CAR_DYNAMICS* car, const CAR_MECHANICS* mech)
{
    if (!car->boLanded)
        return;
    const std::int32_t dv = car->vVelocity.y - car->vPrevVelocity.y;
    std::int32_t jolt = 0;
    if (dv > 0) {
        // A vertical speed gain of 0.3 gives 0.3 * 1.667 = 0.5, and about 0.6 reaches the full
        // 1.0. The 0.5 becomes a feedback jolt of 0.75 and an impact of 1.5.
        jolt = std::min(kOne, QvFixedMul(dv, kJolt));
        if (mech->boUpright)
            ganImpactJolt[car->nSlot & 7] = jolt;
    }
    jolt = QvFixedMul(jolt, kLandingFeedbackGain);
    ForceFeedbackJolt(car->nSlot, jolt, kLandingJoltDecay);
    const QV_VECTOR backward = VecNeg(car->avRow[0]);
    ForceFeedbackImpact(car->nSlot, &backward, 2 * jolt, kLandingImpactDecay, 1);
}

void LookUpTyreValues(const CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    // The tyre type is clamped to a valid row, but anSurface must already hold a valid column. The
    // losses are stored negated, and traction runs from 1.0 to just under 2.0.
    const auto& row = TYRE_GRIP_TABLE[std::clamp(car->nTyreType, 0, kTyreTypeCount - 1)];
    for (int w = 0; w < kCarWheels; ++w) {
        const std::uint16_t* entry = row[mech->anSurface[w]];
        mech->anStaticLoss[w] = -entry[0];
        mech->anSlideLoss[w] = -entry[1];
        mech->anTraction[w] = kOne + entry[2];
    }
}

// The count goes on only while a driven wheel's rolling value exceeds four times the car's speed
// by more than 0.1; otherwise it drops straight to 0. At a speed of 0.2 the wheel must be above
// 0.9.
void CountLaunch(const CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    if (mech->uLaunch == 0)
        return;
    int wheel = mech->nFrontDrive == 0 ? 2 : 0;
    std::int32_t d = 4 * car->nSpeed - mech->anRolling[wheel];
    mech->uLaunch = d < kLaunchSlip ? static_cast<std::uint8_t>(mech->uLaunch - 1) : 0;
}

void PassTimers(CAR_DYNAMICS* car, CAR_MECHANICS* mech, int k)
{
    if (IsBonusBit(38, 0) || car->boWobble)
        WobbleCarMesh(k);
    CountNightEvent(car, mech);
    // Compares the velocities left by the last step, so it has to run before this step's
    // integration, and it still sees the last step's boUpright.
    TakeLandingJolt(car, mech);
    gvUnheldSlopeForce = QV_VECTOR{0, 0, 0};
    gnSlopeHold = 0;
    ScaleCarRatesToStep(car, mech);
    mech->nStartRevs = mech->nRevs;
    car->vStartPosition = car->vPosition;
    for (int row = 0; row < 3; ++row)
        car->avStartRow[row] = car->avRow[row];
    // Skipped while the hold is on, or the settle counters would be reloaded at each step.
    if (!mech->boSettleHold)
        LatchCarRestingPose();
    LookUpTyreValues(car, mech);
    CountLaunch(car, mech);
}

void PassControls(CAR_DYNAMICS* car, CAR_MECHANICS* mech, int k)
{
    // Below a speed of about 0.005 the steering inputs are dropped before the control function
    // sees them.
    if (car->nSpeed < kStillSpeed)
        mech->nSteerLeftIn = mech->nSteerRightIn = 0;
    if (gpfnProcessCarControls != nullptr)
        gpfnProcessCarControls(mech, car, k);
}

void PassUpright(CAR_DYNAMICS* car, CAR_MECHANICS* mech, int)
{
    QV_VECTOR rows[3];
    ReadMatrixRows(&car->mCar, rows);
    QV_VECTOR n = IntoFrame(rows, car->vGroundNormal);
    std::int32_t y = std::abs(n.y);
    // Leaning is allowed up to 30 degrees lengthwise and 60 sideways. A normal of (0.5, 0.8, 0)
    // exceeds 0.8 * 0.577 = 0.46, so the car is not upright; the same 0.5 in z would pass, as the
    // limit there is 1.39.
    mech->boUpright = !(n.y < kUprightMinY || std::abs(n.x) > QvFixedMul(y, kTan30) ||
                        std::abs(n.z) > QvFixedMul(y, kTan60));
}

void SteerFrontWheels(CAR_DYNAMICS* car, const CAR_MECHANICS* mech)
{
    const QV_VECTOR& up = car->avRow[1];
    const QV_VECTOR& forward = car->avRow[0];
    std::int16_t a = static_cast<std::int16_t>(mech->nSteerAngle + gaDamage[car->nSlot & 7].SteerOffset);
    QV_VECTOR h = Normalise(Flatten(car->vLaggedHeading, up));
    QV_VECTOR d = VecSub(forward, h);
    std::int32_t l = QvFixedMul(Length(d), kHeadingGain);
    std::int32_t rate = QvFixedMul(QvFixedMul(kHeadingThrottle, mech->nThrottle) + kHeadingBase, gnStepScale);
    std::int32_t t = QvFixedMul(l, rate);
    h = t < kOne ? Normalise(VecAdd(h, VecMul(d, t))) : forward;
    car->vLaggedHeading = h;
    if (a == 0) {
        car->vFrontForward = h;
    } else {
        QV_MATRIX turn;
        QvAxisAngleMatrix(&turn, &up, a);
        MatrixTransformPoint(&car->vFrontForward, &h, &turn);
    }
    car->vFrontLateral = Cross(car->vFrontForward, up);
}

void PassForces(CAR_DYNAMICS* car, CAR_MECHANICS* mech, int)
{
    ComputeCornerVelocities();
    for (int p = 0; p < kCarCorners; ++p)
        car->avWeightForce[p] = car->avContactForce[p] = QV_VECTOR{0, 0, 0};
    // With gnGravity at 0.6 this is 0.3 of the mass, straight down the world's y axis.
    car->vGravityForce = QV_VECTOR{0, -QvFixedMul(QvFixedMul(car->nMass, kOne / 2), gnGravity), 0};
    // The contacts are counted before the sway, which branches on nWheelsOnGround; the sway sets
    // the point loads before the contact loads are worked out.
    CountWheelContacts();
    UpdateBodySway();
    ComputeSlopeHold();
    ComputeContactLoads();
    SteerFrontWheels(car, mech);
}

void PassEngine(CAR_DYNAMICS*, CAR_MECHANICS*, int)
{
    ComputeEngineTorque();
}

void PassBodyFriction(CAR_DYNAMICS*, CAR_MECHANICS*, int)
{
    ComputeBodyFriction();
}

void PassIntegrate(CAR_DYNAMICS*, CAR_MECHANICS*, int k)
{
    gapCarAccel = &gaCarAccel[k];
    IntegrateCarMotion();
}

void PassRevs(CAR_DYNAMICS* car, CAR_MECHANICS*, int)
{
    UpdateEngineRevs();
    UpdateWheelSpin();
    // Cleared once the motion is integrated, so impulses added before the next step start from
    // zero.
    car->vImpulseAccel = car->vImpulseTorque = QV_VECTOR{0, 0, 0};
}

void PassWetBrakesAndBlocks(CAR_DYNAMICS* car, CAR_MECHANICS* mech, int)
{
    UpdateWetBrakes(car, mech);
    // Looked up after the integration, so that the blocks match the car's new position.
    car->nTrackBlock = QvFindTrackBlocksForModel(&car->vPosition, &car->anNeighbourBlock[0],
                                                 &car->anNeighbourBlock[1], &car->anNeighbourBlock[2]);
}

constexpr CarPass kPasses[] = {PassTimers,    PassControls,     PassUpright,
                               PassForces,    PassEngine,       PassBodyFriction,
                               PassIntegrate, PassRevs,         PassWetBrakesAndBlocks};

}  // namespace

// Works on the current car, so SetCurrentCar must come first. The roof takes precedence over the
// side, and either starts the hold with a 20-tick counter. A car on its nose gets no hold: its
// flag and counter are cleared.
void LatchCarRestingPose()
{
    CAR_MECHANICS* mech = gpCurrentMechanics;
    if (mech->boOnRoof) {
        mech->boSettleHold = 1;
        mech->uRoofCounter = kSettleTicks;
    } else if (mech->boOnSide) {
        mech->boSettleHold = 1;
        mech->uSideCounter = kSettleTicks;
    } else if (mech->boOnNose) {
        mech->boOnNose = 0;
        mech->uNoseCounter = 0;
    }
}

void StepCarDynamics(CAR_MECHANICS* paMechanics, CAR_DYNAMICS* paDynamics, const std::int16_t* pnCarOrder,
                     std::int16_t nCarCount)
{
    int count = std::clamp<int>(nCarCount, 0, kMaxCars);
    for (CarPass pass : kPasses) {
        // The cars run from last to first in the order. The passes receive the place k, while the
        // records are found by slot; a slot outside the table is skipped.
        for (int k = count - 1; k >= 0; --k) {
            int slot = pnCarOrder[k];
            if (slot < 0 || slot >= kMaxCars)
                continue;
            SetCurrentCar(&paDynamics[slot], &paMechanics[slot]);
            pass(&paDynamics[slot], &paMechanics[slot], k);
        }
    }
}
