/*
 * Keeps a table of open SDL joysticks, each tied to the id that HostPlugJoystick gave it.
 * SdlOpenJoysticks opens the devices already attached, device events then add and remove entries,
 * and publishing reads each open joystick from SDL and hands its state to the host under that id.
 * Device events are ignored until the subsystem has been opened. The haptic code finds its
 * joystick here by id.
 */
#include "host/backend/sdljoystick.h"

#include "host/backend/sdlhaptic.h"

#include "host/win32/output.h"
#include "host/winmm/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr int kAxes = 6;
constexpr int kButtons = 32;
constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC;

// A slot is free while pJoystick is null. nInstance is SDL's identity for the device, nId the
// host's.
struct OpenJoystick {
    SDL_Joystick* pJoystick = nullptr;
    SDL_JoystickID nInstance = -1;
    int nId = -1;
};

bool gboOpen = false;
std::array<OpenJoystick, kHostJoysticks> gaOpen;

// SDL's hat positions in the order of the compass, clockwise from up.
constexpr std::array<std::pair<Uint8, DWORD>, 8> kHatAngles{{
    {SDL_HAT_UP, 0},
    {SDL_HAT_RIGHTUP, 4500},
    {SDL_HAT_RIGHT, 9000},
    {SDL_HAT_RIGHTDOWN, 13500},
    {SDL_HAT_DOWN, 18000},
    {SDL_HAT_LEFTDOWN, 22500},
    {SDL_HAT_LEFT, 27000},
    {SDL_HAT_LEFTUP, 31500},
}};

DWORD HatToPov(Uint8 hat)
{
    for (const auto& [position, angle] : kHatAngles) {
        if (position == hat)
            return angle;
    }
    // Reached for a centred hat and for any value outside the table.
    return JOY_POVCENTERED;
}

// Devices attached at start-up are opened at once and announced again by the pump: a device
// is opened only once.
void Open(int deviceIndex)
{
    // The instance id stays with a device while its index can shift, and it can be read before
    // opening, so a repeated announcement is caught early.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    auto same = [instance](const OpenJoystick& j) { return j.pJoystick && j.nInstance == instance; };
    if (std::any_of(gaOpen.begin(), gaOpen.end(), same))
        return;
    auto free = std::find_if(gaOpen.begin(), gaOpen.end(), [](const OpenJoystick& j) { return !j.pJoystick; });
    if (free == gaOpen.end())
        return;
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    if (!joystick) {
        OutputDebugString((std::string("SDL_JoystickOpen: ") + SDL_GetError() + "\n").c_str());
        return;
    }
    HOST_JOYSTICK_INFO info{};
    const char* name = SDL_JoystickName(joystick);
    std::snprintf(info.szName, sizeof info.szName, "%s", name ? name : "Joystick");
    // SDL reports a failed count as a negative number, which would turn into a huge UINT without
    // the lower bound.
    info.uButtons = static_cast<UINT>(std::clamp(SDL_JoystickNumButtons(joystick), 0, kButtons));
    info.uAxes = static_cast<UINT>(std::clamp(SDL_JoystickNumAxes(joystick), 0, kAxes));
    info.boForceFeedback = SDL_JoystickIsHaptic(joystick) == SDL_TRUE;
    const int id = HostPlugJoystick(info);
    // The host gave no id, so no slot will own the joystick and it must be closed here.
    if (id < 0) {
        SDL_JoystickClose(joystick);
        return;
    }
    *free = {joystick, SDL_JoystickInstanceID(joystick), id};
}

// The host id is given up before the SDL handle goes, and the reset then frees the slot for
// another device.
void Close(OpenJoystick& open)
{
    HostUnplugJoystick(open.nId);
    SDL_JoystickClose(open.pJoystick);
    open = OpenJoystick{};
}

}  // namespace

void SdlOpenJoysticks()
{
    if (gboOpen)
        return;
    // If the two subsystems cannot start together, joysticks are tried alone, so a system without
    // haptic support still has them.
    if (SDL_InitSubSystem(kSubsystems) != 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        OutputDebugString((std::string("SDL joysticks: ") + SDL_GetError() + "\n").c_str());
        return;
    }
    gboOpen = true;
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
        Open(device);
}

void SdlCloseJoysticks()
{
    if (!gboOpen)
        return;
    for (OpenJoystick& open : gaOpen) {
        if (open.pJoystick)
            Close(open);
    }
    SdlHapticCloseAll();
    SDL_QuitSubSystem(kSubsystems);
    gboOpen = false;
}

void SdlJoystickDeviceEvent(const SDL_Event& event)
{
    if (!gboOpen)
        return;
    if (event.type == SDL_JOYDEVICEADDED) {
        // On arrival, which is a device index; on removal it is an instance id, hence the
        // different lookups.
        Open(event.jdevice.which);
    } else if (event.type == SDL_JOYDEVICEREMOVED) {
        for (OpenJoystick& open : gaOpen) {
            if (open.pJoystick && open.nInstance == event.jdevice.which)
                Close(open);
        }
    }
}

void SdlPublishJoysticks()
{
    for (const OpenJoystick& open : gaOpen) {
        if (!open.pJoystick)
            continue;
        HOST_JOYSTICK_STATE state{};
        const int axes = std::min(SDL_JoystickNumAxes(open.pJoystick), kAxes);
        // Runs over all six axes so that a missing one reads 0 and is published as 32768, the
        // middle.
        for (int axis = 0; axis < kAxes; ++axis) {
            const int value = axis < axes ? SDL_JoystickGetAxis(open.pJoystick, axis) : 0;
            // Shifts SDL's -32768..32767 to 0..65535.
            state.adwAxis[axis] = static_cast<DWORD>(value + 32768);
        }
        // The limit of 32 keeps the shift below inside the mask's width.
        const int buttons = std::min(SDL_JoystickNumButtons(open.pJoystick), kButtons);
        for (int button = 0; button < buttons; ++button) {
            if (SDL_JoystickGetButton(open.pJoystick, button))
                state.dwButtons |= 1u << button;
        }
        state.dwPOV = SDL_JoystickNumHats(open.pJoystick) > 0 ? HatToPov(SDL_JoystickGetHat(open.pJoystick, 0))
                                                              : JOY_POVCENTERED;
        HostSetJoystickState(open.nId, state);
    }
}

SDL_Joystick* SdlJoystickOfId(int joystickId)
{
    for (const OpenJoystick& open : gaOpen) {
        if (open.pJoystick && open.nId == joystickId)
            return open.pJoystick;
    }
    return nullptr;
}
