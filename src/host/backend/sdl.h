// The SDL backend: one resizable window showing the presented frame letterboxed at 4:3 (whole
// multiples with QV_SCALE=int), Alt+Enter between the window and desktop full screen, and the
// window's events turned into messages on the main thread. Its close button and Alt+F4 end the
// program the way SIGTERM does.
#pragma once

#include "host/backend/frame.h"

// False, after one line on stderr, when there is plainly no display to open a window on.
bool SdlCheckDisplay();
// False when no window can be shown (no display, or only SDL's drivers that show nothing when
// none was asked for), after one line on stderr.
bool SdlOpenWindow(const char* title);
void SdlCloseWindow();
void SdlShowWindow(bool visible);
void SdlSetCursorVisible(bool visible);
// Sizes the window's client area; in desktop full screen the size waits for the window's return.
void SdlSizeWindow(int width, int height);
void SdlPump();
// Until an event arrives, at most the given time.
void SdlWait(int milliseconds);
void SdlShowFrame(const HostFrame& frame);
// The virtual-key code of an SDL scancode, 0 for keys the game has no code for.
int SdlScancodeToVirtualKey(int scancode);
