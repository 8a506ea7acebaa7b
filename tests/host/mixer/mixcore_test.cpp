/*
 * Checks the mixing core by building short waves in memory, starting voices on them and comparing
 * the 16-bit stereo frames that come out with values worked out by hand. A voice carries its own
 * position, so rendering or advancing it changes it, and a copy taken beforehand replays the same
 * stretch. The tests use this to set rendering against advancing, and one long render against
 * several short ones. A source refers to sample bytes held elsewhere, so each wave is declared
 * before the voices that play it and outlives them.
 */
#include "host/mixer/mixcore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kOutputRate = 22050;

// 16-bit mono frames as the mixer reads them, little-endian.
struct Frames16 {
    explicit Frames16(const std::vector<std::int16_t>& values, int rate = kOutputRate, int channels = 1)
    {
        // Low byte first: -2000 is 0xF830 and is stored as 0x30, 0xF8.
        for (std::int16_t value : values) {
            bytes.push_back(static_cast<std::uint8_t>(value));
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
        }
        // Taken only once all bytes are in, since a growing vector may move its storage. The
        // length counts frames, not samples: four values in two channels make two frames. A copy
        // of this struct would still point at the first one's bytes.
        source = {bytes.data(), static_cast<std::uint32_t>(values.size() / channels), channels, 16, rate};
    }
    std::vector<std::uint8_t> bytes;
    MIX_SOURCE source;
};

// Frame k holds k x step.
std::vector<std::int16_t> Ramp(int frames, int step)
{
    std::vector<std::int16_t> values(frames);
    // The product has to fit 16 bits; the largest ramp here ends at 699 x 40 = 27960.
    for (int k = 0; k < frames; ++k)
        values[k] = static_cast<std::int16_t>(k * step);
    return values;
}

// Moves the caller's voice on by the given number of frames, so a second call continues where the
// first stopped. The result interleaves left and right.
std::vector<std::int16_t> Render(MIX_VOICE& voice, int frames)
{
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames));
    MixRender(&voice, 1, kOutputRate, out.data(), frames);
    return out;
}

std::vector<std::int16_t> LeftOf(const std::vector<std::int16_t>& stereo)
{
    std::vector<std::int16_t> left;
    for (std::size_t k = 0; k < stereo.size(); k += 2)
        left.push_back(stereo[k]);
    return left;
}

// The output frames a voice plays before it falls silent, found by rendering.
int FramesUntilSilent(MIX_VOICE voice)
{
    int frames = 0;
    // The voice is a copy, so the caller's stays where it was. The limit keeps a voice that never
    // ends from hanging the test.
    while (MixIsPlaying(voice) && frames < 1000000) {
        Render(voice, 1);
        ++frames;
    }
    return frames;
}

TEST(MixCore, AVoicePlayedOnceEndsAfterItsLengthAtItsFrequency)
{
    struct Case {
        int frames;
        int sourceRate;
        int frequency;  // 0: the source's own
        int outputFrames;
    };
    // The expected counts round up, because a voice whose position is still short of the end plays
    // one more output frame.
    const Case cases[] = {
        {441, 11025, 0, 882},      // half the output rate: each frame twice
        {441, 22050, 0, 441},      // the output rate
        {441, 11025, 22050, 441},  // played at twice its rate
        {441, 11025, 44100, 221},  // four frames a step: the last step ends past the end
        {100, 8000, 0, 276},       // 100 x 22050 / 8000 = 275.6
    };
    for (const Case& c : cases) {
        Frames16 wave(std::vector<std::int16_t>(c.frames, 100), c.sourceRate);
        MIX_VOICE voice;
        voice.nFrequency = c.frequency;
        MixStart(voice, &wave.source, 0, {});
        EXPECT_EQ(FramesUntilSilent(voice), c.outputFrames) << c.frames << " at " << c.frequency;
        // The count above ran on a copy, so this voice is still at its start. Stopping one frame
        // short and then taking one more pins the end to the exact frame.
        MIX_VOICE advanced = voice;
        MixAdvance(&advanced, 1, c.outputFrames - 1, kOutputRate);
        EXPECT_TRUE(MixIsPlaying(advanced)) << "advancing agrees with rendering";
        MixAdvance(&advanced, 1, 1, kOutputRate);
        EXPECT_FALSE(MixIsPlaying(advanced));
    }
}

TEST(MixCore, LoopsRepeatTheirRegionAndForeverNeverEnds)
{
    Frames16 wave(Ramp(10, 100));
    MIX_VOICE voice;
    // The region reads start, loop start, loop end and end, where an end of 0 means the wave's
    // own. The loop end is exclusive: frames 4 to 7 play, repeat once, and then 8 and 9 follow.
    MixStart(voice, &wave.source, 1, {0, 4, 8, 0});
    EXPECT_EQ(LeftOf(Render(voice, 16)),
              (std::vector<std::int16_t>{0, 100, 200, 300, 400, 500, 600, 700, 400, 500, 600, 700, 800, 900, 0, 0}));
    EXPECT_FALSE(MixIsPlaying(voice));

    MixStart(voice, &wave.source, 2, {});
    EXPECT_EQ(FramesUntilSilent(voice), 30) << "two repeats play the wave three times";

    MixStart(voice, &wave.source, kMixLoopForever, {0, 4, 0, 0});
    // Far too many frames to render, so only advancing can test this. The first 4 frames lead into
    // a loop of 6, frames 4 to 9, and since 2^40 - 4 divides by 6 the voice lands on frame 4. The
    // upper 32 bits of the position hold the whole frame.
    MixAdvance(&voice, 1, std::uint64_t{1} << 40, kOutputRate);
    ASSERT_TRUE(MixIsPlaying(voice));
    EXPECT_EQ(voice.uPosition >> 32, 4 + ((std::uint64_t{1} << 40) - 4) % 6) << "within the loop, where it should be";
}

TEST(MixCore, RegionsOutsideTheWaveAreBroughtIn)
{
    Frames16 wave(Ramp(10, 100));
    MIX_VOICE voice;
    MixStart(voice, &wave.source, 0, {10, 0, 0, 0});
    EXPECT_FALSE(MixIsPlaying(voice)) << "a start at the end plays nothing";
    MixStart(voice, &wave.source, 0, {2, 0, 0, 50});
    EXPECT_EQ(FramesUntilSilent(voice), 8) << "an end past the wave is the wave's end";
    // The first pass stops at the loop end after 5 frames, then the repeat plays all 10 from frame
    // 0, which makes 15.
    MixStart(voice, &wave.source, 1, {0, 9, 5, 0});
    EXPECT_EQ(FramesUntilSilent(voice), 15) << "a loop start past its end loops from the first frame";
}

TEST(MixCore, FrequencyResamplesBetweenFrames)
{
    Frames16 wave(Ramp(8, 1000));
    MIX_VOICE voice;
    voice.nFrequency = 2 * kOutputRate;
    MixStart(voice, &wave.source, 0, {});
    EXPECT_EQ(LeftOf(Render(voice, 4)), (std::vector<std::int16_t>{0, 2000, 4000, 6000}));
    // At half the rate every second output frame falls midway between two source frames and gets
    // their average, such as 500 between 0 and 1000.
    voice.nFrequency = kOutputRate / 2;
    MixStart(voice, &wave.source, 0, {});
    EXPECT_EQ(LeftOf(Render(voice, 5)), (std::vector<std::int16_t>{0, 500, 1000, 1500, 2000}));
    // Position 1.5 is reached twice. Before the repeat, the neighbour of frame 1 is frame 0,
    // giving 500; on the last pass it is frame 2, giving 1500.
    MixStart(voice, &wave.source, 1, {0, 0, 2, 0});
    EXPECT_EQ(LeftOf(Render(voice, 8)), (std::vector<std::int16_t>{0, 500, 1000, 500, 0, 500, 1000, 1500}))
        << "the loop's last frame leads back to its first";
}

TEST(MixCore, VolumeAndPanScaleEachSide)
{
    struct Case {
        int volume;
        int azimuth;
        std::int16_t left;
        std::int16_t right;
    };
    // The side facing the sound stays at full level and the other is scaled by 1 - |sin(azimuth)|:
    // 30 degrees gives 0.5 and 8000, 40 degrees gives 0.357 and 5715. Angles wrap, so 400 equals
    // 40 and -90 equals 270, and 180 is as central as 0.
    const Case cases[] = {
        {kMixFullVolume, 0, 16000, 16000},   {kMixFullVolume, 180, 16000, 16000}, {16384, 0, 8000, 8000},
        {0, 0, 0, 0},                         {kMixFullVolume, 90, 0, 16000},      {kMixFullVolume, 270, 16000, 0},
        {kMixFullVolume, -90, 16000, 0},      {kMixFullVolume, 30, 8000, 16000},   {kMixFullVolume, 400, 5715, 16000},
        {kMixFullVolume, 40, 5715, 16000},
    };
    Frames16 wave(std::vector<std::int16_t>(4, 16000));
    for (const Case& c : cases) {
        MIX_VOICE voice;
        voice.nVolume = c.volume;
        MixSetPan(voice, c.azimuth);
        MixStart(voice, &wave.source, 0, {});
        const std::vector<std::int16_t> out = Render(voice, 1);
        EXPECT_EQ(out[0], c.left) << c.volume << " at " << c.azimuth;
        EXPECT_EQ(out[1], c.right) << c.volume << " at " << c.azimuth;
    }
}

TEST(MixCore, StereoAndEightBitSourcesAndLoudMixesClip)
{
    Frames16 stereo({1000, -2000, 3000, -4000}, kOutputRate, 2);
    // Eight-bit samples are unsigned around 128 and count 256 times as much in 16 bits: 10 above
    // becomes 2560, 20 below becomes -5120. Being mono, they are added to both sides.
    const std::uint8_t eightBit[] = {128 + 10, 128 - 20};
    const MIX_SOURCE bytes = {eightBit, 2, 1, 8, kOutputRate};
    MIX_VOICE voices[2];
    MixStart(voices[0], &stereo.source, 0, {});
    MixStart(voices[1], &bytes, 0, {});
    std::vector<std::int16_t> out(4);
    MixRender(voices, 2, kOutputRate, out.data(), 2);
    EXPECT_EQ(out, (std::vector<std::int16_t>{1000 + 2560, -2000 + 2560, 3000 - 5120, -4000 - 5120}));

    Frames16 loud(std::vector<std::int16_t>(2, 30000));
    MIX_VOICE both[2];
    MixStart(both[0], &loud.source, 0, {});
    MixStart(both[1], &loud.source, 0, {});
    // The sum of 60000 must stop at 32767; cut to 16 bits it would wrap round to -5536.
    MixRender(both, 2, kOutputRate, out.data(), 1);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
}

// Mixing runs in blocks; the voices carry on from one block and one call to the next.
TEST(MixCore, ALongRenderMatchesShortOnes)
{
    // 16000 against 22050 gives a fractional step, so any rounding at a block boundary would show.
    // The 2000 output frames cover about 1451 source frames and pass the loop end twice, at 650
    // and 1200.
    Frames16 wave(Ramp(700, 40), 16000);
    MIX_VOICE whole;
    MixStart(whole, &wave.source, 3, {0, 100, 650, 0});
    // Copied before the first render, so both voices start from the same state.
    MIX_VOICE parts = whole;
    const std::vector<std::int16_t> once = Render(whole, 2000);
    std::vector<std::int16_t> pieces;
    // The sizes add up to the same 2000 frames and include 256 with its neighbours on either side.
    for (int part : {1, 255, 256, 257, 1000, 231}) {
        const std::vector<std::int16_t> piece = Render(parts, part);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(once, pieces);
    // The position includes the fraction of a frame, so this also catches a drift too small to
    // change a sample.
    EXPECT_EQ(whole.uPosition, parts.uPosition);
}

}  // namespace
