#include "mkdata/speech.h"

#include "mkdata/language.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string>

namespace mkdata {

namespace {

constexpr int kGameRate = 11025;
// The synthesizer's voices by the game's language number.
constexpr const char* kVoices[kLanguageCount] = {"en", "fr", "de", "es", "it"};

struct SpeakerVoice {
    int wordsPerMinute;
    int pitch;  // 0..100, 50 the voice's own
    int range;  // 0..100, 50 the voice's own
};
constexpr SpeakerVoice kSpeakers[] = {{185, 50, 60}, {160, 38, 45}};

// A sound's start and end stand where it first and last reaches this share of its loudest frame;
// a few milliseconds before and after are kept, so that a quiet consonant keeps its edge.
constexpr int kSilenceShare = 50;
constexpr int kEdgeFrames = kSynthesizerRate / 200;
constexpr int kFadeFrames = kGameRate / 200;
constexpr double kLoudness = 0.9;
// A word shorter than this is easily missed: it is said again, as much slower as it was short.
constexpr std::size_t kShortestWord = kSynthesizerRate * 22 / 100;

// Input frames a game frame moves on by, as a fraction: the plain voice halves the synthesizer's
// rate, the helium one plays it 1.6 times faster besides.
struct Step {
    int frames;
    int per;
};
constexpr Step kSteps[] = {{2, 1}, {16, 5}};
// The low-pass kernel reaches this many output frames either side of the frame it makes.
constexpr double kKernelReach = 8.0;

std::mutex gSynthesizer;
std::vector<std::int16_t>* gpHeard = nullptr;

int Collect(short* frames, int count, espeak_EVENT*)
{
    if (frames != nullptr && count > 0)
        gpHeard->insert(gpHeard->end(), frames, frames + count);
    return 0;
}

bool Ready()
{
    static const bool ready = [] {
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) != kSynthesizerRate)
            return false;
        espeak_SetSynthCallback(Collect);
        return true;
    }();
    return ready;
}

bool SetVoice(const SpeakerVoice& voice, int language, int wordsPerMinute)
{
    return espeak_SetVoiceByName(kVoices[language]) == EE_OK &&
           espeak_SetParameter(espeakRATE, wordsPerMinute, 0) == EE_OK &&
           espeak_SetParameter(espeakPITCH, voice.pitch, 0) == EE_OK &&
           espeak_SetParameter(espeakRANGE, voice.range, 0) == EE_OK;
}

std::vector<std::int16_t> WithoutSilence(const std::vector<std::int16_t>& heard)
{
    int peak = 0;
    for (const std::int16_t frame : heard)
        peak = std::max(peak, std::abs(static_cast<int>(frame)));
    const int threshold = std::max(1, peak / kSilenceShare);
    const auto loud = [threshold](std::int16_t frame) { return std::abs(static_cast<int>(frame)) >= threshold; };
    const auto first = std::find_if(heard.begin(), heard.end(), loud);
    if (first == heard.end())
        return {};
    const auto last = std::find_if(heard.rbegin(), heard.rend(), loud).base();
    const auto from = first - std::min<std::ptrdiff_t>(kEdgeFrames, first - heard.begin());
    const auto to = last + std::min<std::ptrdiff_t>(kEdgeFrames, heard.end() - last);
    return {from, to};
}

double Sinc(double x)
{
    return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

double Blackman(double x)
{
    if (std::abs(x) >= 1.0)
        return 0.0;
    return 0.42 + 0.5 * std::cos(std::numbers::pi * x) + 0.08 * std::cos(2.0 * std::numbers::pi * x);
}

// Band-limited resampling by a fixed step: one low-pass kernel for each place between two input
// frames that an output frame can fall on, cut off below the output's half rate.
std::vector<double> Resample(std::span<const std::int16_t> in, Step step)
{
    const double ratio = static_cast<double>(step.frames) / step.per;
    const double cutoff = 0.45 / ratio;
    const int reach = static_cast<int>(std::ceil(kKernelReach * ratio));
    std::vector<std::vector<double>> kernels(static_cast<std::size_t>(step.per));
    for (int phase = 0; phase < step.per; ++phase) {
        std::vector<double>& kernel = kernels[static_cast<std::size_t>(phase)];
        double sum = 0.0;
        for (int k = -reach; k <= reach; ++k) {
            const double t = k - static_cast<double>(phase) / step.per;
            kernel.push_back(Sinc(2.0 * cutoff * t) * Blackman(t / (reach + 1)));
            sum += kernel.back();
        }
        for (double& weight : kernel)
            weight /= sum;
    }
    // Silence either side, so that every kernel lies over frames.
    std::vector<double> padded(in.size() + 2 * static_cast<std::size_t>(reach) + 1, 0.0);
    std::copy(in.begin(), in.end(), padded.begin() + reach);
    std::vector<double> out((in.size() * static_cast<std::size_t>(step.per) + step.frames - 1) / step.frames);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const std::size_t position = n * static_cast<std::size_t>(step.frames);
        const std::vector<double>& kernel = kernels[position % static_cast<std::size_t>(step.per)];
        const double* frames = padded.data() + position / static_cast<std::size_t>(step.per);
        double sum = 0.0;
        for (std::size_t k = 0; k < kernel.size(); ++k)
            sum += kernel[k] * frames[k];
        out[n] = sum;
    }
    return out;
}

// The words at a speed, without the silence around them; empty when nothing could be heard.
std::vector<std::int16_t> Say(const SpeakerVoice& voice, int language, const std::string& text, int wordsPerMinute)
{
    if (!SetVoice(voice, language, wordsPerMinute))
        return {};
    std::vector<std::int16_t> heard;
    gpHeard = &heard;
    const bool spoken = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                                     nullptr) == EE_OK &&
                        espeak_Synchronize() == EE_OK;
    gpHeard = nullptr;
    return spoken ? WithoutSilence(heard) : std::vector<std::int16_t>{};
}

}  // namespace

std::optional<std::vector<std::int16_t>> Synthesize(Speaker speaker, int language, std::string_view words)
{
    if (language < 0 || language >= kLanguageCount)
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(gSynthesizer);
    if (!Ready())
        return std::nullopt;
    const SpeakerVoice& voice = kSpeakers[static_cast<int>(speaker)];
    const std::string text(words);
    std::vector<std::int16_t> sound = Say(voice, language, text, voice.wordsPerMinute);
    if (!sound.empty() && sound.size() < kShortestWord) {
        const std::size_t slower = static_cast<std::size_t>(voice.wordsPerMinute) * sound.size() / kShortestWord;
        sound = Say(voice, language, text, std::max(static_cast<int>(slower), espeakRATE_MINIMUM));
    }
    if (sound.empty())
        return std::nullopt;
    return sound;
}

std::vector<std::int16_t> GameSpeech(std::span<const std::int16_t> spoken, Pitch pitch)
{
    std::vector<double> sound = Resample(spoken, kSteps[static_cast<int>(pitch)]);
    double peak = 1.0;
    for (const double frame : sound)
        peak = std::max(peak, std::abs(frame));
    const std::size_t fade = std::min<std::size_t>(kFadeFrames, sound.size() / 2);
    std::vector<std::int16_t> frames(sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const std::size_t edge = std::min(i, sound.size() - 1 - i);
        const double gain = edge < fade ? static_cast<double>(edge + 1) / static_cast<double>(fade + 1) : 1.0;
        frames[i] = static_cast<std::int16_t>(std::lround(sound[i] * gain * kLoudness * 32767.0 / peak));
    }
    return frames;
}

}  // namespace mkdata
