#include "game/hud/credits.h"

#include "common/standin.h"

QV_STAND_IN void LoadDonutReplay(const char* stageFolder) {}

QV_STAND_IN void PlayDonutReplay() {}

QV_STAND_IN void BuildCreditsList(int winner) {}

QV_STAND_IN void StartCredits() {}

QV_STAND_IN int CreditsRunning()
{
    return 0;
}

QV_STAND_IN void ResetCredits() {}

QV_STAND_IN int UpdateCredits()
{
    return 1;
}

QV_STAND_IN void DrawCredits() {}

QV_STAND_IN void ResetCreditsTicker() {}

QV_STAND_IN void UpdateCreditsTicker() {}

QV_STAND_IN void DrawCreditsTicker() {}

QV_STAND_IN void SetCreditsTickerBlend(std::int32_t fraction) {}

QV_STAND_IN void UnlockAfterChampionshipWin() {}
