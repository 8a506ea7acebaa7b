/*
 * Moves cars to a new place or pose and settles the state that would otherwise carry over.
 * RecoverCar is driven by repeated calls: the first arms a timer, later ones count it down through
 * zero while the fade level rises and falls, and the car is moved at zero, where the fade peaks.
 * StopCarUpright and PlaceCarOnGround act in a single call, while SyncCarFromActors rebuilds the
 * car's records from its actors. The other three public functions begin with SetCurrentCar,
 * because the ground and contact helpers that take no car argument rely on it.
 */
#include "game/car/recovery.h"

#include "engine/sys/debug.h"
#include "game/car/carbody.h"
#include "game/car/carmaths.h"
#include "game/car/groundcontact.h"
#include "game/car/groundheights.h"
#include "game/car/suspension.h"
#include "game/car/tyres.h"
#include "game/flow/mechanics.h"
#include "game/flow/stageclock.h"
#include "game/fx/carsound.h"

#include <cstdlib>
#include <initializer_list>

std::int32_t gaSnapCameraRequest[kMaxCars];

namespace {

constexpr const char* kSource = "Game/C_Files/carmodel";

constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kTimerStart = 10 * kOne;
constexpr std::int32_t kTimerEnd = -10 * kOne;
// The night timer loses 0.5 per call down to 0 and 1.5 after it: 20 calls to the peak, then 7 to
// the end (0 to -10.5), against 10 and 10 otherwise. Both step sizes land exactly on 0 from 10.0,
// which the equality tests in RecoverCar depend on.
constexpr std::int32_t kNightStepBefore = kOne / 2;
constexpr std::int32_t kNightStepAfter = 3 * kOne / 2;
constexpr std::int32_t kFullTint = 255 * kOne;
constexpr std::int32_t kDropDepth = 100 * kOne;
constexpr std::int32_t kPlaceDepth = 32000 * kOne;
constexpr std::int32_t kNightPenalty = 540 * kOne;
constexpr int kGearsTried = 5;

std::uint8_t FadeLevel(std::int32_t nTimer, bool night)
{
    // Maps the timer's distance from 0 onto a byte: 10.0 gives 0, 5.0 gives 127 and 0 gives 255.
    // At night the level is doubled, so 5.0 already gives 254; anything above 127 goes straight to
    // 255, since 2 * 128 would not fit the byte.
    std::int32_t share = kOne - QvFixedMul(std::abs(nTimer), QvFixedDiv(kOne, 10 * kOne));
    std::int32_t level = QvFixedMul(kFullTint, share) / kOne;
    if (night)
        level = level > 127 ? 255 : level * 2;
    return static_cast<std::uint8_t>(level);
}

// A level heading from the marker's direction; a direction straight up or down has none, so the
// car's own forward row, and failing that the world x axis, stands in.
QV_VECTOR LevelHeading(const QV_VECTOR& direction, const QV_VECTOR& ownForward)
{
    for (const QV_VECTOR& v : {direction, ownForward}) {
        QV_VECTOR flat{v.x, 0, v.z};
        if (Length(flat) != 0) {
            QV_VECTOR heading = Normalise(flat);
            if (Length(heading) != 0)
                return heading;
        }
    }
    return QV_VECTOR{kOne, 0, 0};
}

// Turns the car's up row to the ground under its box and reads the ground under the turned box.
void StandOnFootprint(CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    // The first heights feed the ground normal. Aligning then moves the corners over slightly
    // different ground, so the corners and their heights are worked out again.
    UpdateCornerGroundHeights(car, mech);
    ComputeGroundNormal();
    AlignCarToGroundNormal(car);
    WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);
    ComputeCarBoxCorners(car);
    UpdateCornerGroundHeights(car, mech);
}

void RestCar(CAR_DYNAMICS* car, CAR_MECHANICS* mech)
{
    ResetRollReference(car);
    car->vVelocity = car->vPrevVelocity = car->vAngVel = QV_VECTOR{0, 0, 0};
    car->nSpeed = 0;
    // History values are set to the present pose instead of zero, so the next step sees no jump
    // from where the car stood before. RestCar therefore has to run after the car has its final
    // rows, position and ground normals.
    for (int row = 0; row < 3; ++row)
        car->avStartRow[row] = car->avRow[row];
    car->vStartPosition = car->vPosition;
    car->vLastContactNormal = car->vGroundNormal;
    for (int w = 0; w < kCarWheels; ++w)
        car->avPrevWheelNormal[w] = car->avCornerNormal[w];
    car->vImpulseAccel = car->vImpulseTorque = QV_VECTOR{0, 0, 0};
    car->vFrontLateral = car->avRow[2];
    car->vFrontForward = car->avRow[0];
    car->vLaggedHeading = car->avRow[0];

    car->boRolling = car->boRollBegun = car->boRolledContact = 0;
    car->uSlopeTicks = 0;
    car->nRoofContactTicks = 0;
    car->nLeanAngle = 0;
    car->nLean = 0;
    car->nLeanTicks = 0;
    car->nNightEvent = 0;

    mech->vSway = mech->vSway2 = QV_VECTOR{0, 0, 0};
    for (int w = 0; w < kCarWheels; ++w)
        mech->anRolling[w] = mech->anSpin[w] = mech->anTyreTorque[w] = 0;
    mech->nThrottle = mech->nThrottleRamp = 0;
    mech->nRevs = mech->nStartRevs = mech->nSpinRevs = 0;
    mech->nBrake = mech->nBrakeRamp = mech->nHandbrake = mech->nHandbrakeRamp = 0;
    mech->nSteerPosition = 0;
    mech->nSteerAngle = mech->nDrawnSteerAngle = 0;
    for (int p = 0; p < kCarCorners; ++p) {
        mech->anCachedTriangle[p] = 0;
        car->anSeaCounter[p] = 0;
    }
    mech->boSettleHold = mech->boOnRoof = mech->boOnSide = mech->boOnNose = 0;
    mech->boPedalsSwapped = 0;
    mech->boOverRev = 0;
    mech->nGear = 1;
}

void PlaceRecoveredCar(CAR_DYNAMICS* car, CAR_MECHANICS* mech, const QV_VECTOR& position, const QV_VECTOR& direction)
{
    QV_VECTOR forward = LevelHeading(direction, car->avRow[0]);
    car->avRow[0] = forward;
    car->avRow[1] = QV_VECTOR{0, kOne, 0};
    // Forward is level and of unit length, so swapping its components and negating one gives a
    // level unit vector at right angles to it: (1, 0, 0) gives (0, 0, -1).
    car->avRow[2] = QV_VECTOR{forward.z, 0, -forward.x};
    // Starts 100.0 below the given height so that LiftCarOutOfGround can bring the car up to the
    // surface.
    car->vPosition = QV_VECTOR{position.x, position.y - kDropDepth, position.z};
    WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);

    ComputeCarBoxCorners(car);
    StandOnFootprint(car, mech);
    UpdateCornerContacts();
    LiftCarOutOfGround();
    UpdateCornerContacts();
    CountWheelContacts();

    // mCar last took its position before the lift, so it is refreshed here before mSway2 copies
    // the matrix.
    SetMatrixPos(&car->vPosition, &car->mCar);
    SetMatrix(&mech->mSway2, &car->mCar);
    MatrixIdentity(&mech->mSway);
    RestCar(car, mech);
    gaSnapCameraRequest[car->nSlot & 7] = 1;
    FlagCarRepositioned(car->nSlot);
}

}  // namespace

void RecoverCar(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics, const QV_VECTOR* pPosition,
                const QV_VECTOR* pDirection, int nPlaceNow)
{
    SetCurrentCar(pDynamics, pMechanics);
    CAR_MECHANICS* mech = pMechanics;
    bool place = nPlaceNow != 0;
    if (!mech->boRecovering) {
        mech->boRecovering = 1;
        mech->nRecoveryTimer = kTimerStart;
        mech->uRecoveryFade = 0;
    } else {
        bool night = mech->boNightRecovery != 0;
        if (!night)
            mech->nRecoveryTimer -= kOne;
        else
            mech->nRecoveryTimer -= mech->nRecoveryTimer > 0 ? kNightStepBefore : kNightStepAfter;
        // The timer equals 0 in just one call, so the penalty is charged once per recovery.
        if (night && mech->nRecoveryTimer == 0) {
            AdvanceStageClock(kNightPenalty);
            CarSound_CarRecovered(pDynamics->nSlot);
        }
        place = place || mech->nRecoveryTimer == 0;
        mech->uRecoveryFade = FadeLevel(mech->nRecoveryTimer, night);
        // At night the last step lands on -10.5, outside the range FadeLevel is built for; setting
        // the fade to 0 here replaces that result. boRecoveryRequest stays set until this point.
        if (mech->nRecoveryTimer <= kTimerEnd) {
            pDynamics->boRecoveryRequest = 0;
            mech->boRecovering = 0;
            mech->uRecoveryFade = 0;
            if (night) {
                mech->boNightRecovery = 0;
                pDynamics->boWobble = 1;
            }
        }
    }
    if (place)
        PlaceRecoveredCar(pDynamics, mech, *pPosition, *pDirection);
}

void StopCarUpright(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    SetCurrentCar(pDynamics, pMechanics);
    CAR_DYNAMICS* car = pDynamics;
    CAR_MECHANICS* mech = pMechanics;
    AlignCarToGroundNormal(car);
    car->vVelocity = car->vAngVel = QV_VECTOR{0, 0, 0};
    mech->nThrottleRamp = mech->nRevs = 0;
    mech->nBrake = mech->nBrakeRamp = mech->nHandbrake = mech->nHandbrakeRamp = 0;
    mech->nSteerAngle = 0;
    mech->nSteerPosition = 0;
    mech->boGearChange = 0;
    mech->nGear = 1;
    for (std::int32_t& rolling : mech->anRolling)
        rolling = 0;
    ComputeCarBoxCorners(car);
    car->vImpulseAccel = car->vImpulseTorque = QV_VECTOR{0, 0, 0};
    ResetRollReference(car);
}

void SyncCarFromActors(CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics)
{
    CAR_DYNAMICS* car = pDynamics;
    QV_ACTOR* dummy = ActorOfRef(car->uBodyDummyActor);
    QV_ACTOR* body = ActorOfRef(car->uBodyActor);
    QV_ACTOR* carActor = ActorOfRef(car->uCarActor);
    if (dummy == nullptr || body == nullptr || carActor == nullptr) {
        QvTryBoolFailed("SyncCarFromActors: the car has no actors", __LINE__, kSource);
        return;
    }
    // Rows and position come from the dummy actor's world matrix, while speed comes from the
    // velocity already in the record, which is not changed here.
    SetMatrix(&car->mCar, &dummy->WorldMatrix);
    ReadMatrixRows(&car->mCar, car->avRow);
    GetMatrixPos(&car->vPosition, &car->mCar);
    car->nSpeed = Length(car->vVelocity);
    ComputeCarBoxCorners(car);
    SetMatrix(&pMechanics->mSway, &body->LocalMatrix);
    SetMatrix(&pMechanics->mSway2, &carActor->WorldMatrix);
    QvSetActorPosition(dummy, &car->vPosition);
    QvSetActorPosition(carActor, &car->vPosition);

    QV_VECTOR rows[3];
    ReadMatrixRows(&pMechanics->mSway, rows);
    const std::int32_t hl = car->vHalfBox.x;
    const std::int32_t hw = car->vHalfBox.z;
    const QV_VECTOR points[kCarWheels] = {{hl, 0, hw}, {hl, 0, -hw}, {-hl, 0, hw}, {-hl, 0, -hw}};
    for (int w = 0; w < kCarWheels; ++w) {
        pMechanics->avSwayWheel[w] = FromFrame(rows, points[w]);
        // The height is stored before nSwayHeight is added, so it holds the tilt alone: with an
        // identity sway matrix it is 0 while the point's y equals nSwayHeight.
        pMechanics->anSwayWheelHeight[w] = pMechanics->avSwayWheel[w].y;
        pMechanics->avSwayWheel[w].y += pMechanics->nSwayHeight;
    }
}

void PlaceCarOnGround(QV_ACTOR* pActor, CAR_DYNAMICS* pDynamics, CAR_MECHANICS* pMechanics, std::int32_t nSpeed,
                      std::int16_t nHeading, std::int32_t nX, std::int32_t nZ)
{
    SetCurrentCar(pDynamics, pMechanics);
    CAR_DYNAMICS* car = pDynamics;
    CAR_MECHANICS* mech = pMechanics;
    QV_ANGLES angles{0, nHeading, 0, 0};
    // Starts far down for LiftCarOutOfGround to raise. 16.16 in 32 bits ends just short of 32768,
    // so this depth can hardly grow.
    QV_VECTOR position{nX, -kPlaceDepth, nZ};
    QvSetActorRotation(pActor, &angles);
    QvSetActorPosition(pActor, &position);
    car->vPosition = position;
    ReadMatrixRows(&pActor->LocalMatrix, car->avRow);
    WriteMatrixRows(&car->mCar, car->avRow, car->vPosition);
    ComputeCarBoxCorners(car);

    // The contact state is written by hand before the lift, wheels touching and other corners
    // clear, where PlaceRecoveredCar uses UpdateCornerContacts instead.
    for (int p = 0; p < kCarCorners; ++p)
        car->auCornerClear[p] = p < kCarWheels ? 0 : 1;
    car->nTouching = kCarWheels;
    for (int i = 0; i < kCarWheels; ++i)
        car->anTouchList[i] = static_cast<std::int8_t>(i);
    car->uAirborne = 0;

    StandOnFootprint(car, mech);
    LiftCarOutOfGround();

    const QV_VECTOR& n = car->vGroundNormal;
    QV_VECTOR ahead = Normalise(Flatten(car->avRow[0], n));
    car->vVelocity = VecMul(ahead, nSpeed);
    car->vAngVel = QV_VECTOR{0, 0, 0};

    mech->nThrottleRamp = mech->nRevs = 0;
    for (std::int32_t& rolling : mech->anRolling)
        rolling = 4 * nSpeed;
    mech->nGear = 1;
    // The first gear whose share of nMaxRevs lies between its shift points wins. With nSpeed 20.0
    // the wheels roll at 80.0; an inverse ratio of 50.0 would make 4000.0 revs, and nMaxRevs of
    // 8000.0 a share of 0.5. If no gear fits, gear 1 stays with revs at 0.
    for (int gear = 1; gear <= kGearsTried; ++gear) {
        std::int32_t revs = QvFixedMul(mech->anRolling[0], mech->anInvRatio[gear]);
        std::int32_t share = QvFixedDiv(revs, mech->nMaxRevs);
        if (share >= mech->anDownShift[gear] && share <= mech->anUpShift[gear]) {
            mech->nGear = static_cast<std::int8_t>(gear);
            mech->nRevs = revs;
            break;
        }
    }
    mech->nBrake = mech->nBrakeRamp = 0;
    mech->nSteerAngle = 0;
    mech->nSteerPosition = 0;
    mech->boGearChange = 0;
    ResetRollReference(car);
}
