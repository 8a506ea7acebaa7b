// The game flow's services that the driver controls and the control reading call, under the
// flow's own names and signatures. The definitions in controllinks.cpp are weak stand-ins until
// the game flow provides them.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

// Race state: the start phases of a player, and the end countdown (100 until he finishes).
extern std::int32_t gnEndCountdown[2];
BOOL PlayerCountingDown(int player);
BOOL PlayerWaitingToStart(int player);
BOOL PlayerStageFinished(int player);
int IsTwoPlayerAlternate();
// The keyboard's menu keys merged into the pad's flags, reported only when they change.
DWORD ReadMenuKeys(DWORD padFlags);
void CycleCameraView(int player);

// Pause: the request, and whether the pause menu's input is armed (no new pause meanwhile).
void ResetPauseState();
void DoPauseMode(int controller);
int IsPauseInputArmed();

// Championship finale.
int IsPodiumReplayOver();
