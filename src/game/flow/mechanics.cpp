/*
 * Runs the physics tick for one or two local cars and places their actors for drawing between
 * ticks. RunMechanics ages the display arrays, steps dynamics and collisions, then captures the
 * new poses, so that each local car's arrays hold a previous and a current value.
 * PlaceActorsForDisplay blends those two by a 16.16 fraction and writes the result to the scene
 * actors, the wheels and the corners the shadows read. Remote cars are drawn from body poses
 * alone, kept in slots 1 upwards of the same array. A car that has jumped is flagged, and its
 * previous values are overwritten so that nothing is blended across the jump.
 */
#include "game/flow/mechanics.h"

#include "common/gamedata.h"
#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "engine/sys/debug.h"
#include "engine/sys/qtime.h"
#include "game/car/carcontrols.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/collide.h"
#include "game/car/damage.h"
#include "game/car/damageparts.h"
#include "game/car/drawnbody.h"
#include "game/car/dynamics.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "game/car/groundcontact.h"
#include "game/car/impactdamage.h"
#include "game/car/knockmotion.h"
#include "game/car/knockobjects.h"
#include "game/car/movingscenery.h"
#include "game/car/recovery.h"
#include "game/car/walllines.h"
#include "game/flow/carload.h"
#include "game/flow/gamecam.h"
#include "game/flow/gameservices.h"
#include "game/flow/gmhndlr.h"
#include "game/flow/gamestates.h"
#include "game/flow/netplay.h"
#include "game/flow/race.h"
#include "game/flow/replay.h"
#include "game/flow/sstest.h"
#include "game/fx/effects.h"
#include "game/fx/sky.h"
#include "game/fx/sparks.h"
#include "game/hud/catseyes.h"
#include "game/hud/credits.h"
#include "game/hud/endstage.h"

#include <array>
#include <cstdlib>

namespace {

constexpr std::int32_t kHalfSpin = 0x8000;
// Turns 16.16 radians into angle units of 4096 to the turn: 4096 / (2 * pi) / 65536.
constexpr double kRadiansToAngle = 0.009947183943243459;
// Height in 16.16 units per tick: 0x51E is 1310, about 0.02 of a unit.
constexpr std::int32_t kNightRecoveryFactor = 0x51E;
constexpr int kNightRecoverySeconds = 6;
// The balance is compared for exact equality with these two ends; a value between them makes the
// brake lock all four wheels.
constexpr std::int32_t kBrakeBalanceFront = 0;
constexpr std::int32_t kBrakeBalanceRear = QV_FIXED_ONE;
constexpr int kTyreTypeNarrow = 3;
constexpr int kCamberDegreesAtFullDamage = 5;
constexpr std::int32_t kHalf = 0x8000;
constexpr std::int32_t kHiddenDepth = 100 * QV_FIXED_ONE;
constexpr std::int32_t kRemoteWheelTurn = 4 * QV_FIXED_ONE;
constexpr std::int16_t kHalfTurn = 0x800;
constexpr std::int16_t kQuarterTurn = 0x400;

// Indexed by nCarType. PlaceWheels tests the index against a literal 14, which has to follow the
// size of this table.
constexpr std::array<std::int32_t, 14> kWheelOffsetByCarType = {
    0x2666, 0x251e, 0x2147, 0x1c28, 0x220c, 0x21c8, 0x2666, 0x1d70, 0x23d7, 0x2147, 0x2666, 0x2666, 0x2e14, 0x2560,
};

// Set by FlagCarRepositioned. RunMechanics clears it for the local cars,
// SettleRepositionedBodyPose for whichever slot it is given.
BOOL gaboRepositioned[kDisplayCarSlots] = {};

QV_VECTOR BlendVector(const QV_VECTOR& a, const QV_VECTOR& b, std::int32_t f)
{
    return {BlendFixed(a.x, b.x, f), BlendFixed(a.y, b.y, f), BlendFixed(a.z, b.z, f)};
}

QV_VECTOR MatrixRow(const QV_MATRIX& m, int row)
{
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

// Any count other than 2 is treated as one car, so the loops below run at least once even when
// gnNumMechCars is 0.
int NumCars()
{
    return gnNumMechCars == 2 ? 2 : 1;
}

bool GameDataBit(int byte, int bit)
{
    return IsBonusBit(byte, bit);
}

// The night counter in ticks below which the car is being put back after the night event.
bool NightRecoveryRunning(const CAR_DYNAMICS& dynamics)
{
    return dynamics.nNightEvent < -kNightRecoverySeconds * TicksPerSecond();
}

void Raise(QV_MATRIX* pose, std::int32_t height)
{
    pose->m[3][1] += height;
}

// Scales the three axis rows only. Row 3 holds the position and is left alone, so the model
// shrinks about its own origin and the caller has to lift it separately.
void ScaleAxes(QV_MATRIX* pose, std::int32_t scale)
{
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 3; ++i)
            pose->m[row][i] = QvFixedMul(pose->m[row][i], scale);
}

// The drawn car's model carries its own half height; the physics box has the car type's. The
// difference lifts the drawn car and its wheels so that both stand on the box's floor.
std::int32_t DrawnHeightCorrection(int k)
{
    // The same bit turns on the scaling in DrawnBodyScale, so the drawn car gets either that
    // scaling or this correction, not both.
    if (GameDataBit(37, 2))
        return 0;
    const int set = ganCarActorSet[k] & 7;
    return gaCarSlots[set].nHalfHeight - gaCarDynamics[k].vHalfBox.y;
}

// Makes previous equal to current, so a blend at any fraction gives the same pose. The suspension
// and night offsets are not included here; AgeDisplayValues adds them.
void CopyCurrentToPrevious(int k)
{
    gaBodyPose[k][kPosePrevious] = gaBodyPose[k][kPoseCurrent];
    gaSecondMatrix[k][kPosePrevious] = gaSecondMatrix[k][kPoseCurrent];
    gaThirdMatrix[k][kPosePrevious] = gaThirdMatrix[k][kPoseCurrent];
    gaBodyHeightOffset[k][kPosePrevious] = gaBodyHeightOffset[k][kPoseCurrent];
    gaGroundNormal[k][kPosePrevious] = gaGroundNormal[k][kPoseCurrent];
    gaTintByte[k][kPosePrevious] = gaTintByte[k][kPoseCurrent];
}

// Has to run before the tick's physics and CaptureDisplayValues: once current has been
// overwritten, the value to blend from is lost.
void AgeDisplayValues(int k)
{
    CopyCurrentToPrevious(k);
    gaSuspensionOffset[k][kPosePrevious] = gaSuspensionOffset[k][kPoseCurrent];
    gaNightRecoveryOffset[k][kPosePrevious] = gaNightRecoveryOffset[k][kPoseCurrent];
}

void CaptureDisplayValues(int k)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[k];
    const CAR_MECHANICS& mechanics = gaCarMechanics[k];
    gaBodyPose[k][kPoseCurrent] = dynamics.mCar;
    gaSecondMatrix[k][kPoseCurrent] = mechanics.mSway;
    gaThirdMatrix[k][kPoseCurrent] = mechanics.mSway2;
    // The lift goes into the stored pose, so the blend in PlaceCar already carries it. PlaceWheels
    // adds the same correction to each wheel by itself.
    Raise(&gaThirdMatrix[k][kPoseCurrent], DrawnHeightCorrection(k));
    gaBodyHeightOffset[k][kPoseCurrent] = mechanics.nSwayHeight;
    gaSuspensionOffset[k][kPoseCurrent] = dynamics.anBumpOffset[0];
    if (NightRecoveryRunning(dynamics)) {
        // The counter is below the threshold here, so ticks is negative and the offset positive.
        // At 50 ticks below it the offset is 50 * 1310 = 65500, just under one unit, and it
        // reaches zero at the threshold. Outside this branch the old value stays in the array, and
        // PlaceCar reads it only under the same condition.
        const std::int32_t ticks = dynamics.nNightEvent + kNightRecoverySeconds * TicksPerSecond();
        gaNightRecoveryOffset[k][kPoseCurrent] = -ticks * kNightRecoveryFactor;
    }
    gaGroundNormal[k][kPoseCurrent] = dynamics.vGroundNormal;
    gaTintByte[k][kPoseCurrent] = mechanics.uRecoveryFade;
}

// Decides whether the drawn wheel turns or stands locked. Wheels 0 and 1 are the front, 2 and 3
// the rear. The handbrake locks the rear pair and the brake locks the pair or pairs its balance
// selects.
bool WheelRolls(const CAR_DYNAMICS& dynamics, const CAR_MECHANICS& mechanics, int wheel)
{
    const bool rear = wheel >= 2;
    bool rolling = true;
    if (mechanics.nHandbrakeIn != 0 && rear)
        rolling = false;
    if (mechanics.nBrakeIn != 0) {
        if (mechanics.nBrakeBalance == kBrakeBalanceFront)
            rolling = rolling && rear;
        else if (mechanics.nBrakeBalance == kBrakeBalanceRear)
            rolling = rolling && !rear;
        else
            rolling = false;
    }
    if (rolling)
        return true;
    // A locked wheel still turns when its torque is not zero and acts in the direction of its
    // spin, so a wheel driven against the brake is seen spinning.
    const std::int32_t drive = dynamics.anWheelTorque[wheel];
    const std::int32_t spin = mechanics.anSpin[wheel];
    return drive != 0 && (drive > 0) == (spin > 0);
}

void StepDrawnWheelSpin(int k)
{
    const CAR_MECHANICS& mechanics = gaCarMechanics[k];
    for (int w = 0; w < 4; ++w) {
        const std::int32_t spin = WheelRolls(gaCarDynamics[k], mechanics, w) ? mechanics.anSpin[w] : 0;
        // The 16-bit angle may wrap freely: 65536 is exactly 16 turns of 4096, so the wheel's
        // phase is kept.
        gaWheelSpinAngle[k][w] = static_cast<std::int16_t>(gaWheelSpinAngle[k][w] - WheelAngleStep(spin));
        // Above half a radian per tick the flags of wheels 0 and 2 swap with those of 1 and 3.
        // PlaceWheels gives a flagged wheel an extra half turn, so a fast wheel shows its other
        // side.
        const bool fast = std::abs(spin) > kHalfSpin;
        gaboWheelSpin[k][w] = (w == 0 || w == 2) ? fast : !fast;
    }
}

// Grows the car's corners and leaves them grown. WallLineStep shrinks them again, so the two must
// run as a pair in each tick, with the test between the two cars in the middle.
void CollideStep(int k)
{
    CAR_DYNAMICS* dynamics = &gaCarDynamics[k];
    GrowCarBoundingCorners(dynamics);
    CollideCarWithObjects(dynamics);
    CollideCarWithMovingObjects(dynamics);
}

void WallLineStep(int k)
{
    CAR_DYNAMICS* dynamics = &gaCarDynamics[k];
    TestCarAgainstWallLines(dynamics, &gaCarMechanics[k], k);
    // The corners are kept for the wall test while still grown; copying them after the shrink
    // would store a smaller box.
    for (int c = 0; c < kCarCorners; ++c)
        dynamics->avWallCorner[c] = dynamics->avCorner[c];
    ShrinkCarBoundingCorners(dynamics);
}

// The scene tree derives world matrices from local ones, so a pose meant for the world is
// seated as the local matrix that gives it under the actor's parent.
void SeatAtWorld(QV_ACTOR* actor, const QV_MATRIX& world)
{
    const QV_ACTOR* parent = actor->pParent;
    if (parent == nullptr || parent->uId == QV_WORLD_ACTOR_ID) {
        actor->LocalMatrix = world;
    } else {
        QV_MATRIX fromParent;
        QvInvertMatrix(&fromParent, &parent->WorldMatrix);
        MatrixMultiply(&actor->LocalMatrix, &world, &fromParent);
    }
    // The world matrix is also written at once, so that an actor seated next under this one
    // inverts the new pose and not last frame's.
    actor->WorldMatrix = world;
    actor->nCopyParentWorld = 0;
    QvMarkActorDirty(actor);
}

// The body dummy takes the physics box's pose (its wheels hang from it), the car actor the
// drawn car's lagged pose, and the body shell under the car actor its sway frame, which is
// relative to the car.
void PlaceCar(int k, std::int32_t f)
{
    CAR_DYNAMICS& dynamics = gaCarDynamics[k];
    QV_ACTOR* body = ActorOfRef(dynamics.uBodyDummyActor);
    QV_ACTOR* shell = ActorOfRef(dynamics.uBodyActor);
    QV_ACTOR* car = ActorOfRef(dynamics.uCarActor);

    // Previous values are at index 0 and current at index 1. The arrays are filled through
    // kPosePrevious and kPoseCurrent but partly read here with literal indices, so those constants
    // cannot be renumbered alone.
    dynamics.vPrevNormal = BlendVector(gaGroundNormal[k][0], gaGroundNormal[k][1], f);
    QV_MATRIX bodyPose;
    QV_MATRIX shellFrame;
    QV_MATRIX carPose;
    InterpolateMatrix(&bodyPose, &gaBodyPose[k][kPosePrevious], &gaBodyPose[k][kPoseCurrent], f, f, f, 0);
    // The display rows and position are taken before the lifts and scaling below, so the shadow
    // corners follow the physics box and not the raised or shrunken body. SetDisplayCorners
    // depends on these values.
    for (int row = 0; row < 3; ++row)
        dynamics.avPrevRow[row] = MatrixRow(bodyPose, row);
    dynamics.vPrevPosition = MatrixRow(bodyPose, 3);
    InterpolateMatrix(&shellFrame, &gaSecondMatrix[k][0], &gaSecondMatrix[k][1], f, f, f, 0);
    InterpolateMatrix(&carPose, &gaThirdMatrix[k][0], &gaThirdMatrix[k][1], f, f, f, 0);

    const std::int32_t height = BlendFixed(gaBodyHeightOffset[k][0], gaBodyHeightOffset[k][1], f);
    // Only a positive sway height is applied; a negative one does not lower the body.
    if (height > 0) {
        Raise(&bodyPose, height);
        Raise(&shellFrame, height);
    }
    // In the hover mode the shell rides on the first wheel's bob; the tree itself
    // combines the shell's frame with the car's and the body's poses.
    if (GameDataBit(38, 1))
        Raise(&shellFrame, BlendFixed(gaSuspensionOffset[k][0], gaSuspensionOffset[k][1], f));
    if (NightRecoveryRunning(dynamics)) {
        const std::int32_t night = BlendFixed(gaNightRecoveryOffset[k][0], gaNightRecoveryOffset[k][1], f);
        Raise(&bodyPose, night);
        Raise(&shellFrame, night);
    }
    if (const DRAWN_BODY_SCALE drawn = DrawnBodyScale(k); drawn.nScale != QV_FIXED_ONE) {
        for (QV_MATRIX* pose : {&bodyPose, &shellFrame}) {
            ScaleAxes(pose, drawn.nScale);
            Raise(pose, drawn.nLift);
        }
    }
    if (body != nullptr)
        SeatAtWorld(body, bodyPose);
    if (car != nullptr)
        SeatAtWorld(car, carPose);
    // The shell's frame is already relative to the car, so it goes straight into the local matrix
    // without SeatAtWorld.
    if (shell != nullptr) {
        shell->LocalMatrix = shellFrame;
        QvMarkActorDirty(shell);
    }
    guCarDisplayByte[k] = static_cast<std::uint8_t>(BlendFixed(gaTintByte[k][0], gaTintByte[k][1], f));
}

// The shadows read the car's display corners: its drawn box around the blended pose.
void SetDisplayCorners(int k)
{
    CAR_DYNAMICS& dynamics = gaCarDynamics[k];
    QV_MATRIX orientation{};
    WriteMatrixRows(&orientation, dynamics.avPrevRow, dynamics.vPrevPosition);
    ComputeBoxCorners(dynamics.avPrevCorner, &dynamics.vPrevPosition, &orientation, &dynamics.vHalfBox);
}

// Sets each wheel's rotation and position relative to its parent, adding buckling, suspension
// travel, offsets and damage camber to the rest position. It uses the latest physics values
// without blending; only the body the wheels hang from is interpolated.
void PlaceWheels(int k)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[k];
    const CAR_MECHANICS& mechanics = gaCarMechanics[k];
    const std::int16_t steering = mechanics.nDrawnSteerAngle;
    const bool rearSteer = GameDataBit(37, 4);
    const std::int32_t lift = DrawnHeightCorrection(k);
    for (int w = 3; w >= 0; --w) {
        QV_ACTOR* wheel = ActorOfRef(dynamics.auWheelActor[w]);
        if (wheel == nullptr)
            continue;
        const std::int32_t damage = gaDamage[k].DamageLevel[w];
        // Damage is 16.16 and full damage leans the wheel by five degrees: 65536 * 5 * 4096 / 360
        // >> 16 gives 56 units of 4096. The product is formed in 64 bits because it could overflow
        // 32.
        const std::int16_t camber =
            static_cast<std::int16_t>((static_cast<std::int64_t>(damage) * kCamberDegreesAtFullDamage * 4096 / 360) >> 16);
        // With this bit set the rear wheels steer in place of the front ones.
        const bool steered = rearSteer ? w >= 2 : w < 2;
        const std::int16_t steer = steered ? steering : 0;
        const std::int16_t spin = gaWheelSpinAngle[k][w];
        QV_ANGLES angles;
        if (!gaboWheelSpin[k][w])
            angles = {camber, steer, spin, 0};
        else
            angles = {static_cast<std::int16_t>(-camber), static_cast<std::int16_t>(steer + 0x800),
                      static_cast<std::int16_t>(-spin), 0};
        QvSetActorRotation(wheel, &angles);
        QV_VECTOR position = dynamics.avWheelRest[w];
        position.x += dynamics.anBuckle[w][0];
        position.y += dynamics.anSuspTravel[w] + dynamics.anWheelOffset[w] + lift + dynamics.anBumpOffset[w] +
                      dynamics.anBuckle[w][1];
        if (dynamics.nTyreType == kTyreTypeNarrow && dynamics.nCarType >= 0 && dynamics.nCarType < 14) {
            // Halves the wheel's width along its third axis. This relies on QvSetActorRotation
            // having rebuilt the row just before; without that the wheel would halve again on
            // every frame.
            for (int i = 0; i < 3; ++i)
                wheel->LocalMatrix.m[2][i] = QvFixedMul(wheel->LocalMatrix.m[2][i], kHalf);
            // Half the car type's offset moves the wheel sideways, with opposite signs for the two
            // sides. Type 0 gives 0x2666 / 2 = 0x1333.
            const std::int32_t shift = kWheelOffsetByCarType[dynamics.nCarType] / 2;
            position.z += (w == 1 || w == 3) ? -shift : shift;
        }
        QvSetActorPosition(wheel, &position);
        QvMarkActorDirty(wheel);
    }
}

// The remote cars' history starts where the local car stands, before any car state has arrived.
void SeatRemoteCarsAtTheStart()
{
    const QV_ACTOR* body = ActorOfRef(gaCarDynamics[0].uBodyDummyActor);
    if (body == nullptr)
        return;
    for (int i = 0; i < kNetPlayers; ++i) {
        if (!IsNetworkSlotActive(i))
            continue;
        // All three history entries are filled, so that neither the blend nor the older pose
        // starts from a zero matrix.
        for (QV_MATRIX& pose : gaBodyPose[i + 1])
            pose = body->WorldMatrix;
    }
}

// A remote car is loaded whole under the stage's root, so its local pose is its world pose.
void SetRemoteActorPose(QV_ACTOR* actor, const QV_MATRIX& pose)
{
    actor->LocalMatrix = pose;
    QvMarkActorDirty(actor);
    QvUpdateActorMatrix(actor);
}

// A remote car has no wheel spin of its own: its wheels turn with the distance it moves forward.
void TurnRemoteWheels(int player, const CAR_SLOT& slot, const QV_VECTOR& from)
{
    const QV_MATRIX& pose = slot.pModel->LocalMatrix;
    const QV_VECTOR moved = VecSub(MatrixRow(pose, 3), from);
    // Only movement along the car's forward row counts, so sliding sideways does not turn the
    // wheels and reversing turns them back. Moving 0.1 unit gives 6553 * 4 = 26212, a step of 260
    // angle units, and still counts as slow. The distance is per call, not per tick.
    const std::int32_t turn = QvFixedMul(Dot(moved, MatrixRow(pose, 0)), kRemoteWheelTurn);
    std::int16_t& angle = gaRemoteWheelAngle[player];
    angle = static_cast<std::int16_t>(angle - WheelAngleStep(turn));
    const bool slow = std::abs(turn) <= kHalfSpin;
    for (int w = 0; w < kCarWheels; ++w) {
        QV_ACTOR* wheel = slot.apWheel[w];
        if (wheel == nullptr)
            continue;
        // The same choice of side as in StepDrawnWheelSpin: wheels 1 and 3 are turned round when
        // slow, 0 and 2 when fast.
        const bool flipped = slow ? w % 2 == 1 : w % 2 == 0;
        const QV_ANGLES angles = flipped ? QV_ANGLES{0, kHalfTurn, static_cast<std::int16_t>(-angle), 0}
                                         : QV_ANGLES{0, 0, angle, 0};
        QvSetActorRotation(wheel, &angles);
    }
}

// An absent player's car waits out of sight below its last pose.
void PlaceRemoteCars(std::int32_t f, bool wheels)
{
    for (int i = kNetPlayers - 1; i >= 0; --i) {
        // Network player i uses car slot i + 1, since slot 0 is the local car.
        const CAR_SLOT& slot = gaCarSlots[i + 1];
        if (slot.pModel == nullptr)
            continue;
        const QV_MATRIX* pose = gaBodyPose[i + 1];
        if (!IsNetworkSlotActive(i)) {
            QV_VECTOR below = MatrixRow(pose[kPoseCurrent], 3);
            below.y -= kHiddenDepth;
            QvSetActorPosition(slot.pModel, &below);
            QvUpdateActorMatrix(slot.pModel);
            continue;
        }
        // Read before SetRemoteActorPose overwrites the local matrix; afterwards the distance
        // moved would always be zero.
        const QV_VECTOR from = MatrixRow(slot.pModel->LocalMatrix, 3);
        QV_MATRIX blended;
        InterpolateMatrix(&blended, &pose[kPosePrevious], &pose[kPoseCurrent], f, f, f, 0);
        SetRemoteActorPose(slot.pModel, blended);
        if (wheels)
            TurnRemoteWheels(i, slot, from);
    }
}

// In the hover mode the wheels lie flat under the car, folding down as the car sinks below its
// hover height on the first wheel's bob.
void PlaceHoverWheels(int k)
{
    const CAR_DYNAMICS& dynamics = gaCarDynamics[k];
    const std::int32_t travel = dynamics.anBumpOffset[0];
    std::int16_t tilt = kQuarterTurn;
    if (travel < 0) {
        // The tilt falls from 90 degrees at no travel to 0 at half a unit down. At -0x4000, a
        // quarter unit, the factor is 1 - 0.5, which gives 45 degrees or 512 angle units.
        const std::int32_t degrees = QvFixedMul(QV_FIXED_ONE - QvFixedMul(travel, -2 * QV_FIXED_ONE), 90 * QV_FIXED_ONE);
        tilt = static_cast<std::int16_t>((static_cast<std::int64_t>(degrees) * 4096 / 360) >> 16);
    }
    for (int w = 0; w < kCarWheels; ++w) {
        QV_ACTOR* wheel = ActorOfRef(dynamics.auWheelActor[w]);
        if (wheel == nullptr)
            continue;
        const QV_ANGLES angles = {tilt, static_cast<std::int16_t>(w % 2 == 1 ? kHalfTurn : 0), 0, 0};
        QvSetActorRotation(wheel, &angles);
    }
}

// The physics may ask for car 0's body to be set square again; the request lasts one frame.
void TakeRotationReset()
{
    CAR_MECHANICS& mechanics = gaCarMechanics[0];
    if (mechanics.nFrameValue == 0)
        return;
    if (QV_ACTOR* body = ActorOfRef(gaCarDynamics[0].uBodyDummyActor)) {
        const QV_ANGLES level{};
        QvSetActorRotation(body, &level);
    }
    // The request is dropped even when there is no body actor to turn.
    mechanics.nFrameValue = 0;
}

// Overwrites the blended display values of every car with the raw physics ones.
// PlaceActorsForDisplay calls it last, after the first tick has finished, and the flag set at the
// end keeps it from running again.
void SetInitialShadow()
{
    QvLog("Setting initial shadow position");
    for (int k = 0; k < kMaxCars; ++k) {
        CAR_DYNAMICS& dynamics = gaCarDynamics[k];
        dynamics.vPrevNormal = dynamics.vGroundNormal;
        dynamics.vPrevPosition = dynamics.vPosition;
        for (int row = 0; row < 3; ++row)
            dynamics.avPrevRow[row] = dynamics.avRow[row];
        for (int c = 0; c < kCarCorners; ++c)
            dynamics.avPrevCorner[c] = dynamics.avCorner[c];
    }
    gboInitialShadow = TRUE;
}

}  // namespace

// Three poses per slot, the third being the older one that ShiftBodyPoseHistory fills. The arrays
// below keep only previous and current.
QV_MATRIX gaBodyPose[kDisplayCarSlots][3] = {};
QV_MATRIX gaSecondMatrix[kDisplayCarSlots][2] = {};
QV_MATRIX gaThirdMatrix[kDisplayCarSlots][2] = {};
std::int32_t gaBodyHeightOffset[kDisplayCarSlots][2] = {};
std::int32_t gaSuspensionOffset[kDisplayCarSlots][2] = {};
std::int32_t gaNightRecoveryOffset[kDisplayCarSlots][2] = {};
QV_VECTOR gaGroundNormal[kDisplayCarSlots][2] = {};
std::uint8_t gaTintByte[kDisplayCarSlots][2] = {};
std::uint8_t guCarDisplayByte[kDisplayCarSlots] = {};
std::int16_t gaWheelSpinAngle[kDisplayCarSlots][4] = {};
BOOL gaboWheelSpin[kDisplayCarSlots][4] = {};
std::int16_t gaRemoteWheelAngle[kNetPlayers] = {};

BOOL gboFirstTick = FALSE;
BOOL gboFirstTickDone = FALSE;
BOOL gboInitialShadow = FALSE;
BOOL gboMechanicsRunning = FALSE;
// Counts finished ticks: it is raised at the end of RunMechanics, once the tick's results are in
// place.
std::atomic<std::uint32_t> guMechanicsTicks{0};
std::int32_t gnNetSendCountdown = 0;

// One radian, 65536, gives 651: the fraction is cut towards zero, so equal spins forwards and
// backwards give steps of equal size.
std::int16_t WheelAngleStep(std::int32_t spin)
{
    return static_cast<std::int16_t>(static_cast<std::int32_t>(spin * kRadiansToAngle));
}

// Call it when a car is moved by something other than driving. The flag holds until the car is
// settled, and a slot out of range is ignored.
void FlagCarRepositioned(int carSlot)
{
    if (carSlot >= 0 && carSlot < kDisplayCarSlots)
        gaboRepositioned[carSlot] = TRUE;
}

void ShiftBodyPoseHistory(int carSlot)
{
    if (carSlot < 0 || carSlot >= kDisplayCarSlots)
        return;
    // The older entry must be copied first, or the previous pose would be lost and older and
    // previous would end up the same.
    gaBodyPose[carSlot][kPoseOlder] = gaBodyPose[carSlot][kPosePrevious];
    gaBodyPose[carSlot][kPosePrevious] = gaBodyPose[carSlot][kPoseCurrent];
}

// Ages a slot without stepping it: previous takes the current values, so the car is drawn standing
// still at any fraction.
void HoldCarDisplayValues(int carSlot)
{
    if (carSlot >= 0 && carSlot < kDisplayCarSlots)
        AgeDisplayValues(carSlot);
}

// Copies only the body pose, which is all that PlaceRemoteCars blends. For local cars RunMechanics
// settles the second and third matrices and the tint as well.
void SettleRepositionedBodyPose(int carSlot)
{
    if (carSlot < 0 || carSlot >= kDisplayCarSlots || !gaboRepositioned[carSlot])
        return;
    gaboRepositioned[carSlot] = FALSE;
    gaBodyPose[carSlot][kPosePrevious] = gaBodyPose[carSlot][kPoseCurrent];
}

// Returns the latest pose, not the blended one, as a pointer into the live array, so its contents
// change when the slot is next updated. The local slot 0 and games off the network give null.
const QV_MATRIX* RemoteCarPose(int carSlot)
{
    if (!gboNetworkGame || carSlot < 1 || carSlot >= kDisplayCarSlots)
        return nullptr;
    return &gaBodyPose[carSlot][kPoseCurrent];
}

DRAWN_BODY_SCALE DrawnBodyScale(int carSlot)
{
    if (!GameDataBit(37, 2) || carSlot < 0 || carSlot >= 2)
        return {QV_FIXED_ONE, 0};
    // The scale runs from one half at start fraction 0 to full size at 1. At fraction 0x8000 it is
    // 0xC000 and the lift is half of vHalfBox.y.
    const std::int32_t scale = kHalf + QvFixedMul(kHalf, gnStartFraction[carSlot]);
    return {scale, QvFixedMul(gaCarDynamics[carSlot].vHalfBox.y * 2, scale - kHalf)};
}

// One physics tick. The order matters: display values age before the cars move, contacts are
// resolved before poses are captured, and jumps are settled before the cameras update. The return
// value is always 1.
int RunMechanics()
{
    const int n = NumCars();
    gboMechanicsRunning = TRUE;
    ClearSparkEmitters();
    // Taken once, on the first tick after the flag is raised, while the local body actor still has
    // its starting pose.
    if (gboFirstTick) {
        gboFirstTick = FALSE;
        if (gboNetworkGame)
            SeatRemoteCarsAtTheStart();
    }
    ReplayRecordFrame();
    ReplayPlayFrames();
    QuickTime_Start("Mechanics");
    std::int16_t order[kMaxCars] = {};
    for (int k = n - 1; k >= 0; --k) {
        if (!gboInRallySchool && PlayerStageFinished(k) && gnEndCountdown[k] > 0)
            --gnEndCountdown[k];
        PrepareCarControls(&gaCarMechanics[k], &gaCarDynamics[k], k);
        order[k] = static_cast<std::int16_t>(k);
    }
    // Both cars' controls are neutralised after they have been prepared, so that this has the last
    // word before the dynamics step.
    if (!gboInRallySchool && n == 2 && IsSuperSpecialStage()) {
        NeutraliseCarControls(&gaCarDynamics[0], &gaCarMechanics[0]);
        NeutraliseCarControls(&gaCarDynamics[1], &gaCarMechanics[1]);
    }
    // From here until CaptureDisplayValues, previous and current are equal for the local cars.
    for (int k = n - 1; k >= 0; --k)
        AgeDisplayValues(k);
    if (gboNetworkGame)
        NetPause_ShiftPoses();
    StepCarDynamics(gaCarMechanics, gaCarDynamics, order, static_cast<std::int16_t>(n));
    if (gboNetworkGame) {
        // The car state goes out on the tick that finds the counter at zero, and the counter then
        // needs the whole interval to run down, so an interval of 3 sends on every fourth tick. At
        // the end of the stage nothing is sent but the counter keeps cycling.
        if (gnNetSendCountdown <= 0) {
            if (GetGameState() != GAME_STATE_END_STAGE)
                NetPlay_SendCarState(0);
            gnNetSendCountdown = gnNetSendInterval;
        } else {
            --gnNetSendCountdown;
        }
        NetPlay_Update();
    }
    UpdateMovingObjectBlocks();
    CollideStep(0);
    if (n == 2) {
        // The cars are tested against each other only after both have been grown and before either
        // is shrunk in WallLineStep.
        CollideStep(1);
        if (!gboInRallySchool && (IsSuperSpecialStage() || IsTwoPlayerHeadToHead()))
            CollideCars(&gaCarDynamics[0], &gaCarDynamics[1]);
    }
    WallLineStep(0);
    if (n == 2)
        WallLineStep(1);
    UpdateMovingObjects();
    MovingScenery_Step(0);
    if (gnNumViewports == 2)
        MovingScenery_Step(1);
    for (int k = 0; k < n; ++k)
        StepDrawnWheelSpin(k);
    for (int k = n - 1; k >= 0; --k) {
        UpdateWheelRotation(&gaCarDynamics[k], &gaCarMechanics[k]);
        ResolveCarGroundContact(&gaCarDynamics[k], &gaCarMechanics[k]);
        UpdateCarBodyVisual(&gaCarDynamics[k], &gaCarMechanics[k]);
        ReturnCarToCatsEye(k);
    }
    QuickTime_End("Mechanics");
    // Runs ahead of the capture, so any change it makes to the cars' state is still in this tick's
    // display values.
    TickStageEffects();
    for (int k = n - 1; k >= 0; --k)
        CaptureDisplayValues(k);
    if (gboNetworkGame)
        NetPause_PlaceRemoteCars();
    for (int k = n - 1; k >= 0; --k) {
        // The new pose has just been captured. Copying it to previous makes the car appear at its
        // new place at once instead of sweeping across the stage between two ticks.
        if (!gaboRepositioned[k])
            continue;
        gaboRepositioned[k] = FALSE;
        CopyCurrentToPrevious(k);
    }
    if (gboNetworkGame)
        NetPause_SettleMovedCars();
    ReplayRecordPositions();
    ReplayPlayPositions();
    for (int v = 0; v < gnNumViewports && v < 2; ++v) {
        // The snap comes before the regular update and after the jumps are settled, so the camera
        // starts from the car's final pose for this tick.
        if (gaSnapCameraRequest[v]) {
            SnapCamera(v);
            gaSnapCameraRequest[v] = 0;
        }
    }
    UpdateCamera(0);
    if (gnNumViewports == 2)
        UpdateCamera(1);
    // These impact values last one tick. They are cleared after the camera update so that the next
    // tick starts without them.
    for (int k = 0; k < n; ++k) {
        gaCarDynamics[k].vImpactPoint = {};
        gaCarDynamics[k].boLanded = 0;
        ganImpactJolt[k] = 0;
    }
    const bool lapped = !gboInRallySchool && IsSuperSpecialStage();
    for (int k = n - 1; k >= 0; --k) {
        if (lapped)
            CatsEyes_AdvanceLapped(k);
        else
            CatsEyes_Advance(k);
    }
    UpdateForceFeedback(0);
    if (gnNumViewports == 2)
        UpdateForceFeedback(1);
    // Lets PlaceActorsForDisplay set the initial shadow, which needs physics values from a
    // finished tick.
    gboFirstTickDone = TRUE;
    ++guMechanicsTicks;
    gboMechanicsRunning = FALSE;
    return 1;
}

// Can run several times per tick with different fractions, since it blends stored values and does
// not step the physics. Bodies are placed before their wheels, and the car meshes are published
// only once both are in place.
void PlaceActorsForDisplay(std::int32_t fraction)
{
    const int n = NumCars();
    TakeRotationReset();
    for (int k = n - 1; k >= 0; --k) {
        PlaceCar(k, fraction);
        // Reads the rows and position that PlaceCar has just blended, so it has to follow it for
        // the same car.
        SetDisplayCorners(k);
    }
    if (gboNetworkGame)
        PlaceRemoteCars(fraction, true);
    PlaceMovingObjectActors();
    for (int k = 0; k < n; ++k) {
        if (QV_ACTOR* body = ActorOfRef(gaCarDynamics[k].uBodyDummyActor))
            QvMarkActorDirty(body);
    }
    for (int k = 0; k < n; ++k) {
        if (GameDataBit(38, 1))
            PlaceHoverWheels(k);
        else
            PlaceWheels(k);
    }
    PublishCarMeshes();
    InterpolateCamera(0, fraction);
    if (gnNumViewports == 2)
        InterpolateCamera(1, fraction);
    MovingScenery_Update(0, fraction);
    if (gnNumViewports == 2)
        MovingScenery_Update(1, fraction);
    if (GetGameState() == GAME_STATE_END_STAGE)
        SetResultsScrollBlend(fraction);
    if (gpGame_Data->uFlags & GAME_FLAG_DEMO)
        SetCreditsTickerBlend(fraction);
    if (GameDataBit(37, 7))
        InterpolateSkyState(fraction);
    if (!gboInitialShadow && gboFirstTickDone)
        SetInitialShadow();
}

// Moves the remote cars but leaves their wheels as they are, so the accumulated wheel angle does
// not advance here.
void PlaceRemoteCarsForDisplay(std::int32_t fraction)
{
    PlaceRemoteCars(fraction, false);
}

// Puts the raw physics poses straight into the world matrices, without blending, sway height or
// scaling, and covers all kMaxCars slots whether or not two cars are being driven. Local matrices
// are left untouched.
void PlaceActorsFromPhysics()
{
    for (int k = 0; k < kMaxCars; ++k) {
        if (QV_ACTOR* body = ActorOfRef(gaCarDynamics[k].uBodyDummyActor)) {
            body->WorldMatrix = gaCarDynamics[k].mCar;
            QvMarkActorDirty(body);
        }
        if (QV_ACTOR* second = ActorOfRef(gaCarDynamics[k].uBodyActor))
            second->WorldMatrix = gaCarMechanics[k].mSway;
        if (QV_ACTOR* third = ActorOfRef(gaCarDynamics[k].uCarActor))
            third->WorldMatrix = gaCarMechanics[k].mSway2;
    }
    PlaceMovingObjectActors();
}
