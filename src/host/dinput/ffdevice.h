// The force-feedback device behind each joystick id. It keeps every effect that DirectInput
// made on it with what was last asked of each, so tests and headless runs can see them; under
// SDL the same requests also reach the joystick's haptic device, when it has one. Safe to call
// from the main thread and the tick alike.
#pragma once

#include "host/dinput/dinput.h"

#include <vector>

// An effect's parameters as DirectInput took them, its arrays and records copied.
struct HOST_FF_PARAMETERS {
    GUID guidKind{};
    DWORD dwFlags = 0;
    DWORD dwDuration = 0;
    DWORD dwSamplePeriod = 0;
    DWORD dwGain = 0;
    DWORD dwTriggerButton = DIEB_NOTRIGGER;
    DWORD dwTriggerRepeatInterval = 0;
    std::vector<DWORD> aAxes;
    std::vector<LONG> aDirection;
    bool boEnvelope = false;
    DIENVELOPE envelope{};
    std::vector<BYTE> aTypeSpecific;
};

struct HOST_FF_EFFECT {
    HOST_FF_PARAMETERS parameters;
    // What was done with it since it was made.
    DWORD dwLastChange = 0;  // the flags of the last SetParameters
    int nChanges = 0;
    int nStarts = 0;
    int nStops = 0;
    DWORD dwIterations = 0;
    bool boPlaying = false;
};

struct HOST_FF_DEVICE {
    int nOpen = 0;  // devices that hold it acquired
    DWORD dwGain = DI_FFNOMINALMAX;
    DWORD dwLastCommand = 0;
    int nCommands = 0;
    std::vector<HOST_FF_EFFECT> aEffects;  // the live effects, oldest first
};

// False when no joystick holds the id.
bool HostFFOpen(int joystickId);
// Stops every effect of the joystick; they stay made but no longer reach a haptic device.
void HostFFClose(int joystickId);
// The new effect's serial number, or 0 when the haptic device cannot render it.
DWORD HostFFCreate(int joystickId, const HOST_FF_PARAMETERS& parameters);
bool HostFFGet(DWORD serial, HOST_FF_PARAMETERS* parameters);
// Takes the effect's parameters as they now are; the flags say which of them changed.
bool HostFFChange(DWORD serial, const HOST_FF_PARAMETERS& parameters, DWORD flags);
bool HostFFStart(DWORD serial, DWORD iterations);
void HostFFStop(DWORD serial);
bool HostFFIsPlaying(DWORD serial);
void HostFFDestroy(DWORD serial);
void HostFFCommand(int joystickId, DWORD command);
void HostFFSetGain(int joystickId, DWORD gain);

// What the joystick's device holds now.
HOST_FF_DEVICE HostGetFFDevice(int joystickId);
