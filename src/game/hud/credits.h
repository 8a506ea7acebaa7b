// The championship finale's credits, its closing replay and the credits ticker.
#pragma once

#include "host/win32/windef.h"

void LoadDonutReplay(const char* stageFolder);
void PlayDonutReplay();
void BuildCreditsList(int winner);
void StartCredits();
int CreditsRunning();
void ResetCredits();
int UpdateCredits();
void DrawCredits();
void ResetCreditsTicker();
void UpdateCreditsTicker();
void DrawCreditsTicker();
void SetCreditsTickerBlend(std::int32_t fraction);
void UnlockAfterChampionshipWin();
