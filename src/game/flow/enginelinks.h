// The sound mixer's session calls that the game flow makes, under their own names and
// signatures. The mixer is not built yet: their definitions here are stand-ins.
#pragma once

void QvInitQSound();
int QvGetNumQSamples();
int QvGetNumQChannels();
void QvSetUpQStream(const char* path);
void QvOpenQChannel(int channel);
void QvSetQChannelVolume(int channel, int volume);
void QvPlayQSample(int sample, int channel, int loops);
// Loads a wave file as the next sample number; the count of samples after it.
int QvLoadQSample(const char* path, int rate, int bits, int stereo);
