// The renderer: cached render-state setters, the default states of the device, the renderer's
// settings, the 3D frame of a stage viewport in its fixed order of layers, the front end's
// object frame, and the read-back requests.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "host/d3d/d3dcore.h"

#include <cstdint>

struct QV_VIEWPORT_RECT {
    std::int16_t x, y, width, height;
};
static_assert(sizeof(QV_VIEWPORT_RECT) == 8);

// The default render states chosen by SetRenderState, in the device record's order.
struct QV_RENDER_STATE_DEFAULTS {
    std::int32_t zEnable;
    std::int32_t texturePerspective;
    std::int32_t shadeMode;
    std::int32_t textureFilter;
    std::int32_t textureMapBlend;
    std::int32_t fillMode;
    std::int32_t sourceBlend;
    std::int32_t destinationBlend;
    std::int32_t dither;
    std::int32_t specular;
    std::int32_t antialias;
    std::int32_t fogEnable;
    std::int32_t unread[4];
    std::int32_t cullMode;
};
extern QV_RENDER_STATE_DEFAULTS gRenderDefaults;

// Object distances; the game writes them directly.
extern std::int32_t gnObjectClipDistance;
extern std::int32_t gnFullDetailDistance;

inline constexpr D3DMATRIX kQvIdentityTransform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The viewport record for a screen rectangle, with the clip volume of the frame.
D3DVIEWPORT2 QvMakeViewport(int x, int y, int width, int height);

int SetRenderState(int reset, int unused);
int QvSetTextureBlendMode(int mode);
void QvSetAlphaBlending(int on);
void QvSetRenderTextureHandle(DWORD handle);
void QvSetRenderMaterial(DWORD handle);
void QvSetZEnable(DWORD value);
void QvSetZWriteEnable(DWORD value);
void QvSetCullMode(DWORD value);
void QvSetFillMode(DWORD value);
void QvSetTextureFilter(DWORD value);
// A new device has received no state: every cache starts again from its initial value.
void QvResetRenderStateCaches();

void QvSetObjectDetailLimit(int level);
BYTE QvGetObjectDetailLimit();
void QvSetDrawAllObjects(int twoPlayers);
int QvGetDrawAllObjects();
void QvSetFullScreenOverlayPass(int on);
int QvSetBlendSortedObjects(int on);
int QvGetBlendSortedObjects();
std::int32_t QvSetSortedObjectDistance(std::int32_t distance);
std::int32_t QvGetSortedObjectDistance();
void QvSetRenderBusy(int busy);
int QvGetRenderBusy();
int QvIsRender3DActive();
void QvSetLowTextureDetail(int low);
int QvGetLowTextureDetail();

int QvRender3D(QV_ACTOR* root, QV_ACTOR* camera, const QV_VIEWPORT_RECT* rect, QV_ACTOR* car, QV_ACTOR* car2,
               int viewport);
int QvRender3DObjects(QV_ACTOR* root, QV_ACTOR* camera, const QV_VIEWPORT_RECT* rect, int viewport);
int QvClearViewport();
int QvClearZBuffer();

std::uint32_t QvRequestPixelRead(int x, int y);
std::int32_t QvRequestZBufferRead(int x, int y);
std::uint32_t QvReadBackBufferPixel(int x, int y);
std::int32_t QvReadZBufferValue(int x, int y);
// Called by the frame presentation just before the flip.
void QvServePixelRequest();

// Frame state read by the drawing modules while a frame runs.
QV_ACTOR* QvGetCurrentCamera();
const QV_VECTOR& QvGetCameraPosition();
