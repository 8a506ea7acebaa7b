/*
 * Plays movies behind the MCI command interface. mciSendCommand sends an open to Open, which keeps
 * each movie in gDevices under a fresh id, and steers later messages to the device with that id.
 * While a device plays, its position is the host clock minus startMs; once stopped, it is
 * positionMs. Pictures, the end of the movie and its notification come from StepDevices, which
 * Open installs as the pump hook, so they advance only when that hook runs. Nothing here takes a
 * lock.
 */
#include "host/winmm/mci.h"

#include "host/backend/present.h"
#include "host/mixer/mixer.h"
#include "host/win32/clock.h"
#include "host/win32/file.h"
#include "host/win32/window.h"
#include "host/winmm/avimovie.h"

#include <strings.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr MCIDEVICEID kDriverId = 1;
constexpr const char* kDriverName = "avivideo";
constexpr int kSoundChannel = 0;
constexpr std::int64_t kNanosPerMilli = 1000000;

// bytes comes before movie, so the movie is destroyed before the buffer it was opened from. Moving
// the struct into gDevices moves the vector without changing the buffer's address.
struct MovieDevice {
    std::vector<std::uint8_t> bytes;
    HostMoviePtr movie;
    HWND window = nullptr;
    bool shown = false;
    RECT rect{};
    bool playing = false;
    bool notify = false;
    DWORD_PTR callback = 0;
    // The clock time at which position 0 would have played: resuming at 2000 ms when the clock
    // reads 10000 gives 8000.
    std::int64_t startMs = 0;
    std::int64_t positionMs = 0;
    int picturesShown = 0;
    HQMIXER mixer = nullptr;
    LPMIXWAVE wave = nullptr;
    PCMWAVEFORMAT format{};
    // Holds pointers to format and to the movie's samples. StartSound fills it once the device is
    // in gDevices, whose elements never change address.
    QMIXMEMWAVE memory{};
};

bool gDriverOpen = false;
// Starts above kDriverId, so a movie does not get the driver's id, and closing a device does not
// give its id back.
MCIDEVICEID gNextId = kDriverId + 1;
std::map<MCIDEVICEID, MovieDevice> gDevices;

std::int64_t NowMs()
{
    return HostClockNanoseconds() / kNanosPerMilli;
}

void StopSound(MovieDevice& device)
{
    if (device.mixer != nullptr)
        QSWaveMixStopChannel(device.mixer, kSoundChannel, 0);
}

// The mixer session is built on the first play and kept for later ones. A movie with no sound, or
// one whose mixer or wave cannot be opened, plays on silently.
void StartSound(MovieDevice& device)
{
    const std::vector<std::int16_t>& sound = HostMovieSound(*device.movie);
    if (sound.empty())
        return;
    if (device.mixer == nullptr) {
        QMIXCONFIG config{};
        config.dwSize = sizeof config;
        config.dwSamplingRate = kHostMovieSoundRate;
        config.dwChannels = 1;
        device.mixer = QSWaveMixInitEx(&config);
        if (device.mixer == nullptr)
            return;
        QSWaveMixActivate(device.mixer, TRUE);
        QSWaveMixOpenChannel(device.mixer, kSoundChannel, 0);
        // 16-bit stereo PCM: two channels of 2 bytes make 4 bytes a frame, hence rate * 4 bytes a
        // second.
        device.format = {1, 2, kHostMovieSoundRate, kHostMovieSoundRate * 4, 4, 16};
        device.memory = {&device.format, sound.data(), static_cast<DWORD>(sound.size() * sizeof(std::int16_t))};
        device.wave = QSWaveMixOpenWave(device.mixer, &device.memory, nullptr, QMIX_MEMORY);
    }
    if (device.wave == nullptr)
        return;
    QMIXPLAYPARAMS params{};
    params.dwSize = sizeof params;
    // Milliseconds become sample frames, multiplied in 64 bits before the division: at a rate of
    // 22050, 1500 ms is frame 33075.
    params.lStart = static_cast<LONG>(device.positionMs * kHostMovieSoundRate / 1000);
    QSWaveMixPlayEx(device.mixer, kSoundChannel, 0, device.wave, 0, &params);
}

// Must run before the device is erased, because the open wave was made from memory and samples the
// device owns.
void CloseDevice(MovieDevice& device)
{
    StopSound(device);
    if (device.mixer != nullptr)
        QSWaveMixCloseSession(device.mixer);
    device.mixer = nullptr;
    device.wave = nullptr;
}

// The callback may be the whole window handle or just its low 16 bits: handle 0x12345 also matches
// 0x2345. Any other value gives nullptr, and then no message is posted.
HWND NotifyWindow(DWORD_PTR callback)
{
    const HWND main = HostMainWindow();
    const auto low = reinterpret_cast<std::uintptr_t>(main) & 0xFFFF;
    return main != nullptr && (callback == low || callback == reinterpret_cast<std::uintptr_t>(main)) ? main : nullptr;
}

void ShowPictures(MovieDevice& device, std::int64_t at)
{
    HostFrame picture;
    if (!HostMoviePictureAt(*device.movie, at, &picture))
        return;
    // Counts pictures taken from the movie, also while the device is hidden.
    ++device.picturesShown;
    if (device.shown)
        HostPresentMovieFrame(picture, device.rect.left, device.rect.top, device.rect.right, device.rect.bottom);
}

void StepDevices()
{
    for (auto& [id, device] : gDevices) {
        if (!device.playing)
            continue;
        const std::int64_t at = NowMs() - device.startMs;
        ShowPictures(device, at);
        if (at < HostMovieLengthMs(*device.movie))
            continue;
        // Leaving the position at the full length makes the next Play rewind. notify is cleared
        // before posting, so one request brings at most one message.
        device.playing = false;
        device.positionMs = HostMovieLengthMs(*device.movie);
        StopSound(device);
        if (device.notify) {
            device.notify = false;
            if (HWND window = NotifyWindow(device.callback))
                PostMessage(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id));
        }
    }
}

MCIERROR Open(DWORD flags, MCI_ANIM_OPEN_PARMS* parameters)
{
    if (parameters == nullptr)
        return MCIERR_MISSING_PARAMETER;
    HostSetPumpHook(StepDevices);
    // Without an element name this opens only the driver, by type, and creates no movie device.
    if ((flags & MCI_OPEN_ELEMENT) == 0) {
        if ((flags & MCI_OPEN_TYPE) == 0 || parameters->lpstrDeviceType == nullptr ||
            strcasecmp(parameters->lpstrDeviceType, kDriverName) != 0)
            return MCIERR_INVALID_DEVICE_NAME;
        gDriverOpen = true;
        parameters->wDeviceID = kDriverId;
        return 0;
    }
    if (parameters->lpstrElementName == nullptr)
        return MCIERR_MISSING_PARAMETER;
    MovieDevice device;
    device.bytes = HostReadWholeFile(parameters->lpstrElementName);
    if (device.bytes.empty())
        return MCIERR_FILE_NOT_FOUND;
    device.movie = HostOpenMovie(device.bytes.data(), device.bytes.size());
    if (device.movie == nullptr)
        return MCIERR_INVALID_FILE;
    if (flags & MCI_ANIM_OPEN_PARENT)
        device.window = parameters->hWndParent;
    // The id is taken only after the file has been read and opened, so a failed open leaves no
    // device behind.
    const MCIDEVICEID id = gNextId++;
    gDevices.emplace(id, std::move(device));
    parameters->wDeviceID = id;
    return 0;
}

MCIERROR Close(MCIDEVICEID id)
{
    if (id == kDriverId && gDriverOpen) {
        gDriverOpen = false;
        return 0;
    }
    const auto found = gDevices.find(id);
    if (found == gDevices.end())
        return MCIERR_INVALID_DEVICE_ID;
    CloseDevice(found->second);
    gDevices.erase(found);
    return 0;
}

MCIERROR Play(MovieDevice& device, DWORD flags, const MCI_PLAY_PARMS* parameters)
{
    // Done before the playing check, so a second play command can set a new callback without
    // restarting the movie.
    if (flags & MCI_NOTIFY) {
        device.notify = true;
        device.callback = parameters != nullptr ? parameters->dwCallback : 0;
    }
    if (device.playing)
        return 0;
    if (device.positionMs >= HostMovieLengthMs(*device.movie)) {
        device.positionMs = 0;
        HostMovieRewind(*device.movie);
    }
    device.playing = true;
    device.startMs = NowMs() - device.positionMs;
    StartSound(device);
    return 0;
}

}  // namespace

MCIERROR mciSendCommand(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters)
{
    const auto f = static_cast<DWORD>(flags);
    if (message == MCI_OPEN)
        return Open(f, reinterpret_cast<MCI_ANIM_OPEN_PARMS*>(parameters));
    if (message == MCI_CLOSE)
        return Close(id);
    const auto found = gDevices.find(id);
    if (found == gDevices.end())
        return MCIERR_INVALID_DEVICE_ID;
    MovieDevice& device = found->second;
    switch (message) {
    case MCI_PLAY:
        return Play(device, f, reinterpret_cast<const MCI_PLAY_PARMS*>(parameters));
    case MCI_PAUSE:
        if (device.playing) {
            device.playing = false;
            // The position must be saved here, since Play works out the new startMs from it. A
            // pending notification stays set and is posted when the resumed movie ends.
            device.positionMs = NowMs() - device.startMs;
            StopSound(device);
        }
        return 0;
    case MCI_SEEK:
        if ((f & MCI_SEEK_TO_START) == 0)
            return MCIERR_MISSING_PARAMETER;
        device.playing = false;
        device.positionMs = 0;
        StopSound(device);
        HostMovieRewind(*device.movie);
        return 0;
    case MCI_WINDOW: {
        const auto* window = reinterpret_cast<const MCI_ANIM_WINDOW_PARMS*>(parameters);
        if (window == nullptr)
            return MCIERR_MISSING_PARAMETER;
        if (f & MCI_ANIM_WINDOW_HWND)
            device.window = window->hWnd;
        if (f & MCI_ANIM_WINDOW_STATE)
            device.shown = window->nCmdShow != SW_HIDE;
        return 0;
    }
    case MCI_PUT: {
        const auto* rect = reinterpret_cast<const MCI_ANIM_RECT_PARMS*>(parameters);
        if (rect == nullptr || (f & MCI_ANIM_RECT) == 0)
            return MCIERR_MISSING_PARAMETER;
        device.rect = rect->rc;
        return 0;
    }
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

MCIDEVICEID mciGetDeviceID(LPCSTR name)
{
    // Knows only the driver's name, in any letter case; open movies cannot be looked up this way.
    return gDriverOpen && name != nullptr && strcasecmp(name, kDriverName) == 0 ? kDriverId : 0;
}

int HostMciPicturesShown(MCIDEVICEID device)
{
    const auto found = gDevices.find(device);
    return found != gDevices.end() ? found->second.picturesShown : 0;
}
