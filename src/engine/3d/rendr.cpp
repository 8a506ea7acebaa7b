#include "engine/3d/rendr.h"

#include "common/engine_services.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/3dinit.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_rendr";
// No state takes this value, so a cache holding it always differs.
constexpr DWORD kUnknown = 0xFFFFFFFF;
constexpr int kNoAlphaClass = 3;
constexpr int kBlendingAlphaClass = 2;
constexpr DWORD kFogColour = 0xFFFFFF;

struct RenderStateCaches {
    DWORD textureHandle = 0;
    DWORD material = 0;
    DWORD zEnable = 0;
    DWORD zWriteEnable = 0;
    DWORD textureFilter = D3DFILTER_LINEAR;
    DWORD fillMode = D3DFILL_SOLID;
    DWORD cullMode = kUnknown; // taken from the device record's default on first use
    bool cullTaken = false;
};

RenderStateCaches gCaches;

// Sends one state straight to the device; the result matters only to the callers that report.
HRESULT Send(D3DRENDERSTATETYPE state, DWORD value)
{
    if (d3d->lpD3DDevice2 == nullptr) {
        return DDERR_INVALIDOBJECT;
    }
    return d3d->lpD3DDevice2->SetRenderState(state, value);
}

void SendReported(D3DRENDERSTATETYPE state, DWORD value, int line)
{
    const HRESULT result = Send(state, value);
    if (result != D3D_OK) {
        QvTryDDFailed(result, line, kSource);
    }
}

void SetCached(DWORD* cache, D3DRENDERSTATETYPE state, DWORD value)
{
    if (*cache == value) {
        return;
    }
    const HRESULT result = Send(state, value);
    if (result != D3D_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    *cache = value;
}

void ChooseDefaults(QV_3D_RENDER_STATES* states)
{
    *states = {};
    const bool hardware = d3d->boHardware != 0;
    states->nZEnable = 1;
    states->nTexturePerspective = 1;
    states->nShadeMode = hardware ? D3DSHADE_GOURAUD : D3DSHADE_FLAT;
    states->nTextureFilter = hardware ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    states->nTextureMapBlend = hardware ? D3DTBLEND_MODULATE : D3DTBLEND_COPY;
    states->nSrcBlend = D3DBLEND_SRCALPHA;
    states->nDestBlend = D3DBLEND_INVSRCALPHA;
    states->nFillMode = D3DFILL_SOLID;
    states->nCullMode = D3DCULL_CCW;
}

void SendAlphaBlend()
{
    SendReported(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA, __LINE__);
    SendReported(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE, __LINE__);
    SendReported(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA, __LINE__);
    SendReported(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA, __LINE__);
}

bool BlendModesApply()
{
    return QvGetHardwareClass() != kNoAlphaClass && d3d->boHardware != 0;
}

int ClearWholeScreen(DWORD flags)
{
    D3DRECT rect{0, 0, static_cast<LONG>(d2d->Width), static_cast<LONG>(d2d->Height)};
    const HRESULT result = d3d->lpD3DViewport2 == nullptr ? DDERR_INVALIDOBJECT
                                                          : d3d->lpD3DViewport2->Clear(1, &rect, flags);
    if (result != D3D_OK) {
        QvTryD3DFailed(result, __LINE__, kSource);
    }
    return 1;
}

} // namespace

int SetRenderState(int reset, int unused)
{
    QV_3D_RENDER_STATES& states = d3d->RenderStates;
    if (reset != 0) {
        ChooseDefaults(&states);
    }
    if (d3d->lpD3DViewport2 == nullptr) {
        QvTryBoolFailed("SetRenderState() : No viewport", __LINE__, kSource);
        return 1;
    }
    Send(D3DRENDERSTATE_SHADEMODE, states.nShadeMode);
    Send(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    Send(D3DRENDERSTATE_ALPHABLENDENABLE, QvIsZBufferlessHSR() == 1 ? TRUE : FALSE);
    Send(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    Send(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
    Send(D3DRENDERSTATE_STIPPLEDALPHA, FALSE);
    Send(D3DRENDERSTATE_SRCBLEND, states.nSrcBlend);
    Send(D3DRENDERSTATE_DESTBLEND, states.nDestBlend);
    Send(D3DRENDERSTATE_TEXTUREPERSPECTIVE, states.nTexturePerspective);
    Send(D3DRENDERSTATE_ZENABLE, states.nZEnable);
    Send(D3DRENDERSTATE_ZWRITEENABLE, states.nZEnable);
    Send(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    Send(D3DRENDERSTATE_CULLMODE, states.nCullMode);
    Send(D3DRENDERSTATE_TEXTUREMAPBLEND, states.nTextureMapBlend);
    Send(D3DRENDERSTATE_FILLMODE, states.nFillMode);
    Send(D3DRENDERSTATE_DITHERENABLE, states.nDither);
    Send(D3DRENDERSTATE_SPECULARENABLE, states.nSpecular);
    Send(D3DRENDERSTATE_ANTIALIAS, states.nAntialias);
    Send(D3DRENDERSTATE_FOGENABLE, states.nFogEnable);
    Send(D3DRENDERSTATE_FOGCOLOR, kFogColour);
    QvSetRenderTextureHandle(0);
    QvSetTextureFilter(states.nTextureFilter);
    return 1;
}

void QvResetRenderStateCaches()
{
    gCaches.textureHandle = kUnknown;
    gCaches.material = kUnknown;
    gCaches.zEnable = kUnknown;
    gCaches.zWriteEnable = kUnknown;
    gCaches.textureFilter = kUnknown;
    gCaches.fillMode = kUnknown;
    gCaches.cullMode = kUnknown;
    gCaches.cullTaken = true;
}

void QvSetRenderTextureHandle(DWORD handle)
{
    SetCached(&gCaches.textureHandle, D3DRENDERSTATE_TEXTUREHANDLE, handle);
}

void QvSetRenderMaterial(DWORD handle)
{
    if (gCaches.material == handle) {
        return;
    }
    const HRESULT result = d3d->lpD3DDevice2 == nullptr
                               ? DDERR_INVALIDOBJECT
                               : d3d->lpD3DDevice2->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
    if (result != D3D_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    gCaches.material = handle;
}

void QvSetZEnable(DWORD enable)
{
    SetCached(&gCaches.zEnable, D3DRENDERSTATE_ZENABLE, enable);
}

void QvSetZWriteEnable(DWORD enable)
{
    SetCached(&gCaches.zWriteEnable, D3DRENDERSTATE_ZWRITEENABLE, enable);
}

void QvSetCullMode(DWORD mode)
{
    if (!gCaches.cullTaken) {
        gCaches.cullMode = static_cast<DWORD>(d3d->RenderStates.nCullMode);
        gCaches.cullTaken = true;
    }
    SetCached(&gCaches.cullMode, D3DRENDERSTATE_CULLMODE, mode);
}

void QvSetFillMode(DWORD mode)
{
    SetCached(&gCaches.fillMode, D3DRENDERSTATE_FILLMODE, mode);
}

void QvSetTextureFilter(DWORD filter)
{
    if (gCaches.textureFilter == filter) {
        return;
    }
    const DWORD sent = QvCanClampTextures() != 0 ? filter : D3DFILTER_NEAREST;
    SendReported(D3DRENDERSTATE_TEXTUREMAG, sent, __LINE__);
    SendReported(D3DRENDERSTATE_TEXTUREMIN, sent, __LINE__);
    gCaches.textureFilter = filter;
}

void QvSetAlphaBlending(int on)
{
    if (!BlendModesApply()) {
        return;
    }
    const D3DRENDERSTATETYPE state =
        QvCanAlphaTextures() != 0 ? D3DRENDERSTATE_ALPHABLENDENABLE : D3DRENDERSTATE_STIPPLEDALPHA;
    if (on == 0) {
        Send(state, FALSE);
        return;
    }
    Send(state, TRUE);
    Send(D3DRENDERSTATE_TEXTUREMAPBLEND, QvIsZBufferlessHSR() == 1 ? D3DTBLEND_MODULATEALPHA : D3DTBLEND_MODULATE);
    Send(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    Send(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

int QvSetTextureBlendMode(int mode)
{
    if (!BlendModesApply()) {
        return 1;
    }
    const bool transparency = QvCanTextureTransparency() != 0;
    switch (mode) {
    case 0:
        SendReported(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE, __LINE__);
        SendReported(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE, __LINE__);
        if (transparency) {
            SendReported(D3DRENDERSTATE_COLORKEYENABLE, FALSE, __LINE__);
        }
        return 1;
    case 1:
        if (!transparency) {
            SendAlphaBlend();
            return 1;
        }
        SendReported(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE, __LINE__);
        SendReported(D3DRENDERSTATE_ALPHABLENDENABLE, QvGetHardwareClass() == kBlendingAlphaClass ? TRUE : FALSE,
                     __LINE__);
        SendReported(D3DRENDERSTATE_COLORKEYENABLE, TRUE, __LINE__);
        return 1;
    case 3:
        if (QvCanBlendInvSrcColor() != 0) {
            SendReported(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA, __LINE__);
            SendReported(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE, __LINE__);
            SendReported(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE, __LINE__);
            SendReported(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCCOLOR, __LINE__);
            return 1;
        }
        [[fallthrough]];
    case 2:
        if (QvCanBlendInvSrcAlpha() != 0) {
            SendAlphaBlend();
        }
        return 1;
    default:
        QvTryBoolFailed("QvSetTextureBlendMode() : Unknown blend mode", __LINE__, kSource);
        return 0;
    }
}

int QvClearViewport()
{
    return ClearWholeScreen(D3DCLEAR_TARGET);
}

int QvClearZBuffer()
{
    if (QvIsZBufferlessHSR() == 1) {
        return 1;
    }
    return ClearWholeScreen(D3DCLEAR_ZBUFFER);
}
