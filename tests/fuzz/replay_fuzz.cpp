// Replay files (.REP) loaded, their scenes and frames walked, and their first scene played.
#include "fuzz/support.h"

#include "game/flow/replay.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    InitReplays();
    REPLAY_HEADER* block = LoadReplayFile(fuzz::Place("input.rep", data, size).c_str());
    if (block == nullptr)
        return 0;
    ReplayCountFrames(block);
    if (ReplayStartPlayback(block, 0, 0, 0) == 1) {
        for (int tick = 0; tick < 256 && block->boPlaying; ++tick)
            ReplayPlayFrames();
    }
    return 0;
}
