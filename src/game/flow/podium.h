// The championship finale's podium stage: the three recorded runs of the top three cars onto the
// podium, the caption of each run, the podium picture with the first three names, and the pull of
// two podium cars' shells toward the viewer.
#pragma once

#include "host/win32/windef.h"

struct REPLAY_HEADER;

// The recorded runs onto the podium, of the first, second and third placed cars; none for a file
// that did not load.
constexpr int kPodiumRuns = 3;
extern REPLAY_HEADER* gapreplPodium[kPodiumRuns];
// Ticks since the last run ended, and the latch that makes the finale's first tick only note the
// keys already held.
extern int gnPodiumWaitTicks;
extern BOOL gboPodiumFirstKey;

void InitPodiumData();
void InitPodiumActors();
// The runs' files lie beside the stage's under its base name followed by the run's number and
// ".REP"; the extension position is where the base path's own extension starts.
void LoadPodiumReplays(const char* basePath, int extensionPosition);
int IsPodiumReplayOver();
// The two players' places in the rally's total-time order; a player not placed counts as out of
// the top three and behind a placed one.
int PodiumBothInTopThree();
int PodiumPlayer1AheadOfPlayer2();
int PodiumPlayer1OutOfTopThree();
void DrawPodium();
void PodiumPullBodies();
// The driver in a place (0 first) of the finale: from the championship table after the last
// rally, else from the rally's standings. False when nobody holds the place.
bool PodiumDriver(int place, const char** name, int* carType, bool* player);
