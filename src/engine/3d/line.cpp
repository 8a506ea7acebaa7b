#include "engine/3d/line.h"

#include "engine/3d/renderdevice.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

#include <array>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_line";
constexpr HRESULT D3DERR_INVALIDRAMPTEXTURE = MAKE_DDHRESULT(791);

struct QueuedLine {
    QV_VECTOR p;
    QV_VECTOR q;
    QV_ACTOR* actor;
    std::uint8_t colour[4];
};

std::array<QueuedLine, QV_MAX_LINES> gLines;
int gnNumLines = 0;
int gboLinesInitialised = 0;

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

} // namespace

void QvInitialiseLines()
{
    if (gboLinesInitialised)
        QvTryBoolFailed("QvInitialiseLines(): Already initialised!", __LINE__, kSource);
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
    if (!gboLinesInitialised)
        QvTryBoolFailed("QvDrawLine(): Lines have not been initialised!", __LINE__, kSource);
    if (gnNumLines >= QV_MAX_LINES)
        return;
    QueuedLine& line = gLines[gnNumLines++];
    line.p = *p;
    line.q = *q;
    line.actor = actor;
    for (int i = 0; i < 4; ++i)
        line.colour[i] = colour[i];
}

void QvProcessLines(QV_ACTOR*)
{
    if (gnNumLines == 0)
        return;
    QvRenderDevice* device = QvGetRenderDevice();
    if (device) {
        QvSetRenderMaterial(0);
        QvSetRenderTextureHandle(0);
        for (int i = 0; i < gnNumLines; ++i) {
            const QueuedLine& line = gLines[i];
            const D3DCOLOR rgb = RGBA_MAKE(line.colour[0], line.colour[1], line.colour[2], 0);
            const D3DLVERTEX ends[2] = {LineVertex(line.p, rgb | (static_cast<D3DCOLOR>(line.colour[3]) << 24)),
                                        LineVertex(line.q, rgb)};
            const HRESULT result =
                device->DrawPrimitive(D3DPT_LINELIST, D3DVT_LVERTEX, ends, 2, D3DDP_DONOTUPDATEEXTENTS);
            if (result == D3DERR_INVALIDRAMPTEXTURE)
                QvTryBoolFailed("Line:invalid ramp", __LINE__, kSource);
            else if (result == E_INVALIDARG)
                QvTryBoolFailed("Line:invalid PARAM", __LINE__, kSource);
        }
    }
    gnNumLines = 0;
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
