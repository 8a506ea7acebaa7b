// The display: the game's one top-level window, the DirectDraw objects, the display mode with
// its primary and back surfaces, the palette of 8-bit modes and the present step.
#pragma once

#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"
#include "host/win32/window.h"

// The full-screen setting: starts 1; QvSetWindowed clears it before the window is made.
extern int gboFullScreen;

BOOL InitGameWindow(HINSTANCE instance, HWND* windowOut, const char* name, WNDPROC procedure);
int WindowDestructor();
void QvSetWindowed();
void QvSetFullScreen();
// Makes the clean-up of the display set up last also release the DirectDraw objects and the
// cooperative level.
void QvReleaseDirectDrawOnReset();
// Restores the display's lost surfaces (primary, back, z-buffer and every created one) when the
// program becomes active again, and on 3D hardware loads the device textures again (not on
// hardware class 2).
void QvRestoreSurfaces();

// Flags of QvInitialiseDisplay.
constexpr DWORD QVID_8BIT = 1;
constexpr DWORD QVID_16BIT = 2;
constexpr DWORD QVID_PRIMARY_DEVICE = 4;

// Sets up DirectDraw, the display mode of the resolution option (-1 = the highest), the primary
// and back surfaces and, in 8-bit modes, the palette read from the file into palette.
BOOL QvInitialiseDisplay(PALETTEENTRY* palette, int option, const char* file, DWORD flags, int pathKind);
BOOL InitialiseDirectDraw(QV_2D_DEVICE* display, DISPLAYCAPS* caps, BOOL primary);
// Gets the Direct3D interfaces of the DirectDraw object into the Direct3D record, sets its
// hardware flags from the chosen device and picks the Direct3D device identity to create.
BOOL GetD3DInterface(DISPLAYCAPS* caps);
HRESULT QvD3DDeviceEnumCallback(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                D3DDEVICEDESC* emulation, LPVOID context);
HRESULT QvD3DDeviceEnumCallback2(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                 D3DDEVICEDESC* emulation, LPVOID context);
BOOL QvCreateDisplaySurfaces(QV_2D_DEVICE* display);
BOOL QvPresentFrame();
// Presents no sooner than 35000 performance-counter counts after the last paced present.
void QvFlipWithPacing();
BOOL QvPresentWindowed(QV_2D_DEVICE* display);
void QvWaitForRetrace();
void QvSetPalette(const PALETTEENTRY* palette);
void QvSetDefaultPalette();
int QvGetDisplayModeIndex();
DWORD QvLogFreeVRAM();
DWORD QvLogTotalVRAM();
int DirectDrawDestructor();
int QvResetDisplayDestructors();
