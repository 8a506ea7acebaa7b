/*
 * Collects shadows in a fixed queue and draws them together. Callers hand shadows to QvDrawShadow
 * once QvInitialiseShadows has run; QvProcessShadows turns the queue into one shared vertex array,
 * draws each shadow from its own stretch of it and empties the queue for the next round. The point
 * tables, the index tables and the order in which vertices are written depend on one another, so a
 * change to one needs the others changed too. On a device whose facts report zBufferlessHSR,
 * set-up, queueing and drawing return at once.
 */
#include "engine/3d/shad.h"

#include "engine/3d/mats.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/texmaker.h"

#include <array>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_shad";

// Eight triangles: two for the core quad in vertices 0 to 3, then six that fan around the hub,
// vertex 10, over the ring in vertices 4 to 9. The last one, 4-10-9, closes the ring.
constexpr std::array<WORD, 24> kFringe6Indices = {0, 1, 3, 1, 2, 3, 5, 10, 4, 6, 10, 5,
                                                  7, 10, 6, 8, 10, 7, 9, 10, 8, 4, 10, 9};
// The same layout with a ring of ten in vertices 4 to 13, so the hub moves to 14 and there are
// twelve triangles.
constexpr std::array<WORD, 36> kFringe10Indices = {0,  1,  3,  1,  2,  3,  5,  14, 4,  6,  14, 5,
                                                   7,  14, 6,  8,  14, 7,  9,  14, 8,  10, 14, 9,
                                                   11, 14, 10, 12, 14, 11, 13, 14, 12, 4,  14, 13};

struct Corner {
    int point;
    float u, v;
};
// Listed in strip order: points 1, 2, 0 and then 2, 0, 3 make the two triangles. kCoreQuad goes
// round the edge instead, because its triangles come from an index table.
constexpr std::array<Corner, 4> kPlainQuad = {{{1, 1, 0}, {2, 1, 1}, {0, 0, 0}, {3, 0, 1}}};
constexpr std::array<Corner, 4> kCoreQuad = {{{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}}};
// The ring uses core points 0, 1 and 3 again and passes through the extra points in place of point
// 2.
constexpr std::array<int, 6> kFringe6Points = {0, 1, 4, 5, 6, 3};
constexpr std::array<int, 10> kFringe10Points = {0, 1, 4, 5, 6, 7, 8, 9, 10, 3};

std::array<QV_SHADOW, QV_MAX_SHADOWS> gShadows;
int gnShadows = 0;
std::array<D3DLVERTEX, QV_MAX_SHADOWS * QV_SHADOW_VERTICES> gShadowVertices;
constexpr const char* kShadowColourImage = "images\\shadpc.bmp";
constexpr const char* kShadowAlphaImage = "images\\shadam.bmp";
constexpr int kShadowTextureSize = 64;
// The material made at set-up, which the drawing itself does not use.
constexpr std::uint8_t kMaterialDiffuse[4] = {100, 100, 100, 170};
constexpr std::uint8_t kMaterialAmbient[4] = {0, 0, 0, 255};

// Null when the images could not be made into a texture: the shadows are then drawn untextured.
QV_TEXTURE* gpShadowTexture = nullptr;
int gboShadowsInitialised = 0;

bool NoShadows(QvRenderDevice* device)
{
    // A null device gives false here, so QvProcessShadows has to test for one separately.
    return device && device->Facts().zBufferlessHSR;
}

D3DLVERTEX ShadowVertex(const QV_VECTOR& p, D3DCOLOR colour, float u, float v)
{
    // Positions are 16.16 fixed point, so 98304 becomes 1.5.
    D3DLVERTEX out{};
    out.x = static_cast<float>(p.x / 65536.0);
    out.y = static_cast<float>(p.y / 65536.0);
    out.z = static_cast<float>(p.z / 65536.0);
    out.color = colour;
    out.specular = 0xFF000000;
    out.tu = u;
    out.tv = v;
    return out;
}

template <std::size_t N>
D3DLVERTEX* AddFringe(const QV_SHADOW& s, const std::array<int, N>& points, D3DCOLOR fringe, D3DLVERTEX* out)
{
    // Ring vertices take u = 0 with v alternating between 0.7 and 0.3, while the hub takes the
    // middle of the texture.
    for (std::size_t i = 0; i < N; ++i)
        *out++ = ShadowVertex(s.Points[points[i]], fringe, 0.0f, i % 2 == 0 ? 0.7f : 0.3f);
    const QV_VECTOR& p0 = s.Points[0];
    const QV_VECTOR& p5 = s.Points[5];
    // The hub is halfway between points 0 and 5: x values of 2.0 and 6.0 put it at 4.0. With the
    // four core vertices written first, it lands at index 4 + N, the 10 or 14 that the index
    // tables name.
    const QV_VECTOR middle{p0.x + QvFixedMul(p5.x - p0.x, QV_FIXED_ONE / 2),
                           p0.y + QvFixedMul(p5.y - p0.y, QV_FIXED_ONE / 2),
                           p0.z + QvFixedMul(p5.z - p0.z, QV_FIXED_ONE / 2)};
    *out++ = ShadowVertex(middle, fringe, 0.5f, 0.5f);
    return out;
}

// Builds one shadow's vertices at out; the number written (0 for an unknown kind).
int BuildShadow(const QV_SHADOW& s, D3DCOLOR core, D3DCOLOR fringe, D3DLVERTEX* out)
{
    D3DLVERTEX* start = out;
    if (s.nKind < 0 || s.nKind > 2)
        return 0;
    const auto& quad = s.nKind == 0 ? kPlainQuad : kCoreQuad;
    for (const Corner& c : quad)
        *out++ = ShadowVertex(s.Points[c.point], core, c.u, c.v);
    if (s.nKind == 1)
        out = AddFringe(s, kFringe6Points, fringe, out);
    else if (s.nKind == 2)
        out = AddFringe(s, kFringe10Points, fringe, out);
    // Gives 4, 11 or 15 for kinds 0, 1 and 2; the largest equals QV_SHADOW_VERTICES, the room kept
    // for each shadow.
    return static_cast<int>(out - start);
}

void DrawShadow(QvRenderDevice& device, int kind, const D3DLVERTEX* vertices, int count)
{
    HRESULT result = D3D_OK;
    if (kind == 0)
        result = device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_LVERTEX, vertices, count, D3DDP_DONOTUPDATEEXTENTS);
    else if (kind == 1)
        result = device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, vertices, count,
                                             kFringe6Indices.data(), kFringe6Indices.size(), D3DDP_DONOTUPDATEEXTENTS);
    else
        result = device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_LVERTEX, vertices, count,
                                             kFringe10Indices.data(), kFringe10Indices.size(),
                                             D3DDP_DONOTUPDATEEXTENTS);
    if (result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

} // namespace

void QvInitialiseShadows()
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (NoShadows(device))
        return;
    if (gboShadowsInitialised)
        QvTryBoolFailed("QvInitialiseShadows(): Already initialised!", __LINE__, kSource);
    gnShadows = 0;
    gpShadowTexture =
        QvBmpToAlphaTexture(kShadowColourImage, kShadowAlphaImage, kShadowTextureSize, kShadowTextureSize);
    QV_MATERIAL* material = nullptr;
    QvCreateMaterial(&material, nullptr, 0, kMaterialDiffuse, kMaterialAmbient, kMaterialAmbient, 20.0f, 16);
    gboShadowsInitialised = 1;
    QvAddDestructor(QvDestroyShadows, "QvDestroyShadows");
}

void QvDrawShadow(const QV_SHADOW* shadow)
{
    if (NoShadows(QvGetRenderDevice()))
        return;
    if (!gboShadowsInitialised)
        QvTryBoolFailed("QvDrawShadow(): Shadows NOT initialised!", __LINE__, kSource);
    if (!shadow) {
        QvTryBoolFailed("QvDrawShadow(): Shadow points are NULL!", __LINE__, kSource);
        return;
    }
    // The shadow is copied, so the caller may reuse its own at once. With eight already queued, a
    // further one is dropped without a report.
    if (gnShadows < QV_MAX_SHADOWS)
        gShadows[gnShadows++] = *shadow;
}

void QvProcessShadows()
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device || NoShadows(device) || gnShadows == 0)
        return;
    const QV_RENDER_FACTS& facts = device->Facts();
    // Both colours are black. Without alpha textures on display mode 0 they are opaque; otherwise
    // the core has alpha 200 of 255 and the fringe 170.
    const bool soft = facts.alphaTextures || facts.displayModeIndex != 0;
    const D3DCOLOR core = soft ? 0xC8000000 : 0xFF000000;
    const D3DCOLOR fringe = soft ? 0xAA000000 : 0xFF000000;

    // An unknown kind leaves a count of 0 and takes no room, so the next shadow starts at the same
    // vertex and the draw loop skips the empty one.
    std::array<int, QV_MAX_SHADOWS> first{};
    std::array<int, QV_MAX_SHADOWS> count{};
    int used = 0;
    for (int i = 0; i < gnShadows; ++i) {
        first[i] = used;
        count[i] = BuildShadow(gShadows[i], core, fringe, &gShadowVertices[used]);
        used += count[i];
    }

    // With depth writes off, the shadows leave the depth buffer as they found it. The writes must
    // be switched on again before this returns, or later drawing would leave no depth.
    QvSetZWriteEnable(0);
    if (gpShadowTexture) {
        if (!facts.hardware)
            QvSetRenderMaterial(QvTextureMaterialHandle(gpShadowTexture));
        QvSetRenderTextureHandle(QvTextureHandle(gpShadowTexture));
    } else {
        QvSetRenderTextureHandle(0);
    }
    for (int i = 0; i < gnShadows; ++i) {
        if (count[i] > 0)
            DrawShadow(*device, gShadows[i].nKind, &gShadowVertices[first[i]], count[i]);
    }
    QvSetZWriteEnable(1);
    gnShadows = 0;
}

int QvDestroyShadows()
{
    if (!gboShadowsInitialised)
        QvTryBoolFailed("QvDestroyShadows(): Shadows NOT initialised!", __LINE__, kSource);
    gnShadows = 0;
    // The texture goes with the device's textures at the same screen change.
    gpShadowTexture = nullptr;
    // With the flag down, QvInitialiseShadows can set everything up again.
    gboShadowsInitialised = 0;
    return 1;
}

int QvCountShadows()
{
    return gnShadows;
}
