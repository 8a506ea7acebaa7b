/*
 * Checks how ReadWaveLayout finds the format and the sample bytes in a wave file held in memory,
 * and which files it turns down. Both tests start from the same small sound file: one puts an
 * extra chunk into it, the other damages one property at a time.
 */
#include "host/mixer/wavefile.h"

#include "mkdata/wav.h"
#include "support/broken_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A mono 16-bit file of 100 frames: 200 bytes of samples behind the header.
std::vector<std::uint8_t> GoodWav()
{
    return mkdata::MakeWav(11025, std::vector<std::int16_t>(100, 5));
}

TEST(WaveFile, FindsTheFormatAndTheFramesBehindOtherChunks)
{
    WAVE_FILE_LAYOUT layout{};
    ASSERT_TRUE(ReadWaveLayout(GoodWav(), &layout));
    EXPECT_EQ(layout.format.nSamplesPerSec, 11025u);
    EXPECT_EQ(layout.format.nChannels, 1);
    EXPECT_EQ(layout.format.wBitsPerSample, 16);
    EXPECT_EQ(layout.nDataOffset, mkdata::kWavHeaderSize);
    EXPECT_EQ(layout.nDataBytes, 200u);

    // An odd-sized chunk between the format and the data is skipped with its pad byte.
    std::vector<std::uint8_t> file = GoodWav();
    const std::vector<std::uint8_t> extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is where the data chunk begins: 12 bytes of RIFF header, 8 of chunk header and 16
    // of format come first.
    file.insert(file.begin() + 36, extra.begin(), extra.end());
    ASSERT_TRUE(ReadWaveLayout(file, &layout));
    EXPECT_EQ(layout.nDataOffset, mkdata::kWavHeaderSize + extra.size());
    EXPECT_EQ(layout.nDataBytes, 200u);
}

TEST(WaveFile, RefusesWhatIsNotPlayablePcm)
{
    // Each edit is an offset and the bytes to put there. Where a second field depends on the
    // edited one it is changed too: three channels get a frame of 6 bytes and 24 bits one of 3, so
    // block align is not what fails. The size 201 at offset 40 is one byte more than the file
    // holds.
    const BrokenFile cases[] = {
        {"too short for the header", 11, {}, ""},
        {"not RIFF", kWholeFile, {{0, {'R', 'I', 'F', 'X'}}}, ""},
        {"not WAVE", kWholeFile, {{8, {'A', 'V', 'I', ' '}}}, ""},
        {"format chunk too short", kWholeFile, {{16, {14}}}, ""},
        {"no format chunk", kWholeFile, {{12, {'f', 'm', 't', 'x'}}}, ""},
        {"no data chunk", kWholeFile, {{36, {'d', 'a', 't', 'x'}}}, ""},
        {"data past the end", kWholeFile, {{40, {201}}}, ""},
        {"data cut short", 200, {}, ""},
        {"compressed", kWholeFile, {{20, {2}}}, ""},
        {"three channels", kWholeFile, {{22, {3}}, {32, {6}}}, ""},
        {"24-bit", kWholeFile, {{34, {24}}, {32, {3}}}, ""},
        {"block align not the frame", kWholeFile, {{32, {4}}}, ""},
        {"no rate", kWholeFile, {{24, {0, 0}}}, ""},
    };
    const std::vector<std::uint8_t> good = GoodWav();
    for (const BrokenFile& c : cases) {
        WAVE_FILE_LAYOUT layout{};
        EXPECT_FALSE(ReadWaveLayout(c.From(good), &layout)) << c.what;
    }
}

}  // namespace
