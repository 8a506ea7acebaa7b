#include "game/flow/pause.h"

#include "common/standin.h"

QV_STAND_IN int StartPauseMenu()
{
    return 0;
}

QV_STAND_IN void ResetPauseState() {}

QV_STAND_IN int PauseBegan()
{
    return 0;
}

QV_STAND_IN int PauseResumed()
{
    return 1;
}

QV_STAND_IN int PauseQuitChosen()
{
    return 0;
}

QV_STAND_IN int PauseRestartChosen()
{
    return 0;
}

QV_STAND_IN int PauseSchoolAbortChosen()
{
    return 0;
}

QV_STAND_IN void PausePollInput() {}

QV_STAND_IN void DrawPauseMenu() {}

QV_STAND_IN void LoadPauseSounds() {}
