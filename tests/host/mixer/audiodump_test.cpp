// The audio dump: what a headless session mixes lands in a ".wav" file at its place on the
// program's clock.
#include "host/mixer/audiodump.h"

#include "host/mixer/mixer.h"
#include "host/win32/clock.h"
#include "host/winmm/timer.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kRate = 22050;

// The bytes are little-endian. The top byte is widened to unsigned before its shift, because a
// value of 128 or more shifted by 24 would not fit a signed int.
std::uint32_t Read32(const std::vector<std::uint8_t>& file, std::size_t at)
{
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
}

// Picks one 16-bit sample, side 0 for left and 1 for right, behind the 44-byte header. Frame 10 on
// the right is at 44 + 40 + 2 = byte 86.
std::int16_t Sample(const std::vector<std::uint8_t>& file, std::size_t frame, int side)
{
    const std::size_t at = 44 + 4 * frame + 2 * static_cast<std::size_t>(side);
    return static_cast<std::int16_t>(file[at] | file[at + 1] << 8);
}

// Multiplies before dividing so that the fraction of a second survives; the result is rounded
// down. 200 ms gives 200000000 x 22050 / 1000000000 = frame 4410.
std::uint64_t ClockFrame()
{
    return static_cast<std::uint64_t>(HostClockNanoseconds()) * kRate / 1000000000;
}

TEST(AudioDump, HoldsTheMixOfEverySessionAtItsPlaceOnTheClockWithSilenceBetween)
{
    TempHome home;
    const std::string path = home.Make("dump.wav");
    AudioDumpSetPath(path);
    ASSERT_TRUE(AudioDumpWanted());
    QMIXCONFIG config{};
    config.dwSamplingRate = kRate;
    config.dwChannels = 2;
    const PCMWAVEFORMAT format = {WAVE_FORMAT_PCM, 1, kRate, 2 * kRate, 2, 16};
    const std::vector<std::int16_t> frames(kRate / 10, 8000);  // a tenth of a second
    const QMIXMEMWAVE memory = {&format, frames.data(), static_cast<DWORD>(frames.size() * 2)};

    std::uint64_t starts[2] = {};
    for (std::uint64_t& start : starts) {
        // This gap guarantees a silent frame at start - 1, which the checks below read for both
        // sessions.
        HostAdvanceVirtualClock(200);
        HQMIXER session = QSWaveMixInitEx(&config);
        ASSERT_NE(session, nullptr);
        start = ClockFrame();
        QSWaveMixOpenChannel(session, 1, 0);
        // Half volume turns the wave's 8000 into the 4000 expected below.
        QSWaveMixSetVolume(session, 1, 0, 16384);
        const QSPOLAR right = {90, 0, 0};
        QSWaveMixSetPosition(session, 1, 0, &right);
        QSWaveMixPlayEx(session, 1, 0, QSWaveMixOpenWave(session, &memory, nullptr, QMIX_MEMORY), 0, nullptr);
        // 300 ms outlasts the wave's 100 ms, so the session also mixes silence after it and a
        // repeat would be heard.
        HostAdvanceVirtualClock(300);
        QSWaveMixCloseSession(session);
    }
    const std::uint64_t end = ClockFrame();
    AudioDumpSetPath("");

    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(Read32(file, 24), static_cast<std::uint32_t>(kRate));
    EXPECT_EQ(Read32(file, 40), file.size() - 44) << "the header counts every frame written";
    EXPECT_EQ(Read32(file, 4), file.size() - 8);
    EXPECT_EQ((file.size() - 44) / 4, end) << "the file runs from the program's start to the last session's end";
    for (const std::uint64_t start : starts) {
        EXPECT_EQ(Sample(file, start - 1, 1), 0) << "silence before the session";
        EXPECT_EQ(Sample(file, start + 10, 0), 0) << "panned hard right";
        EXPECT_EQ(Sample(file, start + 10, 1), 4000) << "half volume";
        // The wave is 2205 frames long. Checking two frames before and two after its end leaves
        // room for the rounding in ClockFrame.
        EXPECT_EQ(Sample(file, start + kRate / 10 - 2, 1), 4000);
        EXPECT_EQ(Sample(file, start + kRate / 10 + 2, 1), 0) << "played once";
    }
}

// A disk that fills while the dump runs: the run is told once that the file ends early, and the
// dump stops instead of going on without its frames.
TEST(AudioDump, AFileThatStopsTakingFramesIsSaidOnceAndGivenUp)
{
    // On Linux this device opens like a file but fails every write with a "no space left" error.
    AudioDumpSetPath("/dev/full");
    const std::vector<std::int16_t> stereo(2 * 1024, 100);
    ReportCapture output;
    // The blocks follow each other without a gap, at frames 0, 1024 and 2048. Several are needed
    // to show that the message isn't repeated.
    for (int block = 0; block < 3; ++block)
        AudioDumpWrite(kRate, static_cast<std::uint64_t>(block) * 1024, stereo.data(), 1024);
    EXPECT_EQ(output.Occurrences("QV_AUDIO_DUMP: can't write /dev/full"), 1) << output.Text();
    // Checked before the path is reset, so it is the failed write that ended the dump.
    EXPECT_FALSE(AudioDumpWanted());
    AudioDumpSetPath("");
}

}  // namespace
