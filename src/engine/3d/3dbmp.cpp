/*
 * Queues textured quads placed in the world and draws them batch by batch for one camera.
 * QvDraw3DBitmap copies a linked chain of bitmaps into gEntries and notes its length as one batch;
 * QvProcess3DBitmaps turns each entry into four vertices, draws the batches in the order they were
 * queued and empties the queue. Entry i owns vertices 4i to 4i + 3. Set-up builds the index table
 * that the drawing reads, so it has to run first.
 */
#include "engine/3d/3dbmp.h"

#include "engine/3d/matrixop.h"
#include "engine/3d/mats.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

#include <array>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_3dbmp";
// The material made at set-up, which the drawing itself does not use.
constexpr std::uint8_t kMaterialDiffuse[4] = {200, 200, 200, 200};
constexpr std::uint8_t kMaterialAmbient[4] = {64, 64, 64, 200};

// A queued bitmap, copied so that the caller's chain is not needed after queuing. The actor is
// held by pointer and its matrix is read only at drawing, so it must live until then. The pairs a,
// d and b, e are offsets from the centre: a, d run sideways on an upright quad but along the
// camera's second axis on a screen quad.
struct Entry {
    std::int32_t a, b, d, e;
    DWORD textureHandle;
    DWORD materialHandle;
    QV_VECTOR position;
    QV_ACTOR* actor;
    std::uint8_t type;
    // Grey level of a glow quad, but alpha of any other, whose grey level is colour2.
    std::uint8_t colour1;
    std::uint8_t colour2;
    std::uint8_t mirror;
};

std::array<Entry, QV_MAX_3D_BITMAPS> gEntries;
int gnEntries = 0;
// Entries per batch, in queue order; the first gnBatches sizes add up to gnEntries.
std::array<int, QV_MAX_3D_BITMAP_BATCHES> gBatchSizes;
int gnBatches = 0;
std::array<WORD, QV_3D_BITMAP_INDEXED_QUADS * 6> gIndices;
std::array<D3DLVERTEX, QV_MAX_3D_BITMAPS * 4> gVertices;
int gbo3DBitmapsInitialised = 0;
int gbo3DBitmapsEnabled = 1;

// Splits each quad into triangles 0, 3, 2 and 0, 1, 3, which share the diagonal 0-3. Quad 2 has
// base 8 and gets 8, 11, 10, 8, 9, 11. The numbers count from a batch's first vertex, so one table
// serves every batch.
void BuildIndexTable()
{
    for (int k = 0; k < QV_3D_BITMAP_INDEXED_QUADS; ++k) {
        const auto base = static_cast<WORD>(4 * k);
        WORD* out = &gIndices[static_cast<std::size_t>(k) * 6];
        out[0] = base;
        out[1] = static_cast<WORD>(base + 3);
        out[2] = static_cast<WORD>(base + 2);
        out[3] = base;
        out[4] = static_cast<WORD>(base + 1);
        out[5] = static_cast<WORD>(base + 3);
    }
}

float ToFloat(std::int32_t v)
{
    return static_cast<float>(v / 65536.0);
}

// The camera's ground forward direction, negated and of unit length.
QV_VECTOR GroundFacing(const QV_ACTOR* camera)
{
    // The height part is dropped so that upright quads do not lean when the camera pitches.
    QV_VECTOR forward{-camera->WorldMatrix.m[2][0], 0, -camera->WorldMatrix.m[2][2]};
    QV_VECTOR unit{0, 0, 0};
    // A camera looking straight up or down has no ground direction, and a zero vector has no unit
    // form. The result then stays zero, which gives upright quads no width.
    if (forward.x != 0 || forward.z != 0)
        QvVecNormalise(&unit, &forward);
    return unit;
}

// A quad of neither kind is left with four equal corners, which draw nothing.
bool BuildQuad(const Entry& entry, const QV_ACTOR* camera, const QV_VECTOR& h, D3DLVERTEX* quad)
{
    // Multiplying by 0x10101 copies a byte into red, green and blue. With colour1 0x80 and colour2
    // 0x40, a glow quad gets 0xFF808080 and any other 0x80404040.
    const D3DCOLOR colour = (entry.type & QV_3DBMP_GLOW)
                                ? 0xFF000000u + entry.colour1 * 0x10101u
                                : (static_cast<D3DCOLOR>(entry.colour1) << 24) + entry.colour2 * 0x10101u;
    QV_VECTOR centre = entry.position;
    // With an actor the position is local to it and is moved into the world here; without one it
    // is already a world position.
    if (entry.actor)
        QvApplyMatrixToVector(&centre, &entry.position, &entry.actor->WorldMatrix);
    if (entry.type & QV_3DBMP_UPRIGHT) {
        // Corners in order are (a, b), (d, b), (a, e), (d, e). If both kind bits are set, upright
        // wins.
        const std::int32_t s[4] = {entry.a, entry.d, entry.a, entry.d};
        const std::int32_t t[4] = {entry.b, entry.b, entry.e, entry.e};
        constexpr float kU[4] = {1, 0, 1, 0};
        constexpr float kMirroredU[4] = {0, 1, 0, 1};
        constexpr float kV[4] = {1, 1, 0, 0};
        for (int i = 0; i < 4; ++i) {
            quad[i] = D3DLVERTEX{};
            // (h.z, -h.x) is h turned a quarter on the ground, so s runs across the view. With h =
            // (0, 0, 1), s goes wholly into x. Height is added unturned.
            quad[i].x = ToFloat(QvFixedMul(h.z, s[i]) + centre.x);
            quad[i].y = ToFloat(t[i] + centre.y);
            quad[i].z = ToFloat(QvFixedMul(-h.x, s[i]) + centre.z);
            quad[i].tu = entry.mirror ? kMirroredU[i] : kU[i];
            quad[i].tv = kV[i];
        }
    } else if (entry.type & QV_3DBMP_SCREEN) {
        // Here b and e follow matrix row 0 and a and d row 1, so the quad lies parallel to the
        // view plane and tilts with the camera.
        const std::int32_t s[4] = {entry.b, entry.b, entry.e, entry.e};
        const std::int32_t t[4] = {entry.a, entry.d, entry.a, entry.d};
        constexpr float kU[4] = {0, 0, 1, 1};
        constexpr float kMirroredU[4] = {1, 1, 0, 0};
        constexpr float kV[4] = {1, 0, 1, 0};
        const auto& m = camera->WorldMatrix.m;
        for (int i = 0; i < 4; ++i) {
            quad[i] = D3DLVERTEX{};
            quad[i].x = ToFloat(centre.x + QvFixedMul(s[i], m[0][0]) + QvFixedMul(t[i], m[1][0]));
            quad[i].y = ToFloat(centre.y + QvFixedMul(s[i], m[0][1]) + QvFixedMul(t[i], m[1][1]));
            quad[i].z = ToFloat(centre.z + QvFixedMul(s[i], m[0][2]) + QvFixedMul(t[i], m[1][2]));
            quad[i].tu = entry.mirror ? kMirroredU[i] : kU[i];
            quad[i].tv = kV[i];
        }
    } else {
        for (int i = 0; i < 4; ++i)
            quad[i] = D3DLVERTEX{};
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        quad[i].color = colour;
        // Direct3D takes the vertex fog factor from specular alpha, where 0xFF means no fog; the
        // black colour adds no highlight.
        quad[i].specular = 0xFF000000;
    }
    return true;
}

// The vertices must start at the batch's first quad, as the indices count from 0. QvDraw3DBitmap
// keeps a batch within the length of the index table.
void DrawBatch(QvRenderDevice& device, const D3DLVERTEX* vertices, int quads)
{
    const HRESULT result = device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, vertices, 4 * quads,
                                                       gIndices.data(), 6 * quads, D3DDP_DONOTUPDATEEXTENTS);
    if (result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

void DrawGlowBatch(QvRenderDevice& device, const D3DLVERTEX* vertices, int quads)
{
    const QV_RENDER_FACTS& facts = device.Facts();
    if (facts.hardwareClass != 3)
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // Plain adding puts the whole source on top of the picture. Otherwise the source is first
    // scaled by one minus itself, so a channel of 0.25 adds 0.1875.
    const bool plainAdd = facts.hardwareClass == 0 || facts.hardwareClass == 1 || facts.zBufferlessHSR;
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, plainAdd ? D3DBLEND_ONE : D3DBLEND_INVSRCCOLOR);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    // Without depth writes, overlapping glow quads add up instead of hiding one another.
    QvSetZWriteEnable(0);
    DrawBatch(device, vertices, quads);
    QvSetZWriteEnable(1);
    // Back to ordinary alpha blending, because DrawBatch sets no blend states and a later batch
    // may not glow.
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

} // namespace

void QvInitialise3DBitmaps()
{
    if (gbo3DBitmapsInitialised)
        QvTryBoolFailed("ERROR(QvInitialise3DBitmaps): 3DBitmaps already initialised!", __LINE__, kSource);
    QV_MATERIAL* material = nullptr;
    QvCreateMaterial(&material, nullptr, 0, kMaterialDiffuse, kMaterialAmbient, kMaterialAmbient, 20.0f, 16);
    gnEntries = 0;
    gnBatches = 0;
    BuildIndexTable();
    gbo3DBitmapsInitialised = 1;
    QvAddDestructor(QvDestroy3DBitmaps, "3D Bitmaps");
    QvLog("3D Bitmaps Has been initialised");
}

int QvDestroy3DBitmaps()
{
    if (!gbo3DBitmapsInitialised)
        return QvTryBoolFailed("ERROR(QvDestroy3DBitmaps): 3DBitmaps NOT initialised!", __LINE__, kSource);
    gnEntries = 0;
    gnBatches = 0;
    gbo3DBitmapsInitialised = 0;
    return 1;
}

// Queues one chain as one batch. Texture and type hold for the whole batch, which is why drawing
// can take them from its first entry.
void QvDraw3DBitmap(const QV_3D_BITMAP* first, int count, QV_TEXTURE* texture, std::uint8_t type, int mirror)
{
    if (count <= 0)
        QvTryBoolFailed("ERROR (QvDraw3DBitmap): Number of bitmaps is NOT > 0", __LINE__, kSource);
    if (!gbo3DBitmapsInitialised)
        QvTryBoolFailed("ERROR(QvDraw3DBitmap): 3DBitmaps NOT initialised!", __LINE__, kSource);
    if (!texture) {
        QvTryBoolFailed("ERROR (QvDraw3DBitmap): Texture passed is NULL", __LINE__, kSource);
        return;
    }
    // One batch is drawn with one call over the shared index table, which covers 400 quads.
    if (count <= 0 || count > QV_3D_BITMAP_INDEXED_QUADS) {
        if (count > QV_3D_BITMAP_INDEXED_QUADS)
            QvTryBoolFailed("ERROR (QvDraw3DBitmap): Too many bitmaps in one batch", __LINE__, kSource);
        return;
    }
    // A batch that would fill the array to its last entry is dropped without a report, so at least
    // one entry stays free.
    if (gnEntries >= QV_MAX_3D_BITMAPS - count)
        return;
    const DWORD textureHandle = QvTextureHandle(texture);
    const DWORD materialHandle = QvTextureMaterialHandle(texture);
    int copied = 0;
    for (const QV_3D_BITMAP* bitmap = first; copied < count; bitmap = bitmap->pNext) {
        if (!bitmap) {
            QvTryBoolFailed("ERROR: The bitmap is NULL!", __LINE__, kSource);
            break;
        }
        // Written past the live entries, which grow only at the end: returning early at the batch
        // limit leaves the queue unchanged.
        Entry& entry = gEntries[gnEntries + copied];
        entry.a = bitmap->Extent[0];
        entry.b = bitmap->Extent[1];
        entry.d = bitmap->Extent[3];
        entry.e = bitmap->Extent[4];
        entry.textureHandle = textureHandle;
        entry.materialHandle = materialHandle;
        entry.position = bitmap->Position;
        entry.actor = bitmap->pActor;
        entry.type = type;
        // Only the low eight bits of each colour are kept.
        entry.colour1 = static_cast<std::uint8_t>(bitmap->uColour1);
        entry.colour2 = static_cast<std::uint8_t>(bitmap->uColour2);
        entry.mirror = mirror ? 1 : 0;
        ++copied;
    }
    // Only what was copied is counted: a chain shorter than its count leaves no stale entries.
    if (copied == 0)
        return;
    if (gnBatches >= QV_MAX_3D_BITMAP_BATCHES) {
        QvTryBoolFailed("ERROR (QvDraw3DBitmap): Exceeded texture block array !", __LINE__, kSource);
        return;
    }
    gBatchSizes[gnBatches++] = copied;
    gnEntries += copied;
    if (gnEntries >= QV_MAX_3D_BITMAPS)
        QvTryBoolFailed("ERROR: Too many 3D Bitmaps", __LINE__, kSource);
}

void QvProcess3DBitmaps(QV_ACTOR* camera)
{
    if (!gbo3DBitmapsInitialised)
        QvTryBoolFailed("ERROR(QvProcess3DBitmaps): 3DBitmaps NOT initialised!", __LINE__, kSource);
    if (gnEntries == 0)
        return;
    QvRenderDevice* device = QvGetRenderDevice();
    if (device && camera) {
        // Worked out once, since all upright quads of a pass face the same way.
        const QV_VECTOR h = GroundFacing(camera);
        for (int i = 0; i < gnEntries; ++i) {
            if (!BuildQuad(gEntries[i], camera, h, &gVertices[static_cast<std::size_t>(i) * 4]))
                QvTryBoolFailed("QvProcess3DBitmaps(): Hey, Bitmap type is invalid!", __LINE__, kSource);
        }
        // Walks the entries by batch size: sizes 3 and 5 give entries 0-2 and 3-7, so the second
        // batch starts at vertex 12.
        int first = 0;
        for (int b = 0; b < gnBatches; ++b) {
            const Entry& lead = gEntries[first];
            const int quads = gBatchSizes[b];
            QvSetRenderMaterial(lead.materialHandle);
            QvSetRenderTextureHandle(lead.textureHandle);
            const D3DLVERTEX* vertices = &gVertices[static_cast<std::size_t>(first) * 4];
            if (lead.type & QV_3DBMP_GLOW)
                DrawGlowBatch(*device, vertices, quads);
            else
                DrawBatch(*device, vertices, quads);
            first += quads;
        }
    }
    // Cleared even when there was no device or camera, so old entries do not show up in a later
    // pass.
    gnEntries = 0;
    gnBatches = 0;
}

// Any nonzero value is stored as 1, so the getter returns 0 or 1.
void QvSet3DBitmapsEnabled(int enabled)
{
    gbo3DBitmapsEnabled = enabled ? 1 : 0;
}

int QvGet3DBitmapsEnabled()
{
    return gbo3DBitmapsEnabled;
}

// Counts quads, not batches, and drops to 0 once they are processed.
int QvCount3DBitmaps()
{
    return gnEntries;
}
