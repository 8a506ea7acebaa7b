/*
 * Draws the parts of a 3D frame: horizon, track blocks, scenery objects and cars, each as a chain
 * of material groups with one texture to a group. QvBeginFrameState must run before the object
 * pass, which reads the camera position and the two ground triangles left in gFrame.
 * QvRenderObjectPass walks the visible track blocks, uses those triangles to skip an object, draw
 * it coarsely or draw it in full, and puts near ones aside until all blocks are done. Before a
 * group is drawn, MaterialStep binds its texture and remembers it in gFrame, so code that binds a
 * texture elsewhere must keep gFrame.lastMaterial in step.
 */
#include "engine/3d/rendrobj.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/c3d.h"
#include "engine/3d/fog.h"
#include "engine/3d/light.h"
#include "engine/3d/mats.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/model.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/3d/tblk.h"
#include "engine/sys/debug.h"

#include <array>
#include <cstdlib>

QV_FRAME_STATE gFrame;

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_rendr";
constexpr HRESULT D3DERR_INVALIDRAMPTEXTURE = MAKE_DDHRESULT(791);
// A model centre of minus one on all three axes is a marker, not a position: it says the vertices
// are already in world coordinates.
constexpr std::int32_t kWorldSpaceCentre = -QV_FIXED_ONE;
// With 16 fraction bits this is 1,638,400,000, which still fits a signed 32-bit integer; 32768
// units would not.
constexpr std::int32_t kHorizonFar = 25000 * QV_FIXED_ONE;
// Detail level flag: the level's groups are drawn with back-face culling off.
constexpr std::uint8_t kLevelNoCull = 0x01;
// Detail level flag: the level is a flat quad that QvDrawObjectFacing turns to the camera.
constexpr std::uint8_t kLevelFacing = 0x04;

// The two texts GroupDraw can report. Each pass has its own pair, so a report tells which pass
// made the failing call.
struct PassMessages {
    const char* ramp;
    const char* param;
};
constexpr PassMessages kObjectMessages{"DrawObject:invalid ramp", "DrawObject:invalid PARAM"};
constexpr PassMessages kRecursiveMessages{"DrawObjectRecursive:invalid ramp", "DrawObjectRecursive:invalid PARAM"};
constexpr PassMessages kFacingMessages{"DrawObjectFacing:invalid ramp", "DrawObjectFacing:invalid PARAM"};
constexpr PassMessages kHorizonMessages{"Horizon:invalid ramp", "Horizon:invalid PARAM"};
constexpr PassMessages kTrackMessages{"Track:invalid ramp", "Track:invalid PARAM"};
constexpr PassMessages kCarMessages{"DrawCar:invalid ramp", "DrawCar:invalid PARAM"};
constexpr PassMessages kCarRecursiveMessages{"DrawCarRecursive:invalid ramp", "DrawCarRecursive:invalid PARAM"};
constexpr PassMessages kAllActorsMessages{"invalid ramp", "invalid PARAM"};

// Near objects put aside by LateOrDraw for the end of the object pass. Just the first
// gnLateObjects entries are valid, and the pointers are borrowed from the block lists.
std::array<QV_ACTOR*, QV_MAX_LATE_OBJECTS> LateObjectList;
// Result of the last block lookup for car tinting; a negative value means no block.
std::int32_t gnCarTintBlock = -1;
int gnLateObjects = 0;

bool IsWorldSpace(const QV_MODEL* model)
{
    return model && model->Centre.x == kWorldSpaceCentre && model->Centre.y == kWorldSpaceCentre &&
           model->Centre.z == kWorldSpaceCentre;
}

// Trusts pModel to be a model only if the actor's type says so. Callers take null to mean that the
// actor has nothing of its own to draw, though its children may.
QV_MODEL* ModelOf(const QV_ACTOR* actor)
{
    return actor->nType == QV_ACTOR_MODEL ? static_cast<QV_MODEL*>(actor->pModel) : nullptr;
}

// Null when the index lies outside the Detail array, and callers then skip the drawing. The model
// itself must not be null.
const QV_DETAIL_LEVEL* CurrentLevel(const QV_MODEL* model)
{
    if (model->uCurrentDetail >= QV_MAX_DETAIL_LEVELS)
        return nullptr;
    return &model->Detail[model->uCurrentDetail];
}

// Binds texture m, or none for -1, unless it is already bound. On hardware, the groups 5, 5, -1, 7
// bind texture 5 once, then clear texture and material, then bring material 0 back and bind
// texture 7.
void MaterialStep(QvRenderDevice& device, int m, bool force)
{
    if (m == gFrame.lastMaterial && !force)
        return;
    if (m == -1) {
        QvSetRenderMaterial(0);
        gFrame.materialCleared = 1;
        QvSetRenderTextureHandle(0);
    } else {
        const QV_TEXTURE* texture = QvGetTexture(m);
        if (!device.Facts().hardware) {
            // Without hardware each texture comes with a material of its own, so the material
            // changes along with the texture.
            QvSetRenderMaterial(QvTextureMaterialHandle(texture));
        } else if (gFrame.materialCleared) {
            // Hardware uses material 0 for all textures, so it needs sending again only after an
            // untextured group has cleared it.
            QvSetRenderMaterial(QvMaterialHandle(0));
            gFrame.materialCleared = 0;
        }
        QvSetRenderTextureHandle(QvTextureHandle(texture));
    }
    gFrame.lastMaterial = m;
}

void FogStep(const QV_DETAIL_LEVEL& level, D3DLVERTEX* vertices, std::uint32_t count, std::int32_t distance)
{
    // Fog is worked into the vertex data on the processor. D3DVT_VERTEX vertices are skipped
    // because they hold a normal where D3DLVERTEX holds its colours.
    if (QvIsFogEnabled() && level.nVertexKind != D3DVT_VERTEX)
        QvApplyFogToVertices(vertices, count, distance, gFrame.cameraPosition.x, gFrame.cameraPosition.y,
                             gFrame.cameraPosition.z);
}

// Replaces red, green and blue and keeps alpha: 0x80FFFFFF with Colour 10, 20, 30 becomes
// 0x800A141E. The vertices are changed in place before each draw, so actors that share a model
// still get their own colours.
void NightColours(const QV_ACTOR* actor, D3DLVERTEX* vertices, std::uint32_t count)
{
    const D3DCOLOR rgb = RGBA_MAKE(actor->Colour[0], actor->Colour[1], actor->Colour[2], 0);
    for (std::uint32_t i = 0; i < count; ++i)
        vertices[i].color = (vertices[i].color & 0xFF000000) | rgb;
}

void GroupDraw(QvRenderDevice& device, const QV_DETAIL_LEVEL& level, const D3DLVERTEX* vertices,
               std::uint32_t vertexCount, const QV_MATERIAL_GROUP& group, const PassMessages& messages)
{
    const HRESULT result = device.DrawIndexedPrimitive(
        D3DPT_TRIANGLELIST, static_cast<D3DVERTEXTYPE>(level.nVertexKind), vertices, vertexCount, group.pIndices,
        group.uNumIndices, D3DDP_DONOTUPDATEEXTENTS);
    if (result == D3DERR_INVALIDRAMPTEXTURE)
        QvTryBoolFailed(messages.ramp, __LINE__, kSource);
    else if (result == E_INVALIDARG)
        QvTryBoolFailed(messages.param, __LINE__, kSource);
}

void SetWorld(QvRenderDevice& device, const D3DMATRIX& world)
{
    device.SetTransform(D3DTRANSFORMSTATE_WORLD, world);
}

void SetIdentityWorld(QvRenderDevice& device)
{
    if (HRESULT result = device.SetTransform(D3DTRANSFORMSTATE_WORLD, kQvIdentityTransform); result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

// Whether the settings let the actor be seen in this viewport.
bool PassesVisibility(const QV_ACTOR* actor, int viewport)
{
    const QV_MODEL* model = ModelOf(actor);
    // World-space models need no draw flag; other actors need theirs set, or the setting that
    // draws all objects.
    const bool chosen = IsWorldSpace(model) || actor->uDrawFlag || QvGetDrawAllObjects();
    // Each viewport has one bit in the mask: a mask of binary 10 shows the actor in viewport 1 but
    // not in viewport 0.
    return chosen && actor->uDetailClass <= QvGetObjectDetailLimit() && ((actor->uDrawMask >> viewport) & 1);
}

void DrawModel(QvRenderDevice& device, QV_ACTOR* actor, const PassMessages& messages)
{
    QV_MODEL* model = ModelOf(actor);
    const QV_DETAIL_LEVEL* level = CurrentLevel(model);
    if (!level)
        return;
    const bool world = IsWorldSpace(model);
    // The vertices of a world-space model already contain its position, so applying the actor's
    // matrix as well would move it a second time.
    if (world)
        SetIdentityWorld(device);
    else
        SetWorld(device, actor->FloatWorldMatrix);
    const bool noCull = (level->uFlags & kLevelNoCull) != 0;
    if (noCull)
        QvSetCullMode(D3DCULL_NONE);
    for (QV_MATERIAL_GROUP* group = level->pFirstGroup; group; group = group->pNext) {
        MaterialStep(device, group->nTexture, false);
        // One distance is used for the whole object. A world-space model passes 0, as the track
        // pass does, since its actor's distance says nothing about where its vertices lie.
        FogStep(*level, group->pVertices, group->uNumVertices, world ? 0 : gFrame.objectDistance);
        if (gboNightTrack && !world)
            NightColours(actor, group->pVertices, group->uNumVertices);
        GroupDraw(device, *level, group->pVertices, group->uNumVertices, *group, messages);
    }
    // Later models count on the configured cull mode, so it must come back before the next one is
    // drawn.
    if (noCull)
        QvSetCullMode(static_cast<DWORD>(d3d->RenderStates.nCullMode));
}

bool Drawable(const QV_ACTOR* actor)
{
    // The horizon is kept out of the ordinary object walk because QvDrawHorizon draws it with a
    // farther far plane.
    return ModelOf(actor) && actor != gpHorizonActor;
}

// The car counterpart of DrawModel: it leaves culling and night colours alone and assumes that the
// caller has checked the draw mask and the model.
void DrawLevelGroups(QvRenderDevice& device, QV_ACTOR* actor, const PassMessages& messages)
{
    QV_MODEL* model = ModelOf(actor);
    const QV_DETAIL_LEVEL* level = CurrentLevel(model);
    if (!level)
        return;
    SetWorld(device, actor->FloatWorldMatrix);
    for (QV_MATERIAL_GROUP* group = level->pFirstGroup; group; group = group->pNext) {
        MaterialStep(device, group->nTexture, false);
        FogStep(*level, group->pVertices, group->uNumVertices, gFrame.objectDistance);
        GroupDraw(device, *level, group->pVertices, group->uNumVertices, *group, messages);
    }
}

std::int32_t GroundDistance(std::int32_t dx, std::int32_t dz)
{
    const auto square = [](std::int32_t a) {
        // The product of two 16.16 numbers needs 64 bits before the shift brings it back to 16.16:
        // 3.0 is 196608, its square shifted by 16 is 589824, which is 9.0.
        return static_cast<std::uint32_t>((static_cast<std::int64_t>(a) * a) >> 16);
    };
    return static_cast<std::int32_t>(QvFixedSqrt(square(dx) + square(dz)));
}

std::int32_t GroundDistanceTo(const QV_VECTOR& from, const QV_ACTOR* actor)
{
    return GroundDistance(actor->WorldMatrix.m[3][0] - from.x, actor->WorldMatrix.m[3][2] - from.z);
}

// Builds a ground triangle with its tip at the camera and a far side twice as wide as the
// distance, a 90 degree view. With the camera at (0, 0), forward (0, 1) and distance 100, the
// corners are (0, 0), (-100, 100) and (100, 100). QvPointInTriangle relies on this corner order.
void SetViewTriangle(std::int32_t triangle[3][2], std::int32_t distance)
{
    const QV_VECTOR& a = gFrame.cameraPosition;
    const QV_VECTOR& f = gFrame.forward;
    const std::int32_t aheadX = QvFixedMul(distance, f.x);
    const std::int32_t aheadZ = QvFixedMul(distance, f.z);
    const std::int32_t acrossX = QvFixedMul(distance, f.z);
    const std::int32_t acrossZ = QvFixedMul(distance, -f.x);
    triangle[0][0] = a.x;
    triangle[0][1] = a.z;
    triangle[1][0] = a.x + aheadX - acrossX;
    triangle[1][1] = a.z + aheadZ - acrossZ;
    triangle[2][0] = a.x + aheadX + acrossX;
    triangle[2][1] = a.z + aheadZ + acrossZ;
}

void DrawChosen(QV_ACTOR* actor, int viewport)
{
    // The cast skips the type check of ModelOf, so callers must pass an actor whose pModel is a
    // non-null model. They must also set uCurrentDetail first, as it selects both the level and
    // the way it is drawn.
    const QV_DETAIL_LEVEL* level = CurrentLevel(static_cast<QV_MODEL*>(actor->pModel));
    if (level && (level->uFlags & kLevelFacing))
        QvDrawObjectFacing(actor, &gFrame.side, viewport);
    else
        DrawObject(actor, viewport);
}

void LateOrDraw(QV_ACTOR* actor, int viewport)
{
    // Near objects wait until the blocks are drawn. When the list is full the object is drawn at
    // once instead, so it is not lost.
    if (gFrame.objectDistance < QvGetSortedObjectDistance() && gnLateObjects < QV_MAX_LATE_OBJECTS) {
        LateObjectList[gnLateObjects++] = actor;
        return;
    }
    static_cast<QV_MODEL*>(actor->pModel)->uCurrentDetail = 0;
    DrawChosen(actor, viewport);
}

void DrawCarNode(QvRenderDevice& device, QV_ACTOR* node, int viewport, const PassMessages& messages)
{
    // A node masked out of this viewport takes its children with it.
    if (!((node->uDrawMask >> viewport) & 1))
        return;
    const QV_RENDER_FACTS& facts = device.Facts();
    // The reflection layer is left out where the device has no alpha textures and the display mode
    // index is 0. Its children are still visited below.
    const bool hiddenLayer =
        (node->uId & 0xFFF) == QV_REFLECTION_ACTOR_ID && !facts.alphaTextures && facts.displayModeIndex == 0;
    if (ModelOf(node) && !hiddenLayer)
        DrawLevelGroups(device, node, messages);
    if (node->pChild)
        DrawCarRecursive(node->pChild, viewport);
}

// Devices on which objects are drawn with nearest filtering and cars with the default.
bool NearestFilterForObjects(const QV_RENDER_FACTS& facts)
{
    const int c = facts.hardwareClass;
    return c == 0 || c == 2 || c == 3 || c == 4 || facts.zBufferlessHSR;
}

std::int32_t PointInTriangleOffset(std::int32_t v)
{
    // Scales offsets down by 100 so that their products fit in fixed point: 1000 by 1000 units
    // becomes 10 by 10, giving 100, while 1,000,000 is too large for 16 integer bits. The caller
    // looks only at a sign, which the scaling keeps.
    return QvFixedDiv(v, 100 * QV_FIXED_ONE);
}

} // namespace

// Takes the position from row 3 of the camera's matrix and the heading from row 2. The camera must
// not be null.
void QvBeginFrameState(QV_ACTOR* camera)
{
    gFrame.camera = camera;
    gFrame.objectDistance = 0;
    gFrame.cameraPosition = {camera->WorldMatrix.m[3][0], camera->WorldMatrix.m[3][1], camera->WorldMatrix.m[3][2]};
    const QV_VECTOR ground{camera->WorldMatrix.m[2][0], 0, camera->WorldMatrix.m[2][2]};
    gFrame.forward = {0, 0, 0};
    // A camera that looks straight up or down has no heading on the ground. Forward then stays
    // zero, and both triangles shrink to the camera's own point.
    if (ground.x != 0 || ground.z != 0)
        QvVecNormalise(&gFrame.forward, &ground);
    // Forward turned by a quarter in the ground plane: (0, 0, 1) gives (1, 0, 0).
    gFrame.side = {gFrame.forward.z, 0, -gFrame.forward.x};
    // Both calls read the position and forward set above, so they must come last. The inner
    // triangle decides whether an object is drawn at all, the outer one whether it gets full
    // detail.
    SetViewTriangle(gFrame.inner, gnObjectClipDistance);
    SetViewTriangle(gFrame.outer, gnFullDetailDistance);
}

void DrawObject(QV_ACTOR* actor, int viewport)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!actor || !device)
        return;
    // A hidden actor loses just its own model here; its children are still walked.
    // DrawObjectRecursive differs: there a hidden actor hides its whole subtree.
    if (actor->nType == QV_ACTOR_MODEL && Drawable(actor) && PassesVisibility(actor, viewport))
        DrawModel(*device, actor, kObjectMessages);
    if (actor->pChild)
        DrawObjectRecursive(actor->pChild, viewport);
}

void DrawObjectRecursive(QV_ACTOR* first, int viewport)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    for (QV_ACTOR* actor = first; actor; actor = actor->pNext) {
        // Skips the children too, so hiding one node hides everything below it.
        if (!PassesVisibility(actor, viewport))
            continue;
        if (Drawable(actor))
            DrawModel(*device, actor, kRecursiveMessages);
        if (actor->pChild)
            DrawObjectRecursive(actor->pChild, viewport);
    }
}

void QvDrawObjectFacing(QV_ACTOR* actor, const QV_VECTOR* side, int)
{
    QvRenderDevice* device = QvGetRenderDevice();
    QV_MODEL* model = actor ? static_cast<QV_MODEL*>(actor->pModel) : nullptr;
    if (!model) {
        QvTryBoolFailed("QvDrawObjectFacing: theoretically shouldn't reach here!", __LINE__, kSource);
        return;
    }
    if (!device || !(actor->uDrawFlag || QvGetDrawAllObjects()) || actor->uDetailClass > QvGetObjectDetailLimit())
        return;
    const QV_DETAIL_LEVEL* level = CurrentLevel(model);
    // The quad is turned from the first group's four corners; a group of any other size is no
    // quad and is not drawn from them.
    if (!level || !level->pFirstGroup || level->pFirstGroup->uNumVertices != 4)
        return;
    // The turned corners go into a local copy, which leaves the model's vertices fit for the next
    // camera direction.
    std::array<D3DLVERTEX, 4> quad;
    for (int i = 0; i < 4; ++i) {
        quad[i] = level->pFirstGroup->pVertices[i];
        // The quad's width is read from z alone and laid out along the side vector, while y stays.
        // With side (1, 0, 0), a corner at z 1.5 moves to x -1.5 and z 0.
        const auto z = static_cast<std::int32_t>(quad[i].z * 65536.0f);
        quad[i].x = static_cast<float>(QvFixedMul(z, -side->x) / 65536.0);
        quad[i].z = static_cast<float>(QvFixedMul(z, -side->z) / 65536.0);
    }
    // Keeps the position row of the actor's matrix but replaces its rotation with plain scale;
    // otherwise the actor's own rotation would turn the quad away from the camera again.
    D3DMATRIX world = actor->FloatWorldMatrix;
    world._11 = static_cast<float>(actor->Scale[0] / 65536.0);
    world._12 = world._13 = 0.0f;
    world._22 = static_cast<float>(actor->Scale[1] / 65536.0);
    world._21 = world._23 = 0.0f;
    world._33 = static_cast<float>(actor->Scale[2] / 65536.0);
    world._31 = world._32 = 0.0f;
    SetWorld(*device, world);
    for (QV_MATERIAL_GROUP* group = level->pFirstGroup; group; group = group->pNext) {
        // Further groups draw the same four turned corners with their own texture and indices, so
        // they too must have exactly four vertices.
        if (group->uNumVertices != 4)
            continue;
        MaterialStep(*device, group->nTexture, false);
        FogStep(*level, quad.data(), 4, gFrame.objectDistance);
        if (gboNightTrack)
            NightColours(actor, quad.data(), 4);
        GroupDraw(*device, *level, quad.data(), 4, *group, kFacingMessages);
    }
}

void QvDrawHorizon(QV_ACTOR* horizon, int)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device || !horizon)
        return;
    const std::int32_t saved = device->FarPlane();
    // The horizon lies beyond the normal far plane and would be clipped. The early return comes
    // before this change, so each path that moves the plane also restores it.
    device->SetFarPlane(kHorizonFar);
    QV_MODEL* model = static_cast<QV_MODEL*>(horizon->pModel);
    const QV_DETAIL_LEVEL* level = model ? CurrentLevel(model) : nullptr;
    if (level) {
        SetWorld(*device, horizon->FloatWorldMatrix);
        for (QV_MATERIAL_GROUP* group = level->pFirstGroup; group; group = group->pNext) {
            MaterialStep(*device, group->nTexture, false);
            FogStep(*level, group->pVertices, group->uNumVertices, QvGetFogMode());
            GroupDraw(*device, *level, group->pVertices, group->uNumVertices, *group, kHorizonMessages);
        }
    }
    device->SetFarPlane(saved);
}

// Makes the car's reflection move with the camera by recomputing the texture coordinates of the
// level's first group. They are written into the model's vertices, so this must run just before
// the layer is drawn.
void QvSetReflectionTexCoords(QV_ACTOR* actor)
{
    const QV_MODEL* model = ModelOf(actor);
    const QV_DETAIL_LEVEL* level = model ? CurrentLevel(model) : nullptr;
    if (!level || !level->pFirstGroup || !gFrame.camera)
        return;
    QV_MATRIX inverse;
    QV_MATRIX m;
    QvInvertMatrix(&inverse, &gFrame.camera->WorldMatrix);
    // Joins the actor's matrix with the inverse of the camera's, so one transform takes a
    // direction from the car's space to the camera's.
    MatrixMultiply(&m, &actor->WorldMatrix, &inverse);
    QV_MATERIAL_GROUP* group = level->pFirstGroup;
    for (std::uint32_t i = 0; i < group->uNumVertices; ++i) {
        D3DLVERTEX& v = group->pVertices[i];
        const QV_VECTOR away{static_cast<std::int32_t>(-v.x * 65536.0f), static_cast<std::int32_t>(-v.y * 65536.0f),
                             static_cast<std::int32_t>(-v.z * 65536.0f)};
        QV_VECTOR d{0, 0, 0};
        // A vertex at the model's origin has no direction to normalise, so its direction stays
        // zero.
        if (away.x != 0 || away.y != 0 || away.z != 0)
            QvVecNormalise(&d, &away);
        QV_VECTOR t;
        MatrixTransformPoint(&t, &d, &m);
        // Maps the range -1 to 1 onto 0 to 1: a transformed x of -1.0 gives 0, 0 gives 0.5 and 1.0
        // gives 1.
        v.tu = static_cast<float>(t.x / 65536.0 / 2.0 + 0.5);
        v.tv = static_cast<float>(t.y / 65536.0 / 2.0 + 0.5);
    }
}

void DrawCar(QV_ACTOR* actor, int viewport)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device || !actor)
        return;
    // The mask test covers only the car's own model; the children are visited anyway and are
    // tested against their own masks.
    if (ModelOf(actor) && ((actor->uDrawMask >> viewport) & 1))
        DrawLevelGroups(*device, actor, kCarMessages);
    if (actor->pChild)
        DrawCarRecursive(actor->pChild, viewport);
}

void DrawCarRecursive(QV_ACTOR* first, int viewport)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    for (QV_ACTOR* node = first; node;) {
        DrawCarNode(*device, node, viewport, kCarRecursiveMessages);
        QV_ACTOR* next = node->pNext;
        // Looks one sibling ahead, so that a reflection layer is drawn with blending straight
        // after the node it follows.
        if (next && (next->uId & 0xFFF) == QV_REFLECTION_ACTOR_ID) {
            const QV_RENDER_FACTS& facts = device->Facts();
            if (facts.hardwareClass != 0 && facts.alphaTextures)
                QvSetTextureBlendMode(3);
            else
                QvSetAlphaBlending(1);
            QvSetReflectionTexCoords(next);
            DrawCarNode(*device, next, viewport, kCarRecursiveMessages);
            QvSetAlphaBlending(0);
            // The layer has just been drawn; stepping past it keeps the loop from drawing it again
            // without blending.
            next = next->pNext;
        }
        node = next;
    }
}

// A quick bounding box test comes first, then a side test for each edge. Points exactly on an edge
// count as inside. The corners must be in the order SetViewTriangle gives them, since the reverse
// order flips the signs and rejects points inside.
int QvPointInTriangle(const std::int32_t point[2], const std::int32_t triangle[3][2])
{
    for (int axis = 0; axis < 2; ++axis) {
        const std::int32_t p = point[axis];
        if (p < triangle[0][axis] && p < triangle[1][axis] && p < triangle[2][axis])
            return 0;
        if (p > triangle[0][axis] && p > triangle[1][axis] && p > triangle[2][axis])
            return 0;
    }
    for (int k = 0; k < 3; ++k) {
        const std::int32_t* from = triangle[k];
        const std::int32_t* to = triangle[(k + 1) % 3];
        const std::int32_t ex = PointInTriangleOffset(to[0] - from[0]);
        const std::int32_t ez = PointInTriangleOffset(to[1] - from[1]);
        const std::int32_t dx = PointInTriangleOffset(point[0] - from[0]);
        const std::int32_t dz = PointInTriangleOffset(point[1] - from[1]);
        // The sign tells the side of the edge. For the edge from (0, 0) to (-100, 100) and the
        // point (0, 50), the scaled values give 0 * 1 - 0.5 * -1 = 0.5, so the point is on the
        // inner side.
        if (QvFixedMul(dx, ez) - QvFixedMul(dz, ex) < 0)
            return 0;
    }
    return 1;
}

// Makes one bubble pass that moves nearer actors towards the end of the block's list. Distances
// 10, 30, 20 become 30, 20, 10, but 10, 20, 30 become 20, 30, 10 and need another call. The new
// order stays in the block, so repeated calls carry on from it.
void QvSortBlockActorsByDistance(QV_VECTOR camera, int visibleIndex)
{
    const int index = gnVisibleTrackBlocks[visibleIndex];
    if (index < 0 || static_cast<std::uint32_t>(index) >= guNumTrackBlocks)
        return;
    QV_TRACK_BLOCK& block = gTrackBlocks[index];
    // Holding the address of the link rather than the actor lets the head of the list be swapped
    // in the same way as any later pair.
    QV_ACTOR** link = &block.pFirstActor;
    while (*link && (*link)->pNextInBlock) {
        QV_ACTOR* a = *link;
        QV_ACTOR* b = a->pNextInBlock;
        // The strict comparison leaves actors at equal distance in their present order.
        if (GroundDistanceTo(camera, a) < GroundDistanceTo(camera, b)) {
            a->pNextInBlock = b->pNextInBlock;
            b->pNextInBlock = a;
            *link = b;
            // When the pair was at the end, the block's tail pointer has to follow the swap.
            if (block.pLastActor == b)
                block.pLastActor = a;
            link = &b->pNextInBlock;
        } else {
            link = &a->pNextInBlock;
        }
    }
}

// Draws actors straight from the actor table, without the track blocks, the visibility settings or
// fog, except that facing quads go through QvDrawObjectFacing and its own tests.
void QvDrawAllActors(QV_VECTOR side)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    QvSetAlphaBlending(0);
    std::uint32_t seen = 0;
    // The table may have gaps, so occupied slots are counted: three actors in slots 0, 4 and 9 end
    // the loop after slot 9.
    for (int slot = 0; slot < MAXACTORS && seen < guNumActors; ++slot) {
        QV_ACTOR* actor = gpActors[slot];
        if (!actor)
            continue;
        ++seen;
        QV_MODEL* model = ModelOf(actor);
        const QV_DETAIL_LEVEL* level = model ? CurrentLevel(model) : nullptr;
        if (!level)
            continue;
        if (level->uFlags & kLevelFacing) {
            QvDrawObjectFacing(actor, &side, 0);
            continue;
        }
        SetWorld(*device, actor->FloatWorldMatrix);
        const bool noCull = (level->uFlags & kLevelNoCull) != 0;
        if (noCull)
            QvSetCullMode(D3DCULL_NONE);
        for (QV_MATERIAL_GROUP* group = level->pFirstGroup; group; group = group->pNext) {
            // Forced, so each group's texture is bound whatever gFrame remembers from an earlier
            // pass.
            MaterialStep(*device, group->nTexture, true);
            GroupDraw(*device, *level, group->pVertices, group->uNumVertices, *group, kAllActorsMessages);
        }
        if (noCull)
            QvSetCullMode(static_cast<DWORD>(d3d->RenderStates.nCullMode));
    }
}

// Sets no world transform of its own, so the blocks are drawn with whichever one is current at the
// call.
void QvRenderTrackPass()
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    for (std::uint32_t i = 0; i < guNumVisibleTrackBlocks && i < MAXTRACKBLOCKS; ++i) {
        const int index = gnVisibleTrackBlocks[i];
        if (index < 0 || static_cast<std::uint32_t>(index) >= guNumTrackBlocks) {
            QvTryBoolFailed(QvFormatString("(3dinit) model is not a track block (%d) (%d)\n", index,
                                           static_cast<int>(guNumTrackBlocks)),
                            __LINE__, kSource);
            continue;
        }
        const QV_TRACK_BLOCK& block = gTrackBlocks[index];
        const QV_DETAIL_LEVEL* level = block.pModel ? CurrentLevel(block.pModel) : nullptr;
        // Blocks with a clip code of 2 or more are not drawn; DrawBlockActor applies the same
        // limit to their objects.
        if (!level || block.nClipCode >= 2)
            continue;
        for (QV_MATERIAL_GROUP* group = level->pFirstGroup; group; group = group->pNext) {
            MaterialStep(*device, group->nTexture, false);
            FogStep(*level, group->pVertices, group->uNumVertices, 0);
            GroupDraw(*device, *level, group->pVertices, group->uNumVertices, *group, kTrackMessages);
        }
    }
}

namespace {

// The colour of the track vertex nearest the car in the ground plane, if any lies within the
// starting offset.
bool NearestTrackColour(const QV_MODEL& track, const QV_ACTOR* car, D3DCOLOR* colour)
{
    const std::int32_t carX = car->WorldMatrix.m[3][0];
    const std::int32_t carZ = car->WorldMatrix.m[3][2];
    const QV_VECTOR start{500 * QV_FIXED_ONE, 500 * QV_FIXED_ONE, 500 * QV_FIXED_ONE};
    // The search starts from the length of (500, 500, 500), about 866 units, so a vertex farther
    // away than that never supplies the colour.
    std::uint32_t best = QvVecLength(&start);
    bool found = false;
    // The search reads level 0 whatever level the block is drawn with, and compares x and z only.
    for (const QV_MATERIAL_GROUP* group = track.Detail[0].pFirstGroup; group; group = group->pNext) {
        for (std::uint32_t i = 0; i < group->uNumVertices; ++i) {
            const D3DLVERTEX& v = group->pVertices[i];
            const QV_VECTOR offset{static_cast<std::int32_t>(v.x * 65536.0f) - carX, 0,
                                   static_cast<std::int32_t>(v.z * 65536.0f) - carZ};
            const std::uint32_t length = QvVecLength(&offset);
            if (length < best) {
                best = length;
                *colour = v.color;
                found = true;
            }
        }
    }
    return found;
}

void TintCarFromTrack(const QV_RENDER_FACTS& facts, QV_ACTOR* actor)
{
    // If both car pointers are the same, any actor that reaches this step qualifies.
    const bool ours = actor == gFrame.car || actor == gFrame.car2 || gFrame.car == gFrame.car2;
    if (!gboDaylightCarLoaded || gboNightTrack || !ours)
        return;
    const QV_VECTOR at{actor->WorldMatrix.m[3][0], actor->WorldMatrix.m[3][1], actor->WorldMatrix.m[3][2]};
    gnCarTintBlock = QvFindTrackBlockForPoint(&at);
    // The block index is stored before this test, so it is updated on devices without hardware as
    // well, although they get no tint.
    if (gnCarTintBlock < 0 || static_cast<std::uint32_t>(gnCarTintBlock) >= guNumTrackBlocks || !facts.hardware)
        return;
    const QV_MODEL* track = gTrackBlocks[gnCarTintBlock].pModel;
    D3DCOLOR colour = 0;
    if (track && NearestTrackColour(*track, actor, &colour))
        QvTintModels(gFrame.car2, colour & 0xFFFFFF);
}

// Wraps DrawCar in temporary device states. Each state changed before the call is put back after
// it under the same condition, so the two halves must be edited together.
void DrawCarStep(QvRenderDevice& device, QV_ACTOR* actor, int viewport)
{
    const QV_RENDER_FACTS& facts = device.Facts();
    const bool secondCar = facts.hardwareClass == 2 && actor == gFrame.car2;
    // While the two car pointers differ, a car that is neither of them is drawn blended.
    const bool blended = !secondCar && actor != gFrame.car && actor != gFrame.car2 && gFrame.car != gFrame.car2;
    if (secondCar)
        device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0);
    else if (blended)
        QvSetAlphaBlending(1);
    TintCarFromTrack(facts, actor);
    // DrawBlockActor has switched to nearest filtering by now; the car gets the configured filter,
    // and nearest returns for the objects after it.
    const bool nearest = NearestFilterForObjects(facts);
    if (nearest)
        QvSetTextureFilter(static_cast<DWORD>(d3d->RenderStates.nTextureFilter));
    DrawCar(actor, viewport);
    if (nearest)
        QvSetTextureFilter(D3DFILTER_NEAREST);
    if (secondCar)
        device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
    else if (blended)
        QvSetAlphaBlending(0);
}

void DrawBlockActor(QvRenderDevice& device, QV_ACTOR* actor, const QV_TRACK_BLOCK& block, int viewport)
{
    const QV_RENDER_FACTS& facts = device.Facts();
    const bool nearest = NearestFilterForObjects(facts);
    if (nearest)
        QvSetTextureFilter(D3DFILTER_NEAREST);
    // Must be set before any drawing below, because the fog step and LateOrDraw both read it.
    gFrame.objectDistance = GroundDistanceTo(gFrame.cameraPosition, actor);
    const std::int32_t p[2] = {actor->WorldMatrix.m[3][0], actor->WorldMatrix.m[3][2]};
    QV_MODEL* model = static_cast<QV_MODEL*>(actor->pModel);
    // An actor without a model of its own is handled as a car, whose parts hang below it as
    // children.
    if (!model) {
        DrawCarStep(device, actor, viewport);
        return;
    }
    // The actor's matrix does not give the position of such a model, so the triangle tests are
    // skipped and it is drawn in full detail.
    if (IsWorldSpace(model)) {
        model->uCurrentDetail = 0;
        DrawObject(actor, viewport);
        return;
    }
    if (QvPointInTriangle(p, gFrame.inner) && block.nClipCode < 2) {
        // These are the devices for which QvRenderObjectPass sorts each block, so here the drawing
        // order, farther objects first, does the work of depth writes.
        const bool zWriteOff = facts.hardwareClass == 2 || !facts.hardware;
        if (zWriteOff)
            QvSetZWriteEnable(0);
        if (!QvPointInTriangle(p, gFrame.outer)) {
            // Between the two triangles the second level is enough: a model with three levels uses
            // level 1, one with a single level uses 0.
            model->uCurrentDetail = model->uNumDetails > 1 ? 1 : 0;
            device.SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0);
            DrawChosen(actor, viewport);
            device.SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE,
                                  static_cast<DWORD>(d3d->RenderStates.nTexturePerspective));
        } else {
            LateOrDraw(actor, viewport);
        }
        if (zWriteOff)
            QvSetZWriteEnable(1);
        return;
    }
    // The centre can lie outside while part of the object is in view, so the point is moved
    // forward by the bounding radius. With a radius of 20, an object 5 units behind the camera is
    // tested 15 units ahead and is still drawn.
    const std::int32_t pushed[2] = {p[0] + QvFixedMul(gFrame.forward.x, model->nBoundingRadius),
                                    p[1] + QvFixedMul(gFrame.forward.z, model->nBoundingRadius)};
    if (QvPointInTriangle(pushed, gFrame.outer))
        LateOrDraw(actor, viewport);
}

} // namespace

// Draws the objects of the visible blocks, then those put aside. It needs the triangles of
// QvBeginFrameState and a current list of visible blocks.
void QvRenderObjectPass(int viewport)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    const QV_RENDER_FACTS& facts = device->Facts();
    gnLateObjects = 0;
    for (std::uint32_t i = 0; i < guNumVisibleTrackBlocks && i < MAXTRACKBLOCKS; ++i) {
        const int index = gnVisibleTrackBlocks[i];
        if (index < 0 || static_cast<std::uint32_t>(index) >= guNumTrackBlocks)
            continue;
        // Sorting comes before the walk because it relinks the very list that the loop below
        // follows.
        if (facts.hardwareClass == 2 || !facts.hardware)
            QvSortBlockActorsByDistance(gFrame.cameraPosition, static_cast<int>(i));
        const QV_TRACK_BLOCK& block = gTrackBlocks[index];
        for (QV_ACTOR* actor = block.pFirstActor; actor; actor = actor->pNextInBlock)
            DrawBlockActor(*device, actor, block, viewport);
    }
    // Coming after all blocks, the near objects can blend over a scene that is already drawn.
    for (int i = 0; i < gnLateObjects; ++i) {
        if (QvGetBlendSortedObjects())
            QvSetAlphaBlending(1);
        // Replaces the distance left by the last block actor, so fog treats each of these objects
        // as one unit away.
        gFrame.objectDistance = QV_FIXED_ONE;
        // The detail level belongs to the model, not the actor, so another actor with the same
        // model may have set it to 1 since this one was put aside.
        static_cast<QV_MODEL*>(LateObjectList[i]->pModel)->uCurrentDetail = 0;
        DrawChosen(LateObjectList[i], viewport);
        if (QvGetBlendSortedObjects())
            QvSetAlphaBlending(0);
    }
    gnLateObjects = 0;
    const bool nearest = NearestFilterForObjects(facts);
    // DrawBlockActor leaves nearest filtering on, so the configured filter is restored for
    // whatever is drawn next.
    if (nearest)
        QvSetTextureFilter(static_cast<DWORD>(d3d->RenderStates.nTextureFilter));
}
