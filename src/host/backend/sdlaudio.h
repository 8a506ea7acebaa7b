// The program's one SDL audio device: 16-bit stereo at the rate of the first source opened, the
// sum of every source's fill, filled on SDL's audio thread. A mixer session is one source.
#pragma once

#include <cstdint>

// Fills bytes of interleaved 16-bit left and right samples.
using SdlAudioFill = void (*)(void* user, std::uint8_t* stream, int bytes);

// A new source of the device, paused; the device is opened for the first. 0 when SDL has no
// audio device to give, after saying why on stderr (the first time only), or when the device
// plays at another rate.
std::uint32_t SdlOpenAudio(int rate, SdlAudioFill fill, void* user);
void SdlPauseAudio(std::uint32_t source, bool paused);
// Once this returns the source's fill is not running and will not run again; the device stays.
void SdlCloseAudio(std::uint32_t source);
