/*
 * Keeps the scene as a tree of actors held in a fixed table of slots, joined by parent,
 * first-child and next-peer links. Placement calls edit an actor's local matrix and mark it and
 * its ancestors dirty. The update pass walks from parents to children, derives world matrices for
 * actors whose own or parent's flag is set, and must run before the refresh pass, which turns the
 * world matrix into float or light data and clears the flag. Deleting unlinks a subtree and frees
 * its slots, while the models, lights and cameras it points to go only on request. Copies get
 * their own slots and model records.
 */
#include "engine/3d/actor.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/cameras.h"
#include "engine/3d/drawprim.h"
#include "engine/3d/light.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "engine/3d/tblk.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/release.h"

#include <cstddef>
#include <initializer_list>

namespace {

constexpr const char* kSource = "Qv_actor";
constexpr std::uint8_t kDefaultColour[4] = {40, 40, 40, 255};
constexpr std::uint32_t kIdMask = 0xFFF;
// Long reference vectors keep more significant bits through the fixed-point turns of
// QvTurnActorAngles than unit vectors would. The product must still fit a signed 32-bit integer.
constexpr std::int32_t kReferenceLength = 32000 * QV_FIXED_ONE;
// These follow the numbering of Direct3D's D3DLIGHTTYPE, since RefreshLight compares them with the
// dltType stored in the light itself.
constexpr DWORD kD3DLightPoint = 1;
constexpr DWORD kD3DLightSpot = 2;
constexpr DWORD kD3DLightDirectional = 3;

// Set while DestroyAllActors is registered. DestroyAllActors clears it again, so the first actor
// created after a shutdown registers the destructor anew.
int gboActorDestructorRegistered = 0;

// Records stay beside their table slots: like main-heap blocks they are zero-filled when taken
// and never given back on their own, so a released actor can still be read until its slot is
// taken again.
QV_ACTOR gActorRecords[MAXACTORS];

// A range test, so it depends on the order of the type enumeration: a new type gets a matrix
// placement only if its value lies between the model and dummy values.
bool IsPlaceable(const QV_ACTOR* actor)
{
    return actor->nType >= QV_ACTOR_MODEL && actor->nType <= QV_ACTOR_DUMMY;
}

// Lights and cameras keep their position and angles in the actor's own fields.
bool KeepsPlacementFields(const QV_ACTOR* actor)
{
    return actor->nType == QV_ACTOR_LIGHT || actor->nType == QV_ACTOR_CAMERA;
}

// The type is tested as well as the pointer because lights and cameras keep their own records in
// pModel; only a model actor's pointer may be cast to QV_MODEL.
bool HasModel(const QV_ACTOR* actor)
{
    return actor->nType == QV_ACTOR_MODEL && actor->pModel;
}

// Returns true when the actor is null, so callers can leave at once. The line comes from the
// caller because __LINE__ in here would name this helper instead.
bool ReportIfNull(const QV_ACTOR* actor, const char* message, int line)
{
    if (actor)
        return false;
    QvTryBoolFailed(message, line, kSource);
    return true;
}

// Adds as unsigned so that overflow wraps instead of being undefined for signed integers:
// 2147483647 + 1 gives -2147483648. Sub does the same for differences.
std::int32_t Add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t Sub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

void AddToVector(QV_VECTOR* v, const QV_VECTOR& step)
{
    v->x = Add(v->x, step.x);
    v->y = Add(v->y, step.y);
    v->z = Add(v->z, step.z);
}

// The sum is made as an int and cut back to 16 bits, so 32767 + 1 becomes -32768.
void AddToAngles(QV_ANGLES* angles, const QV_ANGLES& steps)
{
    angles->x = static_cast<std::int16_t>(angles->x + steps.x);
    angles->y = static_cast<std::int16_t>(angles->y + steps.y);
    angles->z = static_cast<std::int16_t>(angles->z + steps.z);
}

// Adds the step to the matrix's translation without turning it, so the step is measured along the
// parent's axes, not the actor's own.
void MoveTranslation(QV_ACTOR* actor, const QV_VECTOR& step)
{
    QV_VECTOR position;
    GetMatrixPos(&position, &actor->LocalMatrix);
    AddToVector(&position, step);
    SetMatrixPos(&position, &actor->LocalMatrix);
}

// Ends every placement call. Clearing nCopyParentWorld makes the next update multiply by the local
// matrix again; left set, the update would copy the parent's matrix and the new placement would
// not show.
void MarkPlaced(QV_ACTOR* actor)
{
    actor->nCopyParentWorld = 0;
    QvMarkActorDirty(actor);
}

// Scales one row of the local matrix by the distance to get a step in the parent's axes. With the
// row (0, 0, 1) and distance 5 the step is (0, 0, 5); after a quarter turn the same call moves
// along x instead.
void MoveAlongRow(QV_ACTOR* actor, int row, std::int32_t distance)
{
    const auto& axis = actor->LocalMatrix.m[row];
    MoveTranslation(actor, QV_VECTOR{QvFixedMul(distance, axis[0]), QvFixedMul(distance, axis[1]),
                                     QvFixedMul(distance, axis[2])});
    MarkPlaced(actor);
}

// Turns two local axes about a third by the angle, each renormalised afterwards.
void TurnAxes(const QV_VECTOR& axis, int angle, QV_VECTOR* first, QV_VECTOR* second)
{
    QV_MATRIX rotation;
    QvAxisAngleMatrix(&rotation, &axis, angle);
    MatrixTransformPoint(first, first, &rotation);
    QvVecNormalise(first, first);
    MatrixTransformPoint(second, second, &rotation);
    QvVecNormalise(second, second);
}

// Turns a record's address into its table index, or -1 when it lies outside the record array or
// its slot has been freed. The record at index 5 gives 5 only while gpActors[5] still points to
// it, so a second release of the same actor does nothing to the table.
int SlotOf(const QV_ACTOR* actor)
{
    if (actor < gActorRecords || actor >= gActorRecords + MAXACTORS)
        return -1;
    const auto slot = static_cast<int>(actor - gActorRecords);
    return gpActors[slot] == actor ? slot : -1;
}

// Returns false when the parent's child list ends without the actor.
bool UnlinkFromParent(QV_ACTOR* actor)
{
    // An actor without a parent counts as unlinked already. Only the neighbour's link is changed
    // here: the actor's own pNext and pParent stay, so the caller has to reset them.
    QV_ACTOR* parent = actor->pParent;
    if (!parent)
        return true;
    if (parent->pChild == actor) {
        parent->pChild = actor->pNext;
        return true;
    }
    for (QV_ACTOR* peer = parent->pChild; peer; peer = peer->pNext) {
        if (peer->pNext == actor) {
            peer->pNext = actor->pNext;
            return true;
        }
    }
    return false;
}

// Shared by both delete calls, which differ in deleteObjects and their messages. If the actor is
// missing from its parent's list, the break is reported and nothing is released.
int DeleteTree(QV_ACTOR* actor, int deleteObjects, const char* brokenListMessage, const char* nullMessage, int line)
{
    if (ReportIfNull(actor, nullMessage, line))
        return 0;
    if (!UnlinkFromParent(actor)) {
        QvTryBoolFailed(brokenListMessage, line, kSource);
        return 0;
    }
    // QvReleaseActorSlots walks the peers of the actor it is given. Without this reset it would go
    // on to release the siblings that followed the deleted actor.
    actor->pNext = nullptr;
    QvReleaseActorSlots(actor, deleteObjects);
    return 1;
}

// The type decides the cast, so nType and pModel have to agree. A dummy falls through and nothing
// is deleted.
void DeleteActorObject(QV_ACTOR* actor)
{
    if (actor->nType == QV_ACTOR_MODEL)
        QvDeleteModel(static_cast<QV_MODEL*>(actor->pModel));
    else if (actor->nType == QV_ACTOR_LIGHT)
        QvDeleteLight(static_cast<QV_LIGHT*>(actor->pModel));
    else if (actor->nType == QV_ACTOR_CAMERA)
        QvDeleteCamera(static_cast<QV_CAMERA*>(actor->pModel));
}

// A released slot's record is handed to the next actor created, so a block list must not keep
// it: the renderer would draw the dead actor and the new one would inherit its list link. A
// subtree copy names its source's block without being in its list; it has nothing to unlink.
void UnlinkFromTrackBlock(QV_ACTOR* actor)
{
    const int block = actor->nTrackBlock;
    if (block < 0 || static_cast<std::uint32_t>(block) >= guNumTrackBlocks)
        return;
    // The list is searched first because nTrackBlock alone does not prove membership; the removal
    // is called only for an actor really found in it.
    for (const QV_ACTOR* listed = gTrackBlocks[block].pFirstActor; listed; listed = listed->pNextInBlock)
        if (listed == actor) {
            QvRemoveActorFromTrackBlock(actor);
            return;
        }
}

// Keeps the light's Direct3D position and direction in step with the actor's world matrix.
void RefreshLight(QV_ACTOR* actor)
{
    auto* light = static_cast<QV_LIGHT*>(actor->pModel);
    if (!light)
        return;
    D3DLIGHT2& d = light->Light;
    const QV_MATRIX& world = actor->WorldMatrix;
    if (d.dltType == kD3DLightDirectional) {
        // A directional light has no position to refresh: its direction is built from the actor's
        // angles and the world matrix, then brought back to unit length.
        MatrixTransformXYToFloat(&d.dvDirection, &actor->Angles, &world);
        QvNormaliseVector(&d.dvDirection);
    } else if (d.dltType == kD3DLightPoint || d.dltType == kD3DLightSpot) {
        // A spot light points along row 0 of the world matrix. Its position is then worked out by
        // the same line as a point light's.
        if (d.dltType == kD3DLightSpot)
            d.dvDirection = D3DVECTOR{static_cast<float>(world.m[0][0]), static_cast<float>(world.m[0][1]),
                                      static_cast<float>(world.m[0][2])};
        MatrixTransformXYZToFloat(&d.dvPosition, actor->Position.x, actor->Position.y, actor->Position.z, &world);
    }
}

// Clears the dirty flag once the derived data is up to date. Cameras match neither branch and stay
// dirty, so an update pass that reaches a camera derives its matrix and its children's again.
void RefreshFloatData(QV_ACTOR* actor)
{
    if (actor->nDirty != 1)
        return;
    if (actor->nType == QV_ACTOR_MODEL || actor->nType == QV_ACTOR_DUMMY) {
        QvMatrixToFloat(&actor->FloatWorldMatrix, &actor->WorldMatrix);
        actor->nDirty = 0;
    } else if (actor->nType == QV_ACTOR_LIGHT) {
        RefreshLight(actor);
        actor->nDirty = 0;
    }
}

// The passes' visibility: a negative block, or the block's bit in the visible set.
bool StandsInVisibleBlock(const QV_ACTOR* actor)
{
    return actor->nTrackBlock < 0 || QvIsTrackBlockInVisibleSet(actor->nTrackBlock);
}

// One peer list of the update pass: an actor that passes the visibility test and has a draw mask
// is updated, then its subtree; any other is skipped with its subtree.
template <typename Visible>
void UpdatePeers(QV_ACTOR* first, int value, Visible visible)
{
    for (QV_ACTOR* actor = first; actor; actor = actor->pNext) {
        // Skipped actors keep their dirty flag, so a move made while they are out of view is still
        // picked up by the first pass that reaches them.
        if (!visible(actor) || actor->uDrawMask == 0)
            continue;
        // The parent is updated before the recursion because the children multiply by its new
        // world matrix. An actor without a parent, such as the world root, is not updated itself
        // but its children still are.
        if (actor->pParent)
            QvUpdateActorMatrix(actor);
        if (actor->pChild)
            QvUpdateActorTreeRecursive(actor->pChild, value);
    }
}

// Keeps the global and the copy in the device record equal. It writes through d3d, so that record
// must exist before a root is created or released.
void SetWorldRoot(QV_ACTOR* root)
{
    gpWorldActor = root;
    d3d->pWorldActor = root;
}

// A copy's own model: a model actor gets a copy of the source's model record, anything else
// (or a model actor whose model cannot be copied) becomes a dummy.
void GiveCopyItsModel(QV_ACTOR* copy, const QV_ACTOR* source)
{
    // A copied light or camera pointer would leave two actors naming one record, and deleting both
    // with their objects would delete it twice. Turning such copies into dummies without a pointer
    // prevents that.
    QV_MODEL* model = HasModel(source) ? QvCreateModel() : nullptr;
    if (model) {
        *model = *static_cast<const QV_MODEL*>(source->pModel);
        copy->pModel = model;
        return;
    }
    copy->nType = QV_ACTOR_DUMMY;
    copy->pModel = nullptr;
}

// Copies the whole record, then replaces the tree links and the model. The id, dirty flag, track
// block and block link still come from the source, so a caller that wants other values sets them
// afterwards.
void CopyUnder(QV_ACTOR* copy, const QV_ACTOR* source, QV_ACTOR* parent)
{
    *copy = *source;
    copy->pParent = parent;
    copy->pNext = nullptr;
    copy->pChild = nullptr;
    GiveCopyItsModel(copy, source);
}

// A turn by the angle in one coordinate plane of a reference vector: (a, b) becomes
// (a c - b s, a s + b c).
void TurnInPlane(std::int32_t* a, std::int32_t* b, int angle)
{
    if (angle == 0)
        return;
    const std::int32_t s = QvSin(angle), c = QvCos(angle);
    // Both old values are read first because the second result needs a as it was before the turn.
    // A quarter turn (s = 1, c = 0) takes (1, 0) to (0, 1).
    const std::int32_t oldA = *a, oldB = *b;
    *a = Sub(QvFixedMul(oldA, c), QvFixedMul(oldB, s));
    *b = Add(QvFixedMul(oldA, s), QvFixedMul(oldB, c));
}

// The planes run in cyclic order, y-z, z-x, x-y, so that a positive angle turns the same way about
// each axis. Turns do not commute, so the order x, y, z matters.
void TurnReference(QV_VECTOR* v, int aboutX, int aboutY, int aboutZ)
{
    TurnInPlane(&v->y, &v->z, aboutX);
    TurnInPlane(&v->z, &v->x, aboutY);
    TurnInPlane(&v->x, &v->y, aboutZ);
}

// Deletes every entry of a table in slot order, then zeroes its count whatever the deletes did.
template <typename Record, std::size_t Size, typename Delete>
void KillOff(const char* logLine, Record* (&table)[Size], Delete deleteEntry, std::uint32_t& count)
{
    QvLog(logLine);
    // Each slot is read as the loop reaches it. Deleting an actor also empties its descendants'
    // slots, which are then skipped as null.
    for (Record* entry : table)
        if (entry)
            deleteEntry(entry);
    count = 0;
}

// Releases the table's reference to every execute buffer. A buffer that someone else still holds
// is reported and forgotten all the same: the table no longer owns a reference to give back.
void KillOffExecuteBuffers()
{
    QvLog("Killing off execute buffers, though why is completely beyond me");
    for (IDirect3DExecuteBuffer*& buffer : gpExecuteBuffers)
        if (QvReleaseLogged(buffer, "gpExecuteBuffers[nLoop]") != 0)
            QvTryBoolFailed("E.B. Released, but it is not NULL", __LINE__, kSource);
    guNumExecuteBuffers = 0;
}

}  // namespace

// A non-null entry marks a slot as taken and points to the record of the same index in
// gActorRecords.
QV_ACTOR* gpActors[MAXACTORS];
std::uint32_t guNumActors;
// The actor whose world rotation QvUpdateActorMatrix replaces with the identity, so it follows its
// parent's position but never turns.
QV_ACTOR* gpHorizonActor;
QV_ACTOR* gpWorldActor;

// Takes the lowest free slot, so a slot just released may be reused at once and old pointers to it
// then name the new actor. A null parent leaves the actor outside the tree. Returns null when the
// table is full.
QV_ACTOR* QvCreateActor(QV_ACTOR* parent)
{
    if (!gboActorDestructorRegistered) {
        QvAddDestructor(DestroyAllActors, "Actor Destructor");
        gboActorDestructorRegistered = 1;
    }
    for (int slot = 0; slot < MAXACTORS; ++slot) {
        if (gpActors[slot])
            continue;
        QV_ACTOR* actor = &gActorRecords[slot];
        *actor = QV_ACTOR{};
        gpActors[slot] = actor;
        QvInitialiseActor(actor);
        QvLinkActorToParent(actor, parent);
        ++guNumActors;
        return actor;
    }
    QvTryBoolFailed("ERROR (QvCreateActor): No space for the new actor!", __LINE__, kSource);
    return nullptr;
}

// Gives an unplaced, visible dummy: the full draw mask and negative track block let the update
// passes reach it, and identity matrices put it at its parent's origin.
void QvInitialiseActor(QV_ACTOR* actor)
{
    actor->pNext = nullptr;
    actor->pChild = nullptr;
    actor->pParent = nullptr;
    actor->nType = QV_ACTOR_DUMMY;
    actor->pModel = nullptr;
    actor->uDrawMask = 0xFF;
    // Runs after the parent link is cleared, because marking climbs pParent and would otherwise
    // touch the ancestors named by an old link.
    QvMarkActorDirty(actor);
    actor->nCopyParentWorld = 0;
    for (int i = 0; i < 4; ++i)
        actor->Colour[i] = kDefaultColour[i];
    actor->nTrackBlock = -1;
    actor->pNextInBlock = nullptr;
    actor->Position = QV_VECTOR{};
    actor->Angles = QV_ANGLES{};
    for (std::int32_t& scale : actor->Scale)
        scale = QV_FIXED_ONE;
    MatrixIdentity(&actor->FileMatrix);
    MatrixIdentity(&actor->LocalMatrix);
    MatrixIdentity(&actor->WorldMatrix);
}

// Appends at the end of the parent's child list, so children keep their order of creation. The
// actor's pNext is not touched and must be null, or its old peers would join the list too. A null
// parent only resets the matrices.
void QvLinkActorToParent(QV_ACTOR* actor, QV_ACTOR* parent)
{
    if (!parent) {
        MatrixIdentity(&actor->WorldMatrix);
        MatrixIdentity(&actor->LocalMatrix);
        return;
    }
    QV_ACTOR** link = &parent->pChild;
    while (*link)
        link = &(*link)->pNext;
    *link = actor;
    actor->pParent = parent;
}

QV_ACTOR* QvCreateWorldActor()
{
    QV_ACTOR* root = QvCreateActor(nullptr);
    if (!root)
        return nullptr;
    // The id, not the pointer, tells QvUpdateActorMatrix that the children's local matrices are
    // already world matrices.
    root->uId = QV_WORLD_ACTOR_ID;
    SetWorldRoot(root);
    return root;
}

// Only stores the pair: a model set earlier is not deleted, and the type must describe the pointer
// because later code casts pModel by nType.
void QvSetActorModel(QV_ACTOR* actor, std::int32_t type, void* model)
{
    if (ReportIfNull(actor, "ERROR (QvSetActorModel): Actor is NULL!", __LINE__))
        return;
    actor->nType = type;
    actor->pModel = model;
}

// Moves the actor to the head of the new parent's list and returns 1, or 0 when nothing changes.
// The local matrix is kept, so the actor's world placement shifts with the new parent. The new
// parent must not be the actor or one of its descendants, or climbing the parent links would never
// end.
int qvChangeActorParent(QV_ACTOR* actor, QV_ACTOR* newParent)
{
    if (ReportIfNull(actor, "ERROR (qvChangeActorParent): Actor is NULL!", __LINE__) ||
        ReportIfNull(newParent, "ERROR (qvChangeActorParent): New parent is NULL!", __LINE__))
        return 0;
    if (actor->pParent == newParent)
        return 0;
    UnlinkFromParent(actor);
    actor->pNext = newParent->pChild;
    newParent->pChild = actor;
    actor->pParent = newParent;
    // Has to follow the new pParent, so that the new ancestors are marked and not the old ones.
    QvMarkActorDirty(actor);
    return 1;
}

// Frees the slots of the actor and its descendants but leaves their models, lights and cameras in
// their own tables. QvDeleteObject deletes those too.
int QvDeleteActorTree(QV_ACTOR* actor)
{
    return DeleteTree(actor, 0, "ERROR!! End of Peer List", "ERROR (QvDeleteActorTree): Actor is NULL!", __LINE__);
}

int QvDeleteObject(QV_ACTOR* actor)
{
    return DeleteTree(actor, 1, "ERROR : End of Peer List", "ERROR (QvDeleteObject): Actor is NULL!", __LINE__);
}

// Releases a peer list and everything below it, children first. Records are not wiped when their
// slots are emptied, so pNext can still be read after the release. An actor that holds no slot is
// skipped, though its children have been handled by then.
void QvReleaseActorSlots(QV_ACTOR* first, int deleteObjects)
{
    for (QV_ACTOR* actor = first; actor; actor = actor->pNext) {
        if (actor->pChild)
            QvReleaseActorSlots(actor->pChild, deleteObjects);
        const int slot = SlotOf(actor);
        if (slot < 0)
            continue;
        if (deleteObjects && actor->pModel)
            DeleteActorObject(actor);
        UnlinkFromTrackBlock(actor);
        gpActors[slot] = nullptr;
        // Tested before the decrement, while a count of 0 can still be told from a wrap. The
        // report does not stop the release.
        if (guNumActors == 0 || guNumActors > static_cast<std::uint32_t>(MAXACTORS))
            QvTryBoolFailed("guNumActors has clocked round!", __LINE__, kSource);
        --guNumActors;
        // The root's record may be taken by the next actor created; the scene has no root until
        // the next QvCreateWorldActor.
        if (actor == gpWorldActor)
            SetWorldRoot(nullptr);
    }
}

// Only actors under the world root are released here. Those left, such as ones created with a null
// parent, are reported by slot number and stay in the table.
int DestroyAllActors()
{
    if (gpWorldActor)
        QvDeleteActorTree(gpWorldActor);
    if (guNumActors != 0) {
        QvTryBoolFailed(QvFormatString("DestroyAllActors() : %d actor(s) is/are still alive", static_cast<int>(guNumActors)),
                        __LINE__, kSource);
        for (int slot = 0; slot < MAXACTORS; ++slot)
            if (gpActors[slot])
                QvTryBoolFailed(QvFormatString("DestroyAllActors() : actor %d is alive", slot), __LINE__, kSource);
    }
    gboActorDestructorRegistered = 0;
    return 1;
}

// Actors go first and without their objects, so the camera, light and model tables still own what
// they delete next. The track blocks are reset last because releasing an actor may have to take it
// out of a block's list.
int ObjectsDestructor()
{
    KillOff("Killing off actors", gpActors, QvDeleteActorTree, guNumActors);
    KillOff("Killing off cameras", gpCameras, QvDeleteCamera, guNumCameras);
    KillOff("Killing off lights", gpLights, QvDeleteLight, guNumLights);
    KillOff("Killing off models", gpModels, QvDeleteModel, guNumModels);
    KillOff("Killing off fixed models", gpFixedModels, QvDeleteFixedModel, guNumFixedModels);
    KillOffExecuteBuffers();
    for (QV_TRACK_BLOCK& block : gTrackBlocks)
        block = QV_TRACK_BLOCK{};
    guNumTrackBlocks = 0;
    // The last view's blocks go with them: until the next stage's first view every block counts
    // as seen, so that its actors take their blocks as they are placed.
    guNumVisibleTrackBlocks = 0;
    return 1;
}

// Marks the actor and its ancestors and returns the topmost one. As the update also tests the
// parent's flag, moving one actor makes its siblings derive their matrices again too.
QV_ACTOR* QvMarkActorDirty(QV_ACTOR* actor)
{
    QV_ACTOR* top = actor;
    for (QV_ACTOR* a = actor; a; a = a->pParent) {
        a->nDirty = 1;
        top = a;
    }
    return top;
}

// Derives the world matrix from the parent's, which must already be current; this call does not
// update the parent. Returns 1 on every path, including null and nothing to do.
int QvUpdateActorMatrix(QV_ACTOR* actor)
{
    if (ReportIfNull(actor, "ERROR (QvUpdateActorMatrix): Actor is NULL!", __LINE__))
        return 1;
    const QV_ACTOR* parent = actor->pParent;
    // Only the world root and unlinked actors lack a parent; neither has a world to derive.
    if (!IsPlaceable(actor) || !parent)
        return 1;
    if (actor->nDirty != 1 && parent->nDirty != 1)
        return 1;

    if (parent->uId == QV_WORLD_ACTOR_ID)
        actor->WorldMatrix = actor->LocalMatrix;
    else if (actor->nCopyParentWorld)
        actor->WorldMatrix = parent->WorldMatrix;
    else
        MatrixMultiply(&actor->WorldMatrix, &actor->LocalMatrix, &parent->WorldMatrix);

    // Overwrites only the 3 by 3 rotation with the identity; the translation derived above stays.
    if (actor == gpHorizonActor)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                actor->WorldMatrix.m[r][c] = r == c ? QV_FIXED_ONE : 0;

    // Comes after the world matrix is final, so the block is chosen for the actor's new place and
    // not the last one.
    if (actor->nTrackBlock != QV_TRACK_BLOCK_NONE && actor->uId != QV_WORLD_ACTOR_ID)
        QvUpdateActorTrackBlock(actor);
    // Sets the flag even when only the parent's was set. The children then see a dirty parent and
    // follow, and the refresh pass knows that the float data is old.
    QvMarkActorDirty(actor);
    return 1;
}

// Recurses to the top before updating, so each matrix is built on a current parent. For world > A
// > B > C, a call on C updates A, B, then C, and leaves the world root alone.
void QvUpdateActorAndAncestors(QV_ACTOR* actor)
{
    if (ReportIfNull(actor, "ERROR (QvUpdateActorAndAncestors): Actor is NULL!", __LINE__))
        return;
    if (actor->pParent && actor->pParent->uId != QV_WORLD_ACTOR_ID)
        QvUpdateActorAndAncestors(actor->pParent);
    QvUpdateActorMatrix(actor);
}

void QvUpdateActorTreeRecursive(QV_ACTOR* first, int value)
{
    UpdatePeers(first, value, StandsInVisibleBlock);
}

void QvUpdateActorTree(QV_ACTOR* first, int value)
{
    // Uses QvIsTrackBlockVisible for this first list only; the levels below are tested against the
    // visible set by QvUpdateActorTreeRecursive.
    UpdatePeers(first, value, [](const QV_ACTOR* actor) { return QvIsActorInVisibleBlock(actor) != 0; });
}

int QvIsActorInVisibleBlock(const QV_ACTOR* actor)
{
    return actor->nTrackBlock < 0 ? 1 : QvIsTrackBlockVisible(actor->nTrackBlock);
}

void QvRefreshActorTreeFloatData(QV_ACTOR* first)
{
    for (QV_ACTOR* actor = first; actor; actor = actor->pNext) {
        if (!StandsInVisibleBlock(actor))
            continue;
        RefreshFloatData(actor);
        if (actor->pChild)
            QvRefreshActorTreeFloatData(actor->pChild);
    }
}

int QvRefreshActorFloatData(QV_ACTOR* actor)
{
    if (ReportIfNull(actor, "ERROR (QvRefreshActorFloatData): Actor is NULL!", __LINE__))
        return 1;
    RefreshFloatData(actor);
    return 1;
}

// Refreshes the listed actors whether or not they are visible; the visibility test decides only
// about their children. QvRefreshActorTreeFloatData instead skips a hidden actor together with its
// subtree.
void QvRefreshActorListFloatData(QV_ACTOR* first)
{
    for (QV_ACTOR* actor = first; actor; actor = actor->pNext) {
        RefreshFloatData(actor);
        if (actor->pChild && QvIsActorInVisibleBlock(actor))
            QvRefreshActorTreeFloatData(actor->pChild);
    }
}

void QvSetActor(QV_ACTOR* actor, const QV_VECTOR* position, const QV_ANGLES* angles)
{
    if (ReportIfNull(actor, "ERROR( QvSetActor): Actor is NULL", __LINE__))
        return;
    if (KeepsPlacementFields(actor)) {
        actor->Position = *position;
        actor->Angles = *angles;
    }
    if (IsPlaceable(actor)) {
        // Starts again from FileMatrix, so repeated calls do not add up. The position is added to
        // that matrix's own translation: with 10 there, a position of 5 gives 15, while
        // QvSetActorPosition would give 5.
        actor->LocalMatrix = actor->FileMatrix;
        QvMoveActor2(actor, position, angles);
    }
    MarkPlaced(actor);
}

void QvSetActorPosition(QV_ACTOR* actor, const QV_VECTOR* position)
{
    if (ReportIfNull(actor, "ERROR( QvSetActorPosition): Actor is NULL", __LINE__))
        return;
    if (KeepsPlacementFields(actor))
        actor->Position = *position;
    if (IsPlaceable(actor))
        SetMatrixPos(position, &actor->LocalMatrix);
    MarkPlaced(actor);
}

void QvSetActorRotation(QV_ACTOR* actor, const QV_ANGLES* angles)
{
    if (ReportIfNull(actor, "ERROR( QvSetActorRotation): Actor is NULL", __LINE__))
        return;
    if (IsPlaceable(actor)) {
        // Restores only the rotation from FileMatrix, so the turn starts from the file's
        // orientation while the current translation stays.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                actor->LocalMatrix.m[r][c] = actor->FileMatrix.m[r][c];
        const QV_VECTOR noStep{};
        QvMoveActor2(actor, &noStep, angles);
    }
    if (KeepsPlacementFields(actor))
        actor->Angles = *angles;
    MarkPlaced(actor);
}

void QvMoveActor(QV_ACTOR* actor, const QV_VECTOR* step, const QV_ANGLES* angleSteps)
{
    if (ReportIfNull(actor, "ERROR( QvMoveActor): Actor is NULL", __LINE__))
        return;
    if (KeepsPlacementFields(actor)) {
        AddToVector(&actor->Position, *step);
        AddToAngles(&actor->Angles, *angleSteps);
    }
    if (IsPlaceable(actor))
        QvMoveActor2(actor, step, angleSteps);
    MarkPlaced(actor);
}

// Turns about the actor's own axes in the order y, z, x, each turn using axes already moved by the
// one before; another order gives another orientation. It marks the actor dirty but leaves
// nCopyParentWorld alone, which its callers here clear through MarkPlaced.
void QvMoveActor2(QV_ACTOR* actor, const QV_VECTOR* step, const QV_ANGLES* angleSteps)
{
    if (ReportIfNull(actor, "ERROR( QvMoveActor2): Actor is NULL", __LINE__))
        return;
    QV_MATRIX& local = actor->LocalMatrix;
    QV_VECTOR x, y, z;
    GetMatrixRow0(&x, &local);
    GetMatrixRow1(&y, &local);
    GetMatrixRow2(&z, &local);
    if (angleSteps->y != 0)
        TurnAxes(y, angleSteps->y, &x, &z);
    if (angleSteps->z != 0)
        TurnAxes(z, angleSteps->z, &x, &y);
    if (angleSteps->x != 0)
        TurnAxes(x, angleSteps->x, &y, &z);
    SetMatrixRow0(&x, &local);
    SetMatrixRow1(&y, &local);
    SetMatrixRow2(&z, &local);
    MoveTranslation(actor, *step);
    QvMarkActorDirty(actor);
}

void QvMoveActorPosition(QV_ACTOR* actor, const QV_VECTOR* step)
{
    if (ReportIfNull(actor, "ERROR( QvMoveActorPosition): Actor is NULL", __LINE__))
        return;
    if (KeepsPlacementFields(actor))
        AddToVector(&actor->Position, *step);
    if (IsPlaceable(actor))
        MoveTranslation(actor, *step);
    MarkPlaced(actor);
}

void QvMoveActorRotation(QV_ACTOR* actor, const QV_ANGLES* angleSteps)
{
    if (ReportIfNull(actor, "ERROR( QvMoveActorRotation): Actor is NULL", __LINE__))
        return;
    if (KeepsPlacementFields(actor))
        AddToAngles(&actor->Angles, *angleSteps);
    if (IsPlaceable(actor)) {
        const QV_VECTOR noStep{};
        QvMoveActor2(actor, &noStep, angleSteps);
    }
    MarkPlaced(actor);
}

// Row 2 of the local matrix is the actor's forward axis, and row 0, used by QvMoveActorSideways,
// its sideways one.
void QvMoveActorForward(QV_ACTOR* actor, std::int32_t distance)
{
    if (ReportIfNull(actor, "ERROR(QvMoveActorForward): Actor is NULL", __LINE__))
        return;
    MoveAlongRow(actor, 2, distance);
}

void QvMoveActorSideways(QV_ACTOR* actor, std::int32_t distance)
{
    // The sideways move has always shared the forward move's report text.
    if (ReportIfNull(actor, "ERROR(QvMoveActorForward): Actor is NULL", __LINE__))
        return;
    MoveAlongRow(actor, 0, distance);
}

void QvPointActor(QV_ACTOR* actor, const QV_VECTOR* from, const QV_VECTOR* to)
{
    if (ReportIfNull(actor, "ERROR( QvPointActor): Actor is NULL", __LINE__))
        return;
    const bool camera = actor->nType == QV_ACTOR_CAMERA;
    if (camera)
        QvTryBoolFailed("WARNING - point actor doesn't work correctly for cameras", __LINE__, kSource);
    const std::int32_t dx = Sub(to->x, from->x);
    const std::int32_t dy = Sub(to->y, from->y);
    const std::int32_t dz = Sub(to->z, from->z);

    const int heading = QvFixedArcTan(dx, dz);
    // The length of the offset on the ground, found without a square root. For dx = 3 and dz = 4
    // the heading has sine 0.6 and cosine 0.8, so this gives 4 * 0.8 + 3 * 0.6 = 5; a dy of 5 then
    // makes a pitch of 45 degrees.
    const std::int32_t ground = Add(QvFixedMul(dz, QvCos(heading)), QvFixedMul(dx, QvSin(heading)));
    const int pitch = QvFixedArcTan(dy, ground);

    actor->Position = *from;
    QvTryBoolFailed("WARNING - QvPointActor() may not work correctly", __LINE__, kSource);
    // Signs differ by type: models take the pitch negated and cameras the heading negated, and
    // cameras build their matrix with a separate function below.
    actor->Angles.x = static_cast<std::int16_t>(actor->nType == QV_ACTOR_MODEL ? -pitch : pitch);
    actor->Angles.y = static_cast<std::int16_t>(camera ? -heading : heading);
    actor->Angles.z = 0;
    MarkPlaced(actor);
    if (camera)
        ActorMatrixFromAngles2(actor);
    else
        ActorMatrixFromAngles(actor);
}

// Combines the steps with the current angles by turning an up and a forward vector, then reads
// three new angles from the result. Only Angles and the two reference vectors change: no matrix is
// rebuilt and no dirty flag set, so the caller must do that.
void QvTurnActorAngles(QV_ACTOR* actor, const QV_ANGLES* angleSteps)
{
    if (!actor)
        return;
    QV_VECTOR& up = actor->RefUp;
    QV_VECTOR& forward = actor->RefForward;
    up = QV_VECTOR{0, kReferenceLength, 0};
    forward = QV_VECTOR{0, 0, kReferenceLength};
    for (QV_VECTOR* v : {&up, &forward}) {
        // The steps come before the stored angles, so they act in the actor's own frame. The
        // stored angles then follow as z, y, x, the order that the recovery below undoes in
        // reverse.
        TurnReference(v, angleSteps->x, angleSteps->y, angleSteps->z);
        TurnInPlane(&v->x, &v->y, actor->Angles.z);
        TurnInPlane(&v->z, &v->x, actor->Angles.y);
        TurnInPlane(&v->y, &v->z, actor->Angles.x);
    }
    const int newX = -QvFixedArcTan(forward.y, forward.z);
    // An arc sine stays within a quarter turn either way, so a heading beyond that comes back as a
    // different set of three angles, not as a plain sum with the step.
    const int newY = QvFixedArcSin(QvFixedDiv(forward.x, kReferenceLength));
    // Takes the new x and y turns back out of the up vector, so that what remains in the x-y plane
    // is the z turn alone. The second call names its plane as x-z, which reverses the sense, so
    // +newY undoes the turn.
    TurnInPlane(&up.y, &up.z, -newX);
    TurnInPlane(&up.x, &up.z, newY);
    const int newZ = -QvFixedArcTan(up.x, up.y);
    actor->Angles.x = static_cast<std::int16_t>(newX);
    actor->Angles.y = static_cast<std::int16_t>(newY);
    actor->Angles.z = static_cast<std::int16_t>(newZ);
}

// Squares up axes that rounding has skewed. Row 0 is trusted as it stands and must have unit
// length; row 1 loses its part along row 0, and row 2 is rebuilt as their cross product, its old
// value ignored. With x = (1, 0, 0) and y = (0.6, 0.8, 0), y becomes (0, 1, 0) and z (0, 0, 1).
std::uint32_t QvOrthonormaliseActorMatrix(QV_ACTOR* actor)
{
    if (!actor)
        return 0;
    QV_MATRIX& local = actor->LocalMatrix;
    QV_VECTOR x, y, z, along;
    GetMatrixRow0(&x, &local);
    GetMatrixRow1(&y, &local);
    QvVecScale(&along, &x, QvVecDot(&x, &y));
    y = QV_VECTOR{Sub(y.x, along.x), Sub(y.y, along.y), Sub(y.z, along.z)};
    QvVecNormalise(&y, &y);
    QvVecCross(&z, &x, &y);
    const std::uint32_t squares = QvVecNormalise(&z, &z);
    SetMatrixRow1(&y, &local);
    SetMatrixRow2(&z, &local);
    return squares;
}

// Searches depth first, a subtree before the next peer, and returns the first match. Only the low
// 12 bits of the stored id are compared: 0x5003 is found as 3, while a search id above 0xFFF
// matches nothing.
QV_ACTOR* QvFindActorById(QV_ACTOR* first, std::uint32_t id)
{
    for (QV_ACTOR* actor = first; actor; actor = actor->pNext) {
        if ((actor->uId & kIdMask) == id)
            return actor;
        if (QV_ACTOR* found = QvFindActorById(actor->pChild, id))
            return found;
    }
    return nullptr;
}

void QvSetActorDetail(QV_ACTOR* actor, int level)
{
    if (ReportIfNull(actor, "ERROR(QvSetActorDetail): Actor is NULL!", __LINE__))
        return;
    if (!HasModel(actor)) {
        QvTryBoolFailed("ERROR (QvSetActorDetail): The Actor is a DUMMY!", __LINE__, kSource);
        return;
    }
    auto* model = static_cast<QV_MODEL*>(actor->pModel);
    // Levels count from 0, so a model with 3 details accepts 0, 1 and 2. A refused level leaves
    // the current one in place.
    if (level >= model->uNumDetails) {
        QvTryBoolFailed(QvFormatString("ERROR (QvSetActorDetail): The Detail value (%d)is greater than MAX(%d)!", level,
                                       static_cast<int>(model->uNumDetails)),
                        __LINE__, kSource);
        return;
    }
    if (level < 0) {
        QvTryBoolFailed("ERROR (QvSetActorDetail): The Detail level is less than 0!", __LINE__, kSource);
        return;
    }
    model->uCurrentDetail = static_cast<std::uint8_t>(level);
}

// Returns the number of details, one more than the highest level that QvSetActorDetail accepts. An
// actor without a model gives -1 without a report.
int QVActorGetMaxDetail(QV_ACTOR* actor)
{
    if (ReportIfNull(actor, "ERROR (QVActorGetMaxDetail): Actor is NULL!", __LINE__) || !HasModel(actor))
        return -1;
    return static_cast<const QV_MODEL*>(actor->pModel)->uNumDetails;
}

int QvActorGetDetail(QV_ACTOR* actor)
{
    if (ReportIfNull(actor, "ERROR (QvActorGetDetail): Actor is NULL!", __LINE__))
        return -1;
    if (!HasModel(actor)) {
        QvTryBoolFailed("ERROR (QvActorGetDetail): Actor doesn't have a MODEL!", __LINE__, kSource);
        return -1;
    }
    return static_cast<const QV_MODEL*>(actor->pModel)->uCurrentDetail;
}

// Copies one model actor without its children and hangs it directly under the world root. A bad
// track block is reported, but the copy is still returned, outside any block.
QV_ACTOR* QvDuplicateActor(QV_ACTOR* actor, int trackBlock)
{
    if (ReportIfNull(actor, "Pointer to actor passsed is NULL!", __LINE__))
        return nullptr;
    if (actor->nType != QV_ACTOR_MODEL) {
        QvTryBoolFailed("Actor is NOT of type MODEL!", __LINE__, kSource);
        return nullptr;
    }
    QV_ACTOR* copy = QvCreateActor(nullptr);
    if (!copy)
        return nullptr;
    CopyUnder(copy, actor, gpWorldActor);
    // Under the world root the local matrix serves as the world matrix, so taking the source's
    // world matrix keeps the copy in the same place. That matrix must be up to date when this is
    // called.
    copy->LocalMatrix = actor->WorldMatrix;
    if (gpWorldActor) {
        copy->pNext = gpWorldActor->pChild;
        gpWorldActor->pChild = copy;
    }
    // The record copy brought the source's block and list link along. They are cleared before the
    // append, or the copy would point into the middle of the source's block list.
    copy->pNextInBlock = nullptr;
    copy->nTrackBlock = QV_TRACK_BLOCK_NONE;
    if (trackBlock == QV_TRACK_BLOCK_NONE) {
        QvTryBoolFailed("ERROR (QvDuplicateActor): Track Index is -1", __LINE__, kSource);
        return copy;
    }
    if (!QvAppendActorToTrackBlock(copy, trackBlock))
        QvTryBoolFailed(QvFormatString("ERROR (QvDuplicateActor): Track Index %d is not a track block", trackBlock),
                        __LINE__, kSource);
    return copy;
}

// The copy joins the end of the same parent's list and keeps the source's id, so QvFindActorById,
// searching from above, meets the source first.
QV_ACTOR* QvDuplicateActorSubtree(QV_ACTOR* actor)
{
    if (ReportIfNull(actor, "ERROR (QvDuplicateActorSubtree): Actor is NULL!", __LINE__))
        return nullptr;
    QV_ACTOR* copy = QvCreateActor(actor->pParent);
    if (!copy)
        return nullptr;
    CopyUnder(copy, actor, actor->pParent);
    QvDuplicateActorChildren(actor->pChild, copy);
    return copy;
}

void QvDuplicateActorChildren(QV_ACTOR* first, QV_ACTOR* newParent)
{
    for (QV_ACTOR* source = first; source; source = source->pNext) {
        QV_ACTOR* copy = QvCreateActor(newParent);
        // When the table is full, copying stops and the part already made stays linked under the
        // new parent; nothing is rolled back.
        if (!copy)
            return;
        CopyUnder(copy, source, newParent);
        QvDuplicateActorChildren(source->pChild, copy);
    }
}
