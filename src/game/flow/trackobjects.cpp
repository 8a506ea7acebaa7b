#include "game/flow/trackobjects.h"

#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"
#include "game/car/carmaths.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/car/knockobjects.h"
#include "game/car/movingscenery.h"
#include "game/flow/sstest.h"

#include <limits>

namespace {

constexpr const char* kSource = "Game/C_Files/Startup";

constexpr std::uint32_t kNeverMovable = 1u << 29;
constexpr std::uint32_t kMovableClassMask = 3u << 16;
constexpr std::uint32_t kKindMask = 0xFFF;
constexpr std::uint32_t kSpectatorKind = 14;
constexpr std::uint32_t kKeptIdBits = 0x3FF;
constexpr int kMovableClassShift = 16;
constexpr std::int32_t kHalfTurn = 2048;
constexpr std::int32_t kLightInertiaMass = 15 * QV_FIXED_ONE;
constexpr std::int32_t kInertiaLimit = 0x7FBC0000;  // 32700.0
constexpr std::int32_t kTwelve = 12 * QV_FIXED_ONE;
// A knock-able object's inertia sums the squares of two of its sizes in 32 bits.
constexpr std::int64_t kLargestSumOfSquares = std::numeric_limits<std::int32_t>::max();
// A normalised axis component is no larger than this; a row too long to be measured in 32 bits
// normalises to anything.
constexpr std::int32_t kLargestAxisComponent = QV_FIXED_ONE + QV_FIXED_ONE / 64;

// By the movable class value of the id (1 to 3): the mass class and the divisor of its mass.
struct MovableClass {
    std::uint8_t uMassClass;
    std::int32_t nMassDivisor;
};
constexpr MovableClass kMovableClasses[4] = {{0, QV_FIXED_ONE}, {2, QV_FIXED_ONE}, {1, 5 * QV_FIXED_ONE},
                                             {0, QV_FIXED_ONE}};
// Rest-face bits 0 to 5 come from id bits 31 down to 26.
constexpr int kRestFaceBits = 6;
constexpr int kFirstRestFaceIdBit = 31;

SCENERY_OBJECT_NODE gaSceneryNodes[kMaxSceneryObjects];
bool gboCapacityReported = false;

QV_VECTOR Translation(const QV_MATRIX& m)
{
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

QV_VECTOR WorldPosition(const QV_ACTOR* actor)
{
    if (actor->pParent == nullptr || actor->pParent == gpWorldActor)
        return Translation(actor->LocalMatrix);
    QV_MATRIX world{};
    MatrixMultiply(&world, &actor->LocalMatrix, &actor->pParent->LocalMatrix);
    return Translation(world);
}

void NormalisedAxes(const QV_ACTOR* actor, QV_VECTOR axes[3])
{
    for (int row = 0; row < 3; ++row) {
        const QV_VECTOR raw = {actor->LocalMatrix.m[row][0], actor->LocalMatrix.m[row][1],
                               actor->LocalMatrix.m[row][2]};
        QvVecNormalise(&axes[row], &raw);
    }
}

// The full size of the model's box at the scale given; false when it is beyond 32 bits.
bool BoxSize(const QV_MODEL& model, const std::int32_t scale[3], QV_VECTOR* size)
{
    const std::int32_t extent[3] = {model.Extent.x, model.Extent.y, model.Extent.z};
    std::int32_t sized[3];
    for (int axis = 0; axis < 3; ++axis) {
        const std::int64_t full = (2 * std::int64_t{extent[axis]} * scale[axis]) >> 16;
        if (full > std::numeric_limits<std::int32_t>::max() || full < std::numeric_limits<std::int32_t>::min())
            return false;
        sized[axis] = static_cast<std::int32_t>(full);
    }
    *size = {sized[0], sized[1], sized[2]};
    return true;
}

std::int64_t Square(std::int64_t value)
{
    return value * value;
}

// A static object's footprint holds its corners and heights within its reach of the centre, and
// no corner of the box lies farther from it than half the box's diagonal.
bool FootprintHolds(const QV_VECTOR& size)
{
    const std::int64_t halfDiagonal = Square(size.x / 2) + Square(size.y / 2) + Square(size.z / 2);
    return halfDiagonal <= Square(kFootprintReach);
}

std::int64_t SquareOfSize(std::int32_t size)
{
    return Square(size) >> 16;
}

// A knock-able object's sizes whose squares, two at a time, sum within 32 bits; an object without
// size across an axis moves as scenery and has no inertia.
bool InertiaHolds(const QV_VECTOR& size)
{
    if (size.x == 0 || size.y == 0 || size.z == 0)
        return true;
    const std::int64_t squares[3] = {SquareOfSize(size.x), SquareOfSize(size.y), SquareOfSize(size.z)};
    for (int axis = 0; axis < 3; ++axis) {
        if (squares[(axis + 1) % 3] + squares[(axis + 2) % 3] > kLargestSumOfSquares)
            return false;
    }
    return true;
}

bool AreUnitAxes(const QV_VECTOR axes[3])
{
    const auto within = [](std::int32_t c) { return c >= -kLargestAxisComponent && c <= kLargestAxisComponent; };
    for (int row = 0; row < 3; ++row) {
        if (!within(axes[row].x) || !within(axes[row].y) || !within(axes[row].z))
            return false;
    }
    return true;
}

void ReportTooLarge(std::uint32_t object)
{
    QvTryBoolFailed(QvFormatString("Object %u is larger than any object: nothing collides with it", object), __LINE__,
                    kSource);
}

// An object of the object file is collided with only when it lies inside the world, is turned
// by unit axes and its size is one its kind's arithmetic holds; a damaged file's other objects
// are reported and stay scenery alone.
bool FitsWorld(std::uint32_t object, const QV_VECTOR& position, const QV_VECTOR axes[3], const QV_MODEL& model,
               const std::int32_t scale[3], bool (*holds)(const QV_VECTOR& size), QV_VECTOR* size)
{
    if (!IsInsideWorld(position)) {
        QvTryBoolFailed(QvFormatString("Object %u lies beyond the world's edge: nothing collides with it", object),
                        __LINE__, kSource);
        return false;
    }
    if (!AreUnitAxes(axes)) {
        QvTryBoolFailed(QvFormatString("Object %u is turned by no rotation: nothing collides with it", object),
                        __LINE__, kSource);
        return false;
    }
    if (!BoxSize(model, scale, size) || !holds(*size)) {
        ReportTooLarge(object);
        return false;
    }
    return true;
}

// The walked actor (a model, or the dummy standing for its children) gives the place, the axes,
// the scale and the static flag; the model actor gives the size and its id. The object is the
// walked actor's place in the object file.
struct Placement {
    const QV_ACTOR* walked;
    std::uint32_t object;
    QV_VECTOR position;
    QV_VECTOR axes[3];
    bool isStatic;
};

void AddSceneryObject(const Placement& place, QV_ACTOR* modelActor)
{
    const auto* model = static_cast<const QV_MODEL*>(modelActor->pModel);
    QV_VECTOR size;
    if (model == nullptr ||
        !FitsWorld(place.object, place.position, place.axes, *model, place.walked->Scale, FootprintHolds, &size))
        return;
    if (size.x == 0 || size.y == 0 || size.z == 0)
        return;
    if (gnNumSceneryObjects >= kMaxSceneryObjects) {
        if (!gboCapacityReported)
            QvTryBoolFailed("Too many scenery objects, the rest have no collision", __LINE__, kSource);
        gboCapacityReported = true;
        return;
    }
    SCENERY_OBJECT& object = gaSceneryObjects[gnNumSceneryObjects];
    object = {};
    object.pActor = modelActor;
    const QV_VECTOR& up = place.axes[1];
    object.vCentre = {place.position.x + QvFixedMul(up.x, size.y / 2), place.position.y + QvFixedMul(up.y, size.y / 2),
                      place.position.z + QvFixedMul(up.z, size.y / 2)};
    for (int i = 0; i < 3; ++i)
        object.avAxis[i] = place.axes[i];
    object.pAxes = object.avAxis;
    object.uAttribute = modelActor->uId | (place.isStatic ? kSoftObjectAttribute : 0);
    object.uIndex = static_cast<std::uint16_t>(gnNumSceneryObjects);
    SCENERY_OBJECT_NODE& node = gaSceneryNodes[gnNumSceneryObjects];
    node.pObject = &object;
    node.pNext = nullptr;
    if (!SetSceneryFootprint(&node, size)) {
        ReportTooLarge(place.object);
        return;
    }
    const std::int16_t block = gboTrackGridExists ? QvFindTrackBlockForPoint(&object.vCentre) : -1;
    if (block >= 0 && block < kSceneryBlockHeads) {
        node.pNext = gapSceneryBlockList[block];
        gapSceneryBlockList[block] = &node;
    }
    ++gnNumSceneryObjects;
}

void TakeActor(QV_ACTOR* actor, std::uint32_t object)
{
    const std::uint32_t id = actor->uId;
    const bool neverMovable = (id & kNeverMovable) != 0;
    if (!neverMovable && (id & kMovableClassMask) != 0)
        return;
    if ((id & kKindMask) == kSpectatorKind && gnNumSpectatorPoints < kMaxSpectatorPoints)
        gaSpectatorPoints[gnNumSpectatorPoints++] = Translation(actor->LocalMatrix);
    Placement place{actor, object, WorldPosition(actor), {}, !neverMovable};
    NormalisedAxes(actor, place.axes);
    if (actor->nType == QV_ACTOR_MODEL) {
        AddSceneryObject(place, actor);
    } else if (actor->nType == QV_ACTOR_DUMMY) {
        for (QV_ACTOR* child = actor->pChild; child != nullptr; child = child->pNext) {
            if (child->nType == QV_ACTOR_MODEL)
                AddSceneryObject(place, child);
        }
    }
}

// The size of the actor's model at its own scale, none without a model; false when the object
// is refused.
bool ModelSize(std::uint32_t object, const QV_ACTOR* actor, QV_VECTOR* size)
{
    const auto* model = static_cast<const QV_MODEL*>(actor->pModel);
    *size = {};
    if (model == nullptr)
        return true;
    QV_VECTOR axes[3];
    NormalisedAxes(actor, axes);
    return FitsWorld(object, WorldPosition(actor), axes, *model, actor->Scale, InertiaHolds, size);
}

bool IsReversedStage()
{
    return IsBonusBit(37, 3) && !gboInRallySchool && !IsSuperSpecialStage();
}

// Half a turn about the vertical, in place: the stage is driven the other way.
void TurnActorAround(QV_ACTOR* actor)
{
    const QV_VECTOR up{0, QV_FIXED_ONE, 0};
    QV_MATRIX turn{};
    QvAxisAngleMatrix(&turn, &up, kHalfTurn);
    QV_MATRIX turned = actor->LocalMatrix;
    MatrixMultiply(&turned, &actor->LocalMatrix, &turn);
    for (int column = 0; column < 4; ++column)
        turned.m[3][column] = actor->LocalMatrix.m[3][column];
    actor->FileMatrix = turned;
    actor->LocalMatrix = turned;
}

void BindMovingScenery(QV_ACTOR* actor)
{
    MovingScenery_Bind(0, actor);
    for (int car = 1; car < gnNumMechCars && car < kMaxCars; ++car) {
        if (QV_ACTOR* copy = QvDuplicateActorSubtree(actor))
            MovingScenery_Bind(car, copy);
    }
}

std::uint8_t RestFaces(std::uint32_t id)
{
    std::uint8_t faces = 0;
    for (int bit = 0; bit < kRestFaceBits; ++bit) {
        if (id & (1u << (kFirstRestFaceIdBit - bit)))
            faces = static_cast<std::uint8_t>(faces | (1u << bit));
    }
    return faces;
}

// The inverse moments of inertia of a box of the full size and mass: nothing turns a body
// whose sum of squares passes the limit, nor one without size across an axis.
void SetInverseInertia(MOVING_OBJECT& object, const QV_VECTOR& size, std::int32_t mass)
{
    const std::int32_t limit = mass <= kLightInertiaMass ? kInertiaLimit
                                                         : QvFixedMul(QvFixedDiv(kInertiaLimit, mass), kTwelve);
    const std::int32_t squares[3] = {QvFixedMul(size.x, size.x), QvFixedMul(size.y, size.y),
                                     QvFixedMul(size.z, size.z)};
    for (int axis = 0; axis < 3; ++axis) {
        const std::int32_t s = squares[(axis + 1) % 3] + squares[(axis + 2) % 3];
        object.anInvInertia[axis] = 0;
        if (s == 0) {
            QvTryBoolFailed("Moving object without size across an axis cannot turn about it", __LINE__, kSource);
            continue;
        }
        if (s <= limit)
            object.anInvInertia[axis] = QvFixedDiv(QV_FIXED_ONE, QvFixedMul(s, QvFixedDiv(mass, kTwelve)));
    }
}

void AddMovingObject(QV_ACTOR* actor, std::uint32_t actorSlot, const QV_VECTOR& size)
{
    const int index = gnNumMovingObjects;
    MOVING_OBJECT& object = gaMovingObjects[index];
    object = {};
    object.uActor = actorSlot + 1;
    NormalisedAxes(actor, object.avRow);
    object.vOrigin = Translation(actor->LocalMatrix);
    object.vHalfSize = {size.x / 2, size.y / 2, size.z / 2};
    const QV_VECTOR position = WorldPosition(actor);
    object.vCentre = VecAdd(position, VecMul(object.avRow[1], object.vHalfSize.y));
    object.nRadius = Length(VecMul(size, QV_FIXED_ONE / 2));
    object.uRestFaces = RestFaces(actor->uId);
    const MovableClass& movable = kMovableClasses[(actor->uId & kMovableClassMask) >> kMovableClassShift];
    object.uMotion = movable.uMassClass;
    SetInverseInertia(object, size, QvFixedDiv(kMassOfClass[movable.uMassClass], movable.nMassDivisor));
    std::uint16_t kind = actor->uId & kObjectKindMask;
    if (kind > kHighestObjectKind)
        kind = 0;
    object.uKindIndex = static_cast<std::uint16_t>(kind | (index << kObjectIndexShift));
    actor->uDrawMask = 1;
    ++gnNumMovingObjects;
}

}  // namespace

std::uint32_t guObjectActorsFirst = 0;
std::uint32_t guObjectActorsEnd = 0;
SCENERY_OBJECT gaSceneryObjects[kMaxSceneryObjects];
int gnNumSceneryObjects = 0;
SCENERY_OBJECT_NODE* gapSceneryBlockList[kSceneryBlockHeads] = {};
QV_VECTOR gaSpectatorPoints[kMaxSpectatorPoints] = {};
int gnNumSpectatorPoints = 0;

bool SetSceneryFootprint(SCENERY_OBJECT_NODE* node, const QV_VECTOR& size)
{
    const SCENERY_OBJECT& object = *node->pObject;
    const QV_VECTOR half = {size.x / 2, size.y / 2, size.z / 2};
    node->Footprint = {};
    node->Footprint.nRadius = Length(VecMul(size, QV_FIXED_ONE / 2));
    QV_MATRIX orientation{};
    WriteMatrixRows(&orientation, object.avAxis, object.vCentre);
    QV_VECTOR corners[kBoxCorners];
    ComputeBoxCorners(corners, &object.vCentre, &orientation, &half);
    ComputeObjectFootprint(object.avAxis, corners, &node->Footprint, &object.vCentre);
    // A box tilted off the vertical can reach past its half diagonal along the footprint's axes.
    if (Square(node->Footprint.nExtent1) + Square(node->Footprint.nExtent2) > Square(kFootprintReach))
        return false;
    ComputeObjectFootprintCorners(&node->Footprint);
    return true;
}

void InitialiseTrackObjects()
{
    QvLog("InitialiseTrackObjects - start");
    gnNumSceneryObjects = 0;
    gnNumSpectatorPoints = 0;
    gboCapacityReported = false;
    for (SCENERY_OBJECT_NODE*& head : gapSceneryBlockList)
        head = nullptr;
    const std::uint32_t end = guObjectActorsEnd < guNumActors ? guObjectActorsEnd : guNumActors;
    for (std::uint32_t i = guObjectActorsFirst; i < end; ++i) {
        if (gpActors[i] != nullptr)
            TakeActor(gpActors[i], i - guObjectActorsFirst);
    }
    QvLog("InitialiseTrackObjects - end");
}

void InitialiseMovableObjects()
{
    gnNumMovingObjects = 0;
    const std::uint32_t end = guObjectActorsEnd < guNumActors ? guObjectActorsEnd : guNumActors;
    for (std::uint32_t i = guObjectActorsFirst; i < end && gnNumMovingObjects < kMaxMovingObjects; ++i) {
        QV_ACTOR* actor = gpActors[i];
        if (actor == nullptr || (actor->uId & kNeverMovable) || (actor->uId & kMovableClassMask) == 0)
            continue;
        if (IsReversedStage())
            TurnActorAround(actor);
        QV_VECTOR size;
        if (!ModelSize(i - guObjectActorsFirst, actor, &size))
            continue;
        if (size.x == 0 || size.y == 0 || size.z == 0)
            BindMovingScenery(actor);
        else
            AddMovingObject(actor, i, size);
    }
    if (gnNumMovingObjects >= kMaxMovingObjects)
        QvTryBoolFailed("Maximum number of movable objects reached, some objects will not be movable", __LINE__,
                        kSource);
    QvLog(QvFormatString("\nNumber of loaded moving objects: %d", static_cast<int>(gnNumMovingObjects)));
}

void ResetObjectFlags()
{
    for (std::uint32_t i = 0; i < guNumActors && i < MAXACTORS; ++i) {
        if (gpActors[i] != nullptr)
            gpActors[i]->uId &= kKeptIdBits;
    }
}

void ObjectSetUpHook() {}
