// The end of a stage: the end-of-stage pages and their flags, and the
// co-driver's closing comments.
#pragma once

#include "host/win32/windef.h"

extern BOOL gboStageEndMessage[2];
extern BOOL gboEndStageInitialised;
extern std::int32_t gnEndStagePageState;
extern BOOL gboRestartRequested;
extern BOOL gboFinaleDue;
// The stage-end statistics have been sent this stage in a network race.
extern BOOL gboStatsSent;

void InitEndStage();
void UpdateEndStage();
void DrawEndStagePage();
int EndStageActive();
int EndStageDeferred();
void SetResultsScrollBlend(std::int32_t fraction);
void SayStageEndComment();
void SayRallyEndComment();
void SayChampionshipEndComment();
void LoadEndStageSpeech();
void LoadResultFonts();
void LoadResultLogos();
