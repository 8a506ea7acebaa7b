#include "game/hud/osd.h"

#include "common/standin.h"

QV_STAND_IN BOOL gboPlayerActive[2] = {};
QV_STAND_IN BOOL gboOsdDebug = FALSE;
QV_STAND_IN QV_TEXTURE* gpCountdownTexture = nullptr;
QV_STAND_IN QV_TEXTURE* gpStartSignTexture = nullptr;
QV_STAND_IN QV_FONT* gpOsdTitleFont = nullptr;

QV_STAND_IN void Osd_Initialise() {}

QV_STAND_IN void Osd_SetTrackName(const char* path) {}

QV_STAND_IN void Osd_ResetTimers() {}

QV_STAND_IN void Osd_UpdateGauges(int viewport) {}

QV_STAND_IN void Osd_DrawPlayer(int viewport) {}

QV_STAND_IN void Osd_SetSplitReached(int split, int faster, int player) {}

QV_STAND_IN void Osd_RemoveCallArrow(int icon, int player) {}
