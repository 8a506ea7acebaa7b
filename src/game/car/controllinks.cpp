/*
 * Answers the race and pause questions with fixed replies: no player is counting down, waiting or
 * finished, play is not alternate and pause input is not armed; camera and pause calls do nothing.
 */
#include "game/car/controllinks.h"

#include "common/standin.h"

QV_STAND_IN std::int32_t gnEndCountdown[2] = {100, 100};

QV_STAND_IN BOOL PlayerCountingDown(int player)
{
    return FALSE;
}

QV_STAND_IN BOOL PlayerWaitingToStart(int player)
{
    return FALSE;
}

QV_STAND_IN BOOL PlayerStageFinished(int player)
{
    return FALSE;
}

QV_STAND_IN int IsTwoPlayerAlternate()
{
    return 0;
}

// Hands the pad's flags back unchanged; no keyboard key is merged in.
QV_STAND_IN DWORD ReadMenuKeys(DWORD padFlags)
{
    return padFlags;
}

QV_STAND_IN void CycleCameraView(int player) {}

QV_STAND_IN void ResetPauseState() {}

QV_STAND_IN void DoPauseMode(int controller) {}

QV_STAND_IN int IsPauseInputArmed()
{
    return 0;
}

QV_STAND_IN int IsPodiumReplayOver()
{
    return 0;
}
