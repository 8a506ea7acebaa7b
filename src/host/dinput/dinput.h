// DirectInput 5 as far as the controller search and the force-feedback layer use it: the
// attached joysticks enumerated in joystick-id order, a device made for one of them, its
// DirectInputDevice2 interface and capabilities (whether it renders force feedback), and the
// effects made on a force-feedback joystick taken exclusively.
#pragma once

#include "host/win32/file.h"
#include "host/win32/windef.h"

#include <memory>

constexpr DWORD DIRECTINPUT_VERSION = 0x0500;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_DEVICENOTREG = MakeHResult(0x80040154u);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = MakeHResult(0x8007047Eu);
constexpr HRESULT DIERR_NOTINITIALIZED = MakeHResult(0x80070015u);
constexpr HRESULT DIERR_INPUTLOST = MakeHResult(0x8007001Eu);
constexpr HRESULT DIERR_ACQUIRED = MakeHResult(0x800700AAu);
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_NOTEXCLUSIVEACQUIRED = MakeHResult(0x80040205u);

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

// Cooperative levels, force-feedback commands and effect status.
constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x00000002;
constexpr DWORD DISCL_FOREGROUND = 0x00000004;
constexpr DWORD DISCL_BACKGROUND = 0x00000008;
constexpr DWORD DISFFC_RESET = 0x00000001;
constexpr DWORD DISFFC_STOPALL = 0x00000002;
constexpr DWORD DISFFC_PAUSE = 0x00000004;
constexpr DWORD DISFFC_CONTINUE = 0x00000008;
constexpr DWORD DISFFC_SETACTUATORSON = 0x00000010;
constexpr DWORD DISFFC_SETACTUATORSOFF = 0x00000020;
constexpr DWORD DIEGES_PLAYING = 0x00000001;
constexpr DWORD DIES_SOLO = 0x00000001;
constexpr DWORD DIES_NODOWNLOAD = 0x80000000;

// Effect records: gains and magnitudes 0..10000, directions in hundredths of a degree, times
// in microseconds (INFINITE for ever).
constexpr DWORD DI_FFNOMINALMAX = 10000;
constexpr DWORD DIEFF_OBJECTIDS = 0x00000001;
constexpr DWORD DIEFF_OBJECTOFFSETS = 0x00000002;
constexpr DWORD DIEFF_CARTESIAN = 0x00000010;
constexpr DWORD DIEFF_POLAR = 0x00000020;
constexpr DWORD DIEFF_SPHERICAL = 0x00000040;
constexpr DWORD DIEFF_COORDINATES = DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL;
constexpr DWORD DIEP_DURATION = 0x00000001;
constexpr DWORD DIEP_SAMPLEPERIOD = 0x00000002;
constexpr DWORD DIEP_GAIN = 0x00000004;
constexpr DWORD DIEP_TRIGGERBUTTON = 0x00000008;
constexpr DWORD DIEP_TRIGGERREPEATINTERVAL = 0x00000010;
constexpr DWORD DIEP_AXES = 0x00000020;
constexpr DWORD DIEP_DIRECTION = 0x00000040;
constexpr DWORD DIEP_ENVELOPE = 0x00000080;
constexpr DWORD DIEP_TYPESPECIFICPARAMS = 0x00000100;
constexpr DWORD DIEP_ALLPARAMS = 0x000001FF;
constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFF;

// Offsets in the standard joystick data format: the axes, then the buttons from 48.
constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;
constexpr DWORD DIJOFS_BUTTON0 = 48;

struct DIENVELOPE {
    DWORD dwSize;
    DWORD dwAttackLevel;
    DWORD dwAttackTime;
    DWORD dwFadeLevel;
    DWORD dwFadeTime;
};
static_assert(sizeof(DIENVELOPE) == 20);

// In memory only, with real pointers; its size word is the one the interface knows it by,
// DIEFFECT_SIZE, whatever the width of a pointer.
struct DIEFFECT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDuration;
    DWORD dwSamplePeriod;
    DWORD dwGain;
    DWORD dwTriggerButton;
    DWORD dwTriggerRepeatInterval;
    DWORD cAxes;
    DWORD* rgdwAxes;
    LONG* rglDirection;
    DIENVELOPE* lpEnvelope;
    DWORD cbTypeSpecificParams;
    LPVOID lpvTypeSpecificParams;
};
constexpr DWORD DIEFFECT_SIZE = 52;

struct DICONDITION {
    LONG lOffset;
    LONG lPositiveCoefficient;
    LONG lNegativeCoefficient;
    DWORD dwPositiveSaturation;
    DWORD dwNegativeSaturation;
    LONG lDeadBand;
};
static_assert(sizeof(DICONDITION) == 24);

struct DIPERIODIC {
    DWORD dwMagnitude;
    LONG lOffset;
    DWORD dwPhase;
    DWORD dwPeriod;
};
static_assert(sizeof(DIPERIODIC) == 16);

struct DICONSTANTFORCE {
    LONG lMagnitude;
};
static_assert(sizeof(DICONSTANTFORCE) == 4);

struct DIRAMPFORCE {
    LONG lStart;
    LONG lEnd;
};
static_assert(sizeof(DIRAMPFORCE) == 8);

// Properties: the header, then the value.
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
static_assert(sizeof(DIPROPHEADER) == 16);

struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
static_assert(sizeof(DIPROPDWORD) == 20);

// The device's overall force-feedback gain, 0..10000.
extern const GUID DIPROP_FFGAIN;

// A data format is known by its identity: the standard joystick format, an 80-byte state of
// six axes, two sliders, four hats and 32 buttons, is the one offered.
struct DIDATAFORMAT {
    DWORD dwFlags;
    DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIJoystick;

extern const GUID IID_IDirectInputDeviceA;
extern const GUID IID_IDirectInputDevice2A;

extern const GUID GUID_ConstantForce;
extern const GUID GUID_RampForce;
extern const GUID GUID_Square;
extern const GUID GUID_Sine;
extern const GUID GUID_Triangle;
extern const GUID GUID_SawtoothUp;
extern const GUID GUID_SawtoothDown;
extern const GUID GUID_Spring;
extern const GUID GUID_Damper;
extern const GUID GUID_Inertia;
extern const GUID GUID_Friction;

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, LPVOID reference);

struct FF_DEVICE_STATE;

// A device on one joystick id; its instance GUID carries the id.
class IDirectInputDeviceA {
public:
    explicit IDirectInputDeviceA(int joystickId) : m_nJoystickId(joystickId) {}
    virtual ~IDirectInputDeviceA() = default;
    HRESULT QueryInterface(REFIID iid, LPVOID* out);
    ULONG AddRef();
    ULONG Release();
    HRESULT GetCapabilities(DIDEVCAPS* caps);

protected:
    int m_nJoystickId;

private:
    ULONG m_uRefs = 1;
};

class IDirectInputEffect;

// The interface through which a force-feedback joystick is taken and its effects made. Taken
// exclusively and acquired, it opens the joystick's force-feedback device (host/dinput/ffdevice.h);
// releasing it unacquires it. Effects are made, started and stopped only while it is so taken.
class IDirectInputDevice2A : public IDirectInputDeviceA {
public:
    explicit IDirectInputDevice2A(int joystickId);
    ~IDirectInputDevice2A() override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format);
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT Acquire();
    HRESULT Unacquire();
    HRESULT SendForceFeedbackCommand(DWORD command);
    HRESULT SetProperty(REFIID property, const DIPROPHEADER* header);
    HRESULT CreateEffect(REFIID kind, const DIEFFECT* effect, IDirectInputEffect** out, void* outer);

private:
    std::shared_ptr<FF_DEVICE_STATE> m_pState;
};

// An effect keeps its device's state, so it may outlive the device interface; once the device
// is unacquired, starting or stopping it answers DIERR_NOTEXCLUSIVEACQUIRED.
class IDirectInputEffect {
public:
    IDirectInputEffect(std::shared_ptr<FF_DEVICE_STATE> device, DWORD serial);
    ~IDirectInputEffect();
    ULONG AddRef();
    ULONG Release();
    HRESULT SetParameters(const DIEFFECT* effect, DWORD flags);
    HRESULT Start(DWORD iterations, DWORD flags);
    HRESULT Stop();
    HRESULT GetEffectStatus(DWORD* status);

private:
    std::shared_ptr<FF_DEVICE_STATE> m_pDevice;
    DWORD m_dwSerial;
    ULONG m_uRefs = 1;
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
