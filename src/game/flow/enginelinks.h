// The engine services of the timer interrupt, the window, the controllers, the display and the
// mixer that the game flow calls, under their own names and signatures. Their definitions here
// are stand-ins until the engine's own modules provide them.
#pragma once

#include "host/win32/windef.h"

// Timer interrupt and the no-interrupt section.
BOOL QvStartTimerprocedure(UINT uInterruptPeriod, void (*pFunc)(), int rate);
void QvEnterCriticalSection();
int QvExitCriticalSection();
int QvGetTimerFraction();

// Window: activation and the pause it asks for.
extern BOOL gfIsActive;
extern BOOL gboDeactivatePause;
extern BOOL gboStageInitialised;
extern BOOL gboReactivated;
int QvSetActivateDispatch(int dispatch);

// Controllers and keyboard.
void QvReadAllControllers();
int QvGetPressedKey(int* shift);
DWORD QvGetControllerButtons();

// Display.
BOOL QvPresentFrame();
void QvFlipWithPacing();
void QvSetRenderBusy(int busy);

// Mixer session.
void QvInitQSound();
int QvGetNumQSamples();
int QvGetNumQChannels();
void QvSetUpQStream(const char* path);
void QvOpenQChannel(int channel);
void QvSetQChannelVolume(int channel, int volume);
void QvPlayQSample(int sample, int channel, int loops);
