// The program's entry: the single-copy check, the start-up of the engine's services, the game
// window's procedure, the message loop that drives the front end, and the shut-down.
#pragma once

#include "host/win32/window.h"

#include <atomic>

// Set by QvQuit (from either thread) or by a failed window creation; ends the message loop.
extern std::atomic<int> gfQuitProgram;
// The wParam of the last WM_ACTIVATEAPP; the loop draws frames only while it is set. The
// front end's tick reads it on the timer thread.
extern std::atomic<int> gfIsActive;
// The program runs its frames and ticks: while it is active, and while it shares a network
// session, whose other machines would wait for it if it stopped.
bool QvRunsNow();
// While 0, a WM_ACTIVATEAPP that the loop fetches is dropped.
extern int gfDispatchActivateApp;
// A pause request for a running stage, raised when the program loses activation; the game's
// pause code reads and clears it on its ticks.
extern std::atomic<int> gboDeactivatePause;
// Set at the end of a stage's start-up, cleared by the screens that follow a stage.
extern int gboStageInitialised;
extern HINSTANCE ghInstance;
extern HWND ghMainWindow;

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
LRESULT QvWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void QvQuit();
void QvPumpMessages();
void QvSuspendStateHandler();
void QvResumeStateHandler();
int QvSetActivateDispatch(int value);
void QvSetBlackOnPaint(int value);
// The layer the loop drives, set by the front end at start-up: its reading of the command line,
// its frame and its keeping of the settings when a quit is asked for. Without them the window
// opens and the loop idles until a quit.
void QvSetFrontendHooks(void (*parseCommandLine)(const char* commandLine), int (*frame)(), void (*saveAtQuit)());
