#include "common/engine_services.h"

BOOL boThisIsPodiumStage = FALSE;
BOOL gboInRallySchool = FALSE;

int SetupRepair_GetPlaqueFrame()
{
    return 0;
}
