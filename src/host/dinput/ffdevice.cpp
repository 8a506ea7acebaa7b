/*
 * Keeps a record of the force-feedback effects made on each joystick and passes the same requests
 * to SDL's haptic layer when a haptic device is open. Callers open a joystick, create effects on
 * it and then name each effect by the serial number they got back. A request that SDL can refuse
 * goes to SDL first and is recorded only if it succeeds, so the record never claims something the
 * device rejected. The device table and the effect list are shared by the main and timer threads
 * under one lock.
 */
#include "host/dinput/ffdevice.h"

#include "host/backend/backend.h"
#include "host/backend/sdlhaptic.h"
#include "host/winmm/joystick.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

struct Device {
    int nOpen = 0;
    bool boHaptic = false;
    DWORD dwGain = DI_FFNOMINALMAX;
    DWORD dwLastCommand = 0;
    int nCommands = 0;
};

struct Entry {
    DWORD dwSerial;
    int nJoystickId;
    int nHaptic;  // SDL's effect, -1 when it has none
    HOST_FF_EFFECT effect;
};

// One lock over the records and the haptic calls: set-up runs on the main thread, the tick
// changes effects on the timer thread.
std::mutex gLock;
std::array<Device, kHostJoysticks> gaDevices;
std::vector<Entry> gaEffects;
// Starts at 1 because HostFFCreate returns 0 for failure.
DWORD gdwNextSerial = 1;

bool ValidId(int joystickId)
{
    return joystickId >= 0 && joystickId < static_cast<int>(kHostJoysticks);
}

// The caller must hold gLock, which is not recursive. The pointer goes into the vector, so it is
// good only until an effect is added or erased.
Entry* Find(DWORD serial)
{
    auto found = std::find_if(gaEffects.begin(), gaEffects.end(), [serial](const Entry& e) { return e.dwSerial == serial; });
    return found == gaEffects.end() ? nullptr : &*found;
}

// Both tests matter: an effect made while the device was closed keeps -1 even after a later open
// sets boHaptic, and so stays a record only.
bool Rendered(const Entry& entry)
{
    return entry.nHaptic >= 0 && gaDevices[entry.nJoystickId].boHaptic;
}

}  // namespace

bool HostFFOpen(int joystickId)
{
    if (!ValidId(joystickId) || !HostGetJoystickInfo(joystickId, nullptr))
        return false;
    std::lock_guard lock(gLock);
    Device& device = gaDevices[joystickId];
    // Only the open that takes the count from 0 to 1 touches SDL. If the haptic device fails to
    // open, the call still succeeds and effects are just recorded.
    if (device.nOpen++ == 0 && !HostIsHeadless())
        device.boHaptic = SdlHapticOpen(joystickId);
    return true;
}

void HostFFClose(int joystickId)
{
    if (!ValidId(joystickId))
        return;
    std::lock_guard lock(gLock);
    Device& device = gaDevices[joystickId];
    // With two holders the first close takes the count from 2 to 1 and returns here; an unmatched
    // close at 0 leaves it at 0.
    if (device.nOpen == 0 || --device.nOpen > 0)
        return;
    for (Entry& entry : gaEffects) {
        if (entry.nJoystickId != joystickId)
            continue;
        entry.effect.boPlaying = false;
        // Forgetting the handle keeps a later reopen from using one that belonged to the closed
        // device.
        entry.nHaptic = -1;
    }
    if (device.boHaptic)
        SdlHapticClose(joystickId);
    device.boHaptic = false;
}

DWORD HostFFCreate(int joystickId, const HOST_FF_PARAMETERS& parameters)
{
    if (!ValidId(joystickId))
        return 0;
    std::lock_guard lock(gLock);
    int haptic = -1;
    if (gaDevices[joystickId].boHaptic) {
        haptic = SdlHapticCreate(joystickId, parameters);
        // Returns before a serial is taken or an entry added, so a refused effect leaves no trace.
        if (haptic < 0)
            return 0;
    }
    Entry entry{gdwNextSerial++, joystickId, haptic, {}};
    entry.effect.parameters = parameters;
    gaEffects.push_back(std::move(entry));
    return gaEffects.back().dwSerial;
}

bool HostFFGet(DWORD serial, HOST_FF_PARAMETERS* parameters)
{
    std::lock_guard lock(gLock);
    const Entry* entry = Find(serial);
    if (!entry)
        return false;
    *parameters = entry->effect.parameters;
    return true;
}

bool HostFFChange(DWORD serial, const HOST_FF_PARAMETERS& parameters, DWORD flags)
{
    std::lock_guard lock(gLock);
    Entry* entry = Find(serial);
    if (!entry)
        return false;
    // On refusal the old parameters and the change count stay as they were.
    if (Rendered(*entry) && !SdlHapticChange(entry->nJoystickId, entry->nHaptic, parameters))
        return false;
    entry->effect.parameters = parameters;
    entry->effect.dwLastChange = flags;
    ++entry->effect.nChanges;
    return true;
}

bool HostFFStart(DWORD serial, DWORD iterations)
{
    std::lock_guard lock(gLock);
    Entry* entry = Find(serial);
    if (!entry)
        return false;
    if (Rendered(*entry) && !SdlHapticRun(entry->nJoystickId, entry->nHaptic, iterations))
        return false;
    entry->effect.boPlaying = true;
    entry->effect.dwIterations = iterations;
    ++entry->effect.nStarts;
    return true;
}

void HostFFStop(DWORD serial)
{
    std::lock_guard lock(gLock);
    Entry* entry = Find(serial);
    if (!entry)
        return;
    if (Rendered(*entry))
        SdlHapticStop(entry->nJoystickId, entry->nHaptic);
    entry->effect.boPlaying = false;
    ++entry->effect.nStops;
}

// A haptic device that tells whether an effect still plays is believed; otherwise an effect
// plays from its start until it is stopped.
bool HostFFIsPlaying(DWORD serial)
{
    std::lock_guard lock(gLock);
    Entry* entry = Find(serial);
    if (!entry)
        return false;
    if (Rendered(*entry)) {
        const int status = SdlHapticStatus(entry->nJoystickId, entry->nHaptic);
        // A negative status means the device cannot tell, so the recorded flag stands.
        if (status >= 0)
            entry->effect.boPlaying = status > 0;
    }
    return entry->effect.boPlaying;
}

void HostFFDestroy(DWORD serial)
{
    std::lock_guard lock(gLock);
    Entry* entry = Find(serial);
    if (!entry)
        return;
    if (Rendered(*entry))
        SdlHapticDestroy(entry->nJoystickId, entry->nHaptic);
    // The pointer's distance from the start gives the index to erase. Later entries move down,
    // which keeps the oldest-first order and leaves their serials valid.
    gaEffects.erase(gaEffects.begin() + (entry - gaEffects.data()));
}

void HostFFCommand(int joystickId, DWORD command)
{
    if (!ValidId(joystickId))
        return;
    std::lock_guard lock(gLock);
    Device& device = gaDevices[joystickId];
    device.dwLastCommand = command;
    ++device.nCommands;
    // Other commands are only recorded; these two also end playback, without adding to each
    // effect's nStops.
    if (command != DISFFC_STOPALL && command != DISFFC_RESET)
        return;
    for (Entry& entry : gaEffects) {
        if (entry.nJoystickId == joystickId)
            entry.effect.boPlaying = false;
    }
    if (device.boHaptic)
        SdlHapticStopAll(joystickId);
}

void HostFFSetGain(int joystickId, DWORD gain)
{
    if (!ValidId(joystickId))
        return;
    std::lock_guard lock(gLock);
    Device& device = gaDevices[joystickId];
    device.dwGain = gain;
    if (device.boHaptic)
        SdlHapticSetGain(joystickId, gain);
}

// Returns a copy taken under the lock, so the caller can read it while the timer thread goes on
// changing effects. An invalid id gives the default record with no effects.
HOST_FF_DEVICE HostGetFFDevice(int joystickId)
{
    HOST_FF_DEVICE result;
    if (!ValidId(joystickId))
        return result;
    std::lock_guard lock(gLock);
    const Device& device = gaDevices[joystickId];
    result.nOpen = device.nOpen;
    result.dwGain = device.dwGain;
    result.dwLastCommand = device.dwLastCommand;
    result.nCommands = device.nCommands;
    for (const Entry& entry : gaEffects) {
        if (entry.nJoystickId == joystickId)
            result.aEffects.push_back(entry.effect);
    }
    return result;
}
