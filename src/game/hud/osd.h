// Each player's on-screen display over the stage.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

struct QV_FONT;
struct QV_TEXTURE;

extern BOOL gboPlayerActive[2];
extern BOOL gboOsdDebug;
// What the count-down and the start signs draw with; none until the display has loaded them.
extern QV_TEXTURE* gpCountdownTexture;
extern QV_TEXTURE* gpStartSignTexture;
extern QV_FONT* gpOsdTitleFont;

// A player's co-driver arrows, oldest first: icon 0..17 by corner number, right-hand calls
// first, 255 for an empty slot. The co-driver fills them; the display takes them away.
struct CALL_SLOTS {
    std::int32_t anIcon[2];
    std::int32_t nCount;
};
extern CALL_SLOTS gaCallSlots[2];

void Osd_Initialise();
void Osd_SetTrackName(const char* path);
void Osd_ResetTimers();
void Osd_UpdateGauges(int viewport);
void Osd_DrawPlayer(int viewport);
// Marks split 1-8 of the player's progress bar as gained (1) or lost.
void Osd_SetSplitReached(int split, int faster, int player);
// Takes the call icon off the player's display.
void Osd_RemoveCallArrow(int icon, int player);
