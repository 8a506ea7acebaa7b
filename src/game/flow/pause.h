// The pause menu of a running stage.
#pragma once

int StartPauseMenu();
void ResetPauseState();
// Escape asks for the pause menu on the controller's behalf.
void DoPauseMode(int controller);
// Set from the first quiet pause tick until the game resumes; no new pause starts meanwhile.
int IsPauseInputArmed();
int PauseBegan();
int PauseResumed();
int PauseQuitChosen();
int PauseRestartChosen();
int PauseSchoolAbortChosen();
void PausePollInput();
void DrawPauseMenu();
void LoadPauseSounds();
