// The sound mixer's core: a voice plays one wave's frames at its own frequency into 16-bit stereo
// output, with a loop, a volume and a pan. Pure functions of their arguments, so the audio
// device's callback, the virtual clock and the tests all drive the same code. The positions stay
// within 64 bits for waves of up to 2^30 frames, frequencies up to 2^20 a second and output rates
// of at least 8000 a second; the mixer holds its callers to those.
#pragma once

#include <cstdint>

// One wave's sound: interleaved frames of 8-bit unsigned or 16-bit signed little-endian samples.
struct MIX_SOURCE {
    const std::uint8_t* pData;
    std::uint32_t nFrames;
    int nChannels;  // 1 or 2
    int nBits;      // 8 or 16
    int nRate;      // its own frames per second
};

constexpr int kMixFullVolume = 32767;
constexpr int kMixUnityGain = 32768;
constexpr int kMixLoopForever = -1;

// Where a play starts and loops, in frames of the source. 0 for the loop end and the end means
// the end of the wave.
struct MIX_REGION {
    std::uint32_t nStart;
    std::uint32_t nLoopStart;
    std::uint32_t nLoopEnd;
    std::uint32_t nEnd;
};

// One channel: what it plays and how. A channel keeps its volume, pan and frequency from one
// play to the next.
struct MIX_VOICE {
    const MIX_SOURCE* pSource = nullptr;  // null while silent
    std::uint64_t uPosition = 0;          // frames, 32.32
    std::uint32_t nLoopStart = 0;
    std::uint32_t nLoopEnd = 0;
    std::uint32_t nEnd = 0;
    std::int64_t nLoopsLeft = 0;  // repeats still to come; kMixLoopForever for ever
    int nFrequency = 0;           // frames per second; 0 plays at the source's own rate
    int nVolume = kMixFullVolume;
    int nLeftGain = kMixUnityGain;
    int nRightGain = kMixUnityGain;
};

// Starts the source on the voice from the region's start: after that the voice repeats the loop
// (loop start to loop end) as many more times as loops says, then plays on to the end. A region
// that lies partly outside the wave is brought inside it; a start at or past the end leaves the
// voice silent.
void MixStart(MIX_VOICE& voice, const MIX_SOURCE* source, int loops, const MIX_REGION& region);
void MixStop(MIX_VOICE& voice);
bool MixIsPlaying(const MIX_VOICE& voice);
// Pans by the sound's direction around the listener, in degrees: 0 ahead, 90 to the right,
// 270 (or -90) to the left. Ahead and behind both ears hear it whole.
void MixSetPan(MIX_VOICE& voice, int azimuth);

// Moves the voices on by a number of output frames without producing sound, as rendering them
// would.
void MixAdvance(MIX_VOICE* voices, int count, std::uint64_t frames, int outputRate);
// Mixes the voices into frames of interleaved left and right samples and moves them on by as many
// frames.
void MixRender(MIX_VOICE* voices, int count, int outputRate, std::int16_t* stereo, int frames);
