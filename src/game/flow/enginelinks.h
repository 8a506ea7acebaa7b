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
