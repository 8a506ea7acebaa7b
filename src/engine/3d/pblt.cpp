/*
 * Queues textured screen rectangles during a frame and draws them when the renderer asks for one
 * depth order after another. QvPolyAlphaBlit and QvQueuePolyBlit copy a request into one of three
 * fixed-size queues through Enqueue; the three QvProcess functions pass their queue and a depth to
 * ProcessQueue, which builds the quads, draws them in queued order and empties the queue. The Z
 * test has to be off before that, since an entry that wants it switches it on and off again around
 * its own draw. A queued blit keeps the texture's pointer, so the texture must live until the
 * queue is drawn or cleared.
 */
#include "engine/3d/pblt.h"

#include "engine/3d/matrixop.h"
#include "engine/3d/mats.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

#include <array>
#include <bit>
#include <utility>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_pblt";
// The material made at set-up, which the drawing itself does not use.
constexpr std::uint8_t kMaterialColour[4] = {200, 200, 200, 100};
// 0x3F800000 is 1.0f and this pattern lies 17 steps of 2^-24 below it, so the depth is about
// 0.999999.
constexpr std::uint32_t kBackDepthBits = 0x3F7FFFEF;  // just short of the far plane

// Enqueue stops at a count of 2047, so the last entry of each array stays a spare. Entry i owns
// vertices 4i to 4i+3: entry 10 has 40 to 43.
struct BlitQueue {
    std::array<QV_POLY_BLIT, QV_MAX_POLY_BLITS + 1> entries{};
    std::array<D3DTLVERTEX, (QV_MAX_POLY_BLITS + 1) * 4> vertices{};
    int count = 0;
};

std::array<BlitQueue, 3> gQueues;
int gboPolyBlitsInitialised = 0;

// Orders count from 1 and the array from 0, so BLIT_TO_BACK (3) is gQueues[2]. Any other order
// gives null, which the callers must test.
BlitQueue* QueueFor(int order)
{
    if (order < BLIT_TO_FRONT || order > BLIT_TO_BACK)
        return nullptr;
    return &gQueues[order - 1];
}

// Drops the blit without a report when the order is invalid or the queue is full. The source,
// destination and colour are read at once and must not be null; clip may be.
void Enqueue(const QV_BLIT_RECT* source, const QV_BLIT_RECT* destination, QV_TEXTURE* texture,
             const std::uint8_t* colour, int order, std::int16_t degrees, std::int32_t pivotX, std::int32_t pivotY,
             std::int32_t pivotZ, const QV_BLIT_RECT* clip, std::int32_t flags)
{
    BlitQueue* queue = QueueFor(order);
    if (!queue || queue->count >= QV_MAX_POLY_BLITS)
        return;
    QV_POLY_BLIT& entry = queue->entries[queue->count++];
    entry.source = *source;
    entry.destination = *destination;
    // Without a clip the rectangle is all zero, and DrawEntry takes its width of 0 as no clipping.
    entry.clip = clip ? *clip : QV_BLIT_RECT{};
    entry.texture = texture;
    for (int i = 0; i < 4; ++i)
        entry.colour[i] = colour[i];
    entry.order = static_cast<std::uint8_t>(order);
    // Whole degrees become 4096ths of a turn, cut towards zero: 90 gives 1024, 1 gives 11.
    // Narrowing to 16 bits drops multiples of 65536, which are 16 whole turns, so a large angle
    // still points the same way.
    entry.angle = static_cast<std::int16_t>(degrees * 4096 / 360);
    entry.pivot[0] = pivotX;
    entry.pivot[1] = pivotY;
    entry.pivot[2] = pivotZ;
    entry.flags = flags;
}

void RotateAboutPivot(const QV_POLY_BLIT& entry, D3DTLVERTEX* quad)
{
    QV_MATRIX rotation;
    MatrixRotationFromAngle(&rotation, entry.angle);
    const QV_BLIT_RECT& d = entry.destination;
    QV_VECTOR pivot{entry.pivot[0], entry.pivot[1], entry.pivot[2]};
    // Only -1 in all three places asks for the middle of the destination: x 100, y 50, width 64,
    // height 32 gives the pivot (132, 66). Any other pivot is in screen coordinates, like the
    // corners.
    if (pivot.x == -1 && pivot.y == -1 && pivot.z == -1)
        pivot = {d.x + d.width / 2, d.y + d.height / 2, -1};
    for (int i = 0; i < 4; ++i) {
        // The matrix helpers work on integers. The corners come from whole-pixel rectangles, so sx
        // and sy lose nothing on the way in, and a turned corner lands on a whole pixel again.
        QV_VECTOR point{static_cast<std::int32_t>(quad[i].sx), static_cast<std::int32_t>(quad[i].sy),
                        static_cast<std::int32_t>(quad[i].sz)};
        QV_VECTOR turned;
        MatrixTransformAroundPivot(&turned, &point, &pivot, &rotation);
        quad[i].sx = static_cast<float>(turned.x);
        quad[i].sy = static_cast<float>(turned.y);
        quad[i].sz = static_cast<float>(turned.z);
    }
}

void BuildQuad(QvRenderDevice& device, const QV_POLY_BLIT& entry, float depth, D3DTLVERTEX* quad)
{
    int w = 0;
    int h = 0;
    QvTextureSize(entry.texture, &w, &h);
    // A texture without a surface reports size 0; dividing by 1 instead keeps the coordinates
    // finite.
    const float width = w > 0 ? static_cast<float>(w) : 1.0f;
    const float height = h > 0 ? static_cast<float>(h) : 1.0f;
    const QV_BLIT_RECT& s = entry.source;
    // Texels become fractions of the texture: x 64 and width 64 in a texture 256 wide give u from
    // 0.25 to 0.5.
    float uLeft = s.x / width;
    float uRight = (s.x + s.width) / width;
    float vTop = s.y / height;
    float vBottom = (s.y + s.height) / height;
    // Added before the mirror swaps, so the extra stays with the right and bottom texel edges
    // whichever side of the quad they end on.
    if (device.Facts().hardwareClass == 0) {
        uRight += 0.001f;
        vBottom += 0.001f;
    }
    // One test covers both flags, so MIRROR_U together with MIRROR_BOTH swaps once and does not
    // cancel itself out.
    if (entry.flags & (QV_BLIT_MIRROR_U | QV_BLIT_MIRROR_BOTH))
        std::swap(uLeft, uRight);
    if (entry.flags & (QV_BLIT_MIRROR_V | QV_BLIT_MIRROR_BOTH))
        std::swap(vTop, vBottom);
    const QV_BLIT_RECT& d = entry.destination;
    const float left = d.x;
    const float right = static_cast<float>(d.x + d.width);
    const float top = d.y;
    const float bottom = static_cast<float>(d.y + d.height);
    const D3DCOLOR colour = RGBA_MAKE(entry.colour[0], entry.colour[1], entry.colour[2], entry.colour[3]);
    // Top left, top right, bottom left, bottom right is the order a triangle strip needs for its
    // two triangles. A reciprocal w of 1 rules out perspective, and the specular alpha of 0xFF,
    // Direct3D's fog factor, means no fog.
    quad[0] = {left, top, depth, 1.0f, colour, 0xFF000000, uLeft, vTop};
    quad[1] = {right, top, depth, 1.0f, colour, 0xFF000000, uRight, vTop};
    quad[2] = {left, bottom, depth, 1.0f, colour, 0xFF000000, uLeft, vBottom};
    quad[3] = {right, bottom, depth, 1.0f, colour, 0xFF000000, uRight, vBottom};
    if (entry.angle != 0)
        RotateAboutPivot(entry, quad);
}

// Draws one entry and puts back the states it changed, because the next entry sets up only what
// its own flags ask for.
void DrawEntry(QvRenderDevice& device, const QV_POLY_BLIT& entry, const D3DTLVERTEX* quad)
{
    const bool clipped = entry.clip.width != 0;
    D3DVIEWPORT2 saved{};
    if (clipped) {
        // Direct3D reads dwSize to learn the structure's version, so it must be filled in before
        // the call.
        saved.dwSize = sizeof(D3DVIEWPORT2);
        if (HRESULT r = device.GetViewport2(&saved); r != D3D_OK)
            QvTryD3DFailed(r, __LINE__, kSource);
        if (HRESULT r = device.SetViewport2(QvMakeViewport(entry.clip.x, entry.clip.y, entry.clip.width, entry.clip.height)); r != D3D_OK)
            QvTryD3DFailed(r, __LINE__, kSource);
    }
    QvSetRenderTextureHandle(QvTextureHandle(entry.texture));
    QvSetRenderMaterial(QvTextureMaterialHandle(entry.texture));
    const bool additive = (entry.flags & QV_BLIT_ADDITIVE) != 0;
    if (additive) {
        const int hardwareClass = device.Facts().hardwareClass;
        // Both factors at ONE add the texture to the screen in full; INVSRCCOLOR weakens the
        // bright parts of the source instead, which keeps the sum from overflowing to white so
        // quickly.
        const DWORD source = hardwareClass == 0 || hardwareClass == 1 ? D3DBLEND_ONE : D3DBLEND_INVSRCCOLOR;
        device.SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
        device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        QvSetZWriteEnable(0);
    }
    // This path copies the rectangles directly and ignores the built quad, so colour, angle,
    // mirroring and depth have no effect on it. RECT wants right and bottom edges, hence the sums.
    if (entry.flags & QV_BLIT_SURFACE) {
        const QV_BLIT_RECT& s = entry.source;
        const QV_BLIT_RECT& d = entry.destination;
        device.BlitTextureToBack(entry.texture, RECT{s.x, s.y, s.x + s.width, s.y + s.height},
                                 RECT{d.x, d.y, d.x + d.width, d.y + d.height});
    } else {
        const bool zTest = (entry.flags & QV_BLIT_ZTEST) != 0;
        if (zTest)
            QvSetZEnable(1);
        device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, quad, 4, D3DDP_DONOTUPDATEEXTENTS);
        if (zTest)
            QvSetZEnable(0);
    }
    if (additive) {
        QvSetZWriteEnable(1);
        // Entries without the additive flag send no blend factors and rely on this ordinary alpha
        // pair.
        device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    if (clipped) {
        if (HRESULT r = device.SetViewport2(saved); r != D3D_OK)
            QvTryD3DFailed(r, __LINE__, kSource);
    }
}

void ProcessQueue(BlitQueue& queue, float depth)
{
    // An empty queue returns before the texture filter is touched.
    if (queue.count == 0)
        return;
    if (QvRenderDevice* device = QvGetRenderDevice()) {
        for (int i = 0; i < queue.count; ++i) {
            // QvQueuePolyBlit accepts a null texture, so such an entry is passed over here and
            // again in the drawing loop.
            if (queue.entries[i].texture)
                BuildQuad(*device, queue.entries[i], depth, &queue.vertices[static_cast<std::size_t>(i) * 4]);
        }
        QvSetTextureFilter(D3DFILTER_NEAREST);
        for (int i = 0; i < queue.count; ++i) {
            if (queue.entries[i].texture)
                DrawEntry(*device, queue.entries[i], &queue.vertices[static_cast<std::size_t>(i) * 4]);
        }
        QvSetTextureFilter(D3DFILTER_LINEAR);
    }
    // Emptied outside the device test, so no blit is carried over into the next frame.
    queue.count = 0;
}

} // namespace

void QvInitialisePolyBlits()
{
    if (gboPolyBlitsInitialised)
        QvTryBoolFailed("ERROR(boPolyBlitsInitialised): Polygon Blits already initialised!", __LINE__, kSource);
    QV_MATERIAL* material = nullptr;
    QvCreateMaterial(&material, nullptr, 0, kMaterialColour, kMaterialColour, kMaterialColour, 20.0f, 16);
    for (BlitQueue& queue : gQueues)
        queue.count = 0;
    gboPolyBlitsInitialised = 1;
    QvAddDestructor(QvDestroyPolyBlits, "Polygon Bitmaps");
    QvLog("Polygon Bitmaps E.B. Has been initialised");
}

int QvDestroyPolyBlits()
{
    if (!gboPolyBlitsInitialised)
        return QvTryBoolFailed("ERROR(QvDestroyPolyBlits): Polygon blits NOT initialised!", __LINE__, kSource);
    // The queued blits' textures go with the same screen change: a frame drawn before the next
    // set-up must not reach them.
    for (BlitQueue& queue : gQueues)
        queue.count = 0;
    gboPolyBlitsInitialised = 0;
    return 1;
}

// Checks a request before queueing it. A null texture or an invalid order drops the blit. The
// angle is in whole degrees here; Enqueue converts it.
void QvPolyAlphaBlit(const QV_BLIT_RECT* source, const QV_BLIT_RECT* destination, QV_TEXTURE* texture,
                     const std::uint8_t* colour, std::int8_t order, std::int16_t angle, std::int32_t pivotX,
                     std::int32_t pivotY, std::int32_t pivotZ, const QV_BLIT_RECT* clip, std::int32_t flags)
{
    if (!gboPolyBlitsInitialised)
        QvTryBoolFailed("ERROR(QvPolyAlphaBlit): Polygon blits NOT initialised!", __LINE__, kSource);
    if (!texture) {
        QvTryBoolFailed(QvFormatString("ERROR (QvPolyBlit): Texture passed is NULL (destrect = %d,%d,%d,%d)",
                                       destination->x, destination->y, destination->width, destination->height),
                        __LINE__, kSource);
        return;
    }
    if (!QueueFor(order)) {
        QvTryBoolFailed("QvPolyAlphaBlit(): Invalid BltOrder. Use BLIT_TO_FRONT, BLIT_TO_MIDDLE or BLIT_TO_BACK!",
                        __LINE__, kSource);
        return;
    }
    int width = 0;
    int height = 0;
    QvTextureSize(texture, &width, &height);
    if (source->width > width || source->height > height)
        QvTryBoolFailed("ERROR (QvPolyAlphaBlit): Source rectangle outside textures dimensions!", __LINE__, kSource);
    const bool alpha = QvGetRenderDevice()->Facts().alphaTextures != 0;
    // Without alpha textures the blit is made fully opaque, whatever alpha was asked for.
    const std::uint8_t kept[4] = {colour[0], colour[1], colour[2], alpha ? colour[3] : std::uint8_t{255}};
    Enqueue(source, destination, texture, kept, order, angle, pivotX, pivotY, pivotZ, clip, flags);
}

// The unchecked way in: fixed light grey at full alpha, no reports.
void QvQueuePolyBlit(const QV_BLIT_RECT* source, const QV_BLIT_RECT* destination, QV_TEXTURE* texture,
                     std::int8_t order, std::int16_t angle, std::int32_t pivotX, std::int32_t pivotY,
                     std::int32_t pivotZ, const QV_BLIT_RECT* clip, std::int32_t flags)
{
    constexpr std::uint8_t kGrey[4] = {200, 200, 200, 255};
    Enqueue(source, destination, texture, kGrey, order, angle, pivotX, pivotY, pivotZ, clip, flags);
}

void QvProcessBackPolyBlits()
{
    ProcessQueue(gQueues[BLIT_TO_BACK - 1], std::bit_cast<float>(kBackDepthBits));
}

// Same depth as the back queue, so the middle blits cover the back ones by being drawn after them.
void QvProcessMiddlePolyBlits()
{
    ProcessQueue(gQueues[BLIT_TO_MIDDLE - 1], std::bit_cast<float>(kBackDepthBits));
}

void QvProcessFrontPolyBlits()
{
    ProcessQueue(gQueues[BLIT_TO_FRONT - 1], 0.0f);
}

int QvCountPolyBlits(int order)
{
    const BlitQueue* queue = QueueFor(order);
    return queue ? queue->count : 0;
}

// The pointer leads into the queue's own storage, and its contents are overwritten by new blits
// once the queue has been emptied.
const QV_POLY_BLIT* QvGetPolyBlit(int order, int index)
{
    const BlitQueue* queue = QueueFor(order);
    if (!queue || index < 0 || index >= queue->count)
        return nullptr;
    return &queue->entries[index];
}
