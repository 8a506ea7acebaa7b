// What the car code reads of the in-game data block and of the stage flow: the bonus bits, the
// mode byte, the players' set-up bytes and the stage flags. The block is reached through one
// pointer, which the game flow sets to its GAME_DATA (tests point it at a block of their own).
#pragma once

#include <cstdint>

constexpr int kGameDataSize = 1732;
constexpr int kGameDataPlayerInfo = 44;
constexpr int kPlayerInfoSize = 156;
constexpr int kGameDataModeByte = 358;
constexpr int kGameDataSchoolByte = 1728;

extern std::uint8_t* gpCarGameData;

// Stage flags the stage start sets before the cars are set up.
extern int gboInRallySchool;
extern int boThisIsPodiumStage;
extern int gboFiftyHertz;
extern int gnNumViewports;
extern int gboNightStage;
extern int gboWetStage;
extern int gboSuperSpecialStage;
extern int gnGameState;

int IsBonusBit(int nByte, int nBit);
int IsSecretStageEvent();
int GetPlayerArrangement();
// A byte of the player record of a car slot (slot 0 player one, slot 1 player two); 0 for
// other slots or without a block.
std::uint8_t GetPlayerInfoByte(int nSlot, int nOffset);
int GetSchoolLevel();
int GetSchoolTask();

// The game's own random numbers (0 to 32767); 0 until the game flow installs its generator.
extern int (*gpfnGameRand)();
int GameRand();
