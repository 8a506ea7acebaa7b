// The positional sound mixer library: a session of numbered channels mixed into one audio
// device, waves made from PCM in memory or streamed from ".wav" files, and per channel a volume
// (0..32767), a frequency in Hz, a place around the listener (its azimuth pans the sound) and a
// wave playing once, a number of times or for ever.
//
// Under the SDL backend the session is one source of the program's audio device and mixes on
// its thread. Under the headless backend, or when SDL has no device to give, there is none: the
// channels move on with the program's clock (virtual when headless, so whether a channel is
// still playing is the same on every run) whenever the session is used.
//
// A session handle is valid from QSWaveMixInitEx until QSWaveMixCloseSession, a wave handle until
// it is freed or its session closes. Calls on one session may come from any thread.
#pragma once

#include "host/mixer/wavefile.h"
#include "host/win32/windef.h"
#include "host/winmm/timer.h"

struct QMIXSESSION;
struct MIXWAVE;
using HQMIXER = QMIXSESSION*;
using LPMIXWAVE = MIXWAVE*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;

// The call applies to every open channel, whatever channel it names.
constexpr DWORD QMIX_ALL = 0x01;
// QSWaveMixOpenWave's source: a QMIXMEMWAVE description, or the path of a ".wav" file.
constexpr DWORD QMIX_MEMORY = 0x08;
constexpr DWORD QMIX_FILESTREAM = 0x10;

constexpr int QMIX_MAX_VOLUME = 32767;
constexpr int QMIX_MAX_CHANNELS = 64;
// The output rates a session may ask for, frames a second.
constexpr DWORD QMIX_MIN_RATE = 8000;
constexpr DWORD QMIX_MAX_RATE = 96000;
// The highest frequency a channel plays at, Hz.
constexpr DWORD QMIX_MAX_FREQUENCY = 1 << 20;

// The session's configuration: only the sampling rate and the channel count select anything
// here; the other words are taken as they come.
struct QMIXCONFIG {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwSamplingRate;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwChannels;
    DWORD dwMode;
    DWORD dwReserved3;
    DWORD dwReserved4;
    HWND hwnd;
};

// PCM in the caller's memory, played from there: it must stay as it is until the wave is freed.
struct QMIXMEMWAVE {
    const PCMWAVEFORMAT* pFormat;
    const void* pData;
    DWORD dwDataLength;
};

// Where a play starts and loops, in frames of the wave; 0 for the loop end or the end means the
// wave's end, and a loop start at or after the loop end loops the whole wave.
struct QMIXPLAYPARAMS {
    DWORD dwSize;
    DWORD adwReserved[4];
    LONG lStart;
    LONG lLoopStart;
    LONG lLoopEnd;
    LONG lEnd;
};
static_assert(sizeof(QMIXPLAYPARAMS) == 36);

// A sound's place around the listener: the azimuth in degrees (0 ahead, 90 right) pans it; the
// range and the elevation are kept by the caller's convention and change nothing here.
struct QSPOLAR {
    LONG azimuth;
    LONG range;
    LONG elevation;
};
static_assert(sizeof(QSPOLAR) == 12);

// Null when the configuration asks for what the mixer can't do, or when no audio device opens.
HQMIXER QSWaveMixInitEx(const QMIXCONFIG* config);
// An active session's device plays; an inactive one's is paused. Sessions start inactive.
MMRESULT QSWaveMixActivate(HQMIXER session, BOOL activate);
// Stops the device and frees the session and its waves.
MMRESULT QSWaveMixCloseSession(HQMIXER session);

MMRESULT QSWaveMixOpenChannel(HQMIXER session, int channel, DWORD flags);
// An open channel is always enabled: the flags and the mode are accepted as they come.
MMRESULT QSWaveMixEnableChannel(HQMIXER session, int channel, DWORD flags, DWORD mode);

// The source is a QMIXMEMWAVE (QMIX_MEMORY) or a ".wav" file's path (QMIX_FILESTREAM); a file
// is read whole here, so that the audio thread never waits for the disc. Null when the source
// can't be played.
LPMIXWAVE QSWaveMixOpenWave(HQMIXER session, const void* source, HINSTANCE instance, DWORD flags);
// Silences the channels playing the wave.
MMRESULT QSWaveMixFreeWave(HQMIXER session, LPMIXWAVE wave);

// Plays the wave on the channel at once, in place of what it played: once with loops 0, loops
// more times after that, or for ever with loops -1. Without parameters the whole wave plays.
MMRESULT QSWaveMixPlayEx(HQMIXER session, int channel, DWORD flags, LPMIXWAVE wave, int loops,
                         const QMIXPLAYPARAMS* params);
MMRESULT QSWaveMixStopChannel(HQMIXER session, int channel, DWORD flags);
// Channels hold no queue of waves: a flush is a stop.
MMRESULT QSWaveMixFlushChannel(HQMIXER session, int channel, DWORD flags);

// A volume outside 0..32767 is taken to the nearer end.
MMRESULT QSWaveMixSetVolume(HQMIXER session, int channel, DWORD flags, int volume);
MMRESULT QSWaveMixGetVolume(HQMIXER session, int channel, int* volume);
// 0 plays each wave at its own rate.
MMRESULT QSWaveMixSetFrequency(HQMIXER session, int channel, DWORD flags, DWORD hertz);
// The frequency set, else the playing wave's own rate, else 0.
MMRESULT QSWaveMixGetFrequency(HQMIXER session, int channel, DWORD* hertz);
MMRESULT QSWaveMixSetPosition(HQMIXER session, int channel, DWORD flags, const QSPOLAR* position);

// 0 while the channel plays; non-zero when it is silent, not open or not a channel at all.
BOOL QSWaveMixIsChannelDone(HQMIXER session, int channel);
