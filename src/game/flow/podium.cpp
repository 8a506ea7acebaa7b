#include "game/flow/podium.h"

#include "common/standin.h"

QV_STAND_IN REPLAY_HEADER* gapreplPodium[kPodiumRuns] = {};

QV_STAND_IN void InitPodiumData() {}

QV_STAND_IN void InitPodiumActors() {}

QV_STAND_IN int LoadPodiumReplays(char* basePath, int extensionPosition)
{
    return 0;
}

QV_STAND_IN int IsPodiumReplayOver()
{
    return 1;
}

QV_STAND_IN void DrawPodium() {}
