/*
 * Generates sine tones and wraps 16-bit samples in WAV files. A DemoSound entry passes through
 * WriteSound, which has MakeTone compute the samples and MakeWav add the header, then writes the
 * result below a folder. MakeWav and MakeGameSample share one builder and differ only in the
 * trailer they ask for.
 */
#include "mkdata/wav.h"

#include "mkdata/bytes.h"
#include "mkdata/qvpr.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace mkdata {

namespace {

constexpr std::uint32_t kFormatChunkSize = 16;
constexpr int kPcm = 1;
constexpr int kBytesPerSample = 2;
constexpr std::uint32_t kGameSampleTrailer = 100;
constexpr double kFadeInSeconds = 0.005;
constexpr double kFadeOutShare = 0.25;
// The rates the game loads its samples at: stage sounds, and the music the front end streams.
constexpr int kStageSoundRate = 11025;
constexpr int kMusicRate = 22050;

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    // The array holds four letters and a terminating null; the null is left out.
    out.insert(out.end(), tag, tag + 4);
}

// Loudness is a share of full scale and must not exceed 1, or the samples would no longer fit 16
// bits.
struct DemoSound {
    const char* path;
    int rate;
    double fromHertz;
    double toHertz;
    double seconds;
    double loudness;
};

// Under the data folder. The split sounds fall when the driver is slower than the best split
// and rise when faster.
constexpr DemoSound kStageSounds[] = {
    {"sounds/DOWN.WAV", kStageSoundRate, 880.0, 440.0, 0.4, 0.5},
    {"sounds/UP.WAV", kStageSoundRate, 440.0, 880.0, 0.4, 0.5},
};
// Under the home: the registry's "WAVPath" names the d: drive.
constexpr DemoSound kFrontEndMusic = {"d/new_fe/sounds/music/frontend.wav", kMusicRate, 220.0, 220.0, 4.0, 0.25};

// A chunk after the data, header included, of the given size (0 for none).
std::vector<std::uint8_t> MakeWavWithTrailer(int rate, std::span<const std::int16_t> samples, int channels,
                                             std::uint32_t trailer)
{
    // The span counts single samples, not frames, so with two channels both sides are already
    // included.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);
    const auto blockAlign = static_cast<std::uint32_t>(channels * kBytesPerSample);
    std::vector<std::uint8_t> out;
    out.reserve(kWavHeaderSize + dataBytes + trailer);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field. Two mono samples make 4 data bytes and
    // a size of 40 in a 48-byte file; with the 100-byte trailer the size is 140.
    PutLittleEndian(out, static_cast<std::uint32_t>(kWavHeaderSize - 8 + dataBytes + trailer), 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLittleEndian(out, kFormatChunkSize, 4);
    PutLittleEndian(out, kPcm, 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(channels), 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(rate), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(rate) * blockAlign, 4);
    PutLittleEndian(out, blockAlign, 2);
    PutLittleEndian(out, 8 * kBytesPerSample, 2);
    PutTag(out, "data");
    PutLittleEndian(out, dataBytes, 4);
    for (std::int16_t sample : samples)
        PutLittleEndian(out, static_cast<std::uint16_t>(sample), kBytesPerSample);
    if (trailer != 0) {
        PutTag(out, "note");
        // The chunk's size leaves out its 8 header bytes: a trailer of 100 holds 92, which the
        // resize fills with zeros. A trailer of 1 to 7 would wrap around in this subtraction.
        PutLittleEndian(out, trailer - 8, 4);
        out.resize(out.size() + trailer - 8);
    }
    return out;
}

bool WriteSound(const std::filesystem::path& folder, const DemoSound& sound)
{
    // These files get no trailer and rely on the fade-out: in a 0.4 second stage sound the last
    // 100 bytes are 50 frames, already below 5% of the tone's loudness.
    const std::vector<std::int16_t> tone =
        MakeTone(sound.rate, sound.fromHertz, sound.toHertz, sound.seconds, sound.loudness);
    return WriteFileInFolders(folder / sound.path, MakeWav(sound.rate, tone));
}

}  // namespace

std::vector<std::uint8_t> MakeWav(int rate, std::span<const std::int16_t> frames, int channels)
{
    return MakeWavWithTrailer(rate, frames, channels, 0);
}

std::vector<std::uint8_t> MakeGameSample(int rate, std::span<const std::int16_t> frames, int channels)
{
    return MakeWavWithTrailer(rate, frames, channels, kGameSampleTrailer);
}

std::vector<std::int16_t> MakeTone(int rate, double fromHertz, double toHertz, double seconds, double loudness)
{
    // 0.4 seconds at 11025 Hz is 4410 frames; a length of zero gives an empty tone, as the loop
    // then doesn't run.
    const auto count = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> frames(count);
    const double fadeOutFrames = kFadeOutShare * static_cast<double>(count);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Halfway from 440 to 880 Hz this is 660. The end pitch is approached but not reached,
        // because the index stops one short of the count.
        const double hertz = fromHertz + (toHertz - fromHertz) * static_cast<double>(i) / static_cast<double>(count);
        const double fadeIn = std::min(1.0, t / kFadeInSeconds);
        // Holds at 1 until the last quarter, then falls to exactly 0 on the last frame.
        const double fadeOut = std::clamp(static_cast<double>(count - 1 - i) / fadeOutFrames, 0.0, 1.0);
        frames[i] = static_cast<std::int16_t>(std::lround(32767.0 * loudness * fadeIn * fadeOut * std::sin(phase)));
        // Adding up the phase frame by frame keeps the wave continuous while the pitch moves;
        // multiplying the current pitch by the time would make the glide overshoot.
        phase += 2.0 * std::numbers::pi * hertz / rate;
    }
    return frames;
}

bool WriteDemoSounds(const std::string& home, const std::string& dataFolder)
{
    for (const DemoSound& sound : kStageSounds) {
        // The stage sounds go under the data folder, the music under the home; the first failure
        // ends the run, leaving earlier files in place.
        if (!WriteSound(dataFolder, sound))
            return false;
    }
    return WriteSound(home, kFrontEndMusic);
}

}  // namespace mkdata
