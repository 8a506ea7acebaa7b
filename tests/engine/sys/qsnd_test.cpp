/*
 * Exercises samples, channels and streams of the sound module, moving a virtual clock by hand so
 * that play lengths can be checked to the millisecond. The fixture provides a heap and a temporary
 * home with a 1000-byte tone in it; a test that needs a sound session opens one itself with
 * QvInitQSound. Samples are numbered from 0 in the order they load, while the load call returns
 * the new count, so a sample's number is the returned value less one. Errors show up as reports,
 * which a ReportCapture collects from the point where it is constructed.
 */
#include "engine/sys/qsnd.h"

#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "host/winmm/timer.h"
#include "mkdata/wav.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kRate = 11025;
class QSound : public testing::Test {
protected:
    void SetUp() override
    {
        QvInitialiseHeap(1 << 20);
        WriteSample("d/sounds/tone.wav", 1000);
    }

    // Ends any session a test has opened, so the next test starts counting samples and channels
    // from zero again.
    void TearDown() override { QvCallAllDestructors(); }

    // A ".wav" file of the given size in bytes: its header, then 16-bit frames.
    void WriteSample(const std::string& relative, std::size_t size)
    {
        // The size must be at least 44, because the subtraction is unsigned and would wrap to a
        // huge frame count below that. For 1000 bytes it gives 956 / 2 = 478 frames.
        std::vector<std::uint8_t> file = mkdata::MakeWav(kRate, std::vector<std::int16_t>((size - 44) / 2, 500));
        // An odd size loses half a frame in the division: 143 gives 49 frames and 142 bytes, and
        // the resize adds the last byte.
        file.resize(size);
        mHome.Write(relative, std::string(file.begin(), file.end()));
    }

    // Returns the number of samples after the load, or 0 when no session is open.
    static int LoadTone() { return QvLoadQSample("d:\\sounds\\tone.wav", kRate, 16, 0); }

    TempHome mHome;
};

TEST_F(QSound, WithoutASessionNothingIsTakenOrPlayed)
{
    ReportCapture reports;
    EXPECT_EQ(LoadTone(), 0);
    QvSetUpQStream("d:\\sounds\\tone.wav");
    QvOpenQChannel(0);
    EXPECT_EQ(QvGetNumQSamples(), 0);
    EXPECT_EQ(QvGetNumQChannels(), 0);
    QvPlayQSample(0, 0, 0);
    QvSetQChannelVolume(0, 100);
    QvSetQChannelPosition(0, 999, 0, 0);
    EXPECT_FALSE(QvIsQChannelPlaying(0));
    EXPECT_FALSE(QvIsQSamplePlaying(0));
    EXPECT_EQ(QvGetQChannelVolume(0), 0);
    EXPECT_EQ(QvGetQChannelFrequency(0), 0);
    // Without a session the calls do nothing and also stay silent, so a game without sound does
    // not fill the log.
    EXPECT_EQ(reports.Count(), 0);
}

TEST_F(QSound, NumbersCountFromZeroAgainAfterTheDestructor)
{
    QvInitQSound();
    QvOpenQChannel(0);
    QvOpenQChannel(1);
    EXPECT_EQ(LoadTone(), 1);
    EXPECT_EQ(LoadTone(), 2);
    // A loop count of -1 repeats until the channel is stopped, so the channel is certain to be
    // playing when the destructor runs.
    QvPlayQSample(1, 1, -1);
    EXPECT_TRUE(QvIsQChannelPlaying(1));
    EXPECT_EQ(QvQSoundDestructor(), TRUE);
    EXPECT_EQ(QvGetNumQSamples(), 0);
    EXPECT_EQ(QvGetNumQChannels(), 0);
    EXPECT_FALSE(QvIsQChannelPlaying(1));
    // The stale number survives the end of the session, so it must not be read as a sign that the
    // sample still exists.
    EXPECT_EQ(QvGetQChannelSample(1), 1) << "the channels' samples are not cleared";

    QvInitQSound();
    QvOpenQChannel(0);
    EXPECT_EQ(LoadTone(), 1) << "the next sample is number 0";
    QvPlayQSample(0, 0, 0);
    EXPECT_TRUE(QvIsQChannelPlaying(0));
    // Sample 1 existed in the previous session but not in this one, so the play is refused and the
    // channel keeps sample 0.
    QvPlayQSample(1, 0, 0);
    EXPECT_EQ(QvGetQChannelSample(0), 0) << "the last screen's sample 1 is gone";
}

TEST_F(QSound, PlayingASampleWithoutAWaveIsReportedAndLeavesTheChannelAlone)
{
    QvInitQSound();
    QvOpenQChannel(0);
    LoadTone();
    LoadTone();
    QvPlayQSample(1, 0, -1);
    // With two samples loaded, 5 is an unused entry inside the table, -1 lies before it and
    // MAX_WAVS is the first number past its end.
    for (int sample : {5, -1, MAX_WAVS}) {
        ReportCapture reports;
        QvPlayQSample(sample, 0, 0);
        EXPECT_TRUE(reports.Has("QvPlayQSample - Error - Wave File " + std::to_string(sample) + " not loaded"));
        EXPECT_EQ(QvGetQChannelSample(0), 1);
    }
    // A freed sample's wave is gone for good: its number plays nothing.
    QvFreeQSample(0);
    ReportCapture reports;
    QvPlayQSample(0, 0, 0);
    QvFreeQSample(0);
    EXPECT_TRUE(reports.Has("QvPlayQSample - Error - Wave File 0 not loaded"));
    EXPECT_TRUE(reports.Has("QvFreeQSample - Error - Wave File not loaded"));
    EXPECT_EQ(QvGetQChannelSample(0), 1);
    EXPECT_EQ(QvGetNumQSamples(), 2) << "freeing leaves the count";
}

TEST_F(QSound, TheWaveFormatFollowsTheArguments)
{
    struct Case {
        int rate;
        int bits;
        int stereo;
        WORD channels;
        WORD blockAlign;
        DWORD bytesPerSecond;
    };
    // Block align is channels times bits / 8, and bytes per second is rate times block align:
    // 22050 Hz, 16 bits and stereo give 4 and 88200. The row with 7 shows that any non-zero stereo
    // argument means two channels.
    const Case cases[] = {
        {11025, 16, 0, 1, 2, 22050},
        {22050, 16, 0, 1, 2, 44100},
        {22050, 16, 1, 2, 4, 88200},
        {11025, 8, 7, 2, 2, 22050},
        {11025, 8, 0, 1, 1, 11025},
    };
    for (const Case& c : cases) {
        const PCMWAVEFORMAT format = QvQSampleFormat(c.rate, c.bits, c.stereo);
        EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(format.nChannels, c.channels) << c.rate << " " << c.bits << " " << c.stereo;
        EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(c.rate));
        EXPECT_EQ(format.nBlockAlign, c.blockAlign);
        EXPECT_EQ(format.nAvgBytesPerSec, c.bytesPerSecond);
        EXPECT_EQ(format.wBitsPerSample, c.bits);
    }
}

TEST_F(QSound, ASampleIsItsFileFromByte44WithoutTheLast100Bytes)
{
    const std::vector<BYTE> file(1000);
    const PCMWAVEFORMAT format = QvQSampleFormat(kRate, 16, 0);
    QMIXMEMWAVE wave{};
    ASSERT_TRUE(QvQSampleWave(file.data(), 1000, &format, &wave));
    EXPECT_EQ(wave.pData, file.data() + 44);
    // 1000 - 44 - 100 = 856. The smallest file accepted is therefore 144 bytes, which gives a
    // length of 0, and 143 would give -1.
    EXPECT_EQ(wave.dwDataLength, 856u);
    EXPECT_EQ(wave.pFormat, &format);
    EXPECT_TRUE(QvQSampleWave(file.data(), 144, &format, &wave));
    EXPECT_EQ(wave.dwDataLength, 0u);
    EXPECT_FALSE(QvQSampleWave(file.data(), 143, &format, &wave)) << "a length below 0 would read before the file";

    // 856 bytes are 428 frames: 38.8 ms at 11025 Hz.
    QvInitQSound();
    QvOpenQChannel(0);
    LoadTone();
    QvPlayQSample(0, 0, 0);
    // The play is still running at 38 ms and over at 39 ms, which brackets the 38.8 ms from both
    // sides.
    HostAdvanceVirtualClock(38);
    EXPECT_TRUE(QvIsQChannelPlaying(0));
    HostAdvanceVirtualClock(1);
    EXPECT_FALSE(QvIsQChannelPlaying(0));
    // The extended play starts at 0, then repeats from frame 214 once more: 642 frames.
    QvPlayQSampleEx(0, 0, 1, 0, 214, 0, 0);
    // 428 frames plus the 214 from the loop start to the end make 642, or 58.2 ms at 11025 Hz, so
    // the end falls between 58 and 59 ms.
    HostAdvanceVirtualClock(58);
    EXPECT_TRUE(QvIsQChannelPlaying(0));
    HostAdvanceVirtualClock(1);
    EXPECT_FALSE(QvIsQChannelPlaying(0));
}

TEST_F(QSound, AFileThatMakesNoWaveIsReportedAndStillTakesItsNumber)
{
    // These two sizes fail at different stages: 143 bytes give a length of -1 and are too short,
    // while 144 give a valid length of 0 that still makes no playable wave.
    WriteSample("d/sounds/short.wav", 143);
    WriteSample("d/sounds/empty.wav", 144);
    struct Case {
        std::string path;
        std::string report;
    };
    const Case cases[] = {
        {"d:\\sounds\\none.wav", "Can't find d:\\sounds\\none.wav"},
        {"d:\\sounds\\short.wav", "QvLoadQSample - Error - Wave File d:\\sounds\\short.wav too short"},
        {"d:\\sounds\\empty.wav", "QvLoadQSample - Error - Wave File d:\\sounds\\empty.wav not loaded properly"},
    };
    QvInitQSound();
    QvOpenQChannel(0);
    int count = 0;
    for (const Case& c : cases) {
        ReportCapture reports;
        // The count goes up even though the load failed. Callers rely on fixed sample numbers, so
        // a missing file must not shift the samples loaded after it.
        EXPECT_EQ(QvLoadQSample(c.path.c_str(), kRate, 16, 0), ++count);
        EXPECT_TRUE(reports.Has(c.report)) << reports.Text();
        EXPECT_EQ(LoadTone(), ++count) << "the next sample keeps its place";
        // The tone was the last to load, so its number is the count less one: 1, 3 and 5 over the
        // three passes.
        QvPlayQSample(count - 1, 0, 0);
        EXPECT_TRUE(QvIsQChannelPlaying(0)) << c.path;
        EXPECT_STREQ(QvGetQChannelSampleData(0), "d:\\sounds\\tone.wav");
    }
}

TEST_F(QSound, ASampleWhoseNameDoesNotFitItsEntryLoadsWithTheNameCutShort)
{
    const std::string name = "d:\\sounds\\" + std::string(70, 'x') + ".wav";
    WriteSample("d/sounds/" + std::string(70, 'x') + ".wav", 1000);
    QvInitQSound();
    QvOpenQChannel(0);
    EXPECT_EQ(QvLoadQSample(name.c_str(), kRate, 16, 0), 1);
    QvPlayQSample(0, 0, 0);
    EXPECT_TRUE(QvIsQChannelPlaying(0));
    // The full name has 10 + 70 + 4 = 84 characters and the entry keeps 79, so the stored name
    // loses its last five, "x.wav". The file itself is still found, so the cut affects the stored
    // copy and not the opening.
    EXPECT_EQ(std::string(QvGetQChannelSampleData(0)), name.substr(0, 79));
}

TEST_F(QSound, TheTablesLimitsAreRefusedNotPassed)
{
    QvInitQSound();
    for (int sample = 0; sample < MAX_WAVS; ++sample)
        ASSERT_EQ(LoadTone(), sample + 1);
    for (int channel = 0; channel < QV_QSOUND_CHANNELS; ++channel)
        QvOpenQChannel(channel);
    ReportCapture reports;
    // A load into a full table returns the unchanged count, so the return value alone does not
    // tell a refused load from the last one that fitted.
    EXPECT_EQ(LoadTone(), MAX_WAVS);
    QvSetUpQStream("d:\\sounds\\tone.wav");
    QvOpenQChannel(0);
    // One report comes from the refused sample and one from the refused stream, since both draw on
    // the same table.
    EXPECT_EQ(reports.Occurrences("wavs loaded > MAX_WAVS"), 2);
    EXPECT_TRUE(reports.Has("QvOpenQChannel - Error - Too many channels open"));
    EXPECT_EQ(QvGetNumQSamples(), MAX_WAVS);
    EXPECT_EQ(QvGetNumQChannels(), QV_QSOUND_CHANNELS);
    // The last sample on the last channel still plays, so the refusals have not damaged the ends
    // of either table.
    QvPlayQSample(MAX_WAVS - 1, QV_QSOUND_CHANNELS - 1, 0);
    EXPECT_TRUE(QvIsQSamplePlaying(MAX_WAVS - 1));
}

TEST_F(QSound, ChannelNumbersOutsideTheTableAreRefused)
{
    QvInitQSound();
    LoadTone();
    // The first number past the table and the one just before it. The getters answer with -1 and
    // null here, so callers have to check before using the result.
    for (int channel : {QV_QSOUND_CHANNELS, -1}) {
        ReportCapture reports;
        QvOpenQChannel(channel);
        QvPlayQSample(0, channel, 0);
        EXPECT_EQ(QvGetQChannelSample(channel), -1);
        EXPECT_EQ(QvGetQChannelSampleData(channel), nullptr);
        EXPECT_FALSE(QvIsQChannelPlaying(channel));
        const std::string range = " - Error - Channel " + std::to_string(channel) + " out of range";
        for (const char* operation : {"QvOpenQChannel", "QvPlayQSample", "QvGetQChannelSample", "QvGetQChannelSampleData"})
            EXPECT_TRUE(reports.Has(operation + range)) << operation;
        EXPECT_EQ(QvGetNumQChannels(), 0);
    }
}

TEST_F(QSound, PositionsOutOfRangeAreReportedAndPassedOn)
{
    struct Case {
        int azimuth;
        int range;
        int elevation;
        const char* report;  // null: none
    };
    // Each reported row breaks a single limit, hence a count of exactly 1. The two null rows sit
    // on the limits themselves, which shows that these are inclusive.
    const Case cases[] = {
        {400, 100, 0, "error - sample position out of range (-180 to 360)"},
        {-181, 0, 0, "error - sample position out of range (-180 to 360)"},
        {0, 32768, 0, "error - sample range out of range (0 to 32767)"},
        {0, -1, 0, "error - sample range out of range (0 to 32767)"},
        {0, 0, 91, "error - sample elevation out of range (-90 to 90)"},
        {-180, 32767, -90, nullptr},
        {360, 0, 90, nullptr},
    };
    QvInitQSound();
    QvOpenQChannel(0);
    for (const Case& c : cases) {
        ReportCapture reports;
        QvSetQChannelPosition(0, c.azimuth, c.range, c.elevation);
        EXPECT_EQ(reports.Count(), c.report ? 1 : 0) << c.azimuth << " " << c.range << " " << c.elevation;
        if (c.report) {
            EXPECT_TRUE(reports.Has(c.report));
        }
    }
}

TEST_F(QSound, StopAllStopsTheChannelsFromZeroToTheCountOpened)
{
    QvInitQSound();
    LoadTone();
    // Eight channels are opened, but the last has number 9. Stopping runs over numbers 0 to 7, so
    // channel 9 plays on: channels should be opened without gaps if they are all to be stopped.
    const int channels[] = {0, 1, 2, 3, 4, 5, 6, 9};
    for (int channel : channels) {
        QvOpenQChannel(channel);
        QvPlayQSample(0, channel, -1);
    }
    QvStopAllQChannels();
    for (int channel : channels)
        EXPECT_EQ(QvIsQChannelPlaying(channel), channel == 9) << channel;
}

TEST_F(QSound, ChannelsKeepTheirSettingsAndTheirLastSample)
{
    QvInitQSound();
    QvOpenQChannel(0);
    QvOpenQChannel(1);
    LoadTone();
    LoadTone();
    // The settings are made before the play, which must not reset them.
    QvSetQChannelVolume(0, 12345);
    QvSetQChannelFrequency(0, 22050);
    QvPlayQSample(1, 0, 0);
    EXPECT_EQ(QvGetQChannelVolume(0), 12345);
    EXPECT_EQ(QvGetQChannelFrequency(0), 22050);
    EXPECT_TRUE(QvIsQSamplePlaying(1));
    EXPECT_FALSE(QvIsQSamplePlaying(0));
    // 428 frames last 19.4 ms at 22050 Hz but 38.8 ms at the sample's own 11025 Hz, so silence
    // after 20 ms proves that the channel's frequency is the one used.
    HostAdvanceVirtualClock(20);
    EXPECT_FALSE(QvIsQSamplePlaying(1)) << "428 frames at 22050 Hz";
    QvPlayQSample(0, 1, -1);
    QvFlushAllQChannels();
    EXPECT_FALSE(QvIsQChannelPlaying(1));
}

TEST_F(QSound, ASecondOpeningKeepsTheSessionAndItsSamples)
{
    QvInitQSound();
    QvOpenQChannel(0);
    LoadTone();
    QvPlayQSample(0, 0, -1);
    ReportCapture reports;
    QvInitQSound();
    EXPECT_TRUE(reports.Has("QvInitQSound() : *** WARNING ***\nQSound already initialised"));
    EXPECT_TRUE(QvIsQChannelPlaying(0));
    EXPECT_EQ(QvGetNumQSamples(), 1);
    // This play must add no report. The total then stays at the single warning, which shows that
    // the second opening did not drop the loaded wave.
    QvPlayQSample(0, 0, 0);
    EXPECT_EQ(reports.Count(), 1) << "the sample still has its wave, and one clean-up";
}

TEST_F(QSound, StreamsTakeTheNextNumberWhetherOrNotTheyOpen)
{
    // 2205 frames at 22050 Hz last 100 ms, so the 5000 ms below cover 50 passes of the looped
    // stream.
    const std::vector<std::uint8_t> music = mkdata::MakeWav(22050, std::vector<std::int16_t>(2205, 9));
    mHome.Write("d/music/frontend.wav", std::string(music.begin(), music.end()));
    QvInitQSound();
    QvOpenQChannel(0);
    LoadTone();
    QvSetUpQStream("d:\\music\\frontend.wav");
    EXPECT_EQ(QvGetNumQSamples(), 2);
    QvPlayQSample(1, 0, -1);
    HostAdvanceVirtualClock(5000);
    EXPECT_TRUE(QvIsQChannelPlaying(0));
    ReportCapture reports;
    QvSetUpQStream("d:\\music\\none.wav");
    EXPECT_TRUE(reports.Has("QvSetUpQStream - Error - Link to Wave file not set up properly"));
    // The failed stream takes number 2, as a sample that fails to load does, so later numbers stay
    // where callers expect them.
    EXPECT_EQ(QvGetNumQSamples(), 3);
}

}  // namespace
