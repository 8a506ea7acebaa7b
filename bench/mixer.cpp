// The mixer playing all of a session's 30 channels at once, as a stage can: looped 16-bit
// recordings at 11025 Hz, each at its own pitch (the engine's loops run up to four times their
// rate), volume and pan, mixed to 22050 Hz stereo a device buffer at a time. The counter
// core_percent is the share of one core that keeping up takes. Goal: under 3 %.
#include "host/mixer/mixcore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kVoices = 30;
constexpr int kSourceRate = 11025;
constexpr int kOutputRate = 22050;
constexpr int kBufferFrames = 1024;

std::vector<std::uint8_t> Recording(int frames, double hertz)
{
    std::vector<std::uint8_t> data(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto sample = static_cast<std::int16_t>(12000.0 * std::sin(2.0 * std::numbers::pi * hertz * i / kSourceRate));
        data[2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sample & 0xFF);
        data[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
    }
    return data;
}

void ThirtyVoices(benchmark::State& state)
{
    std::vector<std::vector<std::uint8_t>> recordings;
    std::vector<MIX_SOURCE> sources(kVoices);
    std::vector<MIX_VOICE> voices(kVoices);
    for (int v = 0; v < kVoices; ++v) {
        const int frames = kSourceRate / 2 + 97 * v;
        recordings.push_back(Recording(frames, 100.0 + 37.0 * v));
        sources[v] = {recordings.back().data(), static_cast<std::uint32_t>(frames), 1, 16, kSourceRate};
        MixStart(voices[v], &sources[v], kMixLoopForever, MIX_REGION{0, static_cast<std::uint32_t>(frames / 3), 0, 0});
        voices[v].nFrequency = kSourceRate + (kSourceRate * 3 * v) / kVoices;
        voices[v].nVolume = 8000 + 800 * v;
        MixSetPan(voices[v], -90 + 6 * v);
    }
    std::vector<std::int16_t> output(2 * kBufferFrames);
    for (auto _ : state) {
        MixRender(voices.data(), kVoices, kOutputRate, output.data(), kBufferFrames);
        benchmark::DoNotOptimize(output.data());
    }
    const double bufferSeconds = static_cast<double>(kBufferFrames) / kOutputRate;
    state.counters["core_percent"] = benchmark::Counter(static_cast<double>(state.iterations()) * bufferSeconds / 100.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ThirtyVoices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
