// DirectInput 5 as far as the controller search uses it: the attached joysticks enumerated in
// joystick-id order, a device made for one of them, its DirectInputDevice2 interface and its
// capabilities (whether it renders force feedback).
#pragma once

#include "host/win32/file.h"
#include "host/win32/windef.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0500;

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DIERR_INVALIDPARAM = MakeHResult(0x80070057u);
constexpr HRESULT DIERR_DEVICENOTREG = MakeHResult(0x80040154u);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = MakeHResult(0x8007047Eu);

constexpr DWORD DIDEVTYPE_JOYSTICK = 4;
constexpr DWORD DIEDFL_ALLDEVICES = 0x00000000;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x00000001;
constexpr DWORD DIEDFL_FORCEFEEDBACK = 0x00000100;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;
constexpr DWORD DIDC_ATTACHED = 0x00000001;
constexpr DWORD DIDC_FORCEFEEDBACK = 0x00000100;

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[MAX_PATH];
    char tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
static_assert(sizeof(DIDEVICEINSTANCEA) == 580);

struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
static_assert(sizeof(DIDEVCAPS) == 44);

extern const GUID IID_IDirectInputDeviceA;
extern const GUID IID_IDirectInputDevice2A;

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, LPVOID reference);

// A device on one joystick id; its instance GUID carries the id.
class IDirectInputDeviceA {
public:
    explicit IDirectInputDeviceA(int joystickId) : m_nJoystickId(joystickId) {}
    virtual ~IDirectInputDeviceA() = default;
    HRESULT QueryInterface(REFIID iid, LPVOID* out);
    ULONG AddRef();
    ULONG Release();
    HRESULT GetCapabilities(DIDEVCAPS* caps);

private:
    int m_nJoystickId;
    ULONG m_uRefs = 1;
};

class IDirectInputDevice2A : public IDirectInputDeviceA {
public:
    using IDirectInputDeviceA::IDirectInputDeviceA;
};

class IDirectInputA {
public:
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference, DWORD flags);
    HRESULT CreateDevice(REFIID instance, IDirectInputDeviceA** device, void* outer);
    ULONG AddRef();
    ULONG Release();

private:
    ULONG m_uRefs = 1;
};

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInputA** directInput, void* outer);
