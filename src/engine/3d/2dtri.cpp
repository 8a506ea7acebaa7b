/*
 * Collects flat-coloured screen triangles in two fixed lists and draws a list when asked. The draw
 * functions only convert points to vertices and append them; the process functions send a list to
 * the render device and empty it. Set-up has to come first, as it raises the flag that drawing,
 * processing and teardown test, and it registers the teardown as a destructor.
 */
#include "engine/3d/2dtri.h"

#include "engine/3d/mats.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

#include <array>
#include <utility>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_2dtri";
// The material made at set-up, which the drawing itself does not use.
constexpr std::uint8_t kMaterialColour[4] = {255, 255, 255, 255};

struct TriangleList {
    // Triangle t owns vertices 3t to 3t + 2; count is in triangles, not vertices.
    std::array<D3DTLVERTEX, MAX_2DTRI * 3> vertices{};
    int count = 0;
};

TriangleList gNormal;
TriangleList gOnTop;
int gbo2DInitialised = 0;

// Appends one triangle to the list. When the list is full or a point is null, the triangle is
// reported and dropped and the count stays as it was. The colour must point to four readable
// bytes.
void Queue(TriangleList& list, const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
           const std::uint8_t* colour, float depth)
{
    if (!gbo2DInitialised)
        QvTryBoolFailed("ERROR(QvDraw2DTriangle): 2D Triangles has not been initialised!", __LINE__, kSource);
    if (list.count >= MAX_2DTRI) {
        QvTryBoolFailed("ERROR (QvDraw2DTriangle): The number of trianmglesis greater than MAX_2DTRI!", __LINE__,
                        kSource);
        return;
    }
    if (!a || !b || !c) {
        QvTryBoolFailed("ERROR(QvDraw2DTriangle): Hey, At least one of your passed pointers is NULL!", __LINE__,
                        kSource);
        return;
    }
    const D3DCOLOR packed = RGBA_MAKE(colour[0], colour[1], colour[2], colour[3]);
    D3DTLVERTEX* out = &list.vertices[static_cast<std::size_t>(list.count) * 3];
    for (const std::int32_t* point : {a, b, c}) {
        *out = D3DTLVERTEX{};
        // 16.16 to float: 98304 becomes 1.5. Dividing as double keeps all 32 bits until the final
        // rounding.
        out->sx = static_cast<float>(point[0] / 65536.0);
        out->sy = static_cast<float>(point[1] / 65536.0);
        out->sz = depth;
        out->color = packed;
        ++out;
    }
    ++list.count;
}

// The first two triangles are drawn once more with their winding turned, so that they show
// whichever way they are wound; with one triangle only that one is drawn again.
void DrawLeadingTrianglesReversed(QvRenderDevice& device, TriangleList& list)
{
    // Swapping the first two corners turns (v0, v1, v2) into (v1, v0, v2), which reverses the
    // winding.
    const int leading = list.count < 2 ? list.count : 2;
    for (int t = 0; t < leading; ++t)
        std::swap(list.vertices[t * 3], list.vertices[t * 3 + 1]);
    device.DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, list.vertices.data(), leading * 3,
                         D3DDP_DONOTUPDATEEXTENTS);
    // The same swap again restores the corners, since the full draw that follows reads the same
    // array.
    for (int t = 0; t < leading; ++t)
        std::swap(list.vertices[t * 3], list.vertices[t * 3 + 1]);
}

void Process(TriangleList& list)
{
    if (!gbo2DInitialised)
        QvTryBoolFailed("ERROR(QvProcess2DTriangles): 2D Triangles have not been initialised!", __LINE__, kSource);
    if (list.count == 0)
        return;
    QvRenderDevice* device = QvGetRenderDevice();
    if (device) {
        QvSetRenderMaterial(0);
        QvSetRenderTextureHandle(0);
        DrawLeadingTrianglesReversed(*device, list);
        // D3DDP_DONOTCLIP tells Direct3D that no clipping is needed, so keeping triangles on the
        // screen is left to the callers. The reversed pass does not set it.
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, list.vertices.data(), list.count * 3,
                              D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
    }
    // Emptied even without a device, or undrawn triangles would pile up until the list is full.
    list.count = 0;
}

} // namespace

int QvInitialised2DTriangles()
{
    if (gbo2DInitialised)
        QvTryBoolFailed("ERROR (QvInitialised2DTriangles): Already Initiailised", __LINE__, kSource);
    gbo2DInitialised = 1;
    gNormal.count = 0;
    gOnTop.count = 0;
    QV_MATERIAL* material = nullptr;
    QvCreateMaterial(&material, nullptr, 0, kMaterialColour, kMaterialColour, kMaterialColour, 20.0f, 16);
    return QvAddDestructor(QvDestroy2DTriangles, "QvDestroy2DTriangles");
}

// Only the flag is cleared: the lists are static storage, and their counts are zeroed by the next
// set-up.
int QvDestroy2DTriangles()
{
    if (!gbo2DInitialised)
        QvTryBoolFailed("ERROR (QvDestroy2DTriangles): Not Initiailised", __LINE__, kSource);
    gbo2DInitialised = 0;
    return 1;
}

void QvDraw2DTriangle(const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                      const std::uint8_t* colour, float depth)
{
    Queue(gNormal, a, b, c, colour, depth);
}

void QvDraw2DTriangleOnTop(const std::int32_t* a, const std::int32_t* b, const std::int32_t* c,
                           const std::uint8_t* colour, float depth)
{
    Queue(gOnTop, a, b, c, colour, depth);
}

void QvProcess2DTriangles()
{
    Process(gNormal);
}

void QvProcess2DTrianglesOnTop()
{
    Process(gOnTop);
}

// Gives the triangles queued since the list was last processed; any nonzero argument picks the
// on-top list.
int QvCount2DTriangles(int onTop)
{
    return onTop ? gOnTop.count : gNormal.count;
}
