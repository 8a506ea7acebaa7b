/*
 * Runs mixer sessions: channels that play waves through the audio device or, where there is none,
 * along the program's clock. With a device, Fill mixes on demand; without one, CatchUp moves the
 * voices on by the frames that fell due, before a call looks at them or changes them. Most channel
 * calls go through ForChannels, which locks, catches up and applies a small change to one voice or
 * to every open one. A session owns its waves, and its voices point into them, so a wave is taken
 * off the voices before it goes. QSWaveMixInitEx comes first and QSWaveMixCloseSession ends the
 * session and its waves.
 */
#include "host/mixer/mixer.h"

#include "host/backend/backend.h"
#include "host/backend/sdlaudio.h"
#include "host/mixer/audiodump.h"
#include "host/mixer/mixcore.h"
#include "host/win32/clock.h"
#include "host/win32/path.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

struct MIXWAVE {
    // Points into frames below or at the caller's samples, which must then stay in place until the
    // wave is freed.
    MIX_SOURCE source;
    // A file's frames; a memory wave plays its caller's.
    std::vector<std::uint8_t> frames;
};

struct QMIXSESSION {
    // Makes one voice and one open flag per channel. The flags start at zero, so a channel has to
    // be opened before it can be used.
    QMIXSESSION(int rate, int channels) : nRate(rate), aVoices(channels), aboOpen(channels) {}

    // Guards the voices, the open flags, the waves and the frame count, which the device's fill
    // shares with the calls.
    std::mutex lock;
    const int nRate;
    std::vector<MIX_VOICE> aVoices;
    std::vector<char> aboOpen;
    // Held by pointer so that a wave's address, which is the caller's handle and what voices refer
    // to, survives the vector growing.
    std::vector<std::unique_ptr<MIXWAVE>> apWaves;
    // The virtual clock's time at the start, and the frames the channels have moved on since.
    std::int64_t nStartNanoseconds = 0;
    // Moved on by Fill with a device and by CatchUp without one, so a session uses one of the two.
    std::uint64_t uFramesDone = 0;
    // 0 means no device, and the session then follows the clock.
    std::uint32_t uDevice = 0;
};

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
// Beyond the core's reach; far beyond any sound the game plays.
constexpr std::uint64_t kMaxWaveFrames = std::uint64_t{1} << 30;
constexpr int kBytesPerStereoFrame = 4;
// Frames rendered at a time for the audio dump.
constexpr int kDumpBlockFrames = 1024;

// Whole seconds and the rest are scaled apart, because nanoseconds times rate would pass 64 bits
// after about 58 hours at 44100. 90.5 seconds at that rate are 3969000 + 22050 = 3991050 frames.
// Times at or before zero give 0.
std::uint64_t FramesIn(std::int64_t nanoseconds, int rate)
{
    if (nanoseconds <= 0)
        return 0;
    return static_cast<std::uint64_t>(nanoseconds / kNanosecondsPerSecond * rate +
                                      nanoseconds % kNanosecondsPerSecond * rate / kNanosecondsPerSecond);
}

// The frame of the program's clock at which the session's next frame sounds.
std::uint64_t ClockFrame(const QMIXSESSION& session)
{
    return FramesIn(session.nStartNanoseconds, session.nRate) + session.uFramesDone;
}

// Mixes the frames as the device would and hands them to the audio dump.
void RenderToDump(QMIXSESSION& session, std::uint64_t frames)
{
    std::int16_t stereo[2 * kDumpBlockFrames];
    while (frames > 0) {
        // 2500 frames go out as 1024, 1024 and 452.
        const int block = static_cast<int>(std::min<std::uint64_t>(frames, kDumpBlockFrames));
        MixRender(session.aVoices.data(), static_cast<int>(session.aVoices.size()), session.nRate, stereo, block);
        AudioDumpWrite(session.nRate, ClockFrame(session), stereo, block);
        // Counted after the dump has the block, since ClockFrame must give the block's first frame
        // when it is written.
        session.uFramesDone += static_cast<std::uint64_t>(block);
        frames -= static_cast<std::uint64_t>(block);
    }
}

// Without a device (headless, or a machine without sound) the channels play on the program's
// clock: before each look at them they are moved on by the frames that fell due since the last.
void CatchUp(QMIXSESSION& session)
{
    // The device's fill moves the voices in that case; moving them here as well would play them
    // too fast.
    if (session.uDevice != 0)
        return;
    // Worked out from the session's start each time, so the rounding in one call doesn't add up
    // over many.
    const std::uint64_t due = FramesIn(HostClockNanoseconds() - session.nStartNanoseconds, session.nRate);
    // Nothing new is due, or the clock gives less than was done; the unsigned subtraction below
    // would wrap in the second case.
    if (due <= session.uFramesDone)
        return;
    // The dump needs the samples themselves, so the frames are mixed in full; otherwise moving the
    // positions is enough.
    if (AudioDumpWanted()) {
        RenderToDump(session, due - session.uFramesDone);
        return;
    }
    MixAdvance(session.aVoices.data(), static_cast<int>(session.aVoices.size()), due - session.uFramesDone,
               session.nRate);
    session.uFramesDone = due;
}

// Called by the audio device when it wants more sound. It holds the session's lock for the whole
// block, so a call can't change a voice halfway through it. The dump's own lock is taken inside
// this one and not the other way round.
void Fill(void* user, std::uint8_t* stream, int bytes)
{
    QMIXSESSION& session = *static_cast<QMIXSESSION*>(user);
    std::lock_guard guard(session.lock);
    auto* stereo = reinterpret_cast<std::int16_t*>(stream);
    const int frames = bytes / kBytesPerStereoFrame;
    MixRender(session.aVoices.data(), static_cast<int>(session.aVoices.size()), session.nRate, stereo, frames);
    AudioDumpWrite(session.nRate, ClockFrame(session), stereo, frames);
    session.uFramesDone += static_cast<std::uint64_t>(frames);
}

// Checks the range before the flag, so any channel number may be passed.
bool IsOpen(const QMIXSESSION& session, int channel)
{
    return channel >= 0 && channel < static_cast<int>(session.aboOpen.size()) && session.aboOpen[channel];
}

// Runs the change on the channel, or on every open channel with QMIX_ALL, under the session's
// lock and with the channels up to date.
template <typename Change>
MMRESULT ForChannels(HQMIXER session, int channel, DWORD flags, Change change)
{
    if (session == nullptr)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(session->lock);
    // Comes before the change, so that frames already due pass under the old settings: a stop at 2
    // seconds doesn't reach back to the last call at 1.
    CatchUp(*session);
    // The channel number isn't looked at here, and the call succeeds even when no channel is open.
    if (flags & QMIX_ALL) {
        for (std::size_t k = 0; k < session->aVoices.size(); ++k) {
            if (session->aboOpen[k])
                change(session->aVoices[k]);
        }
        return MMSYSERR_NOERROR;
    }
    if (!IsOpen(*session, channel))
        return MMSYSERR_INVALPARAM;
    change(session->aVoices[channel]);
    return MMSYSERR_NOERROR;
}

// Plays the frames from data; false when the format or the length can't be played.
bool SetSource(MIXWAVE& wave, const PCMWAVEFORMAT& format, const std::uint8_t* data, std::uint32_t bytes)
{
    // The format is checked before its block size is used as a divisor.
    if (!IsPlayablePcm(format) || data == nullptr)
        return false;
    // An incomplete frame at the end is dropped: 1003 bytes in frames of 4 make 250 frames.
    const std::uint32_t frames = bytes / format.nBlockAlign;
    if (frames == 0 || frames > kMaxWaveFrames)
        return false;
    wave.source = {data, frames, format.nChannels, format.wBitsPerSample, static_cast<int>(format.nSamplesPerSec)};
    return true;
}

// The samples are not copied; the wave reads them from the caller's memory as it plays.
std::unique_ptr<MIXWAVE> MemoryWave(const QMIXMEMWAVE* memory)
{
    auto wave = std::make_unique<MIXWAVE>();
    if (memory == nullptr || memory->pFormat == nullptr ||
        !SetSource(*wave, *memory->pFormat, static_cast<const std::uint8_t*>(memory->pData), memory->dwDataLength))
        return nullptr;
    return wave;
}

std::unique_ptr<MIXWAVE> FileWave(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::ifstream in(HostMapPath(path), std::ios::binary | std::ios::ate);
    if (!in)
        return nullptr;
    // The file was opened at its end, so the position is its size.
    const std::streamoff size = in.tellg();
    // Rejects empty files, failed positions (-1) and anything above 2^30 * 4 bytes before a buffer
    // of that size is made.
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxWaveFrames * kBytesPerStereoFrame)
        return nullptr;
    std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), size))
        return nullptr;
    WAVE_FILE_LAYOUT layout{};
    if (!ReadWaveLayout(file, &layout))
        return nullptr;
    auto wave = std::make_unique<MIXWAVE>();
    const auto data = file.begin() + static_cast<std::ptrdiff_t>(layout.nDataOffset);
    // The whole-file buffer goes when this returns, so the sample bytes are copied into the wave.
    // SetSource comes after the copy because it keeps a pointer to it, and frames mustn't be
    // resized from then on.
    wave->frames.assign(data, data + layout.nDataBytes);
    if (!SetSource(*wave, layout.format, wave->frames.data(), layout.nDataBytes))
        return nullptr;
    return wave;
}

}  // namespace

HQMIXER QSWaveMixInitEx(const QMIXCONFIG* config)
{
    // Bounds the rate and the channel count before anything is made; the mixing core counts on its
    // callers for a rate that isn't too low.
    if (config == nullptr || config->dwSamplingRate < QMIX_MIN_RATE || config->dwSamplingRate > QMIX_MAX_RATE ||
        config->dwChannels == 0 || config->dwChannels > QMIX_MAX_CHANNELS)
        return nullptr;
    auto session =
        std::make_unique<QMIXSESSION>(static_cast<int>(config->dwSamplingRate), static_cast<int>(config->dwChannels));
    // Set before the device opens, because Fill can need it as soon as it is called. The session
    // is on the heap already, as Fill keeps its address.
    session->nStartNanoseconds = HostClockNanoseconds();
    // Without a device the session plays on the program's clock all the same, as it does
    // headless, so that its channels end when they should and the audio dump is written.
    if (!HostIsHeadless())
        session->uDevice = SdlOpenAudio(session->nRate, Fill, session.get());
    // The caller holds the session from here until QSWaveMixCloseSession deletes it.
    return session.release();
}

// Pauses or resumes the device. A session without one isn't paused and goes on with the clock.
MMRESULT QSWaveMixActivate(HQMIXER session, BOOL activate)
{
    if (session == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (session->uDevice != 0)
        SdlPauseAudio(session->uDevice, !activate);
    return MMSYSERR_NOERROR;
}

MMRESULT QSWaveMixCloseSession(HQMIXER session)
{
    if (session == nullptr)
        return MMSYSERR_INVALHANDLE;
    // The device goes first, outside the lock that its fill takes.
    if (session->uDevice != 0)
        SdlCloseAudio(session->uDevice);
    else
        CatchUp(*session);
    // Frees the waves along with the session, so wave handles from it are dead after this. The
    // catch-up above has by then put the last due frames in the dump.
    delete session;
    return MMSYSERR_NOERROR;
}

MMRESULT QSWaveMixOpenChannel(HQMIXER session, int channel, DWORD flags)
{
    if (session == nullptr)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(session->lock);
    // Opens every channel whatever number was passed.
    if (flags & QMIX_ALL) {
        std::fill(session->aboOpen.begin(), session->aboOpen.end(), 1);
        return MMSYSERR_NOERROR;
    }
    if (channel < 0 || channel >= static_cast<int>(session->aboOpen.size()))
        return MMSYSERR_INVALPARAM;
    session->aboOpen[channel] = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT QSWaveMixEnableChannel(HQMIXER session, int channel, DWORD flags, DWORD mode)
{
    // The change is empty: the call checks the session and the channel and catches up, but alters
    // no voice.
    return ForChannels(session, channel, flags, [](MIX_VOICE&) {});
}

LPMIXWAVE QSWaveMixOpenWave(HQMIXER session, const void* source, HINSTANCE instance, DWORD flags)
{
    if (session == nullptr)
        return nullptr;
    // The wave is built before the lock is taken, so reading a file doesn't hold up the device's
    // fill.
    std::unique_ptr<MIXWAVE> wave;
    // The memory flag wins when both are set; with neither, no wave is made and the result is
    // null.
    if (flags & QMIX_MEMORY)
        wave = MemoryWave(static_cast<const QMIXMEMWAVE*>(source));
    else if (flags & QMIX_FILESTREAM)
        wave = FileWave(static_cast<const char*>(source));
    if (!wave)
        return nullptr;
    std::lock_guard guard(session->lock);
    session->apWaves.push_back(std::move(wave));
    return session->apWaves.back().get();
}

MMRESULT QSWaveMixFreeWave(HQMIXER session, LPMIXWAVE wave)
{
    if (session == nullptr)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(session->lock);
    auto& waves = session->apWaves;
    // Looks the handle up by address, so one that isn't in this session is refused without being
    // read.
    const auto found = std::find_if(waves.begin(), waves.end(), [wave](const auto& held) { return held.get() == wave; });
    if (found == waves.end())
        return MMSYSERR_INVALHANDLE;
    // Silences each channel on this wave before it is deleted, as the voice would go on reading
    // from it.
    for (MIX_VOICE& voice : session->aVoices) {
        if (voice.pSource == &wave->source)
            MixStop(voice);
    }
    waves.erase(found);
    return MMSYSERR_NOERROR;
}

MMRESULT QSWaveMixPlayEx(HQMIXER session, int channel, DWORD flags, LPMIXWAVE wave, int loops,
                         const QMIXPLAYPARAMS* params)
{
    if (session == nullptr)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard guard(session->lock);
    const auto& waves = session->apWaves;
    // The same lookup as for freeing; a null wave fails here too.
    if (std::none_of(waves.begin(), waves.end(), [wave](const auto& held) { return held.get() == wave; }))
        return MMSYSERR_INVALHANDLE;
    if (!IsOpen(*session, channel))
        return MMSYSERR_INVALPARAM;
    // Without this, the next catch-up would move the new sound on by frames that fell due before
    // it started.
    CatchUp(*session);
    // All zeros mean the whole wave, looped from end to start when loops asks for repeats.
    MIX_REGION region{};
    if (params != nullptr) {
        // Negative values become 0, which for the two ends means the end of the wave.
        auto frame = [](LONG value) { return static_cast<std::uint32_t>(std::max<LONG>(value, 0)); };
        region = {frame(params->lStart), frame(params->lLoopStart), frame(params->lLoopEnd), frame(params->lEnd)};
    }
    // A sound still playing on the channel is cut off and replaced.
    MixStart(session->aVoices[channel], &wave->source, loops, region);
    return MMSYSERR_NOERROR;
}

MMRESULT QSWaveMixStopChannel(HQMIXER session, int channel, DWORD flags)
{
    return ForChannels(session, channel, flags, [](MIX_VOICE& voice) { MixStop(voice); });
}

MMRESULT QSWaveMixFlushChannel(HQMIXER session, int channel, DWORD flags)
{
    return QSWaveMixStopChannel(session, channel, flags);
}

MMRESULT QSWaveMixSetVolume(HQMIXER session, int channel, DWORD flags, int volume)
{
    // A volume outside the range is brought to the nearest limit instead of being refused.
    const int level = std::clamp(volume, 0, QMIX_MAX_VOLUME);
    return ForChannels(session, channel, flags, [level](MIX_VOICE& voice) { voice.nVolume = level; });
}

MMRESULT QSWaveMixGetVolume(HQMIXER session, int channel, int* volume)
{
    if (volume == nullptr)
        return MMSYSERR_INVALPARAM;
    // Flags of 0 keep this to the one channel. If the channel is refused, the caller's value stays
    // untouched.
    return ForChannels(session, channel, 0, [volume](MIX_VOICE& voice) { *volume = voice.nVolume; });
}

MMRESULT QSWaveMixSetFrequency(HQMIXER session, int channel, DWORD flags, DWORD hertz)
{
    // Refused rather than cut to the limit, unlike a volume. 0 is accepted and means the wave's
    // own rate.
    if (hertz > QMIX_MAX_FREQUENCY)
        return MMSYSERR_INVALPARAM;
    return ForChannels(session, channel, flags,
                       [hertz](MIX_VOICE& voice) { voice.nFrequency = static_cast<int>(hertz); });
}

MMRESULT QSWaveMixGetFrequency(HQMIXER session, int channel, DWORD* hertz)
{
    if (hertz == nullptr)
        return MMSYSERR_INVALPARAM;
    return ForChannels(session, channel, 0, [hertz](MIX_VOICE& voice) {
        // A silent voice has no source to ask, so without a set frequency it reports 0.
        const int own = MixIsPlaying(voice) ? voice.pSource->nRate : 0;
        *hertz = static_cast<DWORD>(voice.nFrequency > 0 ? voice.nFrequency : own);
    });
}

MMRESULT QSWaveMixSetPosition(HQMIXER session, int channel, DWORD flags, const QSPOLAR* position)
{
    if (position == nullptr)
        return MMSYSERR_INVALPARAM;
    // Only the direction is used, and it is copied out before the channels are changed.
    const int azimuth = position->azimuth;
    return ForChannels(session, channel, flags, [azimuth](MIX_VOICE& voice) { MixSetPan(voice, azimuth); });
}

BOOL QSWaveMixIsChannelDone(HQMIXER session, int channel)
{
    // Stays TRUE when the session or the channel is refused, so a caller waiting for the end isn't
    // held up by a channel that can't play. Without a device, the catch-up inside ForChannels is
    // what lets a sound reach its end here.
    BOOL done = TRUE;
    ForChannels(session, channel, 0, [&done](MIX_VOICE& voice) { done = MixIsPlaying(voice) ? FALSE : TRUE; });
    return done;
}
