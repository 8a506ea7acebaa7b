// The championship finale's credits: the list of lines that rolls up the screen after the last
// rally, the finale replay it rolls over when the championship was won, what winning opens, and
// the ticker that shows the credits one line at a time during the demo.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

constexpr int kCreditLines = 70;
// The ticker shows these lines only, then starts again at the first.
constexpr int kTickerFirstLine = 10;
constexpr int kTickerLastLine = 55;

// The list's line, lines wrapping after the last.
const char* CreditLine(int line);

void LoadDonutReplay(const char* stageFolder);
void PlayDonutReplay();
void BuildCreditsList(int winner);
void StartCredits();
int CreditsRunning();
void ResetCredits();
int UpdateCredits();
void DrawCredits();
// The roll's top line (also the ticker's line) and its y in pixels.
int CreditsFirstLine();
int CreditsRollY();
void ResetCreditsTicker();
void UpdateCreditsTicker();
void DrawCreditsTicker();
void SetCreditsTickerBlend(std::int32_t fraction);
// The ticker shows the roll's first line; its x as the last tick left it and as the display
// blends it.
int CreditsTickerX();
int CreditsTickerDrawnX();
void UnlockAfterChampionshipWin();
