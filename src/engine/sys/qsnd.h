// The engine's only door to sound: one mixer session of 30 numbered channels and a table of up
// to 300 samples, each a ".wav" file held on the main heap or a file streamed from disc (the
// music). The sound layers take numbers by counting: each reads the counts of samples loaded and
// channels opened as its first numbers, then loads its samples and opens its channels in order.
// Every call that reaches the mixer does nothing while no session is open; the getters and the
// playing tests then return 0.
#pragma once

#include "host/mixer/mixer.h"
#include "host/win32/windef.h"

constexpr int MAX_WAVS = 300;
constexpr int QV_QSOUND_CHANNELS = 30;

// Opens the session and registers its clean-up ("QSound Destructor"); returns what the
// registration returns, or 0 when the mixer gives no session. A session already open is kept as
// it is, with a warning.
int QvInitQSound();
// Frees every sample, closes the session and counts from 0 again.
int QvQSoundDestructor();

void QvOpenQChannel(int channel);
// Loads the file whole onto the main heap and makes its PCM (from byte 44, the file's last 100
// bytes left out) the next sample, in the format the arguments give; returns the new count of
// samples. A file that can't be loaded still takes its number, so the numbers after it stay
// where their layer expects them.
int QvLoadQSample(const char* path, int rate, int bits, int stereo);
// The next sample number becomes a wave streamed from the file.
void QvSetUpQStream(const char* path);

// The PCM format a sample is loaded in: mono unless stereo is non-zero.
PCMWAVEFORMAT QvQSampleFormat(int rate, int bits, int stereo);
// The PCM of a loaded sample file of the given size; false when the file is too short to hold
// the 144 bytes around it.
bool QvQSampleWave(const void* file, DWORD size, const PCMWAVEFORMAT* format, QMIXMEMWAVE* wave);

// loops: 0 plays once, -1 for ever.
void QvPlayQSample(int sample, int channel, int loops);
// The same from a start, with a loop between two frames of the sample (0 for the loop end and
// the end: the sample's end).
void QvPlayQSampleEx(int sample, int channel, int loops, int start, int loopStart, int loopEnd, int end);
void QvStopQChannel(int channel);
// Stops channels 0 up to the count of channels opened.
void QvStopAllQChannels();
void QvFlushQChannel(int channel);
void QvFlushAllQChannels();

// Volume 0..32767.
void QvSetQChannelVolume(int channel, int volume);
int QvGetQChannelVolume(int channel);
void QvSetQChannelFrequency(int channel, int hertz);
int QvGetQChannelFrequency(int channel);
// Azimuth in degrees (-180..360), range 0..32767, elevation in degrees (-90..90): out-of-range
// values are reported and passed on all the same.
void QvSetQChannelPosition(int channel, int azimuth, int range, int elevation);

// The counts stay as they are; a freed sample's number plays nothing.
void QvFreeQSample(int sample);
void QvFreeAllQSamples();

BOOL QvIsQChannelPlaying(int channel);
// Whether one of the channels opened last started this sample and still plays.
BOOL QvIsQSamplePlaying(int sample);
// The sample last started on the channel, and that sample's file name; -1 and null for a number
// that is not a channel.
int QvGetQChannelSample(int channel);
const char* QvGetQChannelSampleData(int channel);

int QvGetNumQSamples();
int QvGetNumQChannels();
