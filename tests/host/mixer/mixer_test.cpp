// The mixer library headless: no device, and channels that play on the virtual clock.
#include "host/mixer/mixer.h"

#include "host/winmm/timer.h"
#include "mkdata/wav.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Opens a fresh session for each test and closes it afterwards. The session has room for four
// channels and only 0 to 2 are opened, so channel 3 stays in range but closed for the tests that
// need such a channel.
class Mixer : public testing::Test {
protected:
    void SetUp() override
    {
        QMIXCONFIG config{};
        config.dwSize = sizeof config;
        config.dwSamplingRate = 22050;
        config.dwChannels = 4;
        mSession = QSWaveMixInitEx(&config);
        ASSERT_NE(mSession, nullptr);
        for (int channel = 0; channel < 3; ++channel)
            ASSERT_EQ(QSWaveMixOpenChannel(mSession, channel, 0), MMSYSERR_NOERROR);
    }

    void TearDown() override { EXPECT_EQ(QSWaveMixCloseSession(mSession), MMSYSERR_NOERROR); }

    // A tenth of a second of 16-bit mono at 11025 Hz.
    LPMIXWAVE TenthOfASecond()
    {
        // The size is given in bytes: 1103 frames of 2 bytes make 2206. The wave points at the
        // fixture's own format and frames, which outlive the session because TearDown runs before
        // the members are destroyed.
        const QMIXMEMWAVE memory = {&mFormat, mFrames.data(), static_cast<DWORD>(mFrames.size() * 2)};
        return QSWaveMixOpenWave(mSession, &memory, nullptr, QMIX_MEMORY);
    }

    // Turns the done query round. A channel that is not open also counts as done, so this gives
    // false for it as well.
    bool Playing(int channel) { return QSWaveMixIsChannelDone(mSession, channel) == 0; }

    HQMIXER mSession = nullptr;
    // Tag, channels, frames per second, bytes per second, bytes per frame and bits per sample. The
    // values have to agree: 2 bytes a frame at 11025 Hz is 22050 bytes a second.
    PCMWAVEFORMAT mFormat = {WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16};
    // 1103 frames at 11025 Hz last 100.05 ms, just past a whole millisecond, so a test can see the
    // wave playing at 100 ms and done at 101.
    std::vector<std::int16_t> mFrames = std::vector<std::int16_t>(1103, 100);
};

// A refused configuration gives a null session. Closing that null handle is an error, yet asking
// it about a channel answers done, so a loop waiting for the sound to end does not hang.
TEST(MixerSession, RefusesWhatItCannotMix)
{
    QMIXCONFIG config{};
    config.dwSamplingRate = 22050;
    config.dwChannels = 0;
    EXPECT_EQ(QSWaveMixInitEx(&config), nullptr);
    config.dwChannels = QMIX_MAX_CHANNELS + 1;
    EXPECT_EQ(QSWaveMixInitEx(&config), nullptr);
    config.dwChannels = 30;
    config.dwSamplingRate = 4000;
    EXPECT_EQ(QSWaveMixInitEx(&config), nullptr);
    EXPECT_EQ(QSWaveMixInitEx(nullptr), nullptr);
    EXPECT_EQ(QSWaveMixCloseSession(nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(QSWaveMixIsChannelDone(nullptr, 0));
}

// The fifth argument counts repeats after the first pass: 0 plays once, 2 plays three times and -1
// loops until stopped. All three channels start at the same virtual moment and share one wave, so
// each later check is measured from that start.
TEST_F(Mixer, AChannelPlaysForTheWavesLengthOnTheVirtualClock)
{
    const LPMIXWAVE wave = TenthOfASecond();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(QSWaveMixPlayEx(mSession, 0, 0, wave, 0, nullptr), MMSYSERR_NOERROR);
    EXPECT_EQ(QSWaveMixPlayEx(mSession, 1, 0, wave, 2, nullptr), MMSYSERR_NOERROR);
    EXPECT_EQ(QSWaveMixPlayEx(mSession, 2, 0, wave, -1, nullptr), MMSYSERR_NOERROR);
    HostAdvanceVirtualClock(100);
    EXPECT_TRUE(Playing(0)) << "1103 frames at 11025 Hz last just over 100 ms";
    HostAdvanceVirtualClock(1);
    EXPECT_FALSE(Playing(0));
    // Now 300 ms after the start. Three passes are 3309 frames, or 300.14 ms, so channel 1 has a
    // fraction of a millisecond left; the next step to 302 ms takes it past the end.
    HostAdvanceVirtualClock(199);
    EXPECT_TRUE(Playing(1)) << "played three times";
    HostAdvanceVirtualClock(2);
    EXPECT_FALSE(Playing(1));
    HostAdvanceVirtualClock(60000);
    EXPECT_TRUE(Playing(2)) << "looping for ever";
    EXPECT_EQ(QSWaveMixStopChannel(mSession, 2, 0), MMSYSERR_NOERROR);
    EXPECT_FALSE(Playing(2));
}

TEST_F(Mixer, FrequencyChangesHowLongAWavePlays)
{
    const LPMIXWAVE wave = TenthOfASecond();
    // Starts at a value other than the expected 0, so the check shows that the call wrote its
    // answer.
    DWORD hertz = 1;
    EXPECT_EQ(QSWaveMixGetFrequency(mSession, 0, &hertz), MMSYSERR_NOERROR);
    EXPECT_EQ(hertz, 0u) << "nothing set and nothing playing";
    QSWaveMixPlayEx(mSession, 0, 0, wave, 0, nullptr);
    EXPECT_EQ(QSWaveMixGetFrequency(mSession, 0, &hertz), MMSYSERR_NOERROR);
    EXPECT_EQ(hertz, 11025u) << "the wave's own rate";
    // The rate is changed before the clock moves, so the whole wave plays at 22050 Hz: 1103 frames
    // then last 50.02 ms, still sounding at 50 ms and over at 51.
    EXPECT_EQ(QSWaveMixSetFrequency(mSession, 0, 0, 22050), MMSYSERR_NOERROR);
    QSWaveMixGetFrequency(mSession, 0, &hertz);
    EXPECT_EQ(hertz, 22050u);
    HostAdvanceVirtualClock(50);
    EXPECT_TRUE(Playing(0));
    HostAdvanceVirtualClock(1);
    EXPECT_FALSE(Playing(0)) << "twice as fast, half as long";
    EXPECT_EQ(QSWaveMixSetFrequency(mSession, 0, 0, QMIX_MAX_FREQUENCY + 1), MMSYSERR_INVALPARAM);
}

TEST_F(Mixer, PlayParametersStartAndLoopWithinTheWave)
{
    const LPMIXWAVE wave = TenthOfASecond();
    // From frame 551 (50 ms in) to the end, then the loop from frame 882 (80 ms in) once more.
    const QMIXPLAYPARAMS params = {sizeof params, {}, 551, 882, 0, 0};
    // One repeat adds one pass of the loop part only: 1103 - 551 = 552 frames, then 1103 - 882 =
    // 221 more, 773 in all. That is 70.1 ms, so the channel plays at 70 ms and is done at 72.
    // Repeating from frame 551 instead would take about 100 ms.
    QSWaveMixPlayEx(mSession, 0, 0, wave, 1, &params);
    HostAdvanceVirtualClock(70);
    EXPECT_TRUE(Playing(0));
    HostAdvanceVirtualClock(2);
    EXPECT_FALSE(Playing(0));
}

// Three kinds of bad channel number give the same error: 3 is in range but was not opened, 4 is
// one past the session's four channels, and -1 lies below the range.
TEST_F(Mixer, CallsNeedAnOpenChannelAndAWaveOfTheSession)
{
    const LPMIXWAVE wave = TenthOfASecond();
    EXPECT_EQ(QSWaveMixPlayEx(mSession, 3, 0, wave, 0, nullptr), MMSYSERR_INVALPARAM) << "channel 3 is not open";
    EXPECT_EQ(QSWaveMixPlayEx(mSession, 4, 0, wave, 0, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(QSWaveMixPlayEx(mSession, -1, 0, wave, 0, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(QSWaveMixOpenChannel(mSession, 4, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(QSWaveMixSetVolume(mSession, 3, 0, 100), MMSYSERR_INVALPARAM);
    // The done query has no error to return, so a closed channel simply reads as done.
    EXPECT_TRUE(QSWaveMixIsChannelDone(mSession, 3));
    EXPECT_EQ(QSWaveMixEnableChannel(mSession, 0, 8, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(QSWaveMixEnableChannel(mSession, 3, 8, 0), MMSYSERR_INVALPARAM);
    // A pointer to a live object that the session did not hand out as a wave. Channel 0 is open,
    // so the refusal can only be about the wave, and the error is the one for a bad handle, not
    // for a bad parameter.
    MIXWAVE* stranger = reinterpret_cast<MIXWAVE*>(&mFrames);
    EXPECT_EQ(QSWaveMixPlayEx(mSession, 0, 0, stranger, 0, nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(QSWaveMixPlayEx(mSession, 0, 0, nullptr, 0, nullptr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(QSWaveMixFreeWave(mSession, stranger), MMSYSERR_INVALHANDLE);
}

// Both waves are opened from the same frames but are separate handles. Freeing the first stops the
// two channels looping it and leaves the second playing on channel 2.
TEST_F(Mixer, FreeingAWaveSilencesItsChannels)
{
    const LPMIXWAVE first = TenthOfASecond();
    const LPMIXWAVE second = TenthOfASecond();
    QSWaveMixPlayEx(mSession, 0, 0, first, -1, nullptr);
    QSWaveMixPlayEx(mSession, 1, 0, first, -1, nullptr);
    QSWaveMixPlayEx(mSession, 2, 0, second, -1, nullptr);
    EXPECT_EQ(QSWaveMixFreeWave(mSession, first), MMSYSERR_NOERROR);
    EXPECT_FALSE(Playing(0));
    EXPECT_FALSE(Playing(1));
    EXPECT_TRUE(Playing(2));
    EXPECT_EQ(QSWaveMixFreeWave(mSession, first), MMSYSERR_INVALHANDLE) << "freed once";
    // The channel itself is still open; it is the freed handle that is refused, here just as by
    // the second free above.
    EXPECT_EQ(QSWaveMixPlayEx(mSession, 0, 0, first, 0, nullptr), MMSYSERR_INVALHANDLE);
}

TEST_F(Mixer, AllChannelsAtOnceAndVolumesKeptInRange)
{
    const LPMIXWAVE wave = TenthOfASecond();
    for (int channel = 0; channel < 3; ++channel)
        QSWaveMixPlayEx(mSession, channel, 0, wave, -1, nullptr);
    // With QMIX_ALL the channel number is not looked at, so 99 is accepted where it would
    // otherwise be out of range. The volume of 40000 is brought down to the maximum and not
    // refused.
    EXPECT_EQ(QSWaveMixSetVolume(mSession, 99, QMIX_ALL, 40000), MMSYSERR_NOERROR);
    for (int channel = 0; channel < 3; ++channel) {
        int volume = 0;
        EXPECT_EQ(QSWaveMixGetVolume(mSession, channel, &volume), MMSYSERR_NOERROR);
        EXPECT_EQ(volume, QMIX_MAX_VOLUME);
    }
    // Without QMIX_ALL only channel 1 changes, and a negative volume becomes 0. The variable read
    // below starts at 1 so that the 0 must come from the call.
    QSWaveMixSetVolume(mSession, 1, 0, -5);
    int volume = 1;
    QSWaveMixGetVolume(mSession, 1, &volume);
    EXPECT_EQ(volume, 0);
    // One call with QMIX_ALL ends all three endless loops, although it names channel 0.
    EXPECT_EQ(QSWaveMixFlushChannel(mSession, 0, QMIX_ALL), MMSYSERR_NOERROR);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_FALSE(Playing(channel));
}

TEST_F(Mixer, StreamsAreOpenedFromWaveFiles)
{
    TempHome home;
    // 2205 frames at 22050 Hz last exactly 100 ms, so the checks below stand at 99 and 101 ms and
    // leave the boundary itself alone.
    const std::vector<std::uint8_t> wav = mkdata::MakeWav(22050, std::vector<std::int16_t>(2205, 7));
    home.Write("d/music/tune.wav", std::string(wav.begin(), wav.end()));
    // Cut to 60 bytes: the header is whole and still promises 4410 bytes of samples, but only 16
    // follow it. Such a file must not open as a stream.
    home.Write("d/music/broken.wav", std::string(wav.begin(), wav.begin() + 60));
    // The letters differ in case from the file on disk, so this also relies on paths being matched
    // without case.
    const LPMIXWAVE stream = QSWaveMixOpenWave(mSession, "D:\\MUSIC\\Tune.wav", nullptr, QMIX_FILESTREAM);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(QSWaveMixOpenWave(mSession, "d:\\music\\broken.wav", nullptr, QMIX_FILESTREAM), nullptr);
    EXPECT_EQ(QSWaveMixOpenWave(mSession, "d:\\music\\missing.wav", nullptr, QMIX_FILESTREAM), nullptr);
    EXPECT_EQ(QSWaveMixOpenWave(mSession, "d:\\music\\tune.wav", nullptr, 0), nullptr) << "no source kind";
    QSWaveMixPlayEx(mSession, 0, 0, stream, 0, nullptr);
    HostAdvanceVirtualClock(99);
    EXPECT_TRUE(Playing(0));
    HostAdvanceVirtualClock(2);
    EXPECT_FALSE(Playing(0));
}

TEST_F(Mixer, MemoryWavesMustDescribePlayablePcm)
{
    struct Case {
        const char* what;
        PCMWAVEFORMAT format;
        DWORD bytes;
    };
    // Each row is meant to fail for a single reason, with the other fields kept in agreement. The
    // 12-bit row has a block align of 1, which is 12 / 8 rounded down, and the last row has a
    // sound format but 1 byte of data where a frame needs 2.
    const Case cases[] = {
        {"not PCM", {2, 1, 11025, 22050, 2, 16}, 200},
        {"12 bits", {WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 12}, 200},
        {"block align", {WAVE_FORMAT_PCM, 1, 11025, 44100, 4, 16}, 200},
        {"no rate", {WAVE_FORMAT_PCM, 1, 0, 0, 2, 16}, 200},
        {"less than a frame", {WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16}, 1},
    };
    for (const Case& c : cases) {
        const QMIXMEMWAVE memory = {&c.format, mFrames.data(), c.bytes};
        EXPECT_EQ(QSWaveMixOpenWave(mSession, &memory, nullptr, QMIX_MEMORY), nullptr) << c.what;
    }
    // The format and the size are both acceptable here, which leaves the null data pointer as the
    // reason to refuse.
    const QMIXMEMWAVE noData = {&mFormat, nullptr, 200};
    EXPECT_EQ(QSWaveMixOpenWave(mSession, &noData, nullptr, QMIX_MEMORY), nullptr);
}

}  // namespace
