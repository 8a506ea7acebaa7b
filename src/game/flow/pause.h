// The pause menu of a running stage.
#pragma once

int StartPauseMenu();
void ResetPauseState();
int PauseBegan();
int PauseResumed();
int PauseQuitChosen();
int PauseRestartChosen();
int PauseSchoolAbortChosen();
void PausePollInput();
void DrawPauseMenu();
void LoadPauseSounds();
