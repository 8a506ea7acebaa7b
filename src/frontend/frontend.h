// The front end's frame driver and timer tick, and the flags of the hand-over between the front
// end and the game. Until the menus exist, the front end starts up (display, start-up picture,
// fonts, language texts, settings), shows its first picture with the main menu's help line, and
// its first tick hands over to a one-player time trial of the stage the command line names, or
// of the stage the settings chose last (the first country's first stage when they name none);
// either runs in that stage's conditions. When the game comes back the run ends.
#pragma once

#include "host/win32/windef.h"

#include <atomic>

// Written by the tick and by the game, read by the frame driver.
extern std::atomic<BOOL> gboInFrontend;
extern std::atomic<BOOL> gboGoIntoGame;
extern BYTE gboFrontendReinit;
extern BOOL gboReturnedFromGame;
extern BOOL gboFirstGameFrame;
// 1 input, 2 slide, 3 slide end, 4 start slide; the frame state is 0 while the set-up is due.
extern std::atomic<int> gnFrontendTickState;
extern std::atomic<int> gnFrontendFrameState;
// The tick sets 0; a frame draws only when it finds 0, and sets 1.
extern std::atomic<int> gnTicksSinceDraw;

// Called once per pass of the message loop while the program is active.
int FrontendFrame();
// The front end's timer callback, 43 times a second.
void FrontendTimerTick();
// Closes the front end when play starts: the settings are saved and the screen is reset.
void LeaveFrontend();
void FrontendDraw();
// The game the least front end starts: a one-player time trial of the stage the game record
// names, chosen in it as the menus would choose it.
void SetUpFirstStageTimeTrial();
