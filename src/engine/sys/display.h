// The display: the game's one top-level window, and the DirectDraw set-up and presentation
// around it.
#pragma once

#include "host/win32/window.h"

// The full-screen setting: starts 1; QvSetWindowed clears it before the window is made.
extern int gboFullScreen;

BOOL InitGameWindow(HINSTANCE instance, HWND* windowOut, const char* name, WNDPROC procedure);
int WindowDestructor();
void QvSetWindowed();
void QvSetFullScreen();
// Makes the display's clean-up also release the DirectDraw objects and the cooperative level.
void QvReleaseDirectDrawOnReset();
// Restores the display's lost surfaces (primary, back, z-buffer and every created one) when the
// program becomes active again.
void QvRestoreSurfaces();
