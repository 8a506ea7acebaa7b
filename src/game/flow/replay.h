// Replay blocks: recording the cars' inputs and playing them back.
#pragma once

#include "host/win32/windef.h"

// The game reads only whether a block is playing; the rest of the block is the replay
// module's.
struct REPLAY_HEADER {
    DWORD boPlaying;
};

constexpr int kMaxViewports = 2;

extern REPLAY_HEADER* gpreplViewport[kMaxViewports];
extern REPLAY_HEADER* gpreplSuperCPU;

void InitReplays();
REPLAY_HEADER* ReplayCreate(int scenes, int frames);
int ReplayStartRecording(REPLAY_HEADER* block, int scene, int carSlot);
void ReplayStopRecording(REPLAY_HEADER* block);
void ReplayRecordFrame();
void ReplayPlayFrames();
int ReplayStartPlayback(REPLAY_HEADER* block, int scene, int startFrame, int carSlot);
void ReplayStopPlayback(REPLAY_HEADER* block);
void ReplayRecordPositions();
void ReplayCorrectPositions();
REPLAY_HEADER* LoadReplayFile(const char* path);
