// Force feedback on one joystick or wheel: the first force-feedback joystick, taken
// exclusively, and a table of 10 numbered effects made on it, then started, stopped and
// adjusted by number. Values are DirectInput's: gains and magnitudes 0..10000 (10000 full),
// directions in hundredths of a degree, times in microseconds with -1 for ever. A trigger is
// -1 for none, else a joystick button number.
//
// Set-up runs on the main thread; the effects are made there too, while the tick is not
// running, and the tick then starts, stops and adjusts them.
#pragma once

#include "host/dinput/dinput.h"

constexpr int QV_MAX_EFFECTS = 10;

BOOL QvInitForceFeedback();
HRESULT QvCreateForceFeedbackDevice(HWND window, IDirectInputA** directInput, IDirectInputDevice2A** device);
BOOL EnumForceFeedbackDevicesCallback(const DIDEVICEINSTANCEA* instance, LPVOID record);
int ForceFeedbackDestructor();

// Each does nothing while there is no device or when effect n is empty; the setters then
// return E_INVALIDARG. A number outside the table is reported.
void QvStartEffect(int n);
void QvStopEffect(int n);
void QvStopAllEffects();
void QvDeleteAllEffects();
HRESULT QvSetForceFeedbackGain(DWORD gain);
HRESULT QvSetEffectGain(int n, DWORD gain);
HRESULT QvSetEffectDirection(int n, LONG angle);
HRESULT QvSetEffectDuration(int n, DWORD duration);
HRESULT QvSetEffectSamplePeriod(int n, DWORD period);
HRESULT QvSetEffectGainAndDirection(int n, DWORD gain, LONG angle);
HRESULT QvSetEffectTiming(int n, DWORD gain, DWORD period);
// An adjustable condition effect's coefficient, its offset back to 0.
HRESULT QvSetEffectTypeParams(int n, LONG coefficient);

// Creation: each new effect takes the next number, whether or not it could be made, until
// QvDeleteAllEffects; a failed one leaves its number empty. E_INVALIDARG without a device.
// Periodic kinds: 1 sine, 2 sine a quarter turn on, 3 square, 4 square half a turn on,
// 5 triangle, 6 triangle half a turn on, 7 sawtooth up, 8 sawtooth down.
HRESULT QvCreatePeriodicEffect(int kind, DWORD duration, DWORD period, LONG direction, DWORD magnitude, LONG offset,
                               DWORD attackTime, DWORD attackLevel, DWORD fadeTime, DWORD fadeLevel, int trigger);
HRESULT QvCreateConstantForceEffect(DWORD duration, LONG direction, LONG magnitude, DWORD attackTime,
                                    DWORD attackLevel, DWORD fadeTime, DWORD fadeLevel, int trigger);
HRESULT QvCreateRampEffect(DWORD duration, LONG direction, LONG start, LONG end, DWORD attackTime, DWORD attackLevel,
                           DWORD fadeTime, DWORD fadeLevel, int trigger);
// Condition types: 11 spring, 12 inertia, 13 damper, 14 friction. The axes are those with a
// coefficient, both when neither has one.
HRESULT QvCreateConditionEffect(int type, DWORD duration, LONG xCoefficient, LONG xOffset, LONG yCoefficient,
                                LONG yOffset, int trigger);
HRESULT QvCreateSpringEffect(DWORD duration, LONG xCoefficient, LONG xOffset, LONG yCoefficient, LONG yOffset,
                             int trigger);
HRESULT QvCreateInertiaEffect(DWORD duration, LONG xCoefficient, LONG xOffset, LONG yCoefficient, LONG yOffset,
                              int trigger);
HRESULT QvCreateDamperEffect(DWORD duration, LONG xCoefficient, LONG xOffset, LONG yCoefficient, LONG yOffset,
                             int trigger);
HRESULT QvCreateFrictionEffect(DWORD duration, LONG xCoefficient, LONG yCoefficient, int trigger);
// A condition on the X axis whose coefficient QvSetEffectTypeParams can change later.
HRESULT QvCreateAdjustableConditionEffect(int type, DWORD duration, LONG coefficient, LONG offset, int trigger);
HRESULT QvCreateAdjustableSpringEffect(DWORD duration, LONG coefficient, LONG offset, int trigger);
HRESULT QvCreateAdjustableDamperEffect(DWORD duration, LONG coefficient, LONG offset, int trigger);
