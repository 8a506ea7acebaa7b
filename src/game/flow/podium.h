// The championship finale's podium stage.
#pragma once

struct REPLAY_HEADER;

// The recorded runs onto the podium, of the first, second and third placed cars; none for a file
// that did not load.
constexpr int kPodiumRuns = 3;
extern REPLAY_HEADER* gapreplPodium[kPodiumRuns];

void InitPodiumData();
void InitPodiumActors();
int LoadPodiumReplays(char* basePath, int extensionPosition);
int IsPodiumReplayOver();
void DrawPodium();
