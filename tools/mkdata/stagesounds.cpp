/*
 * Synthesises the game's sound samples from noise, sine waves and envelopes, and writes them under
 * the data folder. The small generators return samples as doubles, nominally within -1 to 1, which
 * the group functions combine; Write turns them into 16-bit samples and stores them. Spoken lines
 * take another path, through WriteSpokenSample. The noise runs on fixed seeds, so a second run
 * makes the same samples. The writers stop at the first file that fails and leave the earlier ones
 * in place.
 */
#include "mkdata/stagesounds.h"

#include "game/fx/carsound.h"
#include "game/fx/codriver.h"
#include "game/fx/crowdsnd.h"
#include "game/fx/prangsnd.h"
#include "game/fx/presnd.h"
#include "game/fx/surfacenoise.h"
#include "game/fx/weathsnd.h"
#include "mkdata/qvpr.h"
#include "mkdata/spokenlines.h"
#include "mkdata/wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <span>
#include <string>

namespace mkdata {

namespace {

constexpr int kRate = 11025;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFullScale = 32767.0;

using Samples = std::vector<double>;

// The game's paths use backslashes; the data folder takes them as folders.
std::filesystem::path UnderData(const std::string& dataFolder, const std::string& gamePath)
{
    // The game's path has to be relative: joining an absolute one would discard the data folder.
    std::string relative = gamePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return std::filesystem::path(dataFolder) / relative;
}

// Clamping comes before scaling so that a sum of sounds above full scale flattens instead of
// overflowing the 16-bit cast. The scale is symmetric: -1 becomes -32767.
std::vector<std::int16_t> ToPcm(const Samples& samples)
{
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0, 1.0) * kFullScale));
    return pcm;
}

// With two channels the samples must already be interleaved, left then right.
bool Write(const std::string& dataFolder, const std::string& gamePath, const Samples& samples, int channels = 1)
{
    if (WriteFileInFolders(UnderData(dataFolder, gamePath), MakeGameSample(kRate, ToPcm(samples), channels)))
        return true;
    std::fprintf(stderr, "mkdata: can't write %s\n", gamePath.c_str());
    return false;
}

// Rounds down to whole frames: 0.15 s is 1653.75 and gives 1653.
std::size_t Frames(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

// A repeatable noise, -1..1.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double operator()()
    {
        // A linear congruential step that relies on unsigned wrap-around. The low 8 bits, the
        // least random ones of such a generator, are dropped; the other 24 divided by 2^23 run
        // from 0 to just under 2, hence the -1.
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t state_;
};

// Noise through a one-pole low-pass: smaller smoothing, duller sound.
Samples SmoothNoise(std::size_t frames, std::uint32_t seed, double smoothing, double loudness)
{
    Noise noise(seed);
    Samples out(frames);
    double y = 0.0;
    for (double& s : out) {
        y += smoothing * (noise() - y);
        s = y;
    }
    // The filter weakens the noise more the smaller the smoothing is, so the result is scaled by
    // its own peak to reach exactly the loudness asked for. The tiny starting peak avoids a
    // division by zero when there are no samples.
    double peak = 1e-9;
    for (const double s : out)
        peak = std::max(peak, std::abs(s));
    for (double& s : out)
        s *= loudness / peak;
    return out;
}

// A loop that repeats without a click: the tail past the loop's length is faded into its head.
Samples Looped(const Samples& longer, std::size_t length)
{
    // The input must be at least as long as the loop, or this unsigned difference wraps, and the
    // tail must not be longer than the loop it is faded into.
    const std::size_t fade = longer.size() - length;
    Samples out(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(length));
    for (std::size_t i = 0; i < fade; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(fade);
        // The first sample becomes longer[length], the one that followed the loop's last sample in
        // the noise, so the jump back is as smooth as the noise itself. From there the head fades
        // back to its own samples.
        out[i] = out[i] * t + longer[length + i] * (1.0 - t);
    }
    return out;
}

// Makes a quarter more noise than the loop needs, as the tail for the cross-fade: a 2 s loop is
// 22050 frames with 5512 more behind them.
Samples NoiseLoop(double seconds, std::uint32_t seed, double smoothing, double loudness)
{
    const std::size_t length = Frames(seconds);
    return Looped(SmoothNoise(length + length / 4, seed, smoothing, loudness), length);
}

// The period must not be empty, since the index is taken modulo its size.
Samples Repeat(const Samples& period, std::size_t frames)
{
    Samples out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = period[i % period.size()];
    return out;
}

// A periodic wave of whole periods: harmonics of the fundamental with the given weights. Any
// stretch of whole periods repeats it without a click.
Samples Harmonic(int period, int periods, const std::vector<double>& weights, double loudness)
{
    // Dividing by the sum of the weights keeps the wave within the loudness however the harmonics
    // line up, so at least one weight has to be non-zero.
    double sum = 0.0;
    for (const double w : weights)
        sum += std::abs(w);
    Samples one(static_cast<std::size_t>(period));
    for (std::size_t i = 0; i < one.size(); ++i) {
        const double phase = kTwoPi * static_cast<double>(i) / period;
        double s = 0.0;
        // Weight 0 belongs to the fundamental. Each harmonic starts 0.7 radians later than the one
        // before it, which changes the wave's shape but not its period.
        for (std::size_t h = 0; h < weights.size(); ++h)
            s += weights[h] * std::sin(static_cast<double>(h + 1) * phase + 0.7 * static_cast<double>(h));
        one[i] = loudness * s / sum;
    }
    return Repeat(one, one.size() * static_cast<std::size_t>(periods));
}

// A tone that fades in over 5 ms and out over its last fifth, its pitch gliding.
Samples Tone(double seconds, double fromHertz, double toHertz, double loudness)
{
    const std::size_t frames = Frames(seconds);
    Samples out(frames);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        const double fadeIn = std::min(1.0, static_cast<double>(i) / (0.005 * kRate));
        const double fadeOut = std::min(1.0, (1.0 - t) * 5.0);
        // The added second harmonic lifts the peak to about 1.14 times the loudness.
        out[i] = loudness * fadeIn * fadeOut * (std::sin(phase) + 0.3 * std::sin(2.0 * phase));
        // The phase is summed step by step, so the pitch can glide without jumps in the wave.
        phase += kTwoPi * (fromHertz + (toHertz - fromHertz) * t) / kRate;
    }
    return out;
}

// A hit: noise falling away over the decay, with a low thump under it.
Samples Burst(double seconds, std::uint32_t seed, double smoothing, double decay, double thumpHertz, double loudness)
{
    const Samples noise = SmoothNoise(Frames(seconds), seed, smoothing, 1.0);
    Samples out(noise.size());
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A rise over 20 frames, under 2 ms, keeps the start from clicking without softening the
        // hit.
        const double envelope = std::exp(-t / decay) * std::min(1.0, static_cast<double>(i) / 20.0);
        // A pitch of zero means no thump and leaves the noise alone at its 0.6 share.
        const double thump = thumpHertz > 0.0 ? std::sin(phase) : 0.0;
        // The thump sinks to half its pitch by the end of the sound.
        phase += kTwoPi * thumpHertz * (1.0 - 0.5 * t / seconds) / kRate;
        out[i] = loudness * envelope * (0.6 * noise[i] + 0.4 * thump);
    }
    return out;
}

Samples Concat(std::initializer_list<Samples> parts)
{
    Samples out;
    for (const Samples& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Engine recordings. Each family has its own fundamental; the rear loops are darker than the
// front ones and the top loops brighter than the mid ones. The mid and top loops are recorded at
// the pitch the game plays them at 2200 revs.
int FamilyPeriod(int family)
{
    // A period in frames, so higher families sound deeper: family 0 has 96 frames, about 115 Hz,
    // and family 1 has 102, about 108 Hz.
    return 96 + 6 * family;
}

const std::vector<double>& EngineWeights(int k)
{
    // Static, so the references handed out stay valid. More and stronger upper harmonics make a
    // brighter loop.
    static const std::vector<double> kFront = {1.0, 0.45, 0.3, 0.15, 0.1};
    static const std::vector<double> kRear = {1.0, 0.6, 0.25, 0.1};
    static const std::vector<double> kFrontTop = {1.0, 0.55, 0.45, 0.3, 0.2, 0.12};
    static const std::vector<double> kRearTop = {1.0, 0.7, 0.4, 0.2, 0.1};
    switch (k) {
    case ENGINE_FRONT_TOP:
        return kFrontTop;
    case ENGINE_REAR_TOP:
        return kRearTop;
    case ENGINE_REAR_IDLE:
    case ENGINE_REAR_MID:
        return kRear;
    default:
        return kFront;
    }
}

// The rear top loop repeats from where the family's car choice starts it.
std::int32_t FamilyRearTopLoopStart(int family)
{
    // Choice 0 gives the start for a family that no later choice names; if several choices share a
    // family, the last one wins.
    std::int32_t start = kRearTopLoopStart[0];
    for (int choice = 1; choice < kCarChoices; ++choice) {
        if (kCarChoiceFamily[choice] == family)
            start = kRearTopLoopStart[choice];
    }
    return start;
}

Samples EngineLoop(int family, int k)
{
    const int period = FamilyPeriod(family);
    // The idle loops are not re-pitched: they sound at the idle's own, lower pitch.
    const bool idle = k == ENGINE_FRONT_IDLE || k == ENGINE_REAR_IDLE;
    // A third longer for the idle: 96 frames become 128, about 86 Hz.
    const int loopPeriod = idle ? period + period / 3 : period;
    // As many whole periods as fit into one second: 114 of 96 frames, 10944 in all.
    const int periods = kRate / loopPeriod;
    const Samples loop = Harmonic(loopPeriod, periods, EngineWeights(k), idle ? 0.5 : 0.6);
    // The rear top loop is lengthened by its loop start. What follows that start is then exactly
    // one loop length, so the wave joins up wherever in a period the start falls.
    if (k != ENGINE_REAR_TOP)
        return loop;
    // The repeated stretch from the loop start to the end is itself whole periods.
    return Repeat(loop, static_cast<std::size_t>(FamilyRearTopLoopStart(family)) + loop.size());
}

// The starter turns from its loop start on: a whirr pulsing at the motor's strokes.
Samples Starter()
{
    // A stroke holds exactly 20 whirrs and four strokes follow the loop start, so both waves come
    // round together when the stretch repeats.
    constexpr int kStroke = 1000;
    constexpr int kWhirr = 50;
    const std::size_t frames = static_cast<std::size_t>(kStarterLoopStart + 4 * kStroke);
    Samples out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double stroke = 0.6 + 0.4 * std::sin(kTwoPi * static_cast<double>(i % kStroke) / kStroke);
        out[i] = 0.45 * stroke * std::sin(kTwoPi * static_cast<double>(i % kWhirr) / kWhirr);
    }
    return out;
}

// Each pop has its own seed and so its own noise, and the silence after each grows by 0.03 s: the
// first three pops start at about 0, 0.13 and 0.29 s.
Samples PopTrain(int pops, std::uint32_t seed)
{
    Samples out;
    for (int p = 0; p < pops; ++p)
        out = Concat({out, Burst(0.09, seed + static_cast<std::uint32_t>(p), 0.5, 0.02, 90.0, 0.8),
                      Samples(Frames(0.04 + 0.03 * p), 0.0)});
    return out;
}

// The variant chooses between the two kinds of pop: 0 gives a train of pops, 1 a single burst. For
// the gear it changes only the seed, and the whine and the starter ignore it.
Samples SharedEngineSample(int k, int variant)
{
    const auto seed = static_cast<std::uint32_t>(100 + 10 * k + variant);
    switch (k) {
    case ENGINE_WHINE:
        // 459 periods of 24 frames, a steady whine at about 459 Hz.
        return Harmonic(24, kRate / 24, {1.0, 0.1}, 0.5);
    case ENGINE_STARTER:
        return Starter();
    case ENGINE_GEAR:
        return Burst(0.15, seed, 0.2, 0.04, 70.0, 0.8);
    case ENGINE_CHATTER:
        return variant == 0 ? PopTrain(6, seed) : Burst(0.15, seed, 0.5, 0.03, 80.0, 0.8);
    default:
        // Trains hold three to five pops by the sample's number, while single bursts grow longer
        // with it.
        return variant == 0 ? PopTrain(3 + k % 3, seed) : Burst(0.12 + 0.02 * k, seed, 0.5, 0.03, 80.0, 0.8);
    }
}

bool WriteEngineFamily(const std::string& dataFolder, int family)
{
    for (int k = 0; k < kEngineSamples; ++k) {
        // Relies on the order of the sample numbers: the pops run from ENGINE_CHATTER up to, but
        // not including, ENGINE_STARTER, and everything from ENGINE_CHATTER on is shared.
        const bool shared = k == ENGINE_WHINE || k >= ENGINE_CHATTER;
        const bool pops = k >= ENGINE_CHATTER && k < ENGINE_STARTER;
        // Every family shares the whine, starter and clunk, and the pops or chatter of its kind.
        if (shared && family != 0 && !(pops && family == kFirstPopFamily))
            continue;
        char name[64];
        EngineSampleName(family, k, name, sizeof name);
        // Family 0 writes the full set and kFirstPopFamily adds the second kind of pops to its own
        // loops; the remaining families write only their loops.
        const Samples samples = shared ? SharedEngineSample(k, family >= kFirstPopFamily ? 1 : 0) : EngineLoop(family, k);
        if (!Write(dataFolder, std::string("sounds\\car\\") + name, samples))
            return false;
    }
    return true;
}

// Impacts grow from scrapes to crashes; thuds are low, breakage is glass.
Samples PrangSample(int index)
{
    const auto seed = static_cast<std::uint32_t>(500 + index);
    // The tests run in rising order, so each one only needs its upper bound. These first four have
    // no thump and grow in loudness from 0.35 to 0.65.
    if (index < 4)
        return Burst(0.3, seed, 0.6, 0.12, 0.0, 0.35 + 0.1 * index);
    // Louder and longer with the index: sample 4 has loudness 0.5 and sample 9 has 0.9.
    if (index < 10)
        return Burst(0.4, seed, 0.3, 0.1 + 0.02 * index, 60.0, 0.5 + 0.08 * (index - 4));
    if (index < kFirstThudSample)
        return Burst(0.3, seed, 0.4, 0.08, 100.0 + 10.0 * index, 0.6);
    // The very small smoothing leaves only the dull, low part of the noise.
    if (index < kFirstLampSample)
        return Burst(0.35, seed, 0.08, 0.1, 50.0, 0.9);
    if (index < 36) {
        Samples glass = Burst(0.4, seed, 0.9, 0.1, 0.0, 0.4);
        // As long as the glass noise, so the two can be added sample by sample.
        const Samples ring = Tone(0.4, 2600.0 + 300.0 * index, 2400.0, 0.25);
        for (std::size_t i = 0; i < glass.size(); ++i)
            glass[i] += ring[i];
        return glass;
    }
    // Ringing tones that slide down to 200 Hz, each starting 20 Hz above the one before.
    return Tone(0.6, 250.0 + 20.0 * (index - 36), 200.0, 0.5);
}

// A speech folder's sub-folders of spoken samples, by name in sample order.
struct SpokenFolder {
    SpeechSet set;
    const char* folder;
    // A name's position is the line number given to WriteSpokenSample, so the order carries
    // meaning.
    std::span<const char* const> names;
};
constexpr SpokenFolder kSpokenFolders[] = {
    {SpeechSet::CoDriver, "codriver\\", kCoDriverSampleNames},
    {SpeechSet::Countdown, "countdwn\\", kCountdownSampleNames},
};

// A speech folder's co-driver words and count-down in the language, at the pitch given.
bool WriteSpeech(const std::string& dataFolder, const std::string& folder, int language, Pitch pitch)
{
    for (const SpokenFolder& spoken : kSpokenFolders) {
        for (std::size_t line = 0; line < spoken.names.size(); ++line) {
            // The parts are joined as plain text, so both folder names have to end in their own
            // backslash.
            const std::string path = folder + spoken.folder + spoken.names[line];
            if (!WriteSpokenSample(UnderData(dataFolder, path), spoken.set, static_cast<int>(line), language, pitch))
                return false;
        }
    }
    return true;
}

// Rolls are rumbling noise by the looseness of the surface; skids a wavering squeal.
Samples SurfaceSample(int soundClass, SURFACE_SAMPLE_KIND kind, int index)
{
    // The multipliers keep the seeds of different classes, kinds and indices apart as long as an
    // index stays below 4.
    const auto seed = static_cast<std::uint32_t>(1000 + 16 * soundClass + 4 * kind + index);
    const bool roll = kind == SURFACE_OUTSIDE_ROLL || kind == SURFACE_INSIDE_ROLL;
    const bool inside = kind == SURFACE_INSIDE_ROLL || kind == SURFACE_INSIDE_SKID;
    // Higher classes within each fifty let more high noise through, with a smoothing from 0.05 to
    // 0.246. Rolls heard from inside are the same sort of noise, only quieter.
    if (roll)
        return NoiseLoop(0.8 + 0.1 * index, seed, 0.05 + 0.004 * (soundClass % 50), inside ? 0.4 : 0.6);
    // A few frames per period give a high squeal: class 2 with index 0 has 12 frames, about 919
    // Hz, and 735 periods fill 0.8 s. Being whole periods, it repeats without a click.
    const int period = 10 + soundClass % 5 + index;
    const Samples squeal = Harmonic(period, 4 * kRate / 5 / period, {1.0, 0.3, 0.2}, 0.5);
    const Samples grit = NoiseLoop(static_cast<double>(squeal.size()) / kRate, seed, 0.3, 0.15);
    Samples out(squeal.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = squeal[i] + grit[i];
    return out;
}

}  // namespace

bool WriteEngineSounds(const std::string& dataFolder)
{
    for (int family = 0; family < kEngineFamilies; ++family) {
        if (!WriteEngineFamily(dataFolder, family))
            return false;
    }
    return true;
}

bool WriteCollisionSounds(const std::string& dataFolder)
{
    // The position in the file table selects the sound, so reordering the table changes which file
    // gets a scrape and which a crash.
    for (int i = 0; i < kPrangSamples; ++i) {
        const PRANG_SAMPLE& file = kPrangSampleFiles[i];
        if (!Write(dataFolder, std::string(file.szFolder) + file.szName, PrangSample(i)))
            return false;
    }
    return true;
}

bool WriteSpeechSounds(const std::string& dataFolder)
{
    for (int language = 0; language < kLanguageCount; ++language) {
        if (!WriteSpeech(dataFolder, kSpeechFolders[language], language, Pitch::Plain))
            return false;
    }
    // The helium voice exists once, in language 0.
    return WriteSpeech(dataFolder, kHeliumSpeechFolder, 0, Pitch::Helium);
}

bool WriteSurfaceSounds(const std::string& dataFolder)
{
    for (const SURFACE_CLASS_SAMPLES& entry : kSurfaceClassSamples) {
        // Counts through the enumerators, so the four kinds must stay consecutive; the same number
        // picks the file name's format.
        for (int kind = SURFACE_OUTSIDE_ROLL; kind <= SURFACE_INSIDE_SKID; ++kind) {
            const auto k = static_cast<SURFACE_SAMPLE_KIND>(kind);
            for (int i = 0; i < SurfaceSampleCount(entry.uClass, k); ++i) {
                char name[32];
                std::snprintf(name, sizeof name, kSurfaceSampleFormat[kind], entry.uClass, i);
                if (!Write(dataFolder, std::string("sounds\\newsurfs\\") + name, SurfaceSample(entry.uClass, k, i)))
                    return false;
            }
        }
    }
    return true;
}

bool WriteWeatherSounds(const std::string& dataFolder)
{
    const Samples crowd = [] {
        Samples cheer = NoiseLoop(2.0, 7001, 0.25, 0.5);
        // Three whole swells fit into the cheer, so its loudness meets itself where the loop
        // starts again.
        for (std::size_t i = 0; i < cheer.size(); ++i)
            cheer[i] *= 0.7 + 0.3 * std::sin(kTwoPi * static_cast<double>(i) / static_cast<double>(cheer.size()) * 3.0);
        return cheer;
    }();
    const Samples eerie = Tone(2.0, 500.0, 900.0, 0.4);
    Samples stereo(2 * eerie.size());
    for (std::size_t i = 0; i < eerie.size(); ++i) {
        // The tone wanders between the channels 1.5 times a second. The two shares add up to one,
        // so what one side loses the other gains.
        const double sway = 0.5 + 0.5 * std::sin(kTwoPi * static_cast<double>(i) / kRate * 1.5);
        stereo[2 * i] = eerie[i] * sway;
        stereo[2 * i + 1] = eerie[i] * (1.0 - sway);
    }
    // The first two are short, sharp cracks; the last two are long and heavily smoothed, more of a
    // rumble.
    const Samples thunder[] = {Burst(1.0, 7101, 0.5, 0.25, 40.0, 0.9), Burst(1.2, 7102, 0.4, 0.3, 35.0, 0.9),
                               Burst(2.0, 7103, 0.02, 0.8, 30.0, 0.9), Burst(2.5, 7104, 0.015, 1.0, 25.0, 0.9)};
    bool ok = Write(dataFolder, kCrowdSampleFiles[0].szPath, crowd) &&
              Write(dataFolder, kCrowdSampleFiles[1].szPath, stereo, 2);
    // The thunder files follow the kCrowdAlwaysSamples entries in the same table, in the order of
    // the array above. The test of ok ends the loop after a failed write.
    for (int i = 0; i < 4 && ok; ++i)
        ok = Write(dataFolder, kCrowdSampleFiles[kCrowdAlwaysSamples + i].szPath, thunder[i]);
    // The rain lets more high noise through than the spray, so it hisses where the spray sounds
    // duller.
    return ok && Write(dataFolder, kRainSampleFile, NoiseLoop(1.5, 7201, 0.7, 0.4)) &&
           Write(dataFolder, kSpraySampleFile, NoiseLoop(1.2, 7202, 0.5, 0.5));
}

bool WriteStageSounds(const std::string& dataFolder)
{
    // The order matters only on failure: the groups after the failing one are not tried.
    return WriteEngineSounds(dataFolder) && WriteCollisionSounds(dataFolder) && WriteSpeechSounds(dataFolder) &&
           WriteSurfaceSounds(dataFolder) && WriteWeatherSounds(dataFolder);
}

}  // namespace mkdata
