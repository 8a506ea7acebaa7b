// 2D surfaces: DirectDraw surfaces kept in the display's surface list so that a screen reset can
// destroy them together, and the blits, fills and pixel operations of the 2D layer.
#pragma once

#include "host/ddraw/ddraw.h"

#include <cstdint>

// Covers x to x + width - 1 and y to y + height - 1.
struct QV_RECT {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
};

struct QV_SURFACE {
    IDirectDrawSurface* lpSurface;
    QV_RECT Rect;
    std::int16_t Depth;
    std::int32_t ExtraWidth;
    std::int32_t ExtraHeight;
    PALETTEENTRY Palette[256];
};

struct QV_TEXTURE;

// Creation flags of QvCreateNewSurface.
constexpr DWORD QVCS_FORCE_VIDEO = 1;
constexpr DWORD QVCS_FORCE_SYSTEM = 2;
constexpr DWORD QVCS_SOURCE_TEXTURE = 4;
constexpr DWORD QVCS_DEST_TEXTURE = 8;
constexpr DWORD QVCS_PIXEL_FORMAT = 16;
constexpr DWORD QVCS_DUMP_LIST = 32;
constexpr DWORD QVCS_ALPHA_TEXTURE = 64;

constexpr int MAX_2D_SURFACES = 2048;

QV_SURFACE* QvCreateNewSurface(int width, int height, int depth, DWORD flags);
BOOL QvDestroySurface(QV_SURFACE* surface, const char* file, int line);
BOOL QvReleaseSurface(QV_SURFACE* surface);
BOOL DestroyAllCreated2DSurfaces();
void QvDumpSurfaceList();

BOOL QvBlitPC(QV_SURFACE* source, QV_RECT* sourceRect, QV_SURFACE* dest, QV_RECT* destRect, DWORD keyLow,
              DWORD keyHigh, BOOL useKey, int unused);
BOOL QvBlitToBackSurface(QV_SURFACE* surface, int x, int y, int unused1, int unused2);
// Fill a rectangle with a colour (red, green, blue, alpha): the poly fill on top of everything,
// the plain fill in the ordinary 2D layer. The surface is used only where the blitter fills (the
// software class outside a stage), null meaning the primary surface.
BOOL QvFillPolyRect(QV_SURFACE* surface, QV_RECT* rect, const BYTE* rgbaColour);
BOOL QvFillRect(QV_SURFACE* surface, QV_RECT* rect, const BYTE* rgbaColour);
BOOL QvFillRectBlt(QV_SURFACE* surface, QV_RECT* rect, const BYTE* rgbaColour);
// Whether the game is in one of its stage states, which the software class fills by triangles;
// set by the game at start-up. Without it every fill of that class is a blit.
void QvSetStageDrawingHook(bool (*drawingStage)());
BOOL QvClearSurface(QV_SURFACE* surface);
void QvDrawTransparentBoxPC(QV_RECT* rect, BYTE value);
BOOL QvRemapSurfaceRect(QV_SURFACE surface, QV_RECT rect, const BYTE* table);
BOOL QvWriteTim(const char* fileName, const BYTE* pixels, int width, int height);
void QvPrepareTexture(QV_TEXTURE* texture);
