// The pause of a running stage: Escape or the window losing the focus freezes the stage, silences
// its engine, surface and co-driver sounds, and opens a menu over the frozen picture with the
// sound volumes, view options, restarting the event and quitting.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

struct QV_MENU;
struct QV_MENU_ITEM;
struct QV_SURFACE;

// 1 when a pause was asked for (Escape or the lost focus): the stage's sounds fall silent and
// the menus are built; the stage states then go to the pause state.
int StartPauseMenu();
void ResetPauseState();
// Escape asks for the pause menu on the controller's behalf.
void DoPauseMode(int controller);
// Set from the first quiet pause tick until the game resumes; no new pause starts meanwhile.
int IsPauseInputArmed();
int PauseBegan();
int PauseResumed();
// 1 once after the pause menu closed, however it was left.
int PauseClosed();
int PauseQuitChosen();
int PauseRestartChosen();
int PauseSchoolAbortChosen();
void PausePollInput();
void DrawPauseMenu();
void LoadPauseSounds();
void PauseResume();

// The menu sounds; each plays only when its flag is set.
void PauseSnd_PlayForward(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play);
void PauseSnd_PlayBack(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play);
void PauseSnd_PlayLeftRight(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play);
void PauseSnd_PlayUpDown(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play);
void PauseSnd_PlayVolumeTest(QV_MENU* menu, QV_MENU_ITEM* item, BYTE play);

// Fills the rectangle of the surface (the back surface when none) with the palette colour nearest
// to the colour; a failed fill is reported. Returns 1.
int FillPauseRect(QV_SURFACE* surface, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                  BYTE red, BYTE green, BYTE blue);

// The menu the pause shows now; the outside menu once the pause has been left through it.
QV_MENU* CurrentPauseMenu();
// The player record whose force feedback the pause's feedback menu sets: the local player on the
// pausing controller, else the first.
int PausingPlayer();
