// What the car code reads of the in-game data block (bonus bits, mode byte, the players' set-up
// bytes, the rally-school lesson) and the few stage flags of the game flow it needs.
#pragma once

#include "common/engine_services.h"
#include "engine/3d/ff.h"

#include <cstdint>

constexpr int kPlayerInfoSize = 156;

// Stage flags the stage start sets before the cars are set up; kept here until the game
// handler that owns them provides them.
extern int gboFiftyHertz;
extern int gnNumViewports;

// A network race runs, and where the network code last placed each other player's car.
constexpr int kNetworkSlots = 7;
struct REMOTE_CAR_POSE {
    QV_VECTOR vPosition;
    QV_VECTOR vForward;
};
extern int gboNetworkGame;
extern REMOTE_CAR_POSE gaRemoteCarPose[kNetworkSlots];

int IsBonusBit(int nByte, int nBit);
int IsSecretStageEvent();
int GetPlayerArrangement();
// A byte of the player record of a car slot (slot 0 player one, slot 1 player two); 0 for
// other slots.
std::uint8_t GetPlayerInfoByte(int nSlot, int nOffset);
int GetSchoolLevel();
int GetSchoolTask();
int IsNightStage();
int IsNetworkSlotActive(int nSlot);
