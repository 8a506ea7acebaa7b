#include "host/backend/sdlaudio.h"

#include "host/win32/output.h"

#include <SDL.h>

#include <string>

namespace {

// About 23 ms at 22050 frames a second: short enough for a sound to follow the game's tick.
constexpr Uint16 kDeviceFrames = 512;
constexpr Uint8 kStereo = 2;

void Warn(const char* what)
{
    OutputDebugString((std::string(what) + ": " + SDL_GetError() + "\n").c_str());
}

}  // namespace

std::uint32_t SdlOpenAudio(int rate, SdlAudioFill fill, void* user)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Warn("SDL audio");
        return 0;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kStereo;
    wanted.samples = kDeviceFrames;
    wanted.callback = fill;
    wanted.userdata = user;
    // The format asked for is the format the fill writes: SDL converts to the device's own.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        Warn("SDL_OpenAudioDevice");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return device;
}

void SdlPauseAudio(std::uint32_t device, bool paused)
{
    SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

void SdlCloseAudio(std::uint32_t device)
{
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
