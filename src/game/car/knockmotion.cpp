/*
 * Advances struck and moving objects by one step, in 16.16 fixed point. UpdateMovingObjects passes
 * each one to TakeStrike if it was just hit, then to MoveObject, which shifts and turns it, builds
 * its box corners and measures the ground under it. An object above the ground gains falling
 * speed; one on the ground is lifted to it, and unless it was struck this step SlowDown brakes it
 * and SettleObject tips it onto a face. The corners and the ground flag are shared scratch for the
 * object in hand, so corners must be built before a lift is measured. The records hold the result
 * until PlaceMovingObjectActors copies it to the actors.
 */
#include "game/car/knockmotion.h"

#include "engine/3d/actor.h"
#include "engine/3d/matrixop.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/heightdata.h"
#include "game/car/knockobjects.h"
#include "game/car/physicsrate.h"
#include "game/car/rotation.h"

#include <cstdlib>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kStrikeShare = 13107;     // 0.2 of the collected impulse a step
// A spin of one radian, 65536, multiplied by this gives 651 angle units, about 57 degrees.
constexpr std::int32_t kRadiansToTurn = 651;     // radians in 4096ths of a turn, 16.16
constexpr std::int32_t kFallingLift = -6553;     // above the ground by more than 0.1: falling
constexpr std::int32_t kGravity = 2621;          // 0.04 of vertical speed a step
constexpr std::int32_t kSlowDown = 52428;        // 0.8 of speed and spin kept each step
// About 0.001; below it the speed is set to exactly zero, since repeated scaling by 0.8 would
// leave a long creeping tail.
constexpr std::int32_t kStillSpeed = 65;
constexpr std::int32_t kStillSpin = 655;         // 0.01
constexpr std::int32_t kSettleRate = 13107;      // 0.2 of the way to the resting face a step
constexpr int kQuarterTurn = 1024;

// Corners 0 to 3 belong to the bottom face and 4 to 7 to the top. They describe only the object
// last given to BuildCorners.
QV_VECTOR gaCorners[kBoxCorners];
// The last ground lookup found no ground to stand on.
bool gboGroundUnusable = false;

// Mass class 0 is light. Anything else keeps only its spin about the ground normal while grounded,
// and comes to rest instead of leaving play.
bool IsHeavy(const MOVING_OBJECT& object)
{
    return MovingObjectMassClass(object) != 0;
}

// The kind that may stand on its top rests leaning on its side when it lies down.
bool IsLeaning(const MOVING_OBJECT& object)
{
    return MovingObjectKind(object) == kLeaningKind && (object.uRestFaces & 2) != 0;
}

void BuildCorners(const MOVING_OBJECT& object)
{
    QV_MATRIX pose{};
    WriteMatrixRows(&pose, object.avRow, object.vOrigin);
    ComputeBoxCorners(gaCorners, &object.vCentre, &pose, &object.vHalfSize);
}

// Centre, origin and corners move together, so the corners still match the object without a
// rebuild.
void Raise(MOVING_OBJECT& object, std::int32_t rise)
{
    object.vCentre.y += rise;
    object.vOrigin.y += rise;
    for (QV_VECTOR& corner : gaCorners)
        corner.y += rise;
}

// The ground normal tilted toward the object's top, for the kind that rests leaning: lying on
// a side it leans at the angle its height and width make.
QV_VECTOR LeaningNormal(const MOVING_OBJECT& object, const QV_VECTOR& normal)
{
    // The top is taken as a point above the middle of the base, so full height is set against half
    // width. With a half height of 1 and a half width of 2 the arctangent is 512, and the tilt is
    // 1024 - 512 = 512, an eighth of a turn.
    const int angle = kQuarterTurn - QvFixedArcTan(2 * object.vHalfSize.y, object.vHalfSize.x);
    const QV_VECTOR axis = Normalise(Cross(normal, object.avRow[1]));
    QV_MATRIX turn{};
    QvAxisAngleMatrix(&turn, &axis, angle);
    QV_VECTOR tilted;
    MatrixTransformPoint(&tilted, &normal, &turn);
    return Normalise(tilted);
}

// Turns the object toward its best resting face; returns whether that face now lies on the
// ground.
bool SettleObject(MOVING_OBJECT& object, const QV_VECTOR& normal)
{
    const bool leaning = IsLeaning(object);
    const QV_VECTOR tilted = leaning ? LeaningNormal(object, normal) : normal;
    int rest = 1;
    std::int32_t best = 0;
    std::int32_t along = 0;
    QV_VECTOR direction = normal;
    for (int r = 0; r < 3; ++r) {
        // Bits 0 to 2 of the mask allow an axis to stand along the normal, and bits 3 to 5 allow
        // the same axis reversed as well. A mask of 18, bits 1 and 4, lets row 1 point either up
        // or down.
        if (!(object.uRestFaces & (1 << r)))
            continue;
        const QV_VECTOR& toward = leaning && r != 1 ? tilted : normal;
        const std::int32_t d = Dot(object.avRow[r], toward);
        if (d < 0 && !(object.uRestFaces & (1 << (r + 3))))
            continue;
        if (std::abs(d) > best) {
            best = std::abs(d);
            rest = r;
            along = d;
            direction = toward;
        }
    }
    const QV_VECTOR target = along > 0 ? direction : VecNeg(direction);
    QV_VECTOR& row = object.avRow[rest];
    // Each step closes a fifth of the gap; once it is under 0.01 the row snaps to the target, so
    // the turn ends instead of approaching it for ever.
    const QV_VECTOR gap = VecSub(target, row);
    const bool faceDown = Length(gap) < kStillSpin;
    row = faceDown ? target : Normalise(VecAdd(row, VecMul(gap, kSettleRate)));
    // The other two rows are rebuilt around the turned one to keep the axes square and of unit
    // length. Taking them in cyclic order keeps the handedness: for row 1, row 2 is flattened
    // against it and row 0 is row 1 cross row 2.
    const int next = (rest + 1) % 3;
    object.avRow[next] = Normalise(Flatten(object.avRow[next], row));
    object.avRow[(rest + 2) % 3] = Normalise(Cross(row, object.avRow[next]));
    if (faceDown && !leaning && !gboGroundUnusable) {
        const std::int32_t halves[3] = {object.vHalfSize.x, object.vHalfSize.y, object.vHalfSize.z};
        // The half size is measured along the normal but the height is vertical, hence the
        // division. A half size of 0.5 on a slope with normal.y 0.8 puts the centre 0.625 above
        // the ground.
        const std::int32_t centreY = object.nGroundHeight + QvFixedDiv(halves[rest], normal.y);
        Raise(object, centreY - object.vCentre.y);
        BuildCorners(object);
    } else {
        // The rows have just turned, so the corners must be rebuilt before the lift is measured
        // from them.
        BuildCorners(object);
        QV_VECTOR again;
        Raise(object, MovingObjectGroundLift(&object, &again));
    }
    return faceDown;
}

// The impulses a strike collected become speed and spin; returns the speed change.
QV_VECTOR TakeStrike(MOVING_OBJECT& object)
{
    const QV_VECTOR kick = VecMul(object.vImpulse, QvFixedMul(kStrikeShare, gnStepScale));
    object.vVelocity = VecAdd(object.vVelocity, kick);
    // Spin is kept about the object's own axes, so each component has its own inverse inertia. The
    // spin impulse counts in the opposite sense, hence the subtraction.
    std::int32_t* spin[3] = {&object.vAngVel.x, &object.vAngVel.y, &object.vAngVel.z};
    const std::int32_t impulse[3] = {object.vSpinImpulse.x, object.vSpinImpulse.y, object.vSpinImpulse.z};
    for (int k = 0; k < 3; ++k)
        *spin[k] -= QvFixedMul(QvFixedMul(impulse[k], object.anInvInertia[k]), gnStepScale);
    // Cleared once used, or the next strike would add this one again.
    object.vImpulse = {};
    object.vSpinImpulse = {};
    SetMovingObjectState(object, MOVING_OBJECT_MOVING);
    object.uMotion |= kTurningBit | kSlidingBit;
    return kick;
}

// On the ground and left alone: it slows, stops turning and may come to rest.
bool SlowDown(MOVING_OBJECT& object, const QV_VECTOR& normal)
{
    if (object.uMotion & kSlidingBit) {
        object.vVelocity = VecMul(object.vVelocity, kSlowDown);
        if (Length(object.vVelocity) < kStillSpeed) {
            object.vVelocity = {};
            object.uMotion &= static_cast<std::uint8_t>(~kSlidingBit);
        }
    }
    if (object.uMotion & kTurningBit) {
        object.vAngVel = VecMul(object.vAngVel, kSlowDown);
        if (Length(object.vAngVel) < kStillSpin) {
            object.vAngVel = {};
            object.uMotion &= static_cast<std::uint8_t>(~kTurningBit);
        }
    }
    const QV_VECTOR& w = object.vAngVel;
    const bool still = w.x == 0 && w.y == 0 && w.z == 0;
    // A light object still tumbling about an axis other than the normal is left to roll on;
    // settling it now would fight that spin. Spin about the normal alone does not hold it back.
    if (!IsHeavy(object) && !still && Length(Flatten(FromFrame(object.avRow, w), normal)) >= kStillSpin)
        return false;
    const bool faceDown = SettleObject(object, normal);
    // Rest needs the face down and both motion bits clear. Either state set here ends the updates,
    // because UpdateMovingObjects takes only struck and moving objects.
    if (faceDown && !(object.uMotion & (kSlidingBit | kTurningBit)))
        SetMovingObjectState(object, !IsHeavy(object) && !IsLeaning(object) ? MOVING_OBJECT_OUT_OF_PLAY
                                                                            : MOVING_OBJECT_AT_REST);
    return true;
}

void MoveObject(MOVING_OBJECT& object, const QV_VECTOR& kick, bool struck)
{
    const std::int32_t s = gnStepScale;
    bool turned = false;
    if (object.uMotion & kSlidingBit) {
        // The velocity already contains the whole kick, so half of it is taken back: the step
        // travels at the mean of the speeds before and after the strike.
        const QV_VECTOR step = VecSub(VecMul(object.vVelocity, s), VecMul(kick, s / 2));
        object.vOrigin = VecAdd(object.vOrigin, step);
        object.vCentre = VecAdd(object.vCentre, step);
    }
    if (object.uMotion & kTurningBit) {
        const std::int16_t angles[3] = {
            static_cast<std::int16_t>(QvFixedMul(QvFixedMul(object.vAngVel.x, s), kRadiansToTurn)),
            static_cast<std::int16_t>(QvFixedMul(QvFixedMul(object.vAngVel.y, s), kRadiansToTurn)),
            static_cast<std::int16_t>(QvFixedMul(QvFixedMul(object.vAngVel.z, s), kRadiansToTurn))};
        RotateMatrixAboutOwnAxes(object.avRow, angles);
        turned = true;
    }
    BuildCorners(object);
    QV_VECTOR normal;
    const std::int32_t lift = MovingObjectGroundLift(&object, &normal);
    if (lift < kFallingLift) {
        // The sliding bit is set again because a falling object must keep moving even if its speed
        // had been zeroed. Gravity added here first shows in the next step's movement.
        object.uMotion |= kAirborneBit | kSlidingBit;
        object.vVelocity.y -= QvFixedMul(kGravity, s);
    } else {
        object.uMotion &= static_cast<std::uint8_t>(~kAirborneBit);
        if (IsHeavy(object) || IsLeaning(object)) {
            // The normal is brought into the object's own axes to match the spin, and only the
            // part of the spin about it is kept, so the object can pivot on the ground but not
            // topple.
            const QV_VECTOR up = IntoFrame(object.avRow, normal);
            object.vAngVel = VecMul(up, Dot(object.vAngVel, up));
        }
        Raise(object, lift);
        // Only speed going into the ground is removed; speed along the surface or away from it
        // stays.
        const std::int32_t into = Dot(object.vVelocity, normal);
        if (into < 0)
            object.vVelocity = VecSub(object.vVelocity, VecMul(normal, into));
        if (!struck && SlowDown(object, normal))
            turned = true;
    }
    // Turning is done about the centre, so the origin, the middle of the bottom face, has to be
    // worked out again from the new rows.
    if (turned)
        object.vOrigin = VecSub(object.vCentre, VecMul(object.avRow[1], object.vHalfSize.y));
}

}  // namespace

void UpdateMovingObjects()
{
    gnActiveMovingObjects = 0;
    for (int i = 0; i < gnNumMovingObjects; ++i) {
        MOVING_OBJECT& object = gaMovingObjects[i];
        const int state = MovingObjectState(object);
        if (state != MOVING_OBJECT_STRUCK && state != MOVING_OBJECT_MOVING)
            continue;
        // Read before TakeStrike, which changes the state to moving.
        const bool struck = state == MOVING_OBJECT_STRUCK;
        const QV_VECTOR kick = struck ? TakeStrike(object) : QV_VECTOR{};
        MoveObject(object, kick, struck);
        // An object beyond the list's limit still moves; it is just not listed. The list can
        // include objects that came to rest in this very step.
        if (gnActiveMovingObjects < kMaxActiveMovingObjects)
            ganActiveMovingObjects[gnActiveMovingObjects++] = static_cast<std::int16_t>(i);
    }
}

// A vertical triangle gives no ground to stand on: the object keeps its last ground height
// and takes the ground as level, with no lift.
std::int32_t MovingObjectGroundLift(MOVING_OBJECT* object, QV_VECTOR* normal)
{
    QV_VECTOR found{0, kOne, 0};
    std::int16_t surface = 0;
    const std::int32_t ground = HeightData_GroundUnder(&object->vCentre, &found, &surface, &object->nCachedTriangle,
                                                       object->nGroundHeight);
    const QV_VECTOR n = Normalise(found);
    gboGroundUnusable = n.y <= 0;
    if (gboGroundUnusable) {
        *normal = {0, kOne, 0};
        return 0;
    }
    *normal = n;
    object->nGroundHeight = ground;
    QV_VECTOR lowest;
    if (IsLeaning(*object)) {
        // The midpoint of two opposite top corners is the middle of the top face. Testing it in
        // place of the four top corners lets the object lie over at a slant.
        const QV_VECTOR top = VecAdd(gaCorners[4], VecMul(VecSub(gaCorners[7], gaCorners[4]), kOne / 2));
        const QV_VECTOR candidates[5] = {gaCorners[0], gaCorners[1], gaCorners[2], gaCorners[3], top};
        lowest = candidates[0];
        std::int32_t depth = Dot(VecSub(lowest, object->vCentre), n);
        for (const QV_VECTOR& p : candidates) {
            const std::int32_t d = Dot(VecSub(p, object->vCentre), n);
            if (d < depth) {
                depth = d;
                lowest = p;
            }
        }
    } else {
        const QV_VECTOR down = IntoFrame(object->avRow, VecNeg(n));
        // The signs of the downward direction in the object's axes pick the lowest corner without
        // testing all eight. A direction of (-0.6, -0.8, 0) gives 0 + 2 + 0, corner 2.
        const int corner = (down.y >= 0 ? 4 : 0) + (down.x < 0 ? 2 : 0) + (down.z < 0 ? 1 : 0);
        lowest = gaCorners[corner];
    }
    const QV_VECTOR underCentre{object->vCentre.x, ground, object->vCentre.z};
    // Turns the distance along the normal into a vertical rise: a corner 0.4 under a plane with
    // n.y 0.8 needs 0.5.
    return QvFixedDiv(Dot(VecSub(underCentre, lowest), n), n.y);
}

void PlaceMovingObjectActors()
{
    for (int i = gnNumMovingObjects - 1; i >= 0; --i) {
        const MOVING_OBJECT& object = gaMovingObjects[i];
        QV_ACTOR* actor = ActorOfRef(object.uActor);
        if (actor == nullptr)
            continue;
        // The record's rows are of unit length, so the scale must be multiplied in on every copy.
        for (int r = 0; r < 3; ++r) {
            actor->LocalMatrix.m[r][0] = QvFixedMul(object.avRow[r].x, actor->Scale[0]);
            actor->LocalMatrix.m[r][1] = QvFixedMul(object.avRow[r].y, actor->Scale[1]);
            actor->LocalMatrix.m[r][2] = QvFixedMul(object.avRow[r].z, actor->Scale[2]);
        }
        SetMatrixPos(&object.vOrigin, &actor->LocalMatrix);
        QvMarkActorDirty(actor);
    }
}

void ResetMovingObjects(int)
{
    PlaceMovingObjectActors();
    // The old entries name objects that moved before the restore; the next UpdateMovingObjects
    // fills the list afresh.
    gnActiveMovingObjects = 0;
    RebuildMovingObjectBlockLists();
}
