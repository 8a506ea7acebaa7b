#include "game/car/playercontrols.h"

#include "common/standin.h"

QV_STAND_IN BOOL gboPodiumSkipRequested = FALSE;

QV_STAND_IN void PlayerControls_Reset() {}

QV_STAND_IN void PlayerControls_Read(CAR_MECHANICS* mechanics, int controlPlayer, int car) {}

QV_STAND_IN void PauseKey_Check(CAR_MECHANICS* mechanics, int controlPlayer, int car) {}
