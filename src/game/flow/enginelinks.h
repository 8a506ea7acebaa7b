// The sound mixer's session calls and the network link's send that the game flow makes, under
// their own names and signatures. Neither is built yet: their definitions here are stand-ins.
#pragma once

#include "host/win32/windef.h"

void QvInitQSound();
int QvGetNumQSamples();
int QvGetNumQChannels();
void QvSetUpQStream(const char* path);
void QvOpenQChannel(int channel);
void QvSetQChannelVolume(int channel, int volume);
void QvPlayQSample(int sample, int channel, int loops);
BOOL QvIsQChannelPlaying(int channel);
// Loads a wave file as the next sample number; the count of samples after it.
int QvLoadQSample(const char* path, int rate, int bits, int stereo);
