/*
 * Judges whether a PCM description can be played and locates the format and frames of a ".wav"
 * image held in memory. ReadWaveLayout walks the chunks after the RIFF header, keeps the format
 * and the data's position as it meets them, and lets IsPlayablePcm decide at the end. The frames
 * are not copied: the layout gives an offset and a length into the caller's bytes.
 */
#include "host/mixer/wavefile.h"

#include <cstring>

namespace {

constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::uint32_t kFormatChunkBytes = 16;
constexpr DWORD kMaxPlayableRate = 1 << 20;

std::uint32_t Read32(const std::uint8_t* at)
{
    // The top byte is widened before its shift, since as an int it could reach the sign bit.
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

WORD Read16(const std::uint8_t* at)
{
    return static_cast<WORD>(at[0] | at[1] << 8);
}

bool IsTag(const std::uint8_t* at, const char (&tag)[5])
{
    return std::memcmp(at, tag, 4) == 0;
}

PCMWAVEFORMAT ReadFormat(const std::uint8_t* at)
{
    return {Read16(at), Read16(at + 2), Read32(at + 4), Read32(at + 8), Read16(at + 12), Read16(at + 14)};
}

}  // namespace

bool IsPlayablePcm(const PCMWAVEFORMAT& format)
{
    return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
           (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
           format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8 && format.nSamplesPerSec > 0 &&
           format.nSamplesPerSec <= kMaxPlayableRate;
}

bool ReadWaveLayout(std::span<const std::uint8_t> file, WAVE_FILE_LAYOUT* layout)
{
    if (file.size() < kRiffHeaderBytes || !IsTag(file.data(), "RIFF") || !IsTag(file.data() + 8, "WAVE"))
        return false;
    bool haveFormat = false;
    bool haveData = false;
    std::size_t at = kRiffHeaderBytes;
    while (at + kChunkHeaderBytes <= file.size() && !(haveFormat && haveData)) {
        const std::uint8_t* chunk = file.data() + at;
        const std::uint32_t size = Read32(chunk + 4);
        const std::size_t body = at + kChunkHeaderBytes;
        // The loop condition keeps body within the file, so the subtraction can't wrap; adding
        // size to an offset is avoided.
        if (size > file.size() - body)
            return false;
        if (IsTag(chunk, "fmt ")) {
            if (size < kFormatChunkBytes)
                return false;
            layout->format = ReadFormat(file.data() + body);
            haveFormat = true;
        } else if (IsTag(chunk, "data")) {
            layout->nDataOffset = body;
            layout->nDataBytes = size;
            haveData = true;
        }
        // Chunk bodies are padded to an even length: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    return haveFormat && haveData && IsPlayablePcm(layout->format);
}
