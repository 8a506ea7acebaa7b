/*
 * Answers a car's contact with scenery, movable objects and the other car. The object walks look
 * through the lists of the car's own track block and its three neighbours, push the bodies apart,
 * and let a Respond function add impulses, turning, damage, sound and wheel feedback. The
 * responses read the axis in gvResponseAxis and the contact in vImpactPoint, so each must follow
 * its push before another body overwrites them. They add to vImpulseAccel and vImpulseTorque and
 * leave the velocity alone, except for a tumble's hop. Touch lists kept from the previous pass
 * tell a new touch from a lasting one.
 */
#include "game/car/collide.h"

#include "engine/3d/rendr.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/footprint.h"
#include "game/car/forcefeedback.h"
#include "game/car/gamebits.h"
#include "game/car/impactdamage.h"
#include "game/car/knockobjects.h"
#include "game/car/wallcalls.h"
#include "game/flow/gameservices.h"
#include "game/flow/trackobjects.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

// CollideCars sets both together when the cars touch with a single viewport, and refills the
// countdown to 60 on every touching pass.
BOOL gboSuperSpecialOpponentHit = FALSE;
std::int32_t gnSuperSpecialHitCountdown = 0;

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::int32_t kHalf = 0x8000;
constexpr std::int32_t kSoftDrag = 1310;           // 2 percent of the speed along the ground
constexpr std::int32_t kSoftFullDepth = 49152;     // 0.75
constexpr std::int32_t kJoltGain = 98304;          // 1.5
constexpr std::int32_t kJoltDecay = 19660;         // 0.3
constexpr std::int32_t kImpactDecay = 2 * kOne;
// A lever of 50 below the car is far longer than the body itself, so on a hard hit along the axis
// the flip outweighs the turning about the real contact point.
constexpr std::int32_t kTumbleLever = -50 * kOne;
constexpr std::int32_t kTumbleRoll = 100 * kOne;
constexpr std::int32_t kTumblePitch = 50 * kOne;
constexpr std::int32_t kTumbleHop = kOne / 2;
constexpr std::int32_t kTorqueLimitRoll = 8 * kOne;  // about x and z
constexpr std::int32_t kTorqueLimitYaw = 4 * kOne;   // about y
constexpr std::int32_t kKickSpeed = kOne / 2;
constexpr std::int32_t kKickGain = 100 * kOne;
constexpr std::int32_t kFullFeedback = kOne / 2;
constexpr std::uint32_t kHitMemoryPasses = 50;
constexpr std::uint32_t kHitMemoryPassesFast = 100;
constexpr int kRememberedHits = 3;
constexpr int kCarsMetSound = 5;
constexpr std::int32_t kCarsMetFrames = 60;
constexpr int kCarBlocks = 4;

enum class HardHit { None, Along, Sideways };

// The rally school's memory of the last objects struck.
std::uint32_t guObjectPasses = 0;
// Newest first. The actors are only compared by address, never read through these pointers.
const QV_ACTOR* gapRememberedHits[kRememberedHits] = {};
int gboNewObjectHit = 0;
std::uint8_t guLastHitObjectKind = 0;
// The result of the previous CollideCars pass. RespondCarToCar uses it to sound only the first
// pass of a contact.
int gnCarsTouchedBefore = 0;

QV_VECTOR IntoCarFrame(const CAR_DYNAMICS* car, const QV_VECTOR& v)
{
    return IntoMatrixFrame(car->mCar, v);
}

QV_VECTOR WorldContact(const CAR_DYNAMICS* car)
{
    return VecAdd(car->vPosition, OutOfMatrixFrame(car->mCar, car->vImpactPoint));
}

std::int32_t Clamp(std::int32_t v, std::int32_t limit)
{
    return std::clamp(v, -limit, limit);
}

// Keeps the contact within the box, so that a point found outside it cannot lengthen the lever of
// the turning impulse. For a half length of 2.1, a contact at 2.5 becomes 2.1.
void ClampContact(QV_VECTOR& contact, const QV_VECTOR& half, bool withHeight)
{
    contact.x = Clamp(contact.x, half.x);
    if (withHeight)
        contact.y = Clamp(contact.y, half.y);
    contact.z = Clamp(contact.z, half.z);
}

void ClampTorque(QV_VECTOR& torque)
{
    torque.x = Clamp(torque.x, kTorqueLimitRoll);
    torque.y = Clamp(torque.y, kTorqueLimitYaw);
    torque.z = Clamp(torque.z, kTorqueLimitRoll);
}

// A car that is not tumbling yet is hit hard when its speed along the response axis passes the
// limit, or the sideways part of its velocity does.
HardHit TestHardHit(const CAR_DYNAMICS* car, std::int32_t along, std::int32_t sideways)
{
    if (car->boRolling)
        return HardHit::None;
    if (std::abs(along) > gnAlongThreshold)
        return HardHit::Along;
    if (std::abs(sideways) > gnSideThreshold)
        return HardHit::Sideways;
    return HardHit::None;
}

// Takes the car's velocity along its own sideways row and projects that onto the axis. Sliding
// sideways at 10 against an axis whose dot product with that row is 0.5 gives 5.
std::int32_t SidewaysAlongAxis(const CAR_DYNAMICS* car, const QV_VECTOR& axis)
{
    const QV_VECTOR& lateral = car->avRow[2];
    return Dot(VecMul(lateral, Dot(car->vVelocity, lateral)), axis);
}

// Must be called between TestHardHit and TurnCar. The first finds no hard hit on a car that is
// already rolling, and the second needs the flag set to pick the flip or the spin.
void StartTumble(CAR_DYNAMICS* car)
{
    car->boRolling = 1;
    car->boRollBegun = 1;
}

// The turning impulse of a stopped car: about its contact point while it drives, a flip over
// a lever far below it on a hard hit along the axis, a spin on a hard sideways hit; none for a
// car that was tumbling already.
void TurnCar(CAR_DYNAMICS* car, const QV_VECTOR& impulse, HardHit hit)
{
    QV_VECTOR contact = car->vImpactPoint;
    contact.y = 0;
    if (!car->boRolling) {
        car->vImpulseTorque = VecAdd(car->vImpulseTorque, Cross(impulse, contact));
    } else if (hit == HardHit::Along) {
        // The lever points down in the world, so it is brought into the car's frame before the
        // contact is added; a car on a slope still tips over the true vertical.
        const QV_VECTOR lever = VecAdd(IntoCarFrame(car, QV_VECTOR{0, kTumbleLever, 0}), contact);
        QV_VECTOR torque = Cross(impulse, lever);
        torque.x = QvFixedMul(torque.x, kTumbleRoll);
        torque.z = QvFixedMul(torque.z, kTumblePitch);
        // The hop goes straight into the velocity, which lifts the car by 0.5 at once instead of
        // waiting for the impulses to be applied.
        car->vVelocity.y += kTumbleHop;
        car->vImpulseTorque = VecAdd(car->vImpulseTorque, torque);
    } else if (hit == HardHit::Sideways) {
        QV_VECTOR torque = Cross(impulse, contact);
        torque.y *= 2;
        car->vImpulseTorque = VecAdd(car->vImpulseTorque, torque);
    }
    // The limit is on the sum, so several hits in one pass cannot add up beyond it either. An
    // impulse of 1.0 on the lever of 50, with a gain of 50, would give 2500 and is cut to 8.
    ClampTorque(car->vImpulseTorque);
}

bool InList(const std::int16_t* list, std::int8_t count, int identity)
{
    for (int i = 0; i < count && i < kTouchSlots; ++i) {
        if (list[i] == identity)
            return true;
    }
    return false;
}

void AddToList(std::int16_t* list, std::int8_t& count, int identity)
{
    // A body beyond the last slot is dropped. It is then missing from the next pass's list and
    // counts as a new touch again.
    if (count < kTouchSlots)
        list[count++] = static_cast<std::int16_t>(identity);
}

// The collision sound and the wheel's jolt and push on a new touch; the smash of glass whenever
// one came back.
void SoundTouch(const CAR_DYNAMICS* car, bool isNew, int smashKind, std::int32_t strength, const QV_VECTOR& point,
                int kind, const QV_VECTOR& impulse)
{
    if (smashKind != SMASH_NONE)
        PrangSnd_Bump(smashKind, &point);
    if (!isNew || strength <= 0)
        return;
    // Reached only on a new touch that gave some strength, so a car leaning on a wall does not
    // repeat the sound and jolt on every pass. At strength 0.4 the jolt is 0.6 and the impact push
    // 0.8.
    PrangSnd_Collision(strength, &point, kind);
    ForceFeedbackJolt(car->nSlot, QvFixedMul(strength, kJoltGain), kJoltDecay);
    ForceFeedbackImpact(car->nSlot, &impulse, 2 * strength, kImpactDecay, 0);
}

// What touching a body does beyond the push: impact damage on a new touch, the rally school's
// note of what was struck, the sounds and the wheel's feedback.
void AnswerTouch(CAR_DYNAMICS* car, bool isNew, int kind, const QV_VECTOR& impulse)
{
    int smashKind = SMASH_NONE;
    std::int32_t strength = 0;
    // Damage is dealt once per contact. On a lasting touch strength stays 0 and smashKind stays
    // SMASH_NONE, so SoundTouch does nothing.
    if (isNew)
        strength = ApplyImpactDamage(car, &smashKind);
    const QV_VECTOR point = WorldContact(car);
    if (gboInRallySchool)
        guLastHitObjectKind = static_cast<std::uint8_t>(kind);
    SoundTouch(car, isNew, smashKind, strength, point, kind, impulse);
}

// Objects that the detail setting leaves out are not solid either: class 3 under a limit of 2 is
// driven through. In a two-player game an object with a clear draw flag is also skipped. An object
// with no actor is always kept.
bool SkipForView(const QV_ACTOR* actor, BYTE detailLimit)
{
    if (actor == nullptr)
        return false;
    return (actor->uDrawFlag == 0 && IsTwoPlayerGame()) || actor->uDetailClass > detailLimit;
}

// Puts the work off until a first near object needs it. Each walk clears the flag at its start,
// because the footprint left from an earlier pass or another car no longer fits.
void BuildCarFootprintOnce(const CAR_DYNAMICS* car)
{
    if (gboCarFootprintBuilt)
        return;
    ComputeCarFootprint(car);
    ComputeCarFootprintCorners(&car->vPosition);
    gboCarFootprintBuilt = 1;
}

// The object's box and footprint, from its record.
void BuildObjectFootprint(const MOVING_OBJECT* object, QV_VECTOR corners[kBoxCorners])
{
    QV_MATRIX pose{};
    WriteMatrixRows(&pose, object->avRow, object->vOrigin);
    ComputeBoxCorners(corners, &object->vCentre, &pose, &object->vHalfSize);
    ComputeMovingObjectFootprint(object, corners);
    ComputeMovingObjectFootprintCorners(&object->vCentre);
}

// Index 0 is the block the car is on, and 1 to 3 are its neighbours.
std::int16_t CarBlock(const CAR_DYNAMICS* car, int i)
{
    return i == 0 ? car->nTrackBlock : car->anNeighbourBlock[i - 1];
}

// The share of the impact a feedback of the cars' touch takes: full from half strength up.
std::int32_t FeedbackStrength(std::int32_t strength)
{
    // A strength of 0.2 gives 0.4, and 0.5 or more gives 1.0, so the two parts meet at the same
    // value.
    return strength >= kFullFeedback ? kOne : 2 * strength;
}

// Nothing pushes a grounded body into the ground: the downward part goes to the other body.
void KeepOutOfGround(QV_VECTOR& first, bool firstGrounded, QV_VECTOR& second, bool secondGrounded)
{
    if (firstGrounded && first.y < 0) {
        second.y -= first.y;
        first.y = 0;
    }
    if (secondGrounded && second.y < 0) {
        first.y -= second.y;
        second.y = 0;
    }
}

// The common speed along the axis of two bodies that meet without rebound.
std::int32_t CommonSpeed(std::int32_t massA, std::int32_t speedA, std::int32_t massB, std::int32_t speedB)
{
    // A mass of 1120 at speed 10 meeting 280 at rest gives 11200 / 1400 = 8. The masses must not
    // add up to zero.
    return QvFixedDiv(QvFixedMul(massA, speedA) + QvFixedMul(massB, speedB), massA + massB);
}

}  // namespace

int CollideCarWithObjects(CAR_DYNAMICS* car)
{
    car->nObjectsTouched = 0;
    // The soft-object flags last for one pass. Without this a car would still count as inside a
    // bush it had left.
    for (std::int32_t& flag : car->aboInSoftObject)
        flag = 0;
    gboCarFootprintBuilt = 0;
    const BYTE limit = QvGetObjectDetailLimit();
    int result = 0;
    for (int b = 0; b < kCarBlocks; ++b) {
        const std::int16_t block = CarBlock(car, b);
        if (block < 0 || block >= kSceneryBlockHeads)
            continue;
        for (const SCENERY_OBJECT_NODE* node = gapSceneryBlockList[block]; node != nullptr; node = node->pNext) {
            const SCENERY_OBJECT* object = node->pObject;
            if (SkipForView(object->pActor, limit) || !CarNearSceneryObject(car, node, &object->vCentre))
                continue;
            BuildCarFootprintOnce(car);
            // Soft objects only slow the car: they take no part in the pushing, the damage or the
            // touch lists.
            if (object->uAttribute & kSoftObjectAttribute) {
                CollideCarWithSoftObject(car, node, &object->vCentre);
                result = 0;
                continue;
            }
            result = PushCarOutOfSceneryObject(car, node, &object->vCentre);
            // Scenery is passed with identity 0 throughout, so the touch lists see it as one body.
            // Sliding from one object straight onto the next stays an old touch.
            if (result)
                RespondCarToSceneryObject(car, node, &object->vCentre, 0);
        }
    }
    // Done after the walk, because the responses compare against the previous pass's list while
    // they fill the current one.
    std::copy(std::begin(car->anObjectsTouched), std::end(car->anObjectsTouched), car->anObjectsTouchedPrev);
    car->nObjectsTouchedPrev = car->nObjectsTouched;
    return result;
}

void CollideCarWithSoftObject(CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR* centre)
{
    if (!SceneryObjectOverlapsCar(car, node, centre))
        return;
    // Only the part of the velocity along the ground is reduced, by 2 percent for each overlapping
    // object in a pass. The part along the ground's normal is kept, so falling is not slowed.
    const QV_VECTOR alongGround = Flatten(car->vVelocity, car->vGroundNormal);
    car->vVelocity = VecSub(car->vVelocity, VecMul(alongGround, kSoftDrag));
    const std::int32_t radius = node->Footprint.nRadius;
    const std::int32_t perDepth = QvFixedDiv(kOne, kSoftFullDepth);
    for (int c = 0; c < kCarCorners; ++c) {
        car->aboInSoftObject[c] = 1;
        const std::int32_t r = Length(VecSub(car->avCorner[c], *centre));
        std::int32_t depth = 0;
        if (r <= radius) {
            // Depth grows from 0 at the rim to 1.0 at a quarter of the radius and stays there.
            // With radius 4 a corner at distance 2 gives 0.5 / 0.75 = 0.67, and at distance 1 or
            // less 1.0. Every corner is flagged, even one outside the radius with depth 0, and a
            // later overlapping object overwrites these depths.
            const std::int32_t rim = std::clamp(kOne - QvFixedDiv(r, radius), 0, kSoftFullDepth);
            depth = QvFixedMul(rim, perDepth);
        }
        car->anSoftDepth[c] = depth;
    }
}

void RespondCarToSceneryObject(CAR_DYNAMICS* car, const SCENERY_OBJECT_NODE* node, const QV_VECTOR*, int identity)
{
    // The contact is moved to the height of the car's centre, so the contact point's height adds
    // no turning.
    car->vImpactPoint.y = 0;
    ClampContact(car->vImpactPoint, car->vHalfBox, false);
    const QV_VECTOR& axis = gvResponseAxis;
    const std::int32_t closing = Dot(car->vVelocity, axis);
    // Judged before StartTumble, which would make the answer None.
    const HardHit hit = TestHardHit(car, closing, SidewaysAlongAxis(car, axis));
    // Cancels the whole speed along the axis, without rebound: a closing speed of -12 gives an
    // impulse of 12 along the axis.
    const QV_VECTOR impulse = VecMul(axis, -closing);
    car->vImpulseAccel = VecAdd(car->vImpulseAccel, impulse);
    const QV_VECTOR carImpulse = IntoCarFrame(car, impulse);
    AnswerTouch(car, !InList(car->anObjectsTouchedPrev, car->nObjectsTouchedPrev, identity),
                static_cast<int>(node->pObject->uAttribute & kObjectKindAttribute), impulse);
    if (hit != HardHit::None)
        StartTumble(car);
    // A tumbling car takes only half the push: 6 instead of 12. The other half is taken back after
    // AnswerTouch, so the damage and feedback come from the full impulse, and so does TurnCar
    // below.
    if (car->boRolling)
        car->vImpulseAccel = VecSub(car->vImpulseAccel, VecMul(impulse, kHalf));
    TurnCar(car, carImpulse, hit);
    AddToList(car->anObjectsTouched, car->nObjectsTouched, identity);
}

int CollideCarWithMovingObjects(CAR_DYNAMICS* car)
{
    gboCarFootprintBuilt = 0;
    // Counted on every walk, with or without a hit, since the rally school's hit memory ages by
    // passes.
    CountMovingObjectPass();
    gboNewObjectHit = 0;
    car->nKnockTouched = 0;
    const BYTE limit = QvGetObjectDetailLimit();
    int result = 0;
    for (int b = 0; b < kCarBlocks; ++b) {
        const std::int16_t block = CarBlock(car, b);
        if (block == -1)
            continue;
        for (MOVING_OBJECT* object = FindMovingObjectBlockList(block); object != nullptr;
             object = MovingObjectOfRef(object->uNext)) {
            const QV_ACTOR* actor = ActorOfRef(object->uActor);
            if (SkipForView(actor, limit) || MovingObjectState(*object) == MOVING_OBJECT_OUT_OF_PLAY ||
                !CarNearMovingObject(car, object))
                continue;
            BuildCarFootprintOnce(car);
            QV_VECTOR corners[kBoxCorners];
            BuildObjectFootprint(object, corners);
            result = PushCarAndMovingObjectApart(car, object, corners);
            if (!result)
                continue;
            // The lower bits of uKindIndex are shifted out, which leaves the object's index as its
            // identity. Unlike scenery, each moving object can thus be told apart in the touch
            // lists.
            RespondCarToMovingObject(car, object, object->uKindIndex >> kObjectIndexShift);
            SetMovingObjectState(*object, MOVING_OBJECT_STRUCK);
            if (QV_ACTOR* drawn = ActorOfRef(object->uActor))
                QvMarkActorDirty(drawn);
            RememberMovingObjectHit(actor);
        }
    }
    std::copy(std::begin(car->anKnockTouched), std::end(car->anKnockTouched), car->anKnockTouchedPrev);
    car->nKnockTouchedPrev = car->nKnockTouched;
    return result;
}

void RespondCarToMovingObject(CAR_DYNAMICS* car, MOVING_OBJECT* object, int identity)
{
    // The car's contact keeps its height here, though TurnCar ignores it. The object's hit point
    // keeps its height without a limit.
    ClampContact(car->vImpactPoint, car->vHalfBox, true);
    ClampContact(gvObjectHitPoint, object->vHalfSize, false);
    const QV_VECTOR& axis = gvResponseAxis;
    const std::int32_t carSpeed = Dot(car->vVelocity, axis);
    const HardHit hard = TestHardHit(car, carSpeed, SidewaysAlongAxis(car, axis));
    const int massClass = MovingObjectMassClass(*object);
    const std::int32_t objectMass = kMassOfClass[massClass];
    const std::int32_t objectSpeed = Dot(object->vVelocity, axis);
    // Both bodies leave with the common speed. A car of mass 1120 at 10 and an object of 280 at
    // rest meet at 8, so the car's impulse is -2 and the object's 8.
    const std::int32_t common = CommonSpeed(car->nMass, carSpeed, objectMass, objectSpeed);
    QV_VECTOR carImpulse = VecMul(axis, common - carSpeed);
    QV_VECTOR objectImpulse = VecMul(axis, common - objectSpeed);
    // Objects of class 0 are knocked away without slowing or turning the car.
    if (massClass == 0)
        carImpulse = {};
    KeepOutOfGround(carImpulse, car->uAirborne == 0, objectImpulse, (object->uMotion & kAirborneBit) == 0);
    car->vImpulseAccel = VecAdd(car->vImpulseAccel, carImpulse);
    const QV_VECTOR localImpulse = IntoCarFrame(car, carImpulse);
    AnswerTouch(car, !InList(car->anKnockTouchedPrev, car->nKnockTouchedPrev, identity), MovingObjectKind(*object),
                carImpulse);
    const std::int32_t change = std::abs(common - carSpeed);
    HardHit tumble = HardHit::None;
    // A high speed alone is not enough: the hit must also change the car's speed by more than the
    // same limit. In the example above the change is only 2, so striking a light object fast does
    // not tip the car over.
    if ((hard == HardHit::Along && change > gnAlongThreshold) || (hard == HardHit::Sideways && change > gnSideThreshold))
        tumble = hard;
    if (tumble != HardHit::None)
        StartTumble(car);
    if (car->boRolling)
        car->vImpulseAccel = VecSub(car->vImpulseAccel, VecMul(carImpulse, kHalf));
    TurnCar(car, localImpulse, tumble);

    object->vImpulse = VecAdd(object->vImpulse, objectImpulse);
    // More spin is added only while the pending spin does not oppose the object's present
    // rotation. An object at rest gives 0 and passes the test.
    if (Dot(object->vAngVel, object->vSpinImpulse) >= 0) {
        const QV_VECTOR spin = Cross(IntoFrame(object->avRow, objectImpulse), gvObjectHitPoint);
        object->vSpinImpulse = VecAdd(object->vSpinImpulse, spin);
    }
    ClampTorque(object->vSpinImpulse);
    const std::int32_t relative = Length(VecSub(car->vVelocity, object->vVelocity));
    // An object on the ground is kicked up by 100 times the relative speed over its mass: at 10
    // and mass 280 that is about 3.6. Lighter objects fly higher, and one already in the air gets
    // no second kick.
    if ((object->uMotion & kAirborneBit) == 0 && relative > kKickSpeed)
        object->vImpulse.y += QvFixedDiv(QvFixedMul(kKickGain, relative), objectMass);
    AddToList(car->anKnockTouched, car->nKnockTouched, identity);
}

// Only tests: nothing is pushed and no response follows. It overwrites the shared footprints
// without setting gboCarFootprintBuilt, so a later walk still builds its own.
int TestCarAgainstMovingObject(CAR_DYNAMICS* car, const MOVING_OBJECT* object)
{
    if (!CarNearMovingObject(car, object))
        return 0;
    ComputeCarFootprint(car);
    ComputeCarFootprintCorners(&car->vPosition);
    QV_VECTOR corners[kBoxCorners];
    BuildObjectFootprint(object, corners);
    return OtherBodyOverlapsCar(car, &object->vCentre);
}

void CountMovingObjectPass()
{
    ++guObjectPasses;
}

void RememberMovingObjectHit(const QV_ACTOR* actor)
{
    const std::uint32_t passes = gboFiftyHertz ? kHitMemoryPassesFast : kHitMemoryPasses;
    // The age is measured from the last clearing, not from the last hit, and is checked only when
    // something is struck. The pass limit doubles under gboFiftyHertz.
    if (guObjectPasses > passes) {
        std::fill(std::begin(gapRememberedHits), std::end(gapRememberedHits), nullptr);
        guObjectPasses = 0;
    }
    if (std::find(std::begin(gapRememberedHits), std::end(gapRememberedHits), actor) != std::end(gapRememberedHits))
        return;
    gboNewObjectHit = 1;
    // Copied from the back because the ranges overlap. A, B, C followed by a hit on D becomes D,
    // A, B, and the oldest drops out.
    std::copy_backward(gapRememberedHits, gapRememberedHits + kRememberedHits - 1,
                       gapRememberedHits + kRememberedHits);
    gapRememberedHits[0] = actor;
}

// Holds for the latest moving-object walk only, since each walk clears the flag at its start.
int WasNewObjectHit()
{
    return gboNewObjectHit;
}

std::uint8_t GetLastHitObjectKind()
{
    return guLastHitObjectKind;
}

int CollideCars(CAR_DYNAMICS* first, CAR_DYNAMICS* second)
{
    if (gboInRallySchool)
        return 0;
    bool shared = false;
    // A cheap first test: cars with no block in common among their four cannot touch, and no
    // footprints are built for them.
    for (int i = 0; i < kCarBlocks && !shared; ++i) {
        for (int j = 0; j < kCarBlocks && !shared; ++j)
            shared = CarBlock(first, i) == CarBlock(second, j);
    }
    int result = 0;
    if (shared && CarsNear(first, second)) {
        ComputeCarFootprint(first);
        ComputeCarFootprintCorners(&first->vPosition);
        ComputeOtherCarFootprint(second);
        ComputeMovingObjectFootprintCorners(&second->vPosition);
        result = PushCarsApart(first, second);
        if (result) {
            RespondCarToCar(first, second);
            if (gnNumViewports == 1) {
                // With a single viewport the second car loses its controls as soon as it is
                // touched.
                second->boControlsLocked = 1;
                gboSuperSpecialOpponentHit = TRUE;
                gnSuperSpecialHitCountdown = kCarsMetFrames;
            }
        }
    }
    // Stored after the response, which still needs the previous pass's value to recognise a new
    // contact.
    gnCarsTouchedBefore = result;
    return result;
}

void RespondCarToCar(CAR_DYNAMICS* first, CAR_DYNAMICS* second)
{
    ClampContact(first->vImpactPoint, first->vHalfBox, false);
    ClampContact(second->vImpactPoint, second->vHalfBox, false);
    const QV_VECTOR& axis = gvResponseAxis;
    const std::int32_t speedA = Dot(first->vVelocity, axis);
    const std::int32_t speedB = Dot(second->vVelocity, axis);
    const std::int32_t common = CommonSpeed(first->nMass, speedA, second->nMass, speedB);
    // Two cars of equal mass at 20 and 0 both end at 10, with impulses of -10 and 10. Neither car
    // starts to tumble here, however hard the hit.
    QV_VECTOR impulseA = VecMul(axis, common - speedA);
    QV_VECTOR impulseB = VecMul(axis, common - speedB);
    KeepOutOfGround(impulseA, first->uAirborne == 0, impulseB, second->uAirborne == 0);
    for (CAR_DYNAMICS* car : {first, second}) {
        const QV_VECTOR& impulse = car == first ? impulseA : impulseB;
        car->vImpulseAccel = VecAdd(car->vImpulseAccel, impulse);
        car->vImpulseTorque = VecAdd(car->vImpulseTorque, Cross(IntoCarFrame(car, impulse), car->vImpactPoint));
        ClampTorque(car->vImpulseTorque);
    }
    int smashA = SMASH_NONE;
    // Unlike the touch of an object, damage is applied to both cars on every touching pass. Only
    // the collision sound and the feedback below wait for a new contact.
    const std::int32_t strengthA = FeedbackStrength(ApplyImpactDamage(first, &smashA));
    int smashB = SMASH_NONE;
    const std::int32_t strengthB = FeedbackStrength(ApplyImpactDamage(second, &smashB));
    const QV_VECTOR point = WorldContact(first);
    if (smashA != SMASH_NONE)
        PrangSnd_Bump(smashA, &point);
    if (gnCarsTouchedBefore || strengthA <= 0)
        return;
    PrangSnd_Collision(strengthA, &point, kCarsMetSound);
    ForceFeedbackJolt(first->nSlot, QvFixedMul(strengthA, kJoltGain), kJoltDecay);
    ForceFeedbackJolt(second->nSlot, QvFixedMul(strengthB, kJoltGain), kJoltDecay);
    ForceFeedbackImpact(first->nSlot, &impulseA, 2 * strengthA, kImpactDecay, 0);
    ForceFeedbackImpact(second->nSlot, &impulseB, 2 * strengthB, kImpactDecay, 0);
}
