#include "game/flow/trackobjects.h"

#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"

namespace {

constexpr const char* kSource = "Game/C_Files/Startup";

constexpr std::uint32_t kNeverMovable = 1u << 29;
constexpr std::uint32_t kMovableClassMask = 3u << 16;
constexpr std::uint32_t kKindMask = 0xFFF;
constexpr std::uint32_t kSpectatorKind = 14;
constexpr std::uint32_t kStaticAttribute = 1u << 7;
constexpr std::uint32_t kKeptIdBits = 0x3FF;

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

// The walked actor (a model, or the dummy standing for its children) gives the place, the axes,
// the scale and the static flag; the model actor gives the size and its id.
struct Placement {
    const QV_ACTOR* walked;
    QV_VECTOR position;
    QV_VECTOR axes[3];
    bool isStatic;
};

void AddSceneryObject(const Placement& place, QV_ACTOR* modelActor)
{
    const auto* model = static_cast<const QV_MODEL*>(modelActor->pModel);
    if (model == nullptr)
        return;
    const QV_VECTOR size = {QvFixedMul(2 * model->Extent.x, place.walked->Scale[0]),
                            QvFixedMul(2 * model->Extent.y, place.walked->Scale[1]),
                            QvFixedMul(2 * model->Extent.z, place.walked->Scale[2])};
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
    object.uAttribute = modelActor->uId | (place.isStatic ? kStaticAttribute : 0);
    object.uIndex = static_cast<std::uint16_t>(gnNumSceneryObjects);
    object.vHalfSize = {size.x / 2, size.y / 2, size.z / 2};
    const QV_VECTOR half = {size.x / 2, size.y / 2, size.z / 2};
    object.nRadius = static_cast<std::int32_t>(QvVecLength(&half));
    const std::int16_t block = gboTrackGridExists ? QvFindTrackBlockForPoint(&object.vCentre) : -1;
    SCENERY_OBJECT_NODE& node = gaSceneryNodes[gnNumSceneryObjects];
    node.pObject = &object;
    node.pNext = nullptr;
    if (block >= 0 && block < kSceneryBlockHeads) {
        node.pNext = gapSceneryBlockList[block];
        gapSceneryBlockList[block] = &node;
    }
    ++gnNumSceneryObjects;
}

void TakeActor(QV_ACTOR* actor)
{
    const std::uint32_t id = actor->uId;
    const bool neverMovable = (id & kNeverMovable) != 0;
    if (!neverMovable && (id & kMovableClassMask) != 0)
        return;
    if ((id & kKindMask) == kSpectatorKind && gnNumSpectatorPoints < kMaxSpectatorPoints)
        gaSpectatorPoints[gnNumSpectatorPoints++] = Translation(actor->LocalMatrix);
    Placement place{actor, WorldPosition(actor), {}, !neverMovable};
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

}  // namespace

std::uint32_t guObjectActorsFirst = 0;
std::uint32_t guObjectActorsEnd = 0;
SCENERY_OBJECT gaSceneryObjects[kMaxSceneryObjects];
int gnNumSceneryObjects = 0;
SCENERY_OBJECT_NODE* gapSceneryBlockList[kSceneryBlockHeads] = {};
QV_VECTOR gaSpectatorPoints[kMaxSpectatorPoints] = {};
int gnNumSpectatorPoints = 0;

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
            TakeActor(gpActors[i]);
    }
    QvLog("InitialiseTrackObjects - end");
}

// Knock-able objects are not built yet: no object leaves the static scenery.
void InitialiseMovableObjects() {}

void ResetObjectFlags()
{
    for (std::uint32_t i = 0; i < guNumActors && i < MAXACTORS; ++i) {
        if (gpActors[i] != nullptr)
            gpActors[i]->uId &= kKeptIdBits;
    }
}

void ObjectSetUpHook() {}
