// The game states from the start of a game to the start of each stage, the pause and the
// leaving of a stage, with the stepping of the game's progress from stage to stage.
#pragma once

#include "engine/3d/ff.h"
#include "game/flow/gmhndlr.h"

#include <atomic>

extern BOOL gboResetCarDamage;
// The player whose turn it is in alternate two-player play.
extern std::uint8_t guCurrentPlayer;
extern BOOL gboPlayerSwitch;
// The hand-over between the front end and the game: the front end's tick clears gboInFrontend
// and raises gboGoIntoGame when play starts; the game lowers gboGoIntoGame and raises
// gboInFrontend again when it returns.
extern std::atomic<BOOL> gboInFrontend;
extern std::atomic<BOOL> gboGoIntoGame;

GAME_STATE NullFunction();
GAME_STATE InitGame();
GAME_STATE WelcomeScreenState();
GAME_STATE SetupRepairState();
GAME_STATE InitStage();
GAME_STATE PauseGame();
GAME_STATE LeaveGameState();

int StepOntoNextStage();
int StepOntoNextRallyStage();
int StepOntoNextChampionshipCountry();
int SelectTimeTrialStage();
void SwapTwoPlayerAlternateCars();
void ReturnToFrontEnd();
// From a lesson's stage back to the school's level and task menus.
void ReturnToSchoolMenus();

void NetPause_KeepAlive();
void NetPause_ShiftPoses();
void NetPause_PlaceRemoteCars();
void NetPause_SettleMovedCars();
// Lifts the slot's current pose by what its lowest corner lies below the ground.
void DropCarToGround(int carSlot);
// How far the ground lies above the box corner that is lowest against it, measured upward; 0
// where the ground has no vertical normal.
std::int32_t CarClearanceAboveGround(const QV_VECTOR* position, const QV_MATRIX* matrix, const QV_VECTOR* corners);
