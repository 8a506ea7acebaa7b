/*
 * Keeps a 16-bit stereo WAV file of the sound it is given, with each block placed at its frame on
 * the program's clock. AudioDumpWrite opens the file at the first block, fills any gap with
 * silence, drops what the file already covers, and then rewrites the header. One AUDIO_DUMP holds
 * the path, the file and its length, and the three public functions take its lock before calling
 * the helpers, which don't lock themselves. A failed write clears the path, which turns the dump
 * off until AudioDumpSetPath names another file.
 */
#include "host/mixer/audiodump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// 12 bytes of RIFF header, 24 of format chunk and 8 before the samples; this must match what
// WriteHeader puts together.
constexpr int kHeaderBytes = 44;
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = 4;
constexpr std::uint32_t kFormatChunkBytes = 16;
constexpr std::uint16_t kPcm = 1;
constexpr int kSilenceBlockFrames = 4096;

// The audio device's thread and the main thread both write.
struct AUDIO_DUMP {
    std::mutex lock;
    // Tells an empty path that was read or set from one not looked up yet, so the variable is read
    // at most once.
    bool boPathRead = false;
    std::string path;
    std::FILE* file = nullptr;
    int nRate = 0;
    // Frames in the file so far, silence included, which is also the clock frame where the file
    // ends.
    std::uint64_t uFrames = 0;
};

AUDIO_DUMP& Dump()
{
    static AUDIO_DUMP dump;
    return dump;
}

// Under the lock.
const std::string& PathOf(AUDIO_DUMP& dump)
{
    if (!dump.boPathRead) {
        const char* value = std::getenv("QV_AUDIO_DUMP");
        dump.path = value != nullptr ? value : "";
        dump.boPathRead = true;
    }
    return dump.path;
}

// Appends the low bytes of value, lowest first, as WAV wants: 44100 in 4 bytes goes out as 44 AC
// 00 00.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The array of 5 counts the literal's closing null, which is left out.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    out.insert(out.end(), tag, tag + 4);
}

bool WriteHeader(AUDIO_DUMP& dump)
{
    // The size fields have 32 bits, so the length is capped where the sum below still fits. 1000
    // frames give 4000 data bytes and a RIFF size of 4036.
    const auto dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(dump.uFrames * kBytesPerFrame, 0xFFFFFFFFu - kHeaderBytes));
    const auto rate = static_cast<std::uint32_t>(dump.nRate);
    std::vector<std::uint8_t> header;
    PutTag(header, "RIFF");
    Put(header, dataBytes + kHeaderBytes - 8, 4);
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    Put(header, kFormatChunkBytes, 4);
    Put(header, kPcm, 2);
    Put(header, kChannels, 2);
    Put(header, rate, 4);
    Put(header, rate * kBytesPerFrame, 4);
    Put(header, kBytesPerFrame, 2);
    Put(header, 16, 2);
    PutTag(header, "data");
    Put(header, dataBytes, 4);
    // The header is written over the old one at the start, then the position goes back to the end,
    // where the next samples are added.
    return std::fseek(dump.file, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), dump.file) == header.size() &&
           std::fseek(dump.file, 0, SEEK_END) == 0;
}

// The path stays, so a later Open would start the same file afresh.
void Close(AUDIO_DUMP& dump)
{
    if (dump.file != nullptr)
        std::fclose(dump.file);
    dump.file = nullptr;
    dump.nRate = 0;
    dump.uFrames = 0;
}

// Under the lock: a file that can't be written is said once, and nothing more is written to it.
void GiveUp(AUDIO_DUMP& dump)
{
    std::fprintf(stderr, "QV_AUDIO_DUMP: can't write %s\n", dump.path.c_str());
    Close(dump);
    // With the path empty and still marked as read, Open returns false from now on and the message
    // isn't repeated.
    dump.path.clear();
}

// Under the lock; false when there is no file to write.
bool Open(AUDIO_DUMP& dump, int rate)
{
    // An open file accepts its own rate and no other, as a WAV file has a single one.
    if (dump.file != nullptr)
        return dump.nRate == rate;
    const std::string& path = PathOf(dump);
    if (path.empty())
        return false;
    dump.file = std::fopen(path.c_str(), "wb");
    // Set before WriteHeader, which puts it in the header.
    dump.nRate = rate;
    if (dump.file == nullptr || !WriteHeader(dump)) {
        GiveUp(dump);
        return false;
    }
    return true;
}

bool WriteSilence(AUDIO_DUMP& dump, std::uint64_t frames)
{
    static const std::int16_t silence[kSilenceBlockFrames * kChannels] = {};
    while (frames > 0) {
        // A gap of 10000 frames goes out as 4096, 4096 and 1808.
        const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(frames, kSilenceBlockFrames));
        if (std::fwrite(silence, kBytesPerFrame, part, dump.file) != part)
            return false;
        frames -= part;
    }
    return true;
}

// Little-endian samples whatever the machine's order.
bool WriteFrames(AUDIO_DUMP& dump, const std::int16_t* stereo, int frames)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(frames) * kBytesPerFrame);
    for (int i = 0; i < frames * kChannels; ++i)
        Put(bytes, static_cast<std::uint16_t>(stereo[i]), 2);
    return std::fwrite(bytes.data(), 1, bytes.size(), dump.file) == bytes.size();
}

}  // namespace

bool AudioDumpWanted()
{
    AUDIO_DUMP& dump = Dump();
    std::lock_guard guard(dump.lock);
    return !PathOf(dump).empty();
}

void AudioDumpWrite(int rate, std::uint64_t firstFrame, const std::int16_t* stereo, int frames)
{
    AUDIO_DUMP& dump = Dump();
    std::lock_guard guard(dump.lock);
    if (frames <= 0 || !Open(dump, rate))
        return;
    // With 1000 frames in the file, a block of 300 from frame 900 ends at 1200: its first 100 are
    // skipped and 200 written. A block from frame 1500 is preceded by 500 frames of silence.
    const std::uint64_t end = firstFrame + static_cast<std::uint64_t>(frames);
    if (end <= dump.uFrames)
        return;
    const auto skipped = static_cast<int>(firstFrame < dump.uFrames ? dump.uFrames - firstFrame : 0);
    const bool written = (firstFrame <= dump.uFrames || WriteSilence(dump, firstFrame - dump.uFrames)) &&
                         WriteFrames(dump, stereo + skipped * kChannels, frames - skipped);
    // Has to come before WriteHeader, which works out the sizes from it.
    dump.uFrames = end;
    // A disk that fills shows mostly when the buffer goes out; the file then ends short of the run.
    if (!written || !WriteHeader(dump) || std::fflush(dump.file) != 0)
        GiveUp(dump);
}

void AudioDumpSetPath(const std::string& path)
{
    AUDIO_DUMP& dump = Dump();
    std::lock_guard guard(dump.lock);
    // Closing also resets the length, so the next write begins a new file counted from clock frame
    // 0.
    Close(dump);
    dump.path = path;
    // Marks the path as settled, so the variable can't replace it later.
    dump.boPathRead = true;
}
