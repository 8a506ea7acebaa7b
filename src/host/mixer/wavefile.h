// The sound mixer's wave formats and ".wav" files: a RIFF "WAVE" file holds a "fmt " chunk
// describing uncompressed PCM and a "data" chunk of frames, among chunks it may skip.
#pragma once

#include "host/win32/windef.h"

#include <cstddef>
#include <cstdint>
#include <span>

constexpr WORD WAVE_FORMAT_PCM = 1;

struct PCMWAVEFORMAT {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
};
static_assert(sizeof(PCMWAVEFORMAT) == 16);

// The mixer plays PCM of one or two channels, 8 or 16 bits, frames whole, at up to 2^20 frames a
// second.
bool IsPlayablePcm(const PCMWAVEFORMAT& format);

struct WAVE_FILE_LAYOUT {
    PCMWAVEFORMAT format;
    std::size_t nDataOffset;
    std::uint32_t nDataBytes;
};

// Finds the format and the data of a ".wav" file image; false when it is not a RIFF "WAVE" file,
// a chunk runs past the end, either chunk is missing or the format is not playable.
bool ReadWaveLayout(std::span<const std::uint8_t> file, WAVE_FILE_LAYOUT* layout);
