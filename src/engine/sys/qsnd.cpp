/*
 * Plays sampled sounds through a QSound mixer session, on numbered channels with volume, frequency
 * and position. QvInitQSound opens the session and registers its clean-up; channels are then
 * opened, and files are loaded or streamed into a table whose index is the sample number. Playing
 * joins a sample number to a channel and notes the pairing, which the look-ups read later. While
 * no session is open, the loading, playing and channel calls leave the mixer alone, so callers
 * need not test for sound themselves.
 */
#include "engine/sys/qsnd.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/main.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_qsnd";

constexpr std::size_t kFileNameSize = 80;
// A sample file's PCM starts after its 44-byte header and leaves out its last 100 bytes.
constexpr DWORD kSampleDataOffset = 44;
constexpr DWORD kSampleFileOverhead = 144;

// The session's configuration words and a channel's enabling flags and mode, as the mixer has
// always been given them.
constexpr DWORD kConfigFlags = 1;
constexpr DWORD kSamplingRate = 22050;
constexpr DWORD kConfigMode = 2;
constexpr DWORD kEnableFlags = 8;
constexpr DWORD kEnableMode = 0;

// Wide enough for both ways of giving a bearing: -90 and 270 are each accepted.
constexpr int kMinAzimuth = -180;
constexpr int kMaxAzimuth = 360;
constexpr int kMaxRange = 32767;
constexpr int kMinElevation = -90;
constexpr int kMaxElevation = 90;

// A null pWave marks a slot whose load failed or whose wave was freed; its number stays taken.
struct QV_QSAMPLE {
    int nSampleNumber;
    char szFileName[kFileNameSize];
    LPMIXWAVE pWave;
};

// The session, the table and the counts change on the main thread at screen set-up and reset,
// before the tick starts and after it stops; the tick reads them and writes the channels' samples.
std::atomic<BOOL> gboQSoundInitialised{FALSE};
// Meant for use only while gboQSoundInitialised is set: the flag goes up after the session opens
// and down before it closes.
HQMIXER ghQSession = nullptr;
std::array<QV_QSAMPLE, MAX_WAVS> gaQSamples{};
// Also the next number to hand out. Freeing a single sample does not lower it, so the numbers of
// the others hold.
std::atomic<int> gnNumQSamples{0};
// Loops over the channels run from 0 to this count, so channels must be opened once each, upwards
// from 0, for those loops to reach them all.
std::atomic<int> gnNumQChannels{0};
// The sample last started on each channel. Stopping does not clear it, and it reads 0 before
// anything has played, so it tells what is sounding only together with QvIsQChannelPlaying.
std::array<std::atomic<int>, QV_QSOUND_CHANNELS> gaChannelSample{};

bool SessionOpen()
{
    return gboQSoundInitialised.load() != FALSE;
}

// The channel-sample table has one entry a channel: other numbers are refused.
bool IsChannel(int channel, const char* operation)
{
    if (channel >= 0 && channel < QV_QSOUND_CHANNELS)
        return true;
    QvTryBoolFailed(QvFormatString("%s - Error - Channel %d out of range", operation, channel), __LINE__, kSource);
    return false;
}

// A number out of range, a failed load and a freed sample all come out as null, so callers need a
// single test.
LPMIXWAVE WaveOf(int sample)
{
    return sample >= 0 && sample < MAX_WAVS ? gaQSamples[sample].pWave : nullptr;
}

bool TableFull()
{
    if (gnNumQSamples < MAX_WAVS)
        return false;
    QvTryBoolFailed("wavs loaded > MAX_WAVS", __LINE__, kSource);
    return true;
}

// The wave of a sample file, or null once the reason is reported.
LPMIXWAVE OpenSampleFile(const char* path, int rate, int bits, int stereo)
{
    // The mixer plays straight from the file's memory, which stays on the main heap until the
    // screen changes.
    const void* file = QvMallocLoadFile(path, QV_PATH_FULL);
    if (file == nullptr) {
        QvTryBoolFailed(QvFormatString("Can't find %s", path), __LINE__, kSource);
        return nullptr;
    }
    // Must be read before another file is loaded, as it tells the size of the latest one only.
    const DWORD size = QvGetLastFileSize();
    const PCMWAVEFORMAT format = QvQSampleFormat(rate, bits, stereo);
    QMIXMEMWAVE description{};
    if (!QvQSampleWave(file, size, &format, &description)) {
        QvTryBoolFailed(QvFormatString("QvLoadQSample - Error - Wave File %s too short", path), __LINE__, kSource);
        return nullptr;
    }
    const LPMIXWAVE wave = QSWaveMixOpenWave(ghQSession, &description, nullptr, QMIX_MEMORY);
    QvAddToHeapPeak(size);
    if (wave == nullptr)
        QvTryBoolFailed(QvFormatString("QvLoadQSample - Error - Wave File %s not loaded properly", path), __LINE__,
                        kSource);
    return wave;
}

// Both checks come before the table write, because the channel is used as an array index. The
// pairing is noted before the mixer starts, so a look-up made while the channel plays finds this
// sample.
void Play(int sample, int channel, int loops, const QMIXPLAYPARAMS* params)
{
    if (!SessionOpen())
        return;
    const LPMIXWAVE wave = WaveOf(sample);
    if (wave == nullptr) {
        QvTryBoolFailed(QvFormatString("QvPlayQSample - Error - Wave File %d not loaded", sample), __LINE__, kSource);
        return;
    }
    if (!IsChannel(channel, "QvPlayQSample"))
        return;
    gaChannelSample[channel] = sample;
    QSWaveMixPlayEx(ghQSession, channel, 0, wave, loops, params);
}

// Both limits count as inside. It only reports: the value goes on to the mixer as given, without
// being clamped.
void ReportOutside(int value, int low, int high, const char* report)
{
    if (value < low || value > high)
        QvTryBoolFailed(report, __LINE__, kSource);
}

}  // namespace

int QvInitQSound()
{
    // A second session would orphan the first with whatever it plays: the open one is kept.
    if (SessionOpen()) {
        QvTryBoolFailed("QvInitQSound() : *** WARNING ***\nQSound already initialised", __LINE__, kSource);
        return 0;
    }
    QMIXCONFIG config{};
    config.dwSize = sizeof config;
    config.dwFlags = kConfigFlags;
    config.dwSamplingRate = kSamplingRate;
    config.dwChannels = QV_QSOUND_CHANNELS;
    config.dwMode = kConfigMode;
    config.hwnd = ghMainWindow;
    ghQSession = QSWaveMixInitEx(&config);
    if (ghQSession == nullptr)
        return 0;
    QSWaveMixActivate(ghQSession, TRUE);
    for (QV_QSAMPLE& entry : gaQSamples)
        entry.pWave = nullptr;
    // Raised last, once the session exists and the slots are empty, since every other call takes
    // it as leave to use both.
    gboQSoundInitialised = TRUE;
    return QvAddDestructor(QvQSoundDestructor, "QSound Destructor");
}

int QvQSoundDestructor()
{
    // Must come first: it does nothing once the flag is down, and the waves have to be freed while
    // their session still exists.
    QvFreeAllQSamples();
    gboQSoundInitialised = FALSE;
    QSWaveMixCloseSession(ghQSession);
    ghQSession = nullptr;
    gnNumQSamples = 0;
    gnNumQChannels = 0;
    QvLog("QSound Destructor done");
    return TRUE;
}

void QvOpenQChannel(int channel)
{
    if (!SessionOpen())
        return;
    if (gnNumQChannels >= QV_QSOUND_CHANNELS) {
        QvTryBoolFailed("QvOpenQChannel - Error - Too many channels open", __LINE__, kSource);
        return;
    }
    if (!IsChannel(channel, "QvOpenQChannel"))
        return;
    QSWaveMixOpenChannel(ghQSession, channel, 0);
    QSWaveMixEnableChannel(ghQSession, channel, kEnableFlags, kEnableMode);
    ++gnNumQChannels;
}

PCMWAVEFORMAT QvQSampleFormat(int rate, int bits, int stereo)
{
    const int channels = stereo != 0 ? 2 : 1;
    // Bytes for one sample across all channels: 16-bit stereo gives 2 * 16 / 8 = 4, which at 22050
    // Hz makes 88200 bytes a second.
    const int blockAlign = channels * bits / 8;
    PCMWAVEFORMAT format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.nAvgBytesPerSec = static_cast<DWORD>(rate * blockAlign);
    format.nBlockAlign = static_cast<WORD>(blockAlign);
    format.wBitsPerSample = static_cast<WORD>(bits);
    return format;
}

bool QvQSampleWave(const void* file, DWORD size, const PCMWAVEFORMAT* format, QMIXMEMWAVE* wave)
{
    // Without this test the unsigned subtraction below would wrap round to a huge length. A file
    // of exactly 144 bytes passes and gives an empty wave.
    if (size < kSampleFileOverhead)
        return false;
    wave->pFormat = format;
    wave->pData = static_cast<const BYTE*>(file) + kSampleDataOffset;
    // A file of 10144 bytes gives 10000 bytes of sound, from offset 44 up to 10044. The
    // description borrows the file's memory and the format, so both must outlive it.
    wave->dwDataLength = size - kSampleFileOverhead;
    return true;
}

// Returns the count after loading, which is one more than the new sample's number: the first load
// returns 1 and is played as sample 0. A refused call returns the count unchanged. A file that
// fails to open still takes a number, with a null wave, so the files after it keep the numbers
// expected of them.
int QvLoadQSample(const char* path, int rate, int bits, int stereo)
{
    if (!SessionOpen() || TableFull())
        return gnNumQSamples;
    const int number = gnNumQSamples;
    QV_QSAMPLE& entry = gaQSamples[number];
    const char* name = path != nullptr ? path : "";
    entry.pWave = OpenSampleFile(name, rate, bits, stereo);
    entry.nSampleNumber = number;
    // Only a debugging look-up reads the name back, so one too long for its field is cut short
    // rather than costing the sample.
    std::snprintf(entry.szFileName, kFileNameSize, "%s", name);
    gnNumQSamples = number + 1;
    return number + 1;
}

// Takes a number from the same table as loaded samples and is played the same way, but the mixer
// reads the sound from the file as it plays.
void QvSetUpQStream(const char* path)
{
    if (!SessionOpen() || TableFull())
        return;
    const int number = gnNumQSamples;
    gaQSamples[number].pWave = QSWaveMixOpenWave(ghQSession, path, nullptr, QMIX_FILESTREAM);
    if (gaQSamples[number].pWave == nullptr)
        QvTryBoolFailed("QvSetUpQStream - Error - Link to Wave file not set up properly", __LINE__, kSource);
    gnNumQSamples = number + 1;
}

void QvPlayQSample(int sample, int channel, int loops)
{
    Play(sample, channel, loops, nullptr);
}

void QvPlayQSampleEx(int sample, int channel, int loops, int start, int loopStart, int loopEnd, int end)
{
    const QMIXPLAYPARAMS params = {sizeof(QMIXPLAYPARAMS), {0, 0, 0, 0}, start, loopStart, loopEnd, end};
    Play(sample, channel, loops, &params);
}

void QvStopQChannel(int channel)
{
    if (SessionOpen())
        QSWaveMixStopChannel(ghQSession, channel, 0);
}

void QvStopAllQChannels()
{
    if (!SessionOpen())
        return;
    for (int channel = 0; channel < gnNumQChannels; ++channel)
        QSWaveMixStopChannel(ghQSession, channel, 0);
}

void QvFlushQChannel(int channel)
{
    if (SessionOpen())
        QSWaveMixFlushChannel(ghQSession, channel, 0);
}

void QvFlushAllQChannels()
{
    if (SessionOpen())
        QSWaveMixFlushChannel(ghQSession, 0, QMIX_ALL);
}

void QvSetQChannelVolume(int channel, int volume)
{
    if (SessionOpen())
        QSWaveMixSetVolume(ghQSession, channel, 0, volume);
}

// Gives 0 when no session is open, which looks the same as a silent channel.
int QvGetQChannelVolume(int channel)
{
    int volume = 0;
    if (SessionOpen())
        QSWaveMixGetVolume(ghQSession, channel, &volume);
    return volume;
}

void QvSetQChannelFrequency(int channel, int hertz)
{
    if (SessionOpen())
        QSWaveMixSetFrequency(ghQSession, channel, 0, static_cast<DWORD>(hertz));
}

int QvGetQChannelFrequency(int channel)
{
    DWORD hertz = 0;
    if (SessionOpen())
        QSWaveMixGetFrequency(ghQSession, channel, &hertz);
    return static_cast<int>(hertz);
}

void QvSetQChannelPosition(int channel, int azimuth, int range, int elevation)
{
    if (!SessionOpen())
        return;
    ReportOutside(azimuth, kMinAzimuth, kMaxAzimuth, "error - sample position out of range (-180 to 360)");
    ReportOutside(range, 0, kMaxRange, "error - sample range out of range (0 to 32767)");
    ReportOutside(elevation, kMinElevation, kMaxElevation, "error - sample elevation out of range (-90 to 90)");
    const QSPOLAR position = {azimuth, range, elevation};
    QSWaveMixSetPosition(ghQSession, channel, 0, &position);
}

void QvFreeQSample(int sample)
{
    if (!SessionOpen())
        return;
    const LPMIXWAVE wave = WaveOf(sample);
    if (wave == nullptr) {
        QvTryBoolFailed("QvFreeQSample - Error - Wave File not loaded", __LINE__, kSource);
        return;
    }
    QSWaveMixFreeWave(ghQSession, wave);
    // Marks the slot empty, so a second call for this number is reported and does not free the
    // wave twice.
    gaQSamples[sample].pWave = nullptr;
}

void QvFreeAllQSamples()
{
    if (!SessionOpen())
        return;
    for (int sample = 0; sample < gnNumQSamples; ++sample) {
        QV_QSAMPLE& entry = gaQSamples[sample];
        // Slots left by a failed load or by QvFreeQSample are reported and skipped, and the rest
        // are still freed.
        if (entry.pWave == nullptr) {
            QvTryBoolFailed("QvFreeAllQSamples - Error - Wave File not loaded", __LINE__, kSource);
            continue;
        }
        QSWaveMixFreeWave(ghQSession, entry.pWave);
        entry.pWave = nullptr;
    }
    // Numbering starts again at 0, so sample numbers held from before must not be used after this.
    gnNumQSamples = 0;
}

BOOL QvIsQChannelPlaying(int channel)
{
    // The mixer answers zero while the channel still has something to play.
    return SessionOpen() && QSWaveMixIsChannelDone(ghQSession, channel) == 0 ? TRUE : FALSE;
}

BOOL QvIsQSamplePlaying(int sample)
{
    for (int channel = 0; channel < gnNumQChannels; ++channel) {
        // Both tests are needed: the table remembers samples that have ended, and the mixer knows
        // only that a channel is busy, not with which sample.
        if (gaChannelSample[channel] == sample && QvIsQChannelPlaying(channel))
            return TRUE;
    }
    return FALSE;
}

int QvGetQChannelSample(int channel)
{
    return IsChannel(channel, "QvGetQChannelSample") ? gaChannelSample[channel].load() : -1;
}

// The text lies in the sample table, so a later load into the same slot overwrites it. A channel
// that has not played yet gives the name held in slot 0.
const char* QvGetQChannelSampleData(int channel)
{
    return IsChannel(channel, "QvGetQChannelSampleData") ? gaQSamples[gaChannelSample[channel]].szFileName : nullptr;
}

int QvGetNumQSamples()
{
    return gnNumQSamples;
}

int QvGetNumQChannels()
{
    return gnNumQChannels;
}
