/*
 * Lines are collected in a fixed array as they are submitted and put on screen later in one pass,
 * which then empties the array. Two passes share the same loop and differ in the vertices they
 * build: one carries the line's colour, the other a normal taken from the camera. As either pass
 * empties the queue, a second pass straight after it finds nothing to draw. Set-up comes first; it
 * registers the clean-up, which resets the count and the initialised flag.
 */
#include "engine/3d/line.h"

#include "engine/3d/mats.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

#include <array>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_line";
// The material made at set-up, which the drawing itself does not use.
constexpr std::uint8_t kMaterialDiffuse[4] = {100, 100, 100, 255};
constexpr std::uint8_t kMaterialAmbient[4] = {64, 64, 64, 255};
constexpr std::uint8_t kMaterialSpecular[3] = {250, 250, 250};
constexpr HRESULT D3DERR_INVALIDRAMPTEXTURE = MAKE_DDHRESULT(791);
// Added to the normal's y at a line's second end by the unlit variant.
constexpr float kSecondEndLift = 20.0f;

// The end points and the colour are copied, so the caller's own may change once the line is
// queued; the actor is kept as a bare pointer.
struct QueuedLine {
    QV_VECTOR p;
    QV_VECTOR q;
    QV_ACTOR* actor;
    std::uint8_t colour[4];
};

std::array<QueuedLine, QV_MAX_LINES> gLines;
int gnNumLines = 0;
int gboLinesInitialised = 0;

// Turns a 16.16 point into floats, so that x = 98304 becomes 1.5. Direct3D reads the fog factor
// from the alpha byte of specular, where 0xFF means no fog.
D3DLVERTEX LineVertex(const QV_VECTOR& point, D3DCOLOR colour)
{
    D3DLVERTEX v{};
    v.x = static_cast<float>(point.x / 65536.0);
    v.y = static_cast<float>(point.y / 65536.0);
    v.z = static_cast<float>(point.z / 65536.0);
    v.color = colour;
    v.specular = 0xFF000000;
    return v;
}

D3DVERTEX UnlitLineVertex(const QV_VECTOR& point, const D3DVECTOR& normal)
{
    D3DVERTEX v{};
    v.x = static_cast<float>(point.x / 65536.0);
    v.y = static_cast<float>(point.y / 65536.0);
    v.z = static_cast<float>(point.z / 65536.0);
    v.nx = normal.x;
    v.ny = normal.y;
    v.nz = normal.z;
    return v;
}

// Draws every queued line with one two-vertex call made by draw, then empties the queue.
template <typename Draw>
void DrawQueuedLines(Draw draw)
{
    // An empty queue returns before the current material and texture are touched.
    if (gnNumLines == 0)
        return;
    if (QvRenderDevice* device = QvGetRenderDevice()) {
        QvSetRenderMaterial(0);
        QvSetRenderTextureHandle(0);
        for (int i = 0; i < gnNumLines; ++i) {
            const HRESULT result = draw(*device, gLines[i]);
            if (result == D3DERR_INVALIDRAMPTEXTURE)
                QvTryBoolFailed("Line:invalid ramp", __LINE__, kSource);
            else if (result == E_INVALIDARG)
                QvTryBoolFailed("Line:invalid PARAM", __LINE__, kSource);
        }
    }
    // The queue is emptied even when there is no device, or undrawn lines would pile up to
    // QV_MAX_LINES and shut out new ones.
    gnNumLines = 0;
}

} // namespace

void QvInitialiseLines()
{
    if (gboLinesInitialised)
        QvTryBoolFailed("QvInitialiseLines(): Already initialised!", __LINE__, kSource);
    QV_MATERIAL* material = nullptr;
    QvCreateMaterial(&material, nullptr, 0, kMaterialDiffuse, kMaterialAmbient, kMaterialSpecular, 20.0f, 16);
    gnNumLines = 0;
    QvAddDestructor(QvLineDestructor, "QvLineDestructor");
    gboLinesInitialised = 1;
    QvLog("Line Buffer initialised");
}

void QvDrawLine(const QV_VECTOR* p, const QV_VECTOR* q, const std::uint8_t* colour, QV_ACTOR* actor)
{
    if (!p || !q) {
        QvTryBoolFailed("QvDrawLine(): One of the passed vectors is NULL!", __LINE__, kSource);
        return;
    }
    // One message for the queue and its clean-up, whichever finds the lines not set up.
    if (!gboLinesInitialised)
        QvTryBoolFailed("QvLineDestructor(): Lines have not been initialised!", __LINE__, kSource);
    // A full queue drops the new line without a report; the last usable index is QV_MAX_LINES - 1.
    if (gnNumLines >= QV_MAX_LINES)
        return;
    QueuedLine& line = gLines[gnNumLines++];
    line.p = *p;
    line.q = *q;
    line.actor = actor;
    // The colour must point at four bytes, in the order red, green, blue, alpha.
    for (int i = 0; i < 4; ++i)
        line.colour[i] = colour[i];
}

void QvProcessLines(QV_ACTOR*)
{
    DrawQueuedLines([](QvRenderDevice& device, const QueuedLine& line) {
        // The colour is packed with alpha 0 and the line's own alpha is added for the first end
        // alone, which gives the fade: {255, 0, 0, 128} gives 0x80FF0000 at p and 0x00FF0000 at q.
        const D3DCOLOR rgb = RGBA_MAKE(line.colour[0], line.colour[1], line.colour[2], 0);
        const D3DLVERTEX ends[2] = {LineVertex(line.p, rgb | (static_cast<D3DCOLOR>(line.colour[3]) << 24)),
                                    LineVertex(line.q, rgb)};
        return device.DrawPrimitive(D3DPT_LINELIST, D3DVT_LVERTEX, ends, 2, D3DDP_DONOTUPDATEEXTENTS);
    });
}

void QvProcessLinesFloat(QV_ACTOR* camera)
{
    if (!camera) {
        QvTryBoolFailed("QvProcessLinesFloat(): Camera is NULL!", __LINE__, kSource);
        return;
    }
    // Row 2 of the world matrix is the camera's z axis in world space; negated, it points back
    // towards the viewer. Both ends of all the lines share this normal.
    const auto& axis = camera->WorldMatrix.m[2];
    const D3DVECTOR normal{static_cast<float>(-axis[0] / 65536.0), static_cast<float>(-axis[1] / 65536.0),
                           static_cast<float>(-axis[2] / 65536.0)};
    DrawQueuedLines([&](QvRenderDevice& device, const QueuedLine& line) {
        D3DVERTEX ends[2] = {UnlitLineVertex(line.p, normal), UnlitLineVertex(line.q, normal)};
        ends[1].ny += kSecondEndLift;
        return device.DrawPrimitive(D3DPT_LINELIST, D3DVT_VERTEX, ends, 2, D3DDP_DONOTUPDATEEXTENTS);
    });
}

int QvLineDestructor()
{
    if (!gboLinesInitialised)
        QvTryBoolFailed("QvLineDestructor(): Lines have not been initialised!", __LINE__, kSource);
    QvDebugOutput("QvLineDestructor");
    gnNumLines = 0;
    gboLinesInitialised = 0;
    return 1;
}

int QvCountLines()
{
    return gnNumLines;
}
