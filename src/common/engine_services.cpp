#include "common/engine_services.h"

BOOL boThisIsPodiumStage = FALSE;
BOOL gboInRallySchool = FALSE;

void SetSpeechVolume(int percent) {}
void SetEffectsVolume(int percent) {}
void SetMusicVolume(int percent) {}

int SetupRepair_GetPlaqueFrame()
{
    return 0;
}
