// Analogue settings shared by both analogue readers (ranges and dead zones, in joystick units
// out of 32768), and the second analogue reader with its own scaling.
#pragma once

#include "host/win32/windef.h"

struct QV_ANALOG_SETTINGS {
    int nRangeX;
    int nRangeY;
    int nDeadZoneX;
    int nDeadZoneY;
};
extern QV_ANALOG_SETTINGS gAnalogSettings;

struct QV_ANALOG_JOYSTICK {
    int nX;
    int nY;
    DWORD uButtons;
};

// 1 with the scaled axes and the system's button word, 0 when the joystick does not answer.
int QvReadAnalogJoystick(int joystickId, QV_ANALOG_JOYSTICK* out);
void QvSetAnalogRange(int rangeX, int rangeY);
// Changes nothing unless both lie within 0..16384.
void QvSetAnalogDeadZone(int deadZoneX, int deadZoneY);
