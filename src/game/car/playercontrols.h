// Reading each local player's controller into his car's raw inputs once per game tick: the
// steering, pedals, handbrake, hop and gear request, the pause request on Escape and the
// camera view button; and the podium's skip key.
#pragma once

#include "game/car/carrecords.h"
#include "host/win32/windef.h"

// Set when a player asks to skip the podium of the championship finale.
extern BOOL gboPodiumSkipRequested;

void PlayerControls_Reset();
// The control player's control block and controller drive the car's inputs.
void PlayerControls_Read(CAR_MECHANICS* mechanics, int controlPlayer, int car);
void PodiumSkipKey_Check();
// Whether the player drives with an analogue device; 0 for a player beyond the two.
int PlayerControls_IsAnalogue(int player);
