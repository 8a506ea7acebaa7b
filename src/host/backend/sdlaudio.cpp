#include "host/backend/sdlaudio.h"

#include "host/win32/output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace {

// About 23 ms at 22050 frames a second: short enough for a sound to follow the game's tick.
constexpr Uint16 kDeviceFrames = 512;
constexpr Uint8 kStereo = 2;

using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library writes every step of a failed device search to stderr itself (no card, no
// default device, ...) each time SDL probes it, that is each time a screen opens the mixer. SDL
// sums the failure up in its own error, so the library's handler is silenced; the library stays
// loaded, so the handler outlives SDL's own loading and unloading of it.
void SilenceAlsaLibrary()
{
    static const bool silenced = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa)
            return false;
        auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set && set(IgnoreAlsaError) == 0;
    }();
    (void)silenced;
}

// A machine without sound says so once, not at every screen.
void Warn(const char* what)
{
    static bool told = false;
    if (!told)
        HostWarn(std::string("no sound: ") + what + ": " + SDL_GetError());
    told = true;
}

}  // namespace

std::uint32_t SdlOpenAudio(int rate, SdlAudioFill fill, void* user)
{
    SilenceAlsaLibrary();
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
