/*
 * Queues flat lists of coloured triangles in fixed-size pools and draws them untextured through
 * the render device. World triangles become lit vertices as soon as they are queued, while actor
 * triangles stay in the actor's own space until the draw pass puts them through its world matrix.
 * Each pool has its own draw function, which empties it afterwards whether or not there was a
 * device to draw with. Set-up must come before any queueing; it zeroes the counters and registers
 * the destructor.
 */
#include "engine/3d/tri.h"

#include "engine/3d/matrixop.h"
#include "engine/3d/mats.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

#include <array>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_tri";
// The material made at set-up, which the drawing itself does not use.
constexpr std::uint8_t kMaterialDiffuse[4] = {100, 100, 100, 255};
constexpr std::uint8_t kMaterialAmbient[4] = {64, 64, 64, 255};
constexpr std::uint8_t kMaterialSpecular[3] = {250, 250, 250};

// Points are in the actor's local space, already mirrored if that was asked for; one colour serves
// all three corners.
struct ActorTriangle {
    QV_VECTOR points[3];
    std::uint8_t colour[4];
};

std::array<D3DLVERTEX, QV_MAX_WORLD_TRIANGLE_VERTICES> gWorldVertices;
int gnWorldVertices = 0;
std::array<ActorTriangle, QV_MAX_ACTOR_TRIANGLES> gActorTriangles;
// Runs parallel to gActorTriangles: entry i is the actor of triangle i. The pointers are not owned
// and are followed at draw time, so an actor must outlive its queued triangles.
std::array<QV_ACTOR*, QV_MAX_ACTOR_TRIANGLES> gTriangleActors;
int gnActorTriangles = 0;
// Holds three vertices per actor triangle, so a full actor pool fits exactly as long as the count
// starts at zero.
std::array<D3DLVERTEX, QV_MAX_ACTOR_TRIANGLES * 3> gConvertedVertices;
int gnConvertedVertices = 0;
int gboTrianglesInitialised = 0;

// Converts 16.16 fixed point to float, so 98304 becomes 1.5. The colour must have four bytes, in
// the order red, green, blue, alpha.
D3DLVERTEX LitVertex(const QV_VECTOR& p, const std::uint8_t* colour)
{
    D3DLVERTEX v{};
    v.x = static_cast<float>(p.x / 65536.0);
    v.y = static_cast<float>(p.y / 65536.0);
    v.z = static_cast<float>(p.z / 65536.0);
    v.color = RGBA_MAKE(colour[0], colour[1], colour[2], colour[3]);
    // Black specular adds no highlight; its alpha byte is Direct3D's vertex fog factor, where 255
    // means no fog.
    v.specular = 0xFF000000;
    return v;
}

void DrawPool(QvRenderDevice& device, const D3DLVERTEX* vertices, int count)
{
    // D3DVT_LVERTEX vertices are lit but not transformed, so the device still applies its own
    // transforms to them.
    const HRESULT result =
        device.DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, vertices, count, D3DDP_DONOTUPDATEEXTENTS);
    if (result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

} // namespace

int QvInitialiseTriangles()
{
    if (gboTrianglesInitialised)
        QvTryBoolFailed("QvInitialiseTriangles(): Already initialised!", __LINE__, kSource);
    QV_MATERIAL* material = nullptr;
    QvCreateMaterial(&material, nullptr, 0, kMaterialDiffuse, kMaterialAmbient, kMaterialSpecular, 20.0f, 16);
    gnWorldVertices = 0;
    gnActorTriangles = 0;
    gnConvertedVertices = 0;
    gboTrianglesInitialised = 1;
    return QvAddDestructor(QvTriangleDestructor, "QvTriangleDestructor");
}

void QvDrawTriangle(const QV_VECTOR* a, const QV_VECTOR* b, const QV_VECTOR* c, const std::uint8_t* colourA,
                    const std::uint8_t* colourB, const std::uint8_t* colourC)
{
    if (!gboTrianglesInitialised)
        QvTryBoolFailed("QvDrawTriangle(): Not initialised!", __LINE__, kSource);
    if (!a || !b || !c) {
        QvTryBoolFailed("QvDrawTriangle(): One of the vectors passed is NULL!", __LINE__, kSource);
        return;
    }
    // A triangle goes in whole or is silently dropped, which keeps the count a multiple of three,
    // as the triangle list needs.
    if (gnWorldVertices + 3 > QV_MAX_WORLD_TRIANGLE_VERTICES)
        return;
    gWorldVertices[gnWorldVertices++] = LitVertex(*a, colourA);
    gWorldVertices[gnWorldVertices++] = LitVertex(*b, colourB);
    gWorldVertices[gnWorldVertices++] = LitVertex(*c, colourC);
}

void QvDrawActorTriangle(QV_ACTOR* actor, const QV_VECTOR* a, const QV_VECTOR* b, const QV_VECTOR* c,
                         const std::uint8_t* colour, int mirror)
{
    if (!gboTrianglesInitialised)
        QvTryBoolFailed("QvDrawTriangle(): Not initialised!", __LINE__, kSource);
    if (!a || !b || !c) {
        QvTryBoolFailed("QvDrawTriangle(): One of the vectors passed is NULL!", __LINE__, kSource);
        return;
    }
    if (!actor) {
        QvTryBoolFailed("QvDrawActorTriangle(): Pointer to actor is NULL!", __LINE__, kSource);
        return;
    }
    if (gnActorTriangles >= QV_MAX_ACTOR_TRIANGLES)
        return;
    ActorTriangle& t = gActorTriangles[gnActorTriangles];
    if (mirror) {
        // Mirrored across the actor's x-y plane; b and c change places to keep the winding.
        t.points[0] = {a->x, a->y, -a->z};
        t.points[1] = {c->x, c->y, -c->z};
        t.points[2] = {b->x, b->y, -b->z};
    } else {
        t.points[0] = *a;
        t.points[1] = *b;
        t.points[2] = *c;
    }
    for (int i = 0; i < 4; ++i)
        t.colour[i] = colour[i];
    gTriangleActors[gnActorTriangles] = actor;
    ++gnActorTriangles;
}

void QvProcessTriangles(void*)
{
    if (gnActorTriangles == 0 && gnConvertedVertices == 0)
        return;
    for (int i = 0; i < gnActorTriangles; ++i) {
        for (const QV_VECTOR& point : gActorTriangles[i].points) {
            QV_VECTOR world;
            // The matrix is read here and not when the triangle was queued, so the triangle
            // follows any movement of its actor in between.
            QvApplyMatrixToVector(&world, &point, &gTriangleActors[i]->WorldMatrix);
            gConvertedVertices[gnConvertedVertices++] = LitVertex(world, gActorTriangles[i].colour);
        }
    }
    if (QvRenderDevice* device = QvGetRenderDevice()) {
        QvSetRenderTextureHandle(0);
        QvSetRenderMaterial(0);
        // Depth writes are switched off just for this draw on devices that report this fact, then
        // set to on, whatever the state was before.
        const bool zWriteOff = device->Facts().zCompareAlways != 0;
        if (zWriteOff)
            QvSetZWriteEnable(0);
        DrawPool(*device, gConvertedVertices.data(), gnConvertedVertices);
        if (zWriteOff)
            QvSetZWriteEnable(1);
    }
    gnConvertedVertices = 0;
    gnActorTriangles = 0;
}

void QvFlushTriangles(void*)
{
    if (gnWorldVertices == 0)
        return;
    if (QvRenderDevice* device = QvGetRenderDevice()) {
        QvSetRenderTextureHandle(0);
        QvSetRenderMaterial(0);
        DrawPool(*device, gWorldVertices.data(), gnWorldVertices);
    }
    gnWorldVertices = 0;
}

int QvTriangleDestructor()
{
    if (!gboTrianglesInitialised)
        QvTryBoolFailed("QvDrawTriangle(): Not initialised!", __LINE__, kSource);
    QvDebugOutput("QvTriangleDestructor\n");
    QvDebugOutput("Triangle destructed\n");
    gnConvertedVertices = 0;
    gnActorTriangles = 0;
    gboTrianglesInitialised = 0;
    return 1;
}

int QvCountWorldTriangleVertices()
{
    return gnWorldVertices;
}

int QvCountActorTriangles()
{
    return gnActorTriangles;
}
