// Reading each player's controller into his car's inputs.
#pragma once

#include "host/win32/windef.h"

struct CAR_MECHANICS;

extern BOOL gboPodiumSkipRequested;

void PlayerControls_Reset();
void PlayerControls_Read(CAR_MECHANICS* mechanics, int controlPlayer, int car);
void PauseKey_Check(CAR_MECHANICS* mechanics, int controlPlayer, int car);
