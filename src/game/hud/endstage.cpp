#include "game/hud/endstage.h"

#include "common/standin.h"
#include "game/flow/race.h"
#include "game/car/gamebits.h"

QV_STAND_IN BOOL gboStageEndMessage[2] = {};
QV_STAND_IN BOOL gboEndStageInitialised = FALSE;
QV_STAND_IN std::int32_t gnEndStagePageState = 0;
QV_STAND_IN BOOL gboRestartRequested = FALSE;
QV_STAND_IN BOOL gboFinaleDue = FALSE;
QV_STAND_IN BOOL gboStatsSent = FALSE;

QV_STAND_IN void InitEndStage() {}

QV_STAND_IN void UpdateEndStage() {}

QV_STAND_IN void DrawEndStagePage() {}

QV_STAND_IN int EndStageActive()
{
    return 0;
}

QV_STAND_IN int EndStageDeferred()
{
    return 0;
}

QV_STAND_IN void SetResultsScrollBlend(std::int32_t fraction) {}

QV_STAND_IN void SayStageEndComment() {}

QV_STAND_IN void SayRallyEndComment() {}

QV_STAND_IN void SayChampionshipEndComment() {}

QV_STAND_IN void LoadEndStageSpeech() {}

QV_STAND_IN void LoadResultFonts() {}

QV_STAND_IN void LoadResultLogos() {}
