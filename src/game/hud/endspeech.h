// The co-driver's remark on the result when a one-player stage ends: on the stage position now
// and then, or after a rally's last stage on the rally or the championship position; sixteen
// recorded remarks loaded with the stage and played on a channel of their own.
#pragma once

#include "host/win32/windef.h"

constexpr int kEndStageRemarks = 16;
constexpr int kEndStageSpeechVolume = 32000;

// The remark for a position (1-based) of each kind, drawing from the game's random numbers; -1
// for a position outside the field.
int ChooseStageRemark(int position);
int ChooseRallyRemark(int position);
int ChooseChampionshipRemark(int position);

void LoadEndStageSpeech();
void EndSnd_Init();
int EndSnd_Destroy();
void SayStageEndComment();
void SayRallyEndComment();
void SayChampionshipEndComment();
