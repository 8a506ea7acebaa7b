#include "common/engine_services.h"

#include "common/standin.h"

BOOL boThisIsPodiumStage = FALSE;
BOOL gboInRallySchool = FALSE;

void SetSpeechVolume(int percent) {}
void SetEffectsVolume(int percent) {}
void SetMusicVolume(int percent) {}
QV_STAND_IN void SetEffectsChannelVolume(int channel, int volume) {}
QV_STAND_IN void SetSpeechChannelVolume(int channel, int volume) {}

int SetupRepair_GetPlaqueFrame()
{
    return 0;
}
