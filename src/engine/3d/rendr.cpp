#include "engine/3d/rendr.h"

#include "common/engine_services.h"
#include "engine/3d/2dtri.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/cameras.h"
#include "engine/3d/line.h"
#include "engine/3d/pblt.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendrobj.h"
#include "engine/3d/shad.h"
#include "engine/3d/tblk.h"
#include "engine/3d/tri.h"
#include "engine/sys/debug.h"

#include <bit>

QV_RENDER_STATE_DEFAULTS gRenderDefaults{};
std::int32_t gnObjectClipDistance = 100 * QV_FIXED_ONE;
std::int32_t gnFullDetailDistance = 500 * QV_FIXED_ONE;

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_rendr";
// A cache holding this has sent nothing to the current device yet.
constexpr DWORD kUnknown = 0xFFFFFFFF;
constexpr std::uint32_t kPixelStart = 0x02010102;
constexpr std::uint32_t kPixelFailed = 0x04030201;
constexpr std::uint32_t kPixelRefused = 0x01020304;

struct StateCaches {
    DWORD textureHandle = kUnknown;
    DWORD material = kUnknown;
    DWORD zEnable = kUnknown;
    DWORD zWrite = kUnknown;
    DWORD filter = kUnknown;
    DWORD fill = kUnknown;
    DWORD cull = kUnknown;
};
StateCaches gCaches;

std::uint8_t guObjectDetailLimit = 3;
int gboDrawAll = 1;
int gboOverlayPass = 1;
int gboBlendLateObjects = 0;
std::int32_t gnLateObjectDistance = 7 * QV_FIXED_ONE;
int gboRenderBusy = 1;
int gboLowTextureDetail = 0;
int gboSceneActive = 1;

int gnPixelRequestX = -1;
int gnPixelRequestY = -1;
std::uint32_t guLastPixel = kPixelStart;
int gnZRequestX = -1;
int gnZRequestY = -1;
std::int32_t gnLastZResult = 0;

const QV_VIEWPORT_RECT* gpLastViewportRect = nullptr;

bool InsideScreen(const QvRenderDevice* device, int x, int y)
{
    return device && x >= 0 && y >= 0 && x < device->Facts().screenWidth && y < device->Facts().screenHeight;
}

void SendCached(DWORD& cache, D3DRENDERSTATETYPE state, DWORD value)
{
    if (cache == value)
        return;
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    if (HRESULT result = device->SetRenderState(state, value); result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
    cache = value;
}

void SendReported(QvRenderDevice& device, D3DRENDERSTATETYPE state, DWORD value)
{
    if (HRESULT result = device.SetRenderState(state, value); result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

void ChooseDefaults(int hardware)
{
    gRenderDefaults = QV_RENDER_STATE_DEFAULTS{};
    gRenderDefaults.zEnable = 1;
    gRenderDefaults.texturePerspective = 1;
    gRenderDefaults.shadeMode = hardware ? D3DSHADE_GOURAUD : D3DSHADE_FLAT;
    gRenderDefaults.textureFilter = hardware ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
    gRenderDefaults.textureMapBlend = hardware ? D3DTBLEND_MODULATE : D3DTBLEND_COPY;
    gRenderDefaults.sourceBlend = D3DBLEND_SRCALPHA;
    gRenderDefaults.destinationBlend = D3DBLEND_INVSRCALPHA;
    gRenderDefaults.fillMode = D3DFILL_SOLID;
    gRenderDefaults.cullMode = D3DCULL_CCW;
}

void SetIdentityWorld(QvRenderDevice& device)
{
    if (HRESULT result = device.SetTransform(D3DTRANSFORMSTATE_WORLD, kQvIdentityTransform); result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

void SetViewportFromRect(QvRenderDevice& device, const QV_VIEWPORT_RECT& rect)
{
    const D3DVIEWPORT2 viewport = QvMakeViewport(rect.x, rect.y, rect.width, rect.height);
    if (HRESULT result = device.SetViewport2(viewport); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
}

bool HasAlphaTexturesOrClass3(const QV_RENDER_FACTS& facts)
{
    return facts.alphaTextures || facts.hardwareClass == 3;
}

void DrawHorizonLayer(QvRenderDevice& device, int viewport)
{
    if (!gpHorizonActor)
        return;
    const bool keepZ = device.Facts().hardwareClass == 4;
    device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0);
    if (!keepZ)
        QvSetZEnable(0);
    QvSetZWriteEnable(0);
    QvDrawHorizon(gpHorizonActor, viewport);
    if (!keepZ)
        QvSetZEnable(1);
    QvSetZWriteEnable(1);
}

void DrawSceneLayers(QvRenderDevice& device, int viewport)
{
    const QV_RENDER_FACTS& facts = device.Facts();
    if (guNumTrackBlocks > 0) {
        QvRenderTrackPass();
        device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
        if (facts.hardware && !facts.zBufferlessHSR) {
            QvSetAlphaBlending(1);
            QvProcessShadows();
            QvSetAlphaBlending(0);
        }
        QvRenderObjectPass(viewport);
    } else {
        QvDrawAllActors(gFrame.side);
    }
}

void DrawEffectLayers(QvRenderDevice& device, QV_ACTOR* camera)
{
    const QV_RENDER_FACTS& facts = device.Facts();
    QvSetAlphaBlending(1);
    SetIdentityWorld(device);
    if (!HasAlphaTexturesOrClass3(facts)) {
        device.SetRenderState(D3DRENDERSTATE_STIPPLEDALPHA, 0);
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    }
    QvProcessTriangles(camera ? camera->pModel : nullptr);
    if (!HasAlphaTexturesOrClass3(facts)) {
        device.SetRenderState(D3DRENDERSTATE_STIPPLEDALPHA, 1);
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    }
    if (QvGet3DBitmapsEnabled()) {
        QvSetTextureFilter(D3DFILTER_NEAREST);
        QvProcess3DBitmaps(camera);
        QvSetTextureFilter(D3DFILTER_LINEAR);
    }
    if (InsideScreen(&device, gnZRequestX, gnZRequestY))
        gnLastZResult = QvReadZBufferValue(gnZRequestX, gnZRequestY);
    if (facts.hardwareClass == 3) {
        QvSetAlphaBlending(0);
        QvProcessLines(camera);
        QvSetAlphaBlending(1);
    } else {
        QvProcessLines(camera);
    }
}

void DrawOverlayLayers(QvRenderDevice& device, QV_ACTOR* camera)
{
    const QV_RENDER_FACTS& facts = device.Facts();
    if (HRESULT result = device.SetViewport2(QvMakeViewport(0, 0, facts.screenWidth, facts.screenHeight));
        result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    QvFlushTriangles(camera ? camera->pModel : nullptr);
    QvSetCullMode(D3DCULL_CCW);
    QvSetZEnable(0);
    QvSetZWriteEnable(0);
    QvProcessBackPolyBlits();
    QvProcessMiddlePolyBlits();
    QvProcess2DTriangles();
    QvProcessFrontPolyBlits();
    QvProcess2DTrianglesOnTop();
    QvSetZEnable(1);
    QvSetZWriteEnable(1);
}

int QvRenderTrackScene(QvRenderDevice& device, QV_ACTOR* camera, QV_ACTOR* car, QV_ACTOR* car2, int viewport)
{
    QvBeginFrameState(camera);
    gFrame.car = car;
    gFrame.car2 = car2;
    device.SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    if (HRESULT result = device.BeginScene(); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    DrawHorizonLayer(device, viewport);
    SetIdentityWorld(device);
    DrawSceneLayers(device, viewport);
    DrawEffectLayers(device, camera);
    device.SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    if (gboOverlayPass)
        DrawOverlayLayers(device, camera);
    QvSetCullMode(static_cast<DWORD>(gRenderDefaults.cullMode));
    QvSetAlphaBlending(0);
    if (HRESULT result = device.EndScene(); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    return 1;
}

void SendCameraView(QvRenderDevice& device, QV_ACTOR* camera)
{
    QvSetCameraView(camera);
    if (HRESULT result = device.SetTransform(D3DTRANSFORMSTATE_VIEW, gViewTransform); result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

} // namespace

D3DVIEWPORT2 QvMakeViewport(int x, int y, int width, int height)
{
    D3DVIEWPORT2 v{};
    v.dwSize = sizeof(D3DVIEWPORT2);
    v.dwX = static_cast<DWORD>(x);
    v.dwY = static_cast<DWORD>(y);
    v.dwWidth = static_cast<DWORD>(width);
    v.dwHeight = static_cast<DWORD>(height);
    const float aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    v.dvClipX = -1.0f;
    v.dvClipY = aspect;
    v.dvClipWidth = 2.0f;
    v.dvClipHeight = 2.0f * aspect;
    v.dvMinZ = 0.0f;
    v.dvMaxZ = 1.0f;
    return v;
}

int SetRenderState(int reset, int)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (reset)
        ChooseDefaults(device ? device->Facts().hardware : 0);
    if (!device) {
        QvTryBoolFailed("SetRenderState() : No viewport", __LINE__, kSource);
        return 1;
    }
    const QV_RENDER_STATE_DEFAULTS& d = gRenderDefaults;
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } states[] = {
        {D3DRENDERSTATE_SHADEMODE, static_cast<DWORD>(d.shadeMode)},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_ALPHABLENDENABLE, device->Facts().zBufferlessHSR ? 1u : 0u},
        {D3DRENDERSTATE_COLORKEYENABLE, 1},
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP},
        {D3DRENDERSTATE_STIPPLEDALPHA, 0},
        {D3DRENDERSTATE_SRCBLEND, static_cast<DWORD>(d.sourceBlend)},
        {D3DRENDERSTATE_DESTBLEND, static_cast<DWORD>(d.destinationBlend)},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, static_cast<DWORD>(d.texturePerspective)},
        {D3DRENDERSTATE_ZENABLE, static_cast<DWORD>(d.zEnable)},
        {D3DRENDERSTATE_ZWRITEENABLE, static_cast<DWORD>(d.zEnable)},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_CULLMODE, static_cast<DWORD>(d.cullMode)},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, static_cast<DWORD>(d.textureMapBlend)},
        {D3DRENDERSTATE_FILLMODE, static_cast<DWORD>(d.fillMode)},
        {D3DRENDERSTATE_DITHERENABLE, static_cast<DWORD>(d.dither)},
        {D3DRENDERSTATE_SPECULARENABLE, static_cast<DWORD>(d.specular)},
        {D3DRENDERSTATE_ANTIALIAS, static_cast<DWORD>(d.antialias)},
        {D3DRENDERSTATE_FOGENABLE, static_cast<DWORD>(d.fogEnable)},
        {D3DRENDERSTATE_FOGCOLOR, 0xFFFFFF},
    };
    for (const auto& s : states)
        device->SetRenderState(s.state, s.value);
    QvSetRenderTextureHandle(0);
    QvSetTextureFilter(static_cast<DWORD>(d.textureFilter));
    return 1;
}

void QvResetRenderStateCaches()
{
    gCaches = StateCaches{};
}

void QvSetRenderTextureHandle(DWORD handle)
{
    SendCached(gCaches.textureHandle, D3DRENDERSTATE_TEXTUREHANDLE, handle);
}

void QvSetRenderMaterial(DWORD handle)
{
    if (gCaches.material == handle)
        return;
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    if (HRESULT result = device->SetMaterialState(handle); result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
    gCaches.material = handle;
}

void QvSetZEnable(DWORD value)
{
    SendCached(gCaches.zEnable, D3DRENDERSTATE_ZENABLE, value);
}

void QvSetZWriteEnable(DWORD value)
{
    SendCached(gCaches.zWrite, D3DRENDERSTATE_ZWRITEENABLE, value);
}

void QvSetCullMode(DWORD value)
{
    SendCached(gCaches.cull, D3DRENDERSTATE_CULLMODE, value);
}

void QvSetFillMode(DWORD value)
{
    SendCached(gCaches.fill, D3DRENDERSTATE_FILLMODE, value);
}

void QvSetTextureFilter(DWORD value)
{
    if (gCaches.filter == value)
        return;
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    const DWORD sent = device->Facts().clampTextures ? value : static_cast<DWORD>(D3DFILTER_NEAREST);
    SendReported(*device, D3DRENDERSTATE_TEXTUREMAG, sent);
    SendReported(*device, D3DRENDERSTATE_TEXTUREMIN, sent);
    gCaches.filter = value;
}

void QvSetAlphaBlending(int on)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return;
    const QV_RENDER_FACTS& facts = device->Facts();
    if (facts.hardwareClass == 3 || !facts.hardware)
        return;
    const D3DRENDERSTATETYPE blend = facts.alphaTextures ? D3DRENDERSTATE_ALPHABLENDENABLE : D3DRENDERSTATE_STIPPLEDALPHA;
    if (!on) {
        device->SetRenderState(blend, 0);
        return;
    }
    device->SetRenderState(blend, 1);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND,
                           facts.zBufferlessHSR ? D3DTBLEND_MODULATEALPHA : D3DTBLEND_MODULATE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

int QvSetTextureBlendMode(int mode)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (mode < 0 || mode > 3) {
        QvTryBoolFailed("QvSetTextureBlendMode() : Unknown blend mode", __LINE__, kSource);
        return 0;
    }
    if (!device || device->Facts().hardwareClass == 3 || !device->Facts().hardware)
        return 1;
    const QV_RENDER_FACTS& facts = device->Facts();
    const auto alphaBlend = [&] {
        SendReported(*device, D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
        SendReported(*device, D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        SendReported(*device, D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        SendReported(*device, D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    };
    switch (mode) {
    case 0:
        SendReported(*device, D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
        SendReported(*device, D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        if (facts.textureTransparency)
            SendReported(*device, D3DRENDERSTATE_COLORKEYENABLE, 0);
        break;
    case 1:
        if (facts.textureTransparency) {
            SendReported(*device, D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
            SendReported(*device, D3DRENDERSTATE_ALPHABLENDENABLE, facts.hardwareClass == 2 ? 1u : 0u);
            SendReported(*device, D3DRENDERSTATE_COLORKEYENABLE, 1);
        } else {
            alphaBlend();
        }
        break;
    case 3:
        if (facts.blendInvSrcColor) {
            SendReported(*device, D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
            SendReported(*device, D3DRENDERSTATE_ALPHABLENDENABLE, 1);
            SendReported(*device, D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            SendReported(*device, D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCCOLOR);
            break;
        }
        [[fallthrough]];
    default:
        if (facts.blendInvSrcAlpha)
            alphaBlend();
        break;
    }
    return 1;
}

void QvSetObjectDetailLimit(int level)
{
    guObjectDetailLimit = static_cast<std::uint8_t>(level);
}

BYTE QvGetObjectDetailLimit()
{
    return guObjectDetailLimit;
}

void QvSetDrawAllObjects(int twoPlayers)
{
    gboDrawAll = twoPlayers == 0 ? 1 : 0;
}

int QvGetDrawAllObjects()
{
    return gboDrawAll;
}

void QvSetFullScreenOverlayPass(int on)
{
    gboOverlayPass = on;
}

int QvSetBlendSortedObjects(int on)
{
    gboBlendLateObjects = on;
    return on;
}

int QvGetBlendSortedObjects()
{
    return gboBlendLateObjects;
}

std::int32_t QvSetSortedObjectDistance(std::int32_t distance)
{
    gnLateObjectDistance = distance;
    return distance;
}

std::int32_t QvGetSortedObjectDistance()
{
    return gnLateObjectDistance;
}

void QvSetRenderBusy(int busy)
{
    gboRenderBusy = busy;
}

int QvGetRenderBusy()
{
    return gboRenderBusy;
}

int QvIsRender3DActive()
{
    return gboSceneActive;
}

void QvSetLowTextureDetail(int low)
{
    gboLowTextureDetail = low ? 1 : 0;
}

int QvGetLowTextureDetail()
{
    return gboLowTextureDetail;
}

int QvRender3D(QV_ACTOR* root, QV_ACTOR* camera, const QV_VIEWPORT_RECT* rect, QV_ACTOR* car, QV_ACTOR* car2,
               int viewport)
{
    gboSceneActive = 1;
    if (!rect) {
        QvTryBoolFailed("ERROR (QvRender3D): Pointer to viewport is NULL!", __LINE__, kSource);
        return 1;
    }
    if (!car)
        QvTryBoolFailed("ERROR (QvRender3D): Pointer to current car actor is NULL", __LINE__, kSource);
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device || !camera)
        return 1;
    if (rect != gpLastViewportRect) {
        gpLastViewportRect = rect;
        SetViewportFromRect(*device, *rect);
    }
    if (gboTrackGridExists) {
        QvComputeVisibleTrackBlocks(camera, viewport);
        const int hardwareClass = device->Facts().hardwareClass;
        if (hardwareClass == 2 || hardwareClass == 6)
            QvSortVisibleTrackBlocks();
    }
    QvUpdateActorTreeRecursive(root, viewport);
    QvRefreshActorTreeFloatData(root);
    SendCameraView(*device, camera);
    return QvRenderTrackScene(*device, camera, car, car2, viewport);
}

int QvRender3DObjects(QV_ACTOR* root, QV_ACTOR* camera, const QV_VIEWPORT_RECT* rect, int viewport)
{
    gboSceneActive = 0;
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return 1;
    QvUpdateActorTreeRecursive(root, viewport);
    QvRefreshActorTreeFloatData(root);
    SendCameraView(*device, camera);
    if (!rect) {
        QvTryBoolFailed("ERROR (QvRender3D): Pointer to viewport is NULL!", __LINE__, kSource);
        return 1;
    }
    SetViewportFromRect(*device, *rect);
    if (HRESULT result = device->BeginScene(); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    DrawObject(root, viewport);
    SetIdentityWorld(*device);
    QvSetZEnable(0);
    QvProcessBackPolyBlits();
    QvProcessMiddlePolyBlits();
    QvProcessFrontPolyBlits();
    QvSetZEnable(1);
    QvProcessLines(camera);
    if (HRESULT result = device->EndScene(); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    return 1;
}

int QvClearViewport()
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device)
        return 1;
    const RECT whole{0, 0, device->Facts().screenWidth, device->Facts().screenHeight};
    if (HRESULT result = device->Clear(whole, D3DCLEAR_TARGET); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    return 1;
}

int QvClearZBuffer()
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!device || device->Facts().zBufferlessHSR)
        return 1;
    const RECT whole{0, 0, device->Facts().screenWidth, device->Facts().screenHeight};
    if (HRESULT result = device->Clear(whole, D3DCLEAR_ZBUFFER); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    return 1;
}

std::uint32_t QvRequestPixelRead(int x, int y)
{
    if (!InsideScreen(QvGetRenderDevice(), x, y))
        return kPixelRefused;
    gnPixelRequestX = x;
    gnPixelRequestY = y;
    return guLastPixel;
}

std::int32_t QvRequestZBufferRead(int x, int y)
{
    if (!InsideScreen(QvGetRenderDevice(), x, y))
        return 0;
    gnZRequestX = x;
    gnZRequestY = y;
    return gnLastZResult;
}

std::uint32_t QvReadBackBufferPixel(int x, int y)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!InsideScreen(device, x, y) || !device->Facts().hardware)
        return kPixelFailed;
    WORD pixel = 0;
    DWORD masks[3] = {};
    const HRESULT result = device->ReadBackPixel(x, y, &pixel, masks);
    if (result == DDERR_INVALIDPIXELFORMAT)
        return kPixelFailed;
    if (result != DD_OK) {
        constexpr struct {
            HRESULT code;
            const char* text;
        } kLockFailures[] = {
            {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT "},     {DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS  "},
            {DDERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY  "},        {DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY  "},
            {DDERR_SURFACELOST, "DDERR_SURFACELOST  "},        {DDERR_WASSTILLDRAWING, "DDERR_WASSTILLDRAWING  "},
        };
        for (const auto& failure : kLockFailures) {
            if (failure.code == result)
                QvLog(failure.text);
        }
        QvLog("Can't lock backbuffer");
        return kPixelFailed;
    }
    std::uint32_t answer = 0;
    for (int i = 0; i < 3; ++i) {
        const DWORD mask = masks[i];
        if (mask == 0)
            continue;
        const int shift = std::countr_zero(mask);
        const int bits = std::popcount(mask);
        const std::uint32_t channel = ((pixel & mask) >> shift) << (8 - bits);
        answer |= (channel & 0xFF) << (8 * i);
    }
    return answer;
}

std::int32_t QvReadZBufferValue(int x, int y)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!InsideScreen(device, x, y) || !device->Facts().hardware)
        return 0;
    WORD value = 0;
    const HRESULT result = device->ReadZPixel(x, y, &value);
    if (result == DDERR_INVALIDPIXELFORMAT)
        return 0;
    if (result != DD_OK)
        return 1;
    return value == 0xFFFF ? 1 : 0;
}

void QvServePixelRequest()
{
    if (gnPixelRequestX >= 0 && gnPixelRequestY >= 0)
        guLastPixel = QvReadBackBufferPixel(gnPixelRequestX, gnPixelRequestY);
}

QV_ACTOR* QvGetCurrentCamera()
{
    return gFrame.camera;
}

const QV_VECTOR& QvGetCameraPosition()
{
    return gFrame.cameraPosition;
}
