/*
 * Checks force-feedback requests made through the DirectInput device and effect interfaces and
 * passes the accepted ones to the HostFF functions. A device needs a data format before it can be
 * acquired, and must be acquired with the exclusive level before effects can be made, started or
 * stopped. The device and its effects share one FF_DEVICE_STATE, so an effect sees at once that
 * its device was given up. Effect parameters pass through TakeParameters into a HOST_FF_PARAMETERS
 * working copy, and an effect is known afterwards by its serial.
 */
#include "host/dinput/dinput.h"

#include "host/dinput/ffdevice.h"
#include "host/winmm/joystick.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

const GUID DIPROP_FFGAIN{7, 0, 0, {}};
const DIDATAFORMAT c_dfDIJoystick{1, 80};

const GUID GUID_ConstantForce{0x13541C20, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_RampForce{0x13541C21, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_Square{0x13541C22, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_Sine{0x13541C23, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_Triangle{0x13541C24, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_SawtoothUp{0x13541C25, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_SawtoothDown{0x13541C26, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_Spring{0x13541C27, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_Damper{0x13541C28, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_Inertia{0x13541C29, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};
const GUID GUID_Friction{0x13541C2A, 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}};

struct FF_DEVICE_STATE {
    int nJoystickId;
    bool boFormat = false;
    DWORD dwCooperativeLevel = 0;
    bool boAcquired = false;

    // Effects are made and played only on a device taken exclusively.
    bool Exclusive() const { return boAcquired && (dwCooperativeLevel & DISCL_EXCLUSIVE); }
};

namespace {

// The axes a force can act on: X and Y by their offsets in the joystick format.
constexpr std::array<DWORD, 2> kForceAxes{DIJOFS_X, DIJOFS_Y};

struct EffectKind {
    const GUID* pKind;
    DWORD dwTypeSize;
    bool boCondition;  // one record for every axis, or one for each
};
const std::array<EffectKind, 11> kEffectKinds{{
    {&GUID_ConstantForce, sizeof(DICONSTANTFORCE), false},
    {&GUID_RampForce, sizeof(DIRAMPFORCE), false},
    {&GUID_Square, sizeof(DIPERIODIC), false},
    {&GUID_Sine, sizeof(DIPERIODIC), false},
    {&GUID_Triangle, sizeof(DIPERIODIC), false},
    {&GUID_SawtoothUp, sizeof(DIPERIODIC), false},
    {&GUID_SawtoothDown, sizeof(DIPERIODIC), false},
    {&GUID_Spring, sizeof(DICONDITION), true},
    {&GUID_Damper, sizeof(DICONDITION), true},
    {&GUID_Inertia, sizeof(DICONDITION), true},
    {&GUID_Friction, sizeof(DICONDITION), true},
}};

const EffectKind* KindOf(const GUID& kind)
{
    auto found = std::find_if(kEffectKinds.begin(), kEffectKinds.end(), [&](const EffectKind& k) { return *k.pKind == kind; });
    return found == kEffectKinds.end() ? nullptr : &*found;
}

// A condition may bring one record for all axes or one per axis: a spring on two axes passes with
// 24 or 48 bytes, while a sine passes with 16 alone.
bool TypeSizeFits(const EffectKind& kind, DWORD size, std::size_t axes)
{
    return size == kind.dwTypeSize || (kind.boCondition && size == kind.dwTypeSize * axes);
}

bool TakeAxes(const DIEFFECT& in, HOST_FF_PARAMETERS* p)
{
    // The axes are read as offsets, 0 for X and 4 for Y, so an effect that names them by object id
    // is refused, as is a count outside 1 to 2.
    if (in.cAxes == 0 || in.cAxes > kForceAxes.size() || !in.rgdwAxes || !(in.dwFlags & DIEFF_OBJECTOFFSETS))
        return false;
    p->aAxes.assign(in.rgdwAxes, in.rgdwAxes + in.cAxes);
    return std::all_of(p->aAxes.begin(), p->aAxes.end(),
                       [](DWORD axis) { return std::find(kForceAxes.begin(), kForceAxes.end(), axis) != kForceAxes.end(); });
}

// One system of coordinates, as many values as the effect has axes, and two axes for polar.
bool TakeDirection(const DIEFFECT& in, HOST_FF_PARAMETERS* p)
{
    const DWORD coordinates = in.dwFlags & DIEFF_COORDINATES;
    // A popcount of one refuses both a missing coordinate system and a mixture. The count must
    // match the axes in p, which are either those just taken or those the effect had before.
    if (std::popcount(coordinates) != 1 || !in.rglDirection || in.cAxes != p->aAxes.size())
        return false;
    if (coordinates == DIEFF_POLAR && in.cAxes != 2)
        return false;
    p->aDirection.assign(in.rglDirection, in.rglDirection + in.cAxes);
    // Swaps the coordinate bits and leaves the others: 0x12 in p with polar (0x20) coming in
    // becomes 0x22.
    p->dwFlags = (p->dwFlags & ~DIEFF_COORDINATES) | coordinates;
    return true;
}

bool TakeEnvelope(const DIEFFECT& in, HOST_FF_PARAMETERS* p)
{
    // A null envelope is valid and drops one set earlier: the flag is cleared, though the old
    // values stay in p.
    p->boEnvelope = in.lpEnvelope != nullptr;
    if (!in.lpEnvelope)
        return true;
    const DIENVELOPE& envelope = *in.lpEnvelope;
    if (envelope.dwSize != sizeof(DIENVELOPE) || envelope.dwAttackLevel > DI_FFNOMINALMAX ||
        envelope.dwFadeLevel > DI_FFNOMINALMAX)
        return false;
    p->envelope = envelope;
    return true;
}

bool TakeTypeSpecific(const DIEFFECT& in, HOST_FF_PARAMETERS* p)
{
    const EffectKind* kind = KindOf(p->guidKind);
    // The kind and the axis count must already be in p, because both decide which size fits.
    if (!kind || !in.lpvTypeSpecificParams || !TypeSizeFits(*kind, in.cbTypeSpecificParams, p->aAxes.size()))
        return false;
    const auto* bytes = static_cast<const BYTE*>(in.lpvTypeSpecificParams);
    p->aTypeSpecific.assign(bytes, bytes + in.cbTypeSpecificParams);
    return true;
}

// Takes the parameters the flags name into p, checking each against the effect's kind.
HRESULT TakeParameters(const DIEFFECT* in, DWORD flags, HOST_FF_PARAMETERS* p)
{
    // The size word is compared with the fixed 52, not with sizeof(DIEFFECT), which grows with
    // 64-bit pointers. A later check may fail with p partly written, so callers pass a local copy
    // and drop it on failure.
    if (!in || in->dwSize != DIEFFECT_SIZE || (flags & ~DIEP_ALLPARAMS))
        return DIERR_INVALIDPARAM;
    if ((flags & DIEP_GAIN) && in->dwGain > DI_FFNOMINALMAX)
        return DIERR_INVALIDPARAM;
    if (flags & DIEP_DURATION)
        p->dwDuration = in->dwDuration;
    if (flags & DIEP_SAMPLEPERIOD)
        p->dwSamplePeriod = in->dwSamplePeriod;
    if (flags & DIEP_GAIN)
        p->dwGain = in->dwGain;
    if (flags & DIEP_TRIGGERBUTTON)
        p->dwTriggerButton = in->dwTriggerButton;
    if (flags & DIEP_TRIGGERREPEATINTERVAL)
        p->dwTriggerRepeatInterval = in->dwTriggerRepeatInterval;
    // Axes go first because the direction check and the condition size below both use the new
    // p->aAxes.size().
    if ((flags & DIEP_AXES) && !TakeAxes(*in, p))
        return DIERR_INVALIDPARAM;
    if ((flags & DIEP_DIRECTION) && !TakeDirection(*in, p))
        return DIERR_INVALIDPARAM;
    if ((flags & DIEP_ENVELOPE) && !TakeEnvelope(*in, p))
        return DIERR_INVALIDPARAM;
    if ((flags & DIEP_TYPESPECIFICPARAMS) && !TakeTypeSpecific(*in, p))
        return DIERR_INVALIDPARAM;
    return DI_OK;
}

}  // namespace

IDirectInputDevice2A::IDirectInputDevice2A(int joystickId)
    : IDirectInputDeviceA(joystickId), m_pState(std::make_shared<FF_DEVICE_STATE>(FF_DEVICE_STATE{joystickId}))
{
}

IDirectInputDevice2A::~IDirectInputDevice2A()
{
    // Closes the host device if this object still holds it exclusively; effects that outlive it
    // then find boAcquired false.
    Unacquire();
}

HRESULT IDirectInputDevice2A::SetDataFormat(const DIDATAFORMAT* format)
{
    // The format is matched by address, so a copy with equal fields is refused.
    if (format != &c_dfDIJoystick)
        return DIERR_INVALIDPARAM;
    if (m_pState->boAcquired)
        return DIERR_ACQUIRED;
    m_pState->boFormat = true;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::SetCooperativeLevel(HWND window, DWORD flags)
{
    const DWORD access = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    // Exactly one access bit and one focus bit, with nothing else set: 0x5 (exclusive, foreground)
    // passes, 0x3 and 0x15 do not.
    if (!window || std::popcount(access) != 1 || std::popcount(focus) != 1 || flags != (access | focus))
        return DIERR_INVALIDPARAM;
    // The level must not change while acquired, because Unacquire reads it to decide whether there
    // is a host device to close.
    if (m_pState->boAcquired)
        return DIERR_ACQUIRED;
    m_pState->dwCooperativeLevel = flags;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::Acquire()
{
    if (!m_pState->boFormat)
        return DIERR_INVALIDPARAM;
    if (m_pState->boAcquired)
        return DI_NOEFFECT;
    // Exclusive access opens the force-feedback device; a level that is non-exclusive or was never
    // set just asks whether the joystick is there.
    const bool present = (m_pState->dwCooperativeLevel & DISCL_EXCLUSIVE) ? HostFFOpen(m_nJoystickId)
                                                                          : HostGetJoystickInfo(m_nJoystickId, nullptr);
    if (!present)
        return DIERR_INPUTLOST;
    m_pState->boAcquired = true;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::Unacquire()
{
    if (!m_pState->boAcquired)
        return DI_NOEFFECT;
    // Tested before boAcquired is cleared: Exclusive() reads that flag, and in the other order the
    // host device would stay open.
    if (m_pState->Exclusive())
        HostFFClose(m_nJoystickId);
    m_pState->boAcquired = false;
    return DI_OK;
}

HRESULT IDirectInputDevice2A::SendForceFeedbackCommand(DWORD command)
{
    // Commands are single bits from 0x1 to 0x20, so 0, 0x3 and 0x40 are all refused.
    if (std::popcount(command) != 1 || command > DISFFC_SETACTUATORSOFF)
        return DIERR_INVALIDPARAM;
    if (!m_pState->Exclusive())
        return DIERR_NOTEXCLUSIVEACQUIRED;
    HostFFCommand(m_nJoystickId, command);
    return DI_OK;
}

HRESULT IDirectInputDevice2A::SetProperty(REFIID property, const DIPROPHEADER* header)
{
    if (!header)
        return DIERR_INVALIDPARAM;
    if (!(property == DIPROP_FFGAIN))
        return DIERR_UNSUPPORTED;
    // dwSize promises the full 20-byte record that starts with this 16-byte header, and the copy
    // below relies on it.
    if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
        header->dwHow != DIPH_DEVICE || header->dwObj != 0)
        return DIERR_INVALIDPARAM;
    DIPROPDWORD value;
    std::memcpy(&value, header, sizeof value);
    if (value.dwData > DI_FFNOMINALMAX)
        return DIERR_INVALIDPARAM;
    HostFFSetGain(m_nJoystickId, value.dwData);
    return DI_OK;
}

HRESULT IDirectInputDevice2A::CreateEffect(REFIID kind, const DIEFFECT* effect, IDirectInputEffect** out, void* outer)
{
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (!KindOf(kind))
        return DIERR_DEVICENOTREG;
    HOST_FF_PARAMETERS parameters;
    parameters.guidKind = kind;
    // TakeDirection replaces only the coordinate bits, so the object bits are put in here. The
    // null test is needed because TakeParameters refuses a null effect only afterwards.
    if (effect)
        parameters.dwFlags = effect->dwFlags & (DIEFF_OBJECTIDS | DIEFF_OBJECTOFFSETS);
    if (const HRESULT result = TakeParameters(effect, DIEP_ALLPARAMS, &parameters); result != DI_OK)
        return result;
    if (!m_pState->Exclusive())
        return DIERR_NOTEXCLUSIVEACQUIRED;
    const DWORD serial = HostFFCreate(m_nJoystickId, parameters);
    // Serial 0 means that no effect was made; otherwise the new object takes charge of the serial
    // and starts with one reference for the caller.
    if (serial == 0)
        return DIERR_UNSUPPORTED;
    *out = new IDirectInputEffect(m_pState, serial);
    return DI_OK;
}

IDirectInputEffect::IDirectInputEffect(std::shared_ptr<FF_DEVICE_STATE> device, DWORD serial)
    : m_pDevice(std::move(device)), m_dwSerial(serial)
{
}

IDirectInputEffect::~IDirectInputEffect()
{
    HostFFDestroy(m_dwSerial);
}

ULONG IDirectInputEffect::AddRef()
{
    return ++m_uRefs;
}

ULONG IDirectInputEffect::Release()
{
    const ULONG refs = --m_uRefs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT IDirectInputEffect::SetParameters(const DIEFFECT* effect, DWORD flags)
{
    HOST_FF_PARAMETERS parameters;
    // Starts from the effect's current parameters, so fields not named in flags keep their values
    // and a new direction is checked against the existing axes. HostFFChange is not reached if a
    // check fails.
    if (!HostFFGet(m_dwSerial, &parameters))
        return DIERR_NOTINITIALIZED;
    if (const HRESULT result = TakeParameters(effect, flags, &parameters); result != DI_OK)
        return result;
    return HostFFChange(m_dwSerial, parameters, flags) ? DI_OK : DIERR_INPUTLOST;
}

HRESULT IDirectInputEffect::Start(DWORD iterations, DWORD flags)
{
    if (iterations == 0 || (flags & ~(DIES_SOLO | DIES_NODOWNLOAD)))
        return DIERR_INVALIDPARAM;
    if (!m_pDevice->Exclusive())
        return DIERR_NOTEXCLUSIVEACQUIRED;
    return HostFFStart(m_dwSerial, iterations) ? DI_OK : DIERR_INPUTLOST;
}

HRESULT IDirectInputEffect::Stop()
{
    if (!m_pDevice->Exclusive())
        return DIERR_NOTEXCLUSIVEACQUIRED;
    HostFFStop(m_dwSerial);
    return DI_OK;
}

HRESULT IDirectInputEffect::GetEffectStatus(DWORD* status)
{
    // Status can be asked without the device being acquired: the serial alone is used, and an
    // effect that is not playing gives 0 with DI_OK.
    if (!status)
        return DIERR_INVALIDPARAM;
    *status = HostFFIsPlaying(m_dwSerial) ? DIEGES_PLAYING : 0;
    return DI_OK;
}
