// The renderer's device states: the defaults SetRenderState chooses and sends, the cached
// setters that every drawing module goes through (a state reaches the device only when it
// changes), the alpha and texture blend modes, and the whole-screen clears.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

int SetRenderState(int reset, int unused);
// Forgets every cached value, so that each cached setter sends its next value whatever it is;
// a new device has received none of them.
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
