// The sound mixer's session calls and the network link's send that the game flow makes, under
// their own names and signatures. Neither is built yet: their definitions here are stand-ins.
#pragma once

#include "host/win32/windef.h"

// Delivery flags of SendData: guaranteed, and guaranteed with high priority.
constexpr DWORD QV_SEND_GUARANTEED = 1;
constexpr DWORD QV_SEND_GUARANTEED_HIGH_PRIORITY = 3;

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
// Sends the buffer to one player by its DirectPlay id, or to every other player with id 0.
BOOL SendData(const void* buffer, DWORD size, DWORD flags, DWORD to);
