// The stage states: the race with each player's start phases and count-down, the championship
// finale, the rally school's lesson start and exit pan, and the end of the stage.
#pragma once

#include "game/flow/gmhndlr.h"

constexpr std::int32_t kEndCountdownStart = 100;

extern std::int32_t gnEndCountdown[2];
// Set by the display side once the stage has ended; the stage states move on from it.
extern BOOL gboStageOver;
extern std::int16_t gnCountdownNumber[2];
extern std::int32_t gnStartFraction[2];
extern BOOL gboStartSoundPlayed;
extern BOOL gboSuperCPUStarted;
extern BOOL gboGhostStarted;
extern BOOL gaboFinaleReplayStarted[3];
extern GAME_STATE gnPauseReturnState;
// The phases of a school lesson's intro pan and exit pan. The end of a run and the pause menu's
// abort ask for the exit pan; it starts once their fade to black has ended.
extern BOOL gboSchoolIntroOver;
extern BOOL gboSchoolIntroFading;
extern BOOL gboSchoolLessonStarted;
extern BOOL gboSchoolExitFadeRequested;
extern BOOL gboSchoolExitPanStarted;
extern BOOL gboSchoolExitDone;

// Game ticks a second (25, or 50 on a stage that runs at 50) and one tick in 16.16 seconds.
std::int32_t TicksPerSecond();
std::int32_t TickLength();

std::int32_t CountdownLength();
int CountdownStart();
int CountdownStepFrames();

void InitPlayerStageState(int player);
int BeginStartWait(int player);
int UpdateStartWait(int player);
int UpdateBeforeCountdown(int player);
int UpdateStartCountdown(int player);
int UpdateShowingGo(int player);

BOOL PlayerStartPending(int player);
BOOL PlayerWaitingToStart(int player);
BOOL PlayerBeforeCountdown(int player);
BOOL PlayerCountingDown(int player);
BOOL PlayerShowingGo(int player);
BOOL PlayerCountdownNumberShown(int player);
std::int32_t PlayerCountdownStepFrames(int player);
std::int32_t PlayerStartSignFrames(int player);
std::int16_t PlayerStartWaitCounter(int player);

GAME_STATE RaceState();
GAME_STATE ChampionshipFinaleState();
GAME_STATE RallySchoolState();
GAME_STATE EndStageState();
GAME_STATE RallyExitPanState();
void EndStageHook(int restart);
// The tick of the recorded super-special opponent's replay that its playback started from.
std::int16_t SuperCPUStartFrame();
// The race-wide start, finale and school flags and each player's start and end count-down back to
// their values before a stage.
void ResetRaceStageState();
