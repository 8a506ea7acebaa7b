/*
 * Drives effects on a force-feedback joystick through DirectInput. QvInitForceFeedback finds and
 * acquires the device, registers the destructor and raises the flag that the calls on existing
 * effects check. The create calls fill a DIEFFECT and hand it to CreateNumberedEffect; they return
 * an HRESULT rather than a number, so a caller knows an effect by its place in the order of
 * creation, counted from 0. Starting, stopping and changing an effect look that number up through
 * EffectOf. Deleting the effects or releasing the device empties the table, and numbering begins
 * again at 0.
 */
#include "engine/sys/ffeed.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/main.h"

#include <array>
#include <atomic>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_ffeed";

// DirectInput counts sample periods in microseconds, so this asks for one sample every 10 ms.
constexpr DWORD kSamplePeriod = 10000;
constexpr DWORD kFullGain = DI_FFNOMINALMAX;
constexpr DWORD kSaturation = DI_FFNOMINALMAX;
// The low byte of dwDevType holds the device type and the bytes above it hold other details, so a
// type is compared only after masking.
constexpr DWORD kDeviceTypeMask = 0xFF;

// A wave and its starting phase in hundredths of a degree. Kind 2 is a sine begun at 9000, a
// quarter cycle in, so it starts at its peak; kind 4 is a square wave begun half a cycle in.
struct PERIODIC_KIND {
    const GUID* pEffect;
    DWORD dwPhase;
};
// Kinds 1 to 8.
const std::array<PERIODIC_KIND, 8> kPeriodicKinds{{
    {&GUID_Sine, 0},
    {&GUID_Sine, 9000},
    {&GUID_Square, 0},
    {&GUID_Square, 18000},
    {&GUID_Triangle, 0},
    {&GUID_Triangle, 18000},
    {&GUID_SawtoothUp, 0},
    {&GUID_SawtoothDown, 0},
}};

constexpr int kSpring = 11;
constexpr int kInertia = 12;
constexpr int kDamper = 13;
constexpr int kFriction = 14;
constexpr int kFirstConditionType = kSpring;
// Types 11 to 14.
const std::array<const GUID*, 4> kConditionEffects{&GUID_Spring, &GUID_Inertia, &GUID_Damper, &GUID_Friction};

// The device and the effect table change on the main thread; the tick only uses them.
std::atomic<BOOL> gboForceFeedbackInitialised{FALSE};
// Set by ForceFeedbackDestructor before it releases and cleared by the next successful set-up, so
// a repeated destructor call does not release again.
BOOL gboForceFeedbackDestroying = FALSE;
IDirectInputA* gpFFDirectInput = nullptr;
IDirectInputDevice2A* gpFFDevice = nullptr;
// A non-null entry owns one reference, dropped by ReleaseEffects. A null entry below gnNumEffects
// is an effect that could not be made.
std::array<IDirectInputEffect*, QV_MAX_EFFECTS> gapEffects{};
// Numbers used since the table was last emptied, failed creations included; it is also the next
// number to give.
int gnNumEffects = 0;
// The adjustable condition effects' records, kept so that their condition can be changed.
std::array<DIEFFECT, QV_MAX_EFFECTS> gaStoredEffects{};
// Entry n is what lpvTypeSpecificParams in gaStoredEffects[n] points at, so a condition written
// here is what the next SetParameters with that record sends.
std::array<DICONDITION, QV_MAX_EFFECTS> gaStoredConditions{};

// DirectInput takes the arrays by pointer; they are read, never written.
DWORD gadwBothAxes[2] = {DIJOFS_X, DIJOFS_Y};
DWORD gadwXAxis[1] = {DIJOFS_X};
DWORD gadwYAxis[1] = {DIJOFS_Y};
LONG galNoDirection[2] = {0, 0};

// Effects name their trigger by its offset in the joystick data, where each button takes one byte:
// button 2 lies two bytes past DIJOFS_BUTTON0. A trigger of -1 means the effect is started by call
// alone.
DWORD TriggerButton(int trigger)
{
    return trigger == -1 ? DIEB_NOTRIGGER : DIJOFS_BUTTON0 + static_cast<DWORD>(trigger);
}

// The arguments give time before level while DIENVELOPE holds level before time, hence the crossed
// order. Times are in microseconds.
DIENVELOPE Envelope(DWORD attackTime, DWORD attackLevel, DWORD fadeTime, DWORD fadeLevel)
{
    return {sizeof(DIENVELOPE), attackLevel, attackTime, fadeLevel, fadeTime};
}

// One coefficient serves both sides of the offset, with full saturation and no dead band, so the
// force is symmetric about the offset.
DICONDITION Condition(LONG coefficient, LONG offset)
{
    return {offset, coefficient, coefficient, kSaturation, kSaturation, 0};
}

// Every effect made here has these values unless its maker changes them.
DIEFFECT BaseEffect(DWORD flags, DWORD duration, int trigger)
{
    // Zeroing leaves lpEnvelope null, so an effect has no envelope unless its maker sets one, as
    // CreateDirectedEffect does.
    DIEFFECT effect{};
    effect.dwSize = DIEFFECT_SIZE;
    effect.dwFlags = flags;
    effect.dwDuration = duration;
    effect.dwSamplePeriod = kSamplePeriod;
    effect.dwGain = kFullGain;
    effect.dwTriggerButton = TriggerButton(trigger);
    effect.dwTriggerRepeatInterval = 0;
    effect.cAxes = 2;
    effect.rgdwAxes = gadwBothAxes;
    return effect;
}

// A record for changing an existing effect. SetParameters takes only the values named by its DIEP
// flags, so the zeros left in the other members do not reach the effect; a setter must pass the
// flag of each value it means to change.
DIEFFECT ZeroedEffect()
{
    DIEFFECT effect{};
    effect.dwSize = DIEFFECT_SIZE;
    return effect;
}

// The stored records are cleared along with the effects, so QvSetEffectTypeParams cannot mistake
// an old record for that of a new effect with the same number.
void ReleaseEffects()
{
    for (IDirectInputEffect*& effect : gapEffects) {
        if (effect)
            effect->Release();
        effect = nullptr;
    }
    gnNumEffects = 0;
    gaStoredEffects.fill(DIEFFECT{});
    gaStoredConditions.fill(DICONDITION{});
}

// The effects, the device and DirectInput, all let go.
void ReleaseForceFeedback()
{
    // The effects go before the device that made them, and the device before DirectInput. The
    // callers clear gboForceFeedbackInitialised, which is left as it is here.
    ReleaseEffects();
    if (gpFFDevice) {
        gpFFDevice->Unacquire();
        gpFFDevice->Release();
    }
    if (gpFFDirectInput)
        gpFFDirectInput->Release();
    gpFFDevice = nullptr;
    gpFFDirectInput = nullptr;
}

// The number a new effect takes, or -1: silently without a device, with a report when the
// table is full (it has no room past 10 effects; the count is left as it is).
int NewEffectNumber(const char* operation)
{
    if (!gpFFDevice)
        return -1;
    // The count is not raised here but in CreateNumberedEffect, which must follow each successful
    // call, or the same number would be given out twice.
    const int n = gnNumEffects;
    if (n >= QV_MAX_EFFECTS) {
        QvTryBoolFailed(QvFormatString("%s - Error - No room for effect %d", operation, n), __LINE__, kSource);
        return -1;
    }
    gapEffects[n] = nullptr;
    gaStoredEffects[n] = DIEFFECT{};
    gaStoredConditions[n] = DICONDITION{};
    return n;
}

// Makes effect n; its number is taken whether or not it could be made. A kind that selects no
// effect is refused with a report.
HRESULT CreateNumberedEffect(const char* operation, int n, const GUID* kind, int kindNumber, const DIEFFECT& effect)
{
    // Counting comes before the kind is checked, so later numbers do not shift on a failure: if
    // the second of three creations fails, the third is still effect 2 and entry 1 stays null.
    ++gnNumEffects;
    if (!kind) {
        QvTryBoolFailed(QvFormatString("%s - Error - Unknown effect kind %d", operation, kindNumber), __LINE__, kSource);
        return E_INVALIDARG;
    }
    return gpFFDevice->CreateEffect(*kind, &effect, &gapEffects[n], nullptr);
}

// A force in a direction on both axes, with its envelope and its kind's own record.
HRESULT CreateDirectedEffect(const char* operation, const GUID* kind, int kindNumber, void* record, DWORD recordSize,
                             DWORD duration, LONG direction, DIENVELOPE envelope, int trigger)
{
    const int n = NewEffectNumber(operation);
    if (n < 0)
        return E_INVALIDARG;
    // In polar form the first element is the angle in hundredths of a degree, so 9000 is 90
    // degrees, and the last element must be zero. The record built below points at this array and
    // at the envelope parameter, so it must not be kept after the call.
    LONG directions[2] = {direction, 0};
    DIEFFECT effect = BaseEffect(DIEFF_POLAR | DIEFF_OBJECTOFFSETS, duration, trigger);
    effect.rglDirection = directions;
    effect.lpEnvelope = &envelope;
    effect.cbTypeSpecificParams = recordSize;
    effect.lpvTypeSpecificParams = record;
    return CreateNumberedEffect(operation, n, kind, kindNumber, effect);
}

const GUID* ConditionEffect(int type)
{
    // Type 13 gives index 2, the damper; types 10 and 15 give -1 and 4, both outside the table,
    // and so null, which CreateNumberedEffect reports.
    const int index = type - kFirstConditionType;
    return index >= 0 && index < static_cast<int>(kConditionEffects.size()) ? kConditionEffects[index] : nullptr;
}

// Effect n, or null: silently while there is no device or the number is empty, with a report
// for a number outside the table.
IDirectInputEffect* EffectOf(const char* operation, int n)
{
    if (!gboForceFeedbackInitialised)
        return nullptr;
    if (n < 0 || n >= QV_MAX_EFFECTS) {
        QvTryBoolFailed(QvFormatString("%s - Error - Effect %d out of range", operation, n), __LINE__, kSource);
        return nullptr;
    }
    return gapEffects[n];
}

HRESULT SetEffectParameters(const char* operation, int n, const DIEFFECT& effect, DWORD flags)
{
    IDirectInputEffect* target = EffectOf(operation, n);
    return target ? target->SetParameters(&effect, flags) : E_INVALIDARG;
}

}  // namespace

// ghMainWindow must exist by now, since QvCreateForceFeedbackDevice refuses a null window. If a
// repeated set-up fails, the earlier device is already gone and force feedback stays off.
BOOL QvInitForceFeedback()
{
    // Setting up again lets go of the device set up before, so it is neither leaked nor held.
    if (gboForceFeedbackInitialised) {
        QvTryBoolFailed("Force feedback already initialized !", __LINE__, kSource);
        ReleaseForceFeedback();
        gboForceFeedbackInitialised = FALSE;
    }
    IDirectInputA* directInput = nullptr;
    IDirectInputDevice2A* device = nullptr;
    if (QvCreateForceFeedbackDevice(ghMainWindow, &directInput, &device) != S_OK)
        return FALSE;
    gpFFDirectInput = directInput;
    gpFFDevice = device;
    gapEffects.fill(nullptr);
    gnNumEffects = 0;
    // A device set up after a clean-up is released by the next one.
    gboForceFeedbackDestroying = FALSE;
    // Raised only once the device and the empty table are in place, so a tick that sees TRUE here
    // finds both ready.
    gboForceFeedbackInitialised = TRUE;
    QvAddDestructor(ForceFeedbackDestructor, "Force Feedback Destructor");
    gpFFDevice->SendForceFeedbackCommand(DISFFC_STOPALL);
    return TRUE;
}

// On S_OK the caller owns both interfaces and must release them. Each step runs only if result is
// still DI_OK, so the first failure falls through to the one clean-up, and both outputs stay null.
HRESULT QvCreateForceFeedbackDevice(HWND window, IDirectInputA** directInput, IDirectInputDevice2A** device)
{
    if (!window || !directInput || !device)
        return E_INVALIDARG;
    *directInput = nullptr;
    *device = nullptr;
    IDirectInputA* input = nullptr;
    HRESULT result = DirectInputCreateA(ghInstance, DIRECTINPUT_VERSION, &input, nullptr);
    if (result != DI_OK)
        return result;
    // EnumDevices returns DI_OK even when it finds nothing, so the type in this zeroed record is
    // what shows whether the callback copied a device.
    DIDEVICEINSTANCEA instance{};
    result = input->EnumDevices(DIDEVTYPE_JOYSTICK, EnumForceFeedbackDevicesCallback, &instance, DIEDFL_FORCEFEEDBACK);
    // Without a force-feedback joystick the record stays empty: no device is made from it.
    if (result == DI_OK && (instance.dwDevType & kDeviceTypeMask) != DIDEVTYPE_JOYSTICK)
        result = DIERR_DEVICENOTREG;
    IDirectInputDeviceA* first = nullptr;
    if (result == DI_OK)
        result = input->CreateDevice(instance.guidInstance, &first, nullptr);
    IDirectInputDevice2A* second = nullptr;
    if (result == DI_OK) {
        // The newer interface holds its own reference, so the first one is released whether or not
        // the query succeeded.
        result = first->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<LPVOID*>(&second));
        first->Release();
    }
    // This format fixes the data layout that the DIJOFS axis and button offsets in the effects
    // refer to. Both it and the cooperative level have to be set before Acquire.
    if (result == DI_OK)
        result = second->SetDataFormat(&c_dfDIJoystick);
    // DirectInput requires exclusive access for force feedback; background access keeps the device
    // acquired while another window is in front.
    if (result == DI_OK)
        result = second->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_BACKGROUND);
    if (result == DI_OK)
        result = second->Acquire();
    if (result != DI_OK) {
        if (second)
            second->Release();
        input->Release();
        return result;
    }
    *directInput = input;
    *device = second;
    return S_OK;
}

// Copies the first joystick offered and ends the enumeration. The record must have room for a
// whole DIDEVICEINSTANCEA.
BOOL EnumForceFeedbackDevicesCallback(const DIDEVICEINSTANCEA* instance, LPVOID record)
{
    if (!record)
        return DIENUM_STOP;
    if (!instance || (instance->dwDevType & kDeviceTypeMask) != DIDEVTYPE_JOYSTICK)
        return DIENUM_CONTINUE;
    std::memcpy(record, instance, sizeof(DIDEVICEINSTANCEA));
    return DIENUM_STOP;
}

// May be called more than once: with no device left, or after an earlier run, it skips the release
// and just clears the pointers and the flag.
int ForceFeedbackDestructor()
{
    if (!gboForceFeedbackDestroying && gpFFDevice) {
        gboForceFeedbackDestroying = TRUE;
        ReleaseForceFeedback();
    }
    gpFFDevice = nullptr;
    gpFFDirectInput = nullptr;
    gboForceFeedbackInitialised = FALSE;
    QvLog("Force Feedback Destructor done");
    return TRUE;
}

void QvStartEffect(int n)
{
    IDirectInputEffect* effect = EffectOf("QvStartEffect", n);
    if (!effect)
        return;
    // Starts as zero, so if the query fails without writing it the effect counts as not playing
    // and is started.
    DWORD status = 0;
    effect->GetEffectStatus(&status);
    // An effect already playing is left to run on rather than restarted from its beginning. Start
    // is given one iteration and no solo flag, so other effects keep playing.
    if (!(status & DIEGES_PLAYING))
        effect->Start(1, 0);
}

void QvStopEffect(int n)
{
    if (IDirectInputEffect* effect = EffectOf("QvStopEffect", n))
        effect->Stop();
}

// The effects stay in the table and can be started again by the same numbers, unlike after
// QvDeleteAllEffects.
void QvStopAllEffects()
{
    if (gboForceFeedbackInitialised)
        gpFFDevice->SendForceFeedbackCommand(DISFFC_STOPALL);
}

void QvDeleteAllEffects()
{
    if (gboForceFeedbackInitialised)
        ReleaseEffects();
}

// Scales the whole device, on top of each effect's own gain. The range is 0 to DI_FFNOMINALMAX, so
// 5000 halves the output.
HRESULT QvSetForceFeedbackGain(DWORD gain)
{
    if (!gboForceFeedbackInitialised)
        return E_INVALIDARG;
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    // Must be 0 when dwHow is DIPH_DEVICE, as the property then belongs to the device and not to
    // one axis or button.
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = gain;
    return gpFFDevice->SetProperty(DIPROP_FFGAIN, &property.diph);
}

HRESULT QvSetEffectGain(int n, DWORD gain)
{
    DIEFFECT effect = ZeroedEffect();
    effect.dwGain = gain;
    return SetEffectParameters("QvSetEffectGain", n, effect, DIEP_GAIN);
}

HRESULT QvSetEffectDirection(int n, LONG angle)
{
    LONG direction[2] = {angle, 0};
    DIEFFECT effect = ZeroedEffect();
    // The flags travel with the direction because they tell DirectInput to read the pair as a
    // polar angle, in hundredths of a degree, and not as Cartesian components.
    effect.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    effect.cAxes = 2;
    effect.rglDirection = direction;
    return SetEffectParameters("QvSetEffectDirection", n, effect, DIEP_DIRECTION);
}

HRESULT QvSetEffectDuration(int n, DWORD duration)
{
    DIEFFECT effect = ZeroedEffect();
    effect.dwDuration = duration;
    return SetEffectParameters("QvSetEffectDuration", n, effect, DIEP_DURATION);
}

HRESULT QvSetEffectSamplePeriod(int n, DWORD period)
{
    DIEFFECT effect = ZeroedEffect();
    effect.dwSamplePeriod = period;
    return SetEffectParameters("QvSetEffectSamplePeriod", n, effect, DIEP_SAMPLEPERIOD);
}

HRESULT QvSetEffectGainAndDirection(int n, DWORD gain, LONG angle)
{
    LONG direction[2] = {angle, 0};
    DIEFFECT effect = ZeroedEffect();
    effect.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    effect.dwGain = gain;
    effect.cAxes = 2;
    effect.rglDirection = direction;
    return SetEffectParameters("QvSetEffectGainAndDirection", n, effect, DIEP_GAIN | DIEP_DIRECTION);
}

// Changes the gain and the sample period in one call; the duration stays as it was, since
// DIEP_DURATION is not passed.
HRESULT QvSetEffectTiming(int n, DWORD gain, DWORD period)
{
    DIEFFECT effect = ZeroedEffect();
    effect.dwGain = gain;
    effect.dwSamplePeriod = period;
    return SetEffectParameters("QvSetEffectTiming", n, effect, DIEP_GAIN | DIEP_SAMPLEPERIOD);
}

HRESULT QvSetEffectTypeParams(int n, LONG coefficient)
{
    // EffectOf also checks the range of n, so it has to come before n is used as an index into the
    // stored records.
    IDirectInputEffect* effect = EffectOf("QvSetEffectTypeParams", n);
    // Only an adjustable condition effect has its records stored.
    if (!effect || gaStoredEffects[n].dwSize != DIEFFECT_SIZE)
        return E_INVALIDARG;
    // Written before SetParameters, which reads it through the stored effect's pointer. The offset
    // becomes 0 as well: an effect made with offset 2000 and now given coefficient 3000 is sent
    // 3000 for both sides about 0.
    gaStoredConditions[n] = Condition(coefficient, 0);
    return effect->SetParameters(&gaStoredEffects[n], DIEP_TYPESPECIFICPARAMS);
}

HRESULT QvCreatePeriodicEffect(int kind, DWORD duration, DWORD period, LONG direction, DWORD magnitude, LONG offset,
                               DWORD attackTime, DWORD attackLevel, DWORD fadeTime, DWORD fadeLevel, int trigger)
{
    // Kinds count from 1 and the table from 0, so kind 5 reads entry 4, the triangle. An unknown
    // kind goes on with a null effect, so it still takes a number before it is refused.
    const bool known = kind >= 1 && kind <= static_cast<int>(kPeriodicKinds.size());
    const PERIODIC_KIND wave = known ? kPeriodicKinds[kind - 1] : PERIODIC_KIND{nullptr, 0};
    DIPERIODIC periodic{magnitude, offset, wave.dwPhase, period};
    return CreateDirectedEffect("QvCreatePeriodicEffect", wave.pEffect, kind, &periodic, sizeof periodic, duration,
                                direction, Envelope(attackTime, attackLevel, fadeTime, fadeLevel), trigger);
}

HRESULT QvCreateConstantForceEffect(DWORD duration, LONG direction, LONG magnitude, DWORD attackTime,
                                    DWORD attackLevel, DWORD fadeTime, DWORD fadeLevel, int trigger)
{
    // The kind number 0 passed below serves only the unknown-kind report, which cannot occur here
    // because the GUID is given.
    DICONSTANTFORCE constant{magnitude};
    return CreateDirectedEffect("QvCreateConstantForceEffect", &GUID_ConstantForce, 0, &constant, sizeof constant,
                                duration, direction, Envelope(attackTime, attackLevel, fadeTime, fadeLevel), trigger);
}

HRESULT QvCreateRampEffect(DWORD duration, LONG direction, LONG start, LONG end, DWORD attackTime, DWORD attackLevel,
                           DWORD fadeTime, DWORD fadeLevel, int trigger)
{
    DIRAMPFORCE ramp{start, end};
    return CreateDirectedEffect("QvCreateRampEffect", &GUID_RampForce, 0, &ramp, sizeof ramp, duration, direction,
                                Envelope(attackTime, attackLevel, fadeTime, fadeLevel), trigger);
}

HRESULT QvCreateConditionEffect(int type, DWORD duration, LONG xCoefficient, LONG xOffset, LONG yCoefficient,
                                LONG yOffset, int trigger)
{
    const int n = NewEffectNumber("QvCreateConditionEffect");
    if (n < 0)
        return E_INVALIDARG;
    const DICONDITION x = Condition(xCoefficient, xOffset);
    const DICONDITION y = Condition(yCoefficient, yOffset);
    DICONDITION conditions[2] = {x, y};
    DIEFFECT effect = BaseEffect(DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS, duration, trigger);
    effect.rglDirection = galNoDirection;
    // An axis with a zero coefficient is dropped when the other has one; if both are zero or both
    // are set, the two axes stay. With x 0 and y 5000, the effect gets the Y axis alone, and y
    // moves to conditions[0] because DirectInput reads the records from the front.
    if (xCoefficient != 0 && yCoefficient == 0) {
        effect.cAxes = 1;
        effect.rgdwAxes = gadwXAxis;
    } else if (xCoefficient == 0 && yCoefficient != 0) {
        effect.cAxes = 1;
        effect.rgdwAxes = gadwYAxis;
        conditions[0] = y;
    }
    // The size must match the axis count, so a one-axis effect passes just the first record.
    effect.cbTypeSpecificParams = effect.cAxes * sizeof(DICONDITION);
    effect.lpvTypeSpecificParams = conditions;
    return CreateNumberedEffect("QvCreateConditionEffect", n, ConditionEffect(type), type, effect);
}

HRESULT QvCreateSpringEffect(DWORD duration, LONG xCoefficient, LONG xOffset, LONG yCoefficient, LONG yOffset,
                             int trigger)
{
    return QvCreateConditionEffect(kSpring, duration, xCoefficient, xOffset, yCoefficient, yOffset, trigger);
}

HRESULT QvCreateInertiaEffect(DWORD duration, LONG xCoefficient, LONG xOffset, LONG yCoefficient, LONG yOffset,
                              int trigger)
{
    return QvCreateConditionEffect(kInertia, duration, xCoefficient, xOffset, yCoefficient, yOffset, trigger);
}

HRESULT QvCreateDamperEffect(DWORD duration, LONG xCoefficient, LONG xOffset, LONG yCoefficient, LONG yOffset,
                             int trigger)
{
    return QvCreateConditionEffect(kDamper, duration, xCoefficient, xOffset, yCoefficient, yOffset, trigger);
}

HRESULT QvCreateFrictionEffect(DWORD duration, LONG xCoefficient, LONG yCoefficient, int trigger)
{
    return QvCreateConditionEffect(kFriction, duration, xCoefficient, 0, yCoefficient, 0, trigger);
}

// Always a single condition on the X axis, which is why one stored DICONDITION per effect is
// enough for QvSetEffectTypeParams.
HRESULT QvCreateAdjustableConditionEffect(int type, DWORD duration, LONG coefficient, LONG offset, int trigger)
{
    const int n = NewEffectNumber("QvCreateAdjustableConditionEffect");
    if (n < 0)
        return E_INVALIDARG;
    gaStoredConditions[n] = Condition(coefficient, offset);
    // Filled in place, not in a local, because QvSetEffectTypeParams sends this record again
    // later. For the same reason its axis, direction and condition pointers all lead to arrays
    // that last as long as the program.
    DIEFFECT& effect = gaStoredEffects[n];
    effect = BaseEffect(DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS, duration, trigger);
    effect.cAxes = 1;
    effect.rgdwAxes = gadwXAxis;
    effect.rglDirection = galNoDirection;
    effect.cbTypeSpecificParams = sizeof(DICONDITION);
    effect.lpvTypeSpecificParams = &gaStoredConditions[n];
    // On failure the stored record remains but gapEffects[n] is null, so QvSetEffectTypeParams
    // still refuses that number.
    return CreateNumberedEffect("QvCreateAdjustableConditionEffect", n, ConditionEffect(type), type, effect);
}

HRESULT QvCreateAdjustableSpringEffect(DWORD duration, LONG coefficient, LONG offset, int trigger)
{
    return QvCreateAdjustableConditionEffect(kSpring, duration, coefficient, offset, trigger);
}

HRESULT QvCreateAdjustableDamperEffect(DWORD duration, LONG coefficient, LONG offset, int trigger)
{
    return QvCreateAdjustableConditionEffect(kDamper, duration, coefficient, offset, trigger);
}
