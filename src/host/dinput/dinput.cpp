/*
 * Turns the host's joystick ids into DirectInput objects. Enumeration packs the id of each
 * joystick it reports into an instance GUID, CreateDevice unpacks that GUID and makes a device for
 * the id, and QueryInterface on the device gives the force-feedback interface. The objects are
 * counted by reference: each starts at one, held by the caller that received it, and deletes
 * itself at zero.
 */
#include "host/dinput/dinput.h"

#include "host/winmm/joystick.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kInstanceMark = 0x51564A53;  // "QVJS": the rest of the GUID is the joystick id

GUID JoystickInstance(int joystickId)
{
    GUID guid{};
    guid.Data1 = kInstanceMark;
    guid.Data2 = static_cast<WORD>(joystickId);
    return guid;
}

int JoystickFromInstance(const GUID& guid)
{
    // Refuses a GUID without the mark or with an id past the last joystick; ids start at 0, so -1
    // cannot be mistaken for one.
    if (guid.Data1 != kInstanceMark || guid.Data2 >= kHostJoysticks)
        return -1;
    return guid.Data2;
}

}  // namespace

const GUID IID_IDirectInputDeviceA{0x5944E680, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInputDevice2A{0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

HRESULT IDirectInputDeviceA::QueryInterface(REFIID iid, LPVOID* out)
{
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    // This makes a separate object with its own count and its own unacquired state, so the caller
    // has to release both it and the interface it asked through.
    if (iid == IID_IDirectInputDevice2A) {
        *out = new IDirectInputDevice2A(m_nJoystickId);
        return DI_OK;
    }
    if (iid == IID_IDirectInputDeviceA) {
        AddRef();
        *out = this;
        return DI_OK;
    }
    return E_NOINTERFACE;
}

ULONG IDirectInputDeviceA::AddRef()
{
    return ++m_uRefs;
}

ULONG IDirectInputDeviceA::Release()
{
    const ULONG refs = --m_uRefs;
    // The virtual destructor lets this also end an IDirectInputDevice2A, which unacquires the
    // joystick as it goes. The count is returned from a local because the member is gone by then.
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT IDirectInputDeviceA::GetCapabilities(DIDEVCAPS* caps)
{
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS))
        return DIERR_INVALIDPARAM;
    HOST_JOYSTICK_INFO info{};
    // A missing joystick is not an error here: the call still gives DI_OK, with the size and type
    // filled in and the rest 0.
    const bool attached = HostGetJoystickInfo(m_nJoystickId, &info);
    std::memset(caps, 0, sizeof(DIDEVCAPS));
    caps->dwSize = sizeof(DIDEVCAPS);
    caps->dwDevType = DIDEVTYPE_JOYSTICK;
    if (attached) {
        caps->dwFlags = DIDC_ATTACHED | (info.boForceFeedback ? DIDC_FORCEFEEDBACK : 0);
        caps->dwAxes = info.uAxes;
        caps->dwButtons = info.uButtons;
        caps->dwPOVs = 1;
    }
    return DI_OK;
}

HRESULT IDirectInputA::EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference, DWORD flags)
{
    if (!callback)
        return DIERR_INVALIDPARAM;
    if (devType != 0 && devType != DIDEVTYPE_JOYSTICK)
        return DI_OK;
    for (UINT id = 0; id < kHostJoysticks; ++id) {
        HOST_JOYSTICK_INFO info{};
        // Absent joysticks are skipped whatever the flags, so DIEDFL_ATTACHEDONLY needs no test of
        // its own.
        if (!HostGetJoystickInfo(static_cast<int>(id), &info))
            continue;
        if ((flags & DIEDFL_FORCEFEEDBACK) && !info.boForceFeedback)
            continue;
        DIDEVICEINSTANCEA instance{};
        instance.dwSize = sizeof instance;
        instance.guidInstance = JoystickInstance(static_cast<int>(id));
        instance.guidProduct = instance.guidInstance;
        instance.dwDevType = DIDEVTYPE_JOYSTICK;
        std::snprintf(instance.tszInstanceName, sizeof instance.tszInstanceName, "%s", info.szName);
        std::snprintf(instance.tszProductName, sizeof instance.tszProductName, "%s", info.szName);
        // The record is local to this pass of the loop, so a callback that wants to keep it must
        // copy it.
        if (callback(&instance, reference) == DIENUM_STOP)
            break;
    }
    return DI_OK;
}

HRESULT IDirectInputA::CreateDevice(REFIID instance, IDirectInputDeviceA** device, void* outer)
{
    if (!device)
        return DIERR_INVALIDPARAM;
    *device = nullptr;
    const int id = JoystickFromInstance(instance);
    // Presence is asked again, as the joystick may have gone since its GUID was handed out.
    if (id < 0 || !HostGetJoystickInfo(id, nullptr))
        return DIERR_DEVICENOTREG;
    *device = new IDirectInputDeviceA(id);
    return DI_OK;
}

ULONG IDirectInputA::AddRef()
{
    return ++m_uRefs;
}

ULONG IDirectInputA::Release()
{
    const ULONG refs = --m_uRefs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInputA** directInput, void* outer)
{
    if (!directInput)
        return DIERR_INVALIDPARAM;
    *directInput = nullptr;
    // A caller built for 0x0300 is refused, while 0x0500 and anything higher is accepted.
    if (version < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    *directInput = new IDirectInputA();
    return DI_OK;
}
