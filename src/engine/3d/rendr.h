// The renderer's device states: the defaults SetRenderState chooses and sends, the cached
// setters that every drawing module goes through (a state reaches the device only when it
// changes), the alpha and texture blend modes, and the whole-screen clears.
#pragma once

#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "host/d3d/d3dcore.h"
#include "host/win32/windef.h"

#include <cstdint>

struct QV_VIEWPORT_RECT {
    std::int16_t x, y, width, height;
};
static_assert(sizeof(QV_VIEWPORT_RECT) == 8);

// Object distances; the game writes them directly.
extern std::int32_t gnObjectClipDistance;
extern std::int32_t gnFullDetailDistance;

inline constexpr D3DMATRIX kQvIdentityTransform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The viewport record for a screen rectangle, with the clip volume of the frame.
D3DVIEWPORT2 QvMakeViewport(int x, int y, int width, int height);

int SetRenderState(int reset, int unused);
// Forgets every cached value, so that each cached setter sends its next value whatever it is;
// a new device has received none of them. The viewport last set and the answers of the pixel and
// depth reads are forgotten too: they belonged to the old device's screen.
void QvResetRenderStateCaches();

void QvSetRenderTextureHandle(DWORD handle);
void QvSetRenderMaterial(DWORD handle);
void QvSetZEnable(DWORD enable);
void QvSetZWriteEnable(DWORD enable);
void QvSetCullMode(DWORD mode);
void QvSetFillMode(DWORD mode);
// Sends nearest filtering on a device that cannot clamp textures; the cache keeps the value asked.
void QvSetTextureFilter(DWORD filter);

void QvSetAlphaBlending(int on);
// Mode 0 opaque, 1 transparent, 2 alpha, 3 bright; 0 for any other mode.
int QvSetTextureBlendMode(int mode);

int QvClearViewport();
int QvClearZBuffer();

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

std::uint32_t QvRequestPixelRead(int x, int y);
std::int32_t QvRequestZBufferRead(int x, int y);
std::uint32_t QvReadBackBufferPixel(int x, int y);
std::int32_t QvReadZBufferValue(int x, int y);
// Called by the frame presentation just before the flip.
void QvServePixelRequest();

// Frame state read by the drawing modules while a frame runs.
QV_ACTOR* QvGetCurrentCamera();
const QV_VECTOR& QvGetCameraPosition();
