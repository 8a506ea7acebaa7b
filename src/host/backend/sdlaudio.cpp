#include "host/backend/sdlaudio.h"

#include "host/win32/output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

struct AUDIO_SOURCE {
    std::uint32_t uId;
    SdlAudioFill fill;
    void* user;
    bool boPaused;
};

// The program's one audio device, opened for the first source and kept to the end of the run;
// every source at its rate is mixed into it. Drivers that have one device refuse a second while
// the first is open, and a device opened at every screen probed the sound system each time.
// SDL holds its own lock of the device while the fill runs, and the fill takes the sources' lock:
// the device is opened under a lock of its own, so that neither is held while SDL takes the other.
struct AUDIO_DEVICE {
    std::mutex opening;
    bool boTried = false;
    SDL_AudioDeviceID uDevice = 0;
    int nRate = 0;
    std::mutex lock;
    std::uint32_t uLastSource = 0;
    std::vector<AUDIO_SOURCE> aSources;
    std::vector<std::int16_t> aPart;
};

// Never destroyed: SDL's audio thread may still run its fill while the program ends.
AUDIO_DEVICE& Device()
{
    static AUDIO_DEVICE* device = new AUDIO_DEVICE;
    return *device;
}

std::int16_t Saturated(int sample)
{
    return static_cast<std::int16_t>(std::clamp(sample, INT16_MIN, INT16_MAX));
}

// SDL's audio thread: the sum of the sources that play.
void FillFromSources(void* user, Uint8* stream, int bytes)
{
    AUDIO_DEVICE& device = *static_cast<AUDIO_DEVICE*>(user);
    std::lock_guard guard(device.lock);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const auto samples = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
    std::fill(out, out + samples, std::int16_t{0});
    device.aPart.resize(samples);
    for (const AUDIO_SOURCE& source : device.aSources) {
        if (source.boPaused)
            continue;
        source.fill(source.user, reinterpret_cast<std::uint8_t*>(device.aPart.data()), bytes);
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = Saturated(out[i] + device.aPart[i]);
    }
}

// Under the device's opening lock.
bool OpenDevice(AUDIO_DEVICE& device, int rate)
{
    if (device.boTried)
        return device.uDevice != 0;
    device.boTried = true;
    SilenceAlsaLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Warn("SDL audio");
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kStereo;
    wanted.samples = kDeviceFrames;
    wanted.callback = FillFromSources;
    wanted.userdata = &device;
    // The format asked for is the format the fills write: SDL converts to the device's own.
    device.uDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device.uDevice == 0) {
        Warn("SDL_OpenAudioDevice");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device.nRate = rate;
    SDL_PauseAudioDevice(device.uDevice, 0);
    return true;
}

AUDIO_SOURCE* FindSource(AUDIO_DEVICE& device, std::uint32_t id)
{
    for (AUDIO_SOURCE& source : device.aSources) {
        if (source.uId == id)
            return &source;
    }
    return nullptr;
}

}  // namespace

std::uint32_t SdlOpenAudio(int rate, SdlAudioFill fill, void* user)
{
    AUDIO_DEVICE& device = Device();
    {
        std::lock_guard guard(device.opening);
        if (!OpenDevice(device, rate) || rate != device.nRate)
            return 0;
    }
    std::lock_guard guard(device.lock);
    do
        ++device.uLastSource;
    while (device.uLastSource == 0 || FindSource(device, device.uLastSource) != nullptr);
    device.aSources.push_back({device.uLastSource, fill, user, true});
    return device.uLastSource;
}

void SdlPauseAudio(std::uint32_t source, bool paused)
{
    AUDIO_DEVICE& device = Device();
    std::lock_guard guard(device.lock);
    if (AUDIO_SOURCE* found = FindSource(device, source))
        found->boPaused = paused;
}

void SdlCloseAudio(std::uint32_t source)
{
    AUDIO_DEVICE& device = Device();
    std::lock_guard guard(device.lock);
    std::erase_if(device.aSources, [source](const AUDIO_SOURCE& held) { return held.uId == source; });
}
