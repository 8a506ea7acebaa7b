#include "game/hud/osd.h"

#include "common/standin.h"
#include "game/hud/catseyes.h"

QV_STAND_IN BOOL gboPlayerActive[2] = {};
QV_STAND_IN BOOL gboOsdDebug = FALSE;
QV_STAND_IN QV_TEXTURE* gpCountdownTexture = nullptr;
QV_STAND_IN QV_TEXTURE* gpStartSignTexture = nullptr;
QV_STAND_IN QV_FONT* gpOsdTitleFont = nullptr;
QV_STAND_IN CALL_SLOTS gaCallSlots[2] = {{{255, 255}, 0}, {{255, 255}, 0}};

// The display's own elements are not built yet; what it resets of the track markers' progress
// is what the splits and the finish need at every stage start.
void Osd_Initialise()
{
    Osd_ResetTimers();
}

QV_STAND_IN void Osd_SetTrackName(const char* path) {}

void Osd_ResetTimers()
{
    CatsEyes_ResetPlayers();
}

QV_STAND_IN void Osd_UpdateGauges(int viewport) {}

QV_STAND_IN void Osd_DrawPlayer(int viewport) {}

QV_STAND_IN void Osd_SetSplitReached(int split, int faster, int player) {}

QV_STAND_IN void Osd_RemoveCallArrow(int icon, int player) {}
