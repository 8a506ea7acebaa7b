// The championship finale's podium stage.
#pragma once

void InitPodiumData();
void InitPodiumActors();
int LoadPodiumReplays(char* basePath, int extensionPosition);
int IsPodiumReplayOver();
void DrawPodium();
