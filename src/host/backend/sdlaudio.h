// The SDL audio device behind a mixer session: 16-bit stereo at the session's rate, filled on
// SDL's audio thread.
#pragma once

#include <cstdint>

// Fills bytes of interleaved 16-bit left and right samples.
using SdlAudioFill = void (*)(void* user, std::uint8_t* stream, int bytes);

// The device's id, paused; 0 when SDL has no audio device to give, after saying why on stderr
// (the first time only).
std::uint32_t SdlOpenAudio(int rate, SdlAudioFill fill, void* user);
void SdlPauseAudio(std::uint32_t device, bool paused);
// Once this returns the fill is not running and will not run again.
void SdlCloseAudio(std::uint32_t device);
