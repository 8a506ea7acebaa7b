/*
 * Keeps a table of joysticks in memory and answers the Windows joystick calls from it. The Host
 * functions plug devices in, set their state and take them out; joyGetDevCapsA and joyGetPosEx
 * read the same slots, whose index is the joystick's number. gLock guards the table, and each
 * function that touches it takes the lock itself.
 */
#include "host/winmm/joystick.h"

#include "host/win32/registry.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The middle of an axis that runs from 0 to kMaxPosition.
constexpr DWORD kCentre = 32768;
constexpr DWORD kMaxPosition = 65535;
constexpr UINT kMaxButtons = 32;
constexpr UINT kMaxAxes = 6;
constexpr UINT kPollPeriodMin = 10;
constexpr UINT kPollPeriodMax = 1000;
constexpr UINT JOYCAPS_HASZ = 0x0001;
constexpr UINT JOYCAPS_HASR = 0x0002;
constexpr UINT JOYCAPS_HASU = 0x0004;
constexpr UINT JOYCAPS_HASV = 0x0008;
constexpr UINT JOYCAPS_HASPOV = 0x0010;

// An unplugged slot is a default one: unplugging writes a fresh Slot over it.
struct Slot {
    bool boPlugged = false;
    HOST_JOYSTICK_INFO info{};
    HOST_JOYSTICK_STATE state{};
};

// Not recursive: a function that holds it must not call another that locks. The virtual joystick
// functions therefore leave locking to those they call.
std::mutex gLock;
std::array<Slot, kHostJoysticks> gaSlots;

constexpr HOST_JOYSTICK_STATE kRestingState{{kCentre, kCentre, kCentre, kCentre, kCentre, kCentre}, 0, JOY_POVCENTERED};

// The Host functions take signed numbers, so the -1 of a failed HostPlugJoystick is refused here.
bool ValidId(int joystickId)
{
    return joystickId >= 0 && joystickId < static_cast<int>(kHostJoysticks);
}

}  // namespace

UINT joyGetNumDevs()
{
    return kHostJoysticks;
}

MMRESULT joyGetDevCapsA(UINT joystickId, JOYCAPSA* caps, UINT size)
{
    if (!caps || size < sizeof(JOYCAPSA))
        return JOYERR_PARMS;
    if (joystickId >= kHostJoysticks)
        return MMSYSERR_BADDEVICEID;
    std::lock_guard lock(gLock);
    const Slot& slot = gaSlots[joystickId];
    if (!slot.boPlugged)
        return JOYERR_UNPLUGGED;
    std::memset(caps, 0, sizeof(JOYCAPSA));
    std::memcpy(caps->szPname, slot.info.szName, sizeof caps->szPname);
    caps->szPname[MAXPNAMELEN - 1] = '\0';
    caps->wXmax = caps->wYmax = caps->wZmax = kMaxPosition;
    caps->wRmax = caps->wUmax = caps->wVmax = kMaxPosition;
    caps->wNumButtons = slot.info.uButtons;
    caps->wMaxButtons = kMaxButtons;
    caps->wPeriodMin = kPollPeriodMin;
    caps->wPeriodMax = kPollPeriodMax;
    caps->wNumAxes = slot.info.uAxes;
    caps->wMaxAxes = kMaxAxes;
    caps->wCaps = JOYCAPS_HASPOV;
    // X and Y have no bit of their own, hence the two zeros. A joystick with four axes adds
    // JOYCAPS_HASZ and JOYCAPS_HASR.
    constexpr UINT kAxisCaps[] = {0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    for (UINT axis = 0; axis < slot.info.uAxes && axis < kMaxAxes; ++axis)
        caps->wCaps |= kAxisCaps[axis];
    return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT joystickId, JOYINFOEX* info)
{
    // The size must match exactly, so the caller has to set dwSize before the call.
    if (!info || info->dwSize != sizeof(JOYINFOEX))
        return JOYERR_PARMS;
    if (joystickId >= kHostJoysticks)
        return JOYERR_PARMS;
    // Copied under the lock, so that axes and buttons come from one and the same update; the
    // caller's structure is filled after the lock is released.
    HOST_JOYSTICK_STATE state;
    {
        std::lock_guard lock(gLock);
        if (!gaSlots[joystickId].boPlugged)
            return JOYERR_UNPLUGGED;
        state = gaSlots[joystickId].state;
    }
    constexpr DWORD kAxisFlags[] = {JOY_RETURNX, JOY_RETURNY, JOY_RETURNZ, JOY_RETURNR, JOY_RETURNU, JOY_RETURNV};
    DWORD* axes[] = {&info->dwXpos, &info->dwYpos, &info->dwZpos, &info->dwRpos, &info->dwUpos, &info->dwVpos};
    // Only what dwFlags asks for is written; the other fields keep the caller's values.
    for (UINT axis = 0; axis < kMaxAxes; ++axis) {
        if (info->dwFlags & kAxisFlags[axis])
            *axes[axis] = state.adwAxis[axis];
    }
    if (info->dwFlags & JOY_RETURNBUTTONS) {
        info->dwButtons = state.dwButtons;
        // How many buttons are down, not which: buttons 1 and 3 held give dwButtons 5 and
        // dwButtonNumber 2.
        info->dwButtonNumber = static_cast<DWORD>(std::popcount(state.dwButtons));
    }
    if (info->dwFlags & JOY_RETURNPOV)
        info->dwPOV = state.dwPOV;
    return JOYERR_NOERROR;
}

// Starts no program. WinExec reports success with values above 31, so this code tells the caller
// that it failed.
UINT WinExec(LPCSTR commandLine, UINT show)
{
    return static_cast<UINT>(ERROR_FILE_NOT_FOUND);
}

// Takes the lowest free slot and returns its number, or -1 when all are in use. A number given up
// by unplugging is handed out again.
int HostPlugJoystick(const HOST_JOYSTICK_INFO& info)
{
    std::lock_guard lock(gLock);
    for (UINT id = 0; id < kHostJoysticks; ++id) {
        Slot& slot = gaSlots[id];
        if (slot.boPlugged)
            continue;
        slot.boPlugged = true;
        slot.info = info;
        // Ends the name whatever the caller filled in, as it is later used as a C string.
        slot.info.szName[MAXPNAMELEN - 1] = '\0';
        // Centred and with no button down until the first HostSetJoystickState.
        slot.state = kRestingState;
        return static_cast<int>(id);
    }
    return -1;
}

void HostUnplugJoystick(int joystickId)
{
    if (!ValidId(joystickId))
        return;
    std::lock_guard lock(gLock);
    gaSlots[joystickId] = Slot{};
}

void HostSetJoystickState(int joystickId, const HOST_JOYSTICK_STATE& state)
{
    if (!ValidId(joystickId))
        return;
    std::lock_guard lock(gLock);
    // A state for an empty slot is dropped, so it cannot show up on the next joystick plugged in
    // there.
    if (gaSlots[joystickId].boPlugged)
        gaSlots[joystickId].state = state;
}

bool HostGetJoystickInfo(int joystickId, HOST_JOYSTICK_INFO* info)
{
    if (!ValidId(joystickId))
        return false;
    std::lock_guard lock(gLock);
    const Slot& slot = gaSlots[joystickId];
    if (!slot.boPlugged)
        return false;
    // info may be null when the caller only wants to know whether the joystick is there.
    if (info)
        *info = slot.info;
    return true;
}

int HostPlugVirtualJoystick(UINT buttons, bool forceFeedback)
{
    HOST_JOYSTICK_INFO info{};
    std::snprintf(info.szName, sizeof info.szName, "Virtual joystick");
    info.uButtons = buttons;
    info.uAxes = 2;
    info.boForceFeedback = forceFeedback;
    return HostPlugJoystick(info);
}

// Starts from the resting state each time, so the hat and the axes beyond the first two are always
// centred, and buttons not passed are released.
void HostSetVirtualJoystick(int joystickId, DWORD x, DWORD y, DWORD buttons)
{
    HOST_JOYSTICK_STATE state = kRestingState;
    state.adwAxis[0] = x;
    state.adwAxis[1] = y;
    state.dwButtons = buttons;
    HostSetJoystickState(joystickId, state);
}

void HostUnplugAllJoysticks()
{
    std::lock_guard lock(gLock);
    gaSlots.fill(Slot{});
}
