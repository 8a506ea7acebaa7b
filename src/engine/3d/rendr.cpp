/*
 * Draws the game's 3D frames and keeps the Direct3D render states they depend on. QvRender3D sets
 * the viewport, finds the visible track blocks, updates the actor tree and sends the camera view,
 * then runs the layers in a fixed order: horizon, track, shadows, objects, effects, overlays.
 * QvRender3DObjects is the shorter route for one actor tree without a track. The cached setters
 * skip a state the device already has, so code that replaces the device must call
 * QvResetRenderStateCaches. Pixel and Z reads are requested at one moment, served at another and
 * collected by a later request.
 */
#include "engine/3d/rendr.h"

#include "engine/sys/displaycaps.h"
#include "engine/3d/2dtri.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/c3d.h"
#include "engine/3d/cameras.h"
#include "engine/3d/light.h"
#include "engine/3d/line.h"
#include "engine/3d/pblt.h"
#include "engine/3d/renderdevice.h"
#include "engine/3d/rendrobj.h"
#include "engine/3d/shad.h"
#include "engine/3d/tblk.h"
#include "engine/3d/tri.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"

#include <atomic>
#include <bit>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_rendr";
// No state takes this value, so a cache holding it always differs.
constexpr DWORD kUnknown = 0xFFFFFFFF;
constexpr int kNoAlphaClass = 3;
constexpr int kBlendingAlphaClass = 2;
constexpr DWORD kFogColour = 0xFFFFFF;

// The values last requested through the setters below. A setter that finds its value here sends
// nothing.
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

// Stand for no read so far, a failed read and a request outside the screen. A real answer fills
// just the low three bytes, and each of these has a non-zero top byte, so none can be mistaken for
// a pixel.
constexpr std::uint32_t kPixelStart = 0x02010102;
constexpr std::uint32_t kPixelFailed = 0x04030201;
constexpr std::uint32_t kPixelRefused = 0x01020304;

// -1 lies outside any screen, so nothing is read until a request has been made.
int gnPixelRequestX = -1;
int gnPixelRequestY = -1;
std::uint32_t guLastPixel = kPixelStart;
int gnZRequestX = -1;
int gnZRequestY = -1;
std::int32_t gnLastZResult = 0;

const QV_VIEWPORT_RECT* gpLastViewportRect = nullptr;
// The rectangle last sent to the device. Its address alone does not tell a viewport: the game's
// display hands over each split-screen view's rectangle from the same local.
QV_VIEWPORT_RECT gLastViewport{};

// Sends one state straight to the device; the result matters only to the callers that report.
HRESULT Send(D3DRENDERSTATETYPE state, DWORD value)
{
    // Goes to the device of the d3d record and not through QvGetRenderDevice, so a device put in
    // its place does not see these states.
    if (d3d->lpD3DDevice2 == nullptr) {
        return DDERR_INVALIDOBJECT;
    }
    return d3d->lpD3DDevice2->SetRenderState(state, value);
}

// Takes the caller's line, so that a report points at the state that failed and not at this
// helper.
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
    // The cache takes the value even after a failure, so a refused state is reported once and not
    // again on every call with the same value.
    const HRESULT result = Send(state, value);
    if (result != D3D_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    *cache = value;
}

// Everything not named below, such as dithering, specular, antialiasing and fog, is off through
// the zeroing. Without hardware the choices are the cheaper ones: flat shading, nearest texels and
// copied textures.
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

// Hardware class 3 and software devices keep their blend states; the blend setters return early
// for them.
bool BlendModesApply()
{
    return QvGetHardwareClass() != kNoAlphaClass && d3d->boHardware != 0;
}

// Clears the whole display and not just the current viewport. It needs d2d, and returns 1 even
// when the clear failed and was reported.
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

// Sends the record's states to the device in one go, choosing the defaults first if reset is
// non-zero. Without a viewport nothing is sent, but the defaults stay in the record. The result is
// 1 either way.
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
    // This second send is the one that holds: blending stays on only for a device that hides
    // surfaces without a Z buffer.
    Send(D3DRENDERSTATE_ALPHABLENDENABLE, QvIsZBufferlessHSR() == 1 ? TRUE : FALSE);
    Send(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    Send(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
    Send(D3DRENDERSTATE_STIPPLEDALPHA, FALSE);
    Send(D3DRENDERSTATE_SRCBLEND, states.nSrcBlend);
    Send(D3DRENDERSTATE_DESTBLEND, states.nDestBlend);
    Send(D3DRENDERSTATE_TEXTUREPERSPECTIVE, states.nTexturePerspective);
    Send(D3DRENDERSTATE_ZENABLE, states.nZEnable);
    // Depth writes follow the Z test here; QvSetZWriteEnable separates the two later.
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

// Forgets what the device was told, so that the next call of each setter is sent whatever its
// value.
void QvResetRenderStateCaches()
{
    gCaches.textureHandle = kUnknown;
    gCaches.material = kUnknown;
    gCaches.zEnable = kUnknown;
    gCaches.zWriteEnable = kUnknown;
    gCaches.textureFilter = kUnknown;
    gCaches.fillMode = kUnknown;
    gCaches.cullMode = kUnknown;
    // Marked as taken, or QvSetCullMode would replace the unknown value with the record's default
    // and might then skip a send that is needed.
    gCaches.cullTaken = true;
    // No valid rectangle equals null, so the next QvRender3D sets its viewport.
    gpLastViewportRect = nullptr;
    gnPixelRequestX = gnPixelRequestY = -1;
    guLastPixel = kPixelStart;
    gnZRequestX = gnZRequestY = -1;
    gnLastZResult = 0;
}

void QvSetRenderTextureHandle(DWORD handle)
{
    SetCached(&gCaches.textureHandle, D3DRENDERSTATE_TEXTUREHANDLE, handle);
}

// Has its own test and send because the material is a light state, which SetCached cannot send.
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
    // SetRenderState sends the default cull mode without telling the cache, so the first use takes
    // it from the record. With a default of D3DCULL_CCW, a first request for that mode sends
    // nothing.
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
    // A device that cannot clamp textures gets nearest filtering whatever is asked. The cache
    // holds the filter asked for and not the one sent, so the early return still works when the
    // two differ.
    const DWORD sent = QvCanClampTextures() != 0 ? filter : D3DFILTER_NEAREST;
    SendReported(D3DRENDERSTATE_TEXTUREMAG, sent, __LINE__);
    SendReported(D3DRENDERSTATE_TEXTUREMIN, sent, __LINE__);
    gCaches.textureFilter = filter;
}

// These states bypass the caches and are sent on each call. Switching off clears the one enabling
// state and leaves the texture blend and both factors as they were.
void QvSetAlphaBlending(int on)
{
    if (!BlendModesApply()) {
        return;
    }
    // Devices without alpha textures imitate translucency with a stipple pattern, so the same
    // switch drives a different state there.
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

// Returns 0 only for an unknown mode on a device where blend modes apply; where they do not, any
// mode returns 1 and nothing is sent.
int QvSetTextureBlendMode(int mode)
{
    if (!BlendModesApply()) {
        return 1;
    }
    const bool transparency = QvCanTextureTransparency() != 0;
    switch (mode) {
    // Opaque: no blending, and no colour key where the device has one.
    case 0:
        SendReported(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE, __LINE__);
        SendReported(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE, __LINE__);
        if (transparency) {
            SendReported(D3DRENDERSTATE_COLORKEYENABLE, FALSE, __LINE__);
        }
        return 1;
    // Cut-out textures: the colour key drops the transparent texels. A device without one gets
    // alpha blending for them instead, and class 2 uses blending on top of the key.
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
    // Adds the source to a background dimmed by the source colour. Without that blend factor it
    // falls through to plain alpha blending.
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
        // If this factor is missing too, the states stay as they are and the call still returns 1.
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
    // Such a device has no Z buffer to clear, and that counts as success.
    if (QvIsZBufferlessHSR() == 1) {
        return 1;
    }
    return ClearWholeScreen(D3DCLEAR_ZBUFFER);
}

std::int32_t gnObjectClipDistance = 100 * QV_FIXED_ONE;
std::int32_t gnFullDetailDistance = 500 * QV_FIXED_ONE;

namespace {


std::uint8_t guObjectDetailLimit = 3;
int gboDrawAll = 1;
int gboOverlayPass = 1;
// Both flags are also set by game ticks (a replay's start, the leaving of a stage) on the timer
// thread while the main thread renders.
std::atomic<int> gboBlendLateObjects{0};
std::int32_t gnLateObjectDistance = 7 * QV_FIXED_ONE;
std::atomic<int> gboRenderBusy{1};
int gboLowTextureDetail = 0;
int gboSceneActive = 1;

// The upper bounds are exclusive: a screen 640 wide takes x from 0 to 639. Before the display
// exists its size is 0 by 0, so every point is refused.
bool InsideScreen(QvRenderDevice* device, int x, int y)
{
    return device && x >= 0 && y >= 0 && x < device->Facts().screenWidth && y < device->Facts().screenHeight;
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
    // Kept by value, because the caller may reuse the same rectangle variable for another view.
    gLastViewport = rect;
}

bool IsLastViewport(const QV_VIEWPORT_RECT& rect)
{
    return rect.x == gLastViewport.x && rect.y == gLastViewport.y && rect.width == gLastViewport.width &&
           rect.height == gLastViewport.height;
}

bool HasAlphaTexturesOrClass3(const QV_RENDER_FACTS& facts)
{
    return facts.alphaTextures || facts.hardwareClass == 3;
}

// Runs before BeginScene, once for each lit car, and only for a night track on hardware.
void LightNightScene(QvRenderDevice& device)
{
    if (!gboNightTrack || !device.Facts().hardware)
        return;
    for (int car = 0; car < QvLitCarCount(); ++car)
        QvLightScene(car);
}

// Drawn first and without depth writes, so whatever follows covers the horizon however near or far
// it is. Class 4 keeps its Z test on; the other classes switch it off for this layer.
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

// With track blocks loaded the order is track, shadows, objects: shadows lie on the road and the
// objects are drawn over them. Without any, the actors alone are drawn.
void DrawSceneLayers(QvRenderDevice& device, int viewport)
{
    const QV_RENDER_FACTS& facts = device.Facts();
    if (guNumTrackBlocks > 0) {
        QvRenderTrackPass();
        device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
        // Shadows need hardware with a real Z buffer; other devices go straight on to the objects.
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
    // Replaces whatever world transform the earlier passes set, so it cannot shift the effects.
    SetIdentityWorld(device);
    // A device with neither alpha textures nor class 3 draws the triangles with stippling and
    // blending off, and gets both back before the bitmaps.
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
    // Serves the stored Z request here because the scene's depths are complete and the overlays
    // have not been drawn. The answer waits in gnLastZResult for the next request.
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

// Draws the flat layers over the finished scene. With the Z test off, the call order decides what
// covers what: back blits, middle blits, 2D triangles, front blits, then the triangles on top.
void DrawOverlayLayers(QvRenderDevice& device, QV_ACTOR* camera)
{
    const QV_RENDER_FACTS& facts = device.Facts();
    // The overlays use coordinates of the whole screen, so the view's own viewport would cut them
    // off.
    if (HRESULT result = device.SetViewport2(QvMakeViewport(0, 0, facts.screenWidth, facts.screenHeight));
        result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    // Comes before the Z test is switched off, so these triangles are still tested against the
    // scene's depth.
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

// Draws everything between BeginScene and EndScene. Fog covers the horizon, scene and effects and
// is switched off before the overlays, which must keep their own colours.
int QvRenderTrackScene(QvRenderDevice& device, QV_ACTOR* camera, QV_ACTOR* car, QV_ACTOR* car2, int viewport)
{
    QvBeginFrameState(camera);
    gFrame.car = car;
    gFrame.car2 = car2;
    LightNightScene(device);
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
    // The overlays force D3DCULL_CCW; the next frame expects the record's default again.
    QvSetCullMode(static_cast<DWORD>(d3d->RenderStates.nCullMode));
    QvSetAlphaBlending(0);
    if (HRESULT result = device.EndScene(); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    return 1;
}

void SendCameraView(QvRenderDevice& device, QV_ACTOR* camera)
{
    // Must come first: gViewTransform is sent on the next line as this call leaves it.
    QvSetCameraView(camera);
    if (HRESULT result = device.SetTransform(D3DTRANSFORMSTATE_VIEW, gViewTransform); result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

} // namespace

// The clip volume runs from -1 to 1 across and from aspect down to -aspect. For 640 by 480 the
// aspect is 1.333, so dvClipY is 1.333 and dvClipHeight 2.667. A height of 0 gives aspect 0 and
// avoids the division.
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

void QvSetObjectDetailLimit(int level)
{
    // Keeps the low 8 bits, so a level must lie between 0 and 255 to come back unchanged.
    guObjectDetailLimit = static_cast<std::uint8_t>(level);
}

BYTE QvGetObjectDetailLimit()
{
    return guObjectDetailLimit;
}

// The flag is the reverse of the argument: two players (non-zero) switch drawing everything off.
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

// Tells which entry point ran last: 1 after QvRender3D or before either has run, 0 after
// QvRender3DObjects. It is not cleared when a frame ends.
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

// A null rectangle is reported and ends the call, a null camera ends it silently, and a null car
// is reported without a return of its own. Each of these exits answers 1, as a drawn frame does.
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
    // The address catches the first frame after a reset, when gpLastViewportRect is null; the
    // contents catch a caller that fills the same variable with another view.
    if (rect != gpLastViewportRect || !IsLastViewport(*rect)) {
        gpLastViewportRect = rect;
        SetViewportFromRect(*device, *rect);
    }
    if (gboTrackGridExists) {
        QvComputeVisibleTrackBlocks(camera, viewport);
        const int hardwareClass = device->Facts().hardwareClass;
        // Only these two classes have the visible blocks sorted before drawing; the others take
        // them as found.
        if (hardwareClass == 2 || hardwareClass == 6)
            QvSortVisibleTrackBlocks();
    }
    // The float data is refreshed from the tree as the update leaves it, so these two must stay in
    // this order.
    QvUpdateActorTreeRecursive(root, viewport);
    QvRefreshActorTreeFloatData(root);
    SendCameraView(*device, camera);
    return QvRenderTrackScene(*device, camera, car, car2, viewport);
}

// The tree is updated and the view sent before the rectangle is checked, so a null one still
// leaves those changes behind. Of the overlays only the poly blits are drawn here.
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
    // Sets the viewport on every call. It also records the contents, so a QvRender3D that follows
    // with its old rectangle sees the difference and sets its own again.
    SetViewportFromRect(*device, *rect);
    if (HRESULT result = device->BeginScene(); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    DrawObject(root, viewport);
    SetIdentityWorld(*device);
    QvSetZEnable(0);
    QvProcessBackPolyBlits();
    QvProcessMiddlePolyBlits();
    QvProcessFrontPolyBlits();
    // The lines need the Z test again, so that nearer objects hide them.
    QvSetZEnable(1);
    QvProcessLines(camera);
    if (HRESULT result = device->EndScene(); result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    return 1;
}

// Stores the point and returns the answer of the last read served, which may belong to an earlier
// point. The new point is read by the next QvServePixelRequest, so a caller has to ask again
// later.
std::uint32_t QvRequestPixelRead(int x, int y)
{
    if (!InsideScreen(QvGetRenderDevice(), x, y))
        return kPixelRefused;
    gnPixelRequestX = x;
    gnPixelRequestY = y;
    return guLastPixel;
}

// Works like the pixel request, but is served inside QvRender3D, between the bitmaps and the
// lines. A point outside the screen answers 0 and leaves the stored request alone.
std::int32_t QvRequestZBufferRead(int x, int y)
{
    if (!InsideScreen(QvGetRenderDevice(), x, y))
        return 0;
    gnZRequestX = x;
    gnZRequestY = y;
    return gnLastZResult;
}

// Returns red in the lowest byte, then green, then blue. A full white 5-6-5 pixel, 0xFFFF, becomes
// 0xF8FCF8.
std::uint32_t QvReadBackBufferPixel(int x, int y)
{
    QvRenderDevice* device = QvGetRenderDevice();
    if (!InsideScreen(device, x, y) || !device->Facts().hardware)
        return kPixelFailed;
    WORD pixel = 0;
    DWORD masks[3] = {};
    const HRESULT result = device->ReadBackPixel(x, y, &pixel, masks);
    if (result == DDERR_NOTFOUND)
        QvLog("Backsurface == NULL");
    if (result == DDERR_INVALIDPIXELFORMAT || result == DDERR_NOTFOUND)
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
        // Only the failures in the table add their name to the log; any other code leaves just the
        // general message.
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
        // An empty mask has no lowest bit: the count would be 32, and shifting by that is
        // undefined.
        if (mask == 0)
            continue;
        const int shift = std::countr_zero(mask);
        const int bits = std::popcount(mask);
        // Moves the channel down to bit 0, then up to fill a byte from the top. Red mask 0xF800
        // has shift 11 and 5 bits, so a full 31 becomes 31 * 8 = 248. The low bits stay 0, so full
        // brightness does not reach 255.
        const std::uint32_t channel = ((pixel & mask) >> shift) << (8 - bits);
        answer |= (channel & 0xFF) << (8 * i);
    }
    return answer;
}

// Answers whether the point still has the farthest depth: 1 for 0xFFFF, 0 when something nearer
// was drawn. No usable Z buffer, no hardware or a point outside the screen gives 0, while any
// other failed lock counts as 1, as if nothing were there.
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

// Without a request yet the read lies outside the screen and answers its failure value.
void QvServePixelRequest()
{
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
