#include "game/flow/replay.h"

#include "common/standin.h"

#include <array>

namespace {

constexpr int kRecordingSlots = 5;
std::array<REPLAY_HEADER, kRecordingSlots> gaRecordingBlocks{};
int gnRecordingBlocksUsed = 0;

}  // namespace

REPLAY_HEADER* gpreplViewport[kMaxViewports] = {};
REPLAY_HEADER* gpreplSuperCPU = nullptr;

QV_STAND_IN void InitReplays()
{
    gaRecordingBlocks = {};
    gnRecordingBlocksUsed = 0;
    gpreplViewport[0] = gpreplViewport[1] = nullptr;
    gpreplSuperCPU = nullptr;
}

QV_STAND_IN REPLAY_HEADER* ReplayCreate(int scenes, int frames)
{
    if (gnRecordingBlocksUsed >= kRecordingSlots)
        return nullptr;
    return &gaRecordingBlocks[gnRecordingBlocksUsed++];
}

QV_STAND_IN int ReplayStartRecording(REPLAY_HEADER* block, int scene, int carSlot)
{
    return block != nullptr;
}

QV_STAND_IN void ReplayStopRecording(REPLAY_HEADER* block) {}

QV_STAND_IN void ReplayRecordFrame() {}

QV_STAND_IN void ReplayPlayFrames() {}

QV_STAND_IN int ReplayStartPlayback(REPLAY_HEADER* block, int scene, int startFrame, int carSlot)
{
    return 0;
}

QV_STAND_IN void ReplayStopPlayback(REPLAY_HEADER* block)
{
    if (block != nullptr)
        block->boPlaying = 0;
}

QV_STAND_IN void ReplayRecordPositions() {}

QV_STAND_IN void ReplayCorrectPositions() {}

QV_STAND_IN REPLAY_HEADER* LoadReplayFile(const char* path)
{
    return nullptr;
}
