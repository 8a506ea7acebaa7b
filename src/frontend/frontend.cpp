#include "frontend/frontend.h"

#include "common/gamedata.h"
#include "game/car/gamebits.h"
#include "game/flow/gmhndlr.h"
#include "host/win32/window.h"

namespace {

BOOL gboGameHandedOver = FALSE;

}  // namespace

BOOL gboInFrontend = TRUE;
BOOL gboGoIntoGame = FALSE;

void SetUpFirstStageTimeTrial()
{
    GAME_DATA& data = *gpGame_Data;
    data.uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
    data.uMode = GAME_MODE_TIME_TRIAL;
    data.uStageCounter &= static_cast<BYTE>(~STAGE_COUNTER_MASK);
    data.uRallyStage = 0;
    data.StageSet.uStageMask = 1;
    data.StageSet.uStageCount = static_cast<BYTE>((data.StageSet.uStageCount & 0xF0) | 1);
}

int FrontendFrame()
{
    if (!gboInFrontend) {
        GameHandler_Frame();
        return 0;
    }
    if (gboGameHandedOver) {
        PostQuitMessage(0);
        return 0;
    }
    SetUpFirstStageTimeTrial();
    gboInRallySchool = FALSE;
    gboGoIntoGame = TRUE;
    gboInFrontend = FALSE;
    gboGameHandedOver = TRUE;
    return 0;
}
