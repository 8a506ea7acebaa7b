// SDL's haptic device behind a joystick id: opened when DirectInput takes the joystick, its
// effects made from the records DirectInput was given. Every call is harmless when the
// joystick has no haptic device. The force-feedback device's lock serialises the calls.
#pragma once

#include "host/dinput/ffdevice.h"

bool SdlHapticOpen(int joystickId);
void SdlHapticClose(int joystickId);
// Before SDL's haptic subsystem is shut down: every device closed, later calls harmless.
void SdlHapticCloseAll();
// SDL's effect, or -1 when the device cannot render the kind.
int SdlHapticCreate(int joystickId, const HOST_FF_PARAMETERS& parameters);
bool SdlHapticChange(int joystickId, int effect, const HOST_FF_PARAMETERS& parameters);
bool SdlHapticRun(int joystickId, int effect, DWORD iterations);
void SdlHapticStop(int joystickId, int effect);
void SdlHapticDestroy(int joystickId, int effect);
void SdlHapticStopAll(int joystickId);
void SdlHapticSetGain(int joystickId, DWORD gain);
// 1 playing, 0 not, -1 when the device cannot tell.
int SdlHapticStatus(int joystickId, int effect);
