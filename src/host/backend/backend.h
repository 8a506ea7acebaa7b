// What the window and message layer asks of the backend: one game window, input turned into
// messages and key states, and time passing while the program waits. QV_HEADLESS=1 selects the
// headless backend (no window, virtual clock, scripted input); otherwise SDL.
#pragma once

#include <cstdint>

bool HostIsHeadless();
// False, after one line on stderr, when a window is wanted and there is plainly no display.
bool HostCheckDisplay();
// The normal shut-down asked for from outside the game (a signal, the window's close button, the
// desktop's close shortcut): the next pump posts WM_QUIT. Safe in a signal handler.
void HostRequestQuit();

bool HostBackendOpenWindow(const char* title);
void HostBackendCloseWindow();
void HostBackendShowWindow(bool visible);
void HostBackendSetCursorVisible(bool visible);
// The game sizes its window (client area, pixels); the window stays resizable and the picture
// letterboxed in whatever size it is given later.
void HostBackendSizeWindow(int width, int height);
// Main thread: turns pending input, focus changes and quit requests into messages.
void HostBackendPump();
// Main thread, when a look at the queue found nothing: the smallest step of time.
void HostBackendIdle();
// Main thread, while waiting for a message: lets time pass until input may have arrived, at
// most the given time (kHostWaitForInput: no bound of the caller's) and never more than 10 ms.
// Headless: the smallest step of time.
constexpr std::int64_t kHostWaitForInput = -1;
void HostBackendWait(std::int64_t atMostNanoseconds);
