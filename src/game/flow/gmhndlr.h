// The game handler: the table of thirteen game states, the game tick and the pacing of ticks
// against displays, the per-player stage-finished flags and the front-end music at a stage's
// end.
#pragma once

#include "host/win32/windef.h"

using GAME_STATE = std::int32_t;

constexpr GAME_STATE GAME_STATE_IDLE = 0;
constexpr GAME_STATE GAME_STATE_INIT_GAME = 1;
constexpr GAME_STATE GAME_STATE_WELCOME = 2;
constexpr GAME_STATE GAME_STATE_SETUP_REPAIR = 3;
constexpr GAME_STATE GAME_STATE_INIT_STAGE = 4;
constexpr GAME_STATE GAME_STATE_RACE = 5;
constexpr GAME_STATE GAME_STATE_FINALE = 6;
constexpr GAME_STATE GAME_STATE_SCHOOL = 7;
constexpr GAME_STATE GAME_STATE_END_STAGE = 8;
constexpr GAME_STATE GAME_STATE_EXIT_PAN = 9;
constexpr GAME_STATE GAME_STATE_PAUSE = 10;
constexpr GAME_STATE GAME_STATE_LEAVE = 11;
constexpr GAME_STATE GAME_STATE_BACK_TO_FRONTEND = 12;
constexpr int kNumGameStates = 13;

using GameFunction = GAME_STATE (*)();
using DisplayFunction = void (*)();

struct GameStateEntry {
    GAME_STATE id;
    GameFunction pGameFn;
    DisplayFunction pDisplayFn;
};

// Ticks are paced against slots of this many milliseconds on the main thread.
constexpr DWORD kGameTickSlotMs = 40;

extern BOOL gboAdvanceToNextStage;

int GameHandler_Frame();
void QvTimedGameFns();
GAME_STATE GetGameState();
GameFunction GetStateGameFn(GAME_STATE state);
DisplayFunction GetStateDisplayFn(GAME_STATE state);
// Whether the state's row is the one whose game function ran in the last tick.
BOOL IsStateEntered(GAME_STATE state);
void GameHandler_SetInited(int inited);
// The handler at rest, as a game's first frame leaves the last game's states: none current or
// entered, none ticked or displayed.
void GameHandler_Reset();
int GameHandler_IsInited();
int HighLevelTimerProcDestructor();

int GameTick_CrossesSlot(DWORD a, DWORD b);
void GameTick_WaitNextSlot();
// The optimised pacing of the stage states: ticks until one begins and ends within one 40 ms
// slot, then the display in the rest of the slot, or no display after one that overran.
void GameTick_RunSlots(void (*tick)(), void (*display)());

void ResetStageEndFlags();
BOOL PlayerStageFinished(int player);
void FinishPlayerStage(int player);
void PlayFrontEndMusic();
// The music path: "WAVPath" without one trailing backslash, then the front end's music file.
// Returns FALSE, leaving no path, when it does not fit the buffer.
BOOL BuildFrontEndMusicPath(const char* wavPath, char* buffer, int size);
// Starts the music on the next free channel and sample at the options' music level.
void StartFrontEndMusic();
