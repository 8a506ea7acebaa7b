// Each player's on-screen display over the stage.
#pragma once

#include "host/win32/windef.h"

extern BOOL gboPlayerActive[2];
extern BOOL gboOsdDebug;

void Osd_Initialise();
void Osd_SetTrackName(const char* path);
void Osd_ResetTimers();
void Osd_UpdateGauges(int viewport);
void Osd_DrawPlayer(int viewport);
// Marks split 1-8 of the player's progress bar as gained (1) or lost.
void Osd_SetSplitReached(int split, int faster, int player);
