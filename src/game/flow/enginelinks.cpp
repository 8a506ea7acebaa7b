/*
 * The calls here have empty bodies or return a fixed result: setup, volume and playback requests
 * have no effect, while the queries report zero samples, zero channels and nothing playing.
 */
#include "game/flow/enginelinks.h"

#include "common/standin.h"

QV_STAND_IN void QvInitQSound() {}

QV_STAND_IN int QvGetNumQSamples()
{
    return 0;
}

QV_STAND_IN int QvGetNumQChannels()
{
    return 0;
}

QV_STAND_IN void QvSetUpQStream(const char* path) {}

QV_STAND_IN void QvOpenQChannel(int channel) {}

QV_STAND_IN void QvSetQChannelVolume(int channel, int volume) {}

QV_STAND_IN void QvPlayQSample(int sample, int channel, int loops) {}

QV_STAND_IN BOOL QvIsQChannelPlaying(int channel)
{
    return FALSE;
}

QV_STAND_IN int QvLoadQSample(const char* path, int rate, int bits, int stereo)
{
    return 0;
}
