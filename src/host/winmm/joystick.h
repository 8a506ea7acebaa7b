// The system joystick interface: up to 16 joystick ids, each a slot that a real device (SDL,
// on the main thread's event pump) or a virtual one (tests, headless runs) occupies. Positions
// run from 0 to 65535 with the centre at 32768. The pump publishes each device's state under a
// lock, so the timer thread reads a whole snapshot.
#pragma once

#include "host/winmm/timer.h"

constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT JOYERR_NOERROR = 0;
constexpr MMRESULT JOYERR_PARMS = 165;
constexpr MMRESULT JOYERR_UNPLUGGED = 167;

constexpr DWORD JOY_RETURNX = 0x00000001;
constexpr DWORD JOY_RETURNY = 0x00000002;
constexpr DWORD JOY_RETURNZ = 0x00000004;
constexpr DWORD JOY_RETURNR = 0x00000008;
constexpr DWORD JOY_RETURNU = 0x00000010;
constexpr DWORD JOY_RETURNV = 0x00000020;
constexpr DWORD JOY_RETURNPOV = 0x00000040;
constexpr DWORD JOY_RETURNBUTTONS = 0x00000080;
constexpr DWORD JOY_RETURNCENTERED = 0x00000400;
constexpr DWORD JOY_RETURNALL = 0x000000FF;

constexpr DWORD JOY_POVCENTERED = 0xFFFF;

struct JOYINFOEX {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwXpos;
    DWORD dwYpos;
    DWORD dwZpos;
    DWORD dwRpos;
    DWORD dwUpos;
    DWORD dwVpos;
    DWORD dwButtons;
    DWORD dwButtonNumber;
    DWORD dwPOV;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
static_assert(sizeof(JOYINFOEX) == 52);

constexpr int MAXPNAMELEN = 32;
constexpr int MAX_JOYSTICKOEMVXDNAME = 260;

struct JOYCAPSA {
    WORD wMid;
    WORD wPid;
    char szPname[MAXPNAMELEN];
    UINT wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
    UINT wNumButtons;
    UINT wPeriodMin, wPeriodMax;
    UINT wRmin, wRmax, wUmin, wUmax, wVmin, wVmax;
    UINT wCaps;
    UINT wMaxAxes;
    UINT wNumAxes;
    UINT wMaxButtons;
    char szRegKey[MAXPNAMELEN];
    char szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
};

constexpr UINT kHostJoysticks = 16;

UINT joyGetNumDevs();
MMRESULT joyGetDevCapsA(UINT joystickId, JOYCAPSA* caps, UINT size);
// Fills the fields the flags ask for; JOYERR_UNPLUGGED when no device holds the id.
MMRESULT joyGetPosEx(UINT joystickId, JOYINFOEX* info);

// Starting other programs is not offered: the result is ERROR_FILE_NOT_FOUND.
UINT WinExec(LPCSTR commandLine, UINT show);

// One device as the host publishes it.
struct HOST_JOYSTICK_STATE {
    DWORD adwAxis[6];    // X, Y, Z, R, U, V
    DWORD dwButtons;     // bit n = button n
    DWORD dwPOV;         // hundredths of a degree, JOY_POVCENTERED when centred
};

struct HOST_JOYSTICK_INFO {
    char szName[MAXPNAMELEN];
    UINT uButtons;
    UINT uAxes;
    bool boForceFeedback;
};

// Takes the lowest free id for a device; -1 when all 16 are taken. A new device rests centred.
int HostPlugJoystick(const HOST_JOYSTICK_INFO& info);
void HostUnplugJoystick(int joystickId);
void HostSetJoystickState(int joystickId, const HOST_JOYSTICK_STATE& state);
// The device that holds the id, if any.
bool HostGetJoystickInfo(int joystickId, HOST_JOYSTICK_INFO* info);

// Virtual devices for tests and headless runs: axes at given positions, buttons as a mask.
int HostPlugVirtualJoystick(UINT buttons, bool forceFeedback = false);
void HostSetVirtualJoystick(int joystickId, DWORD x, DWORD y, DWORD buttons);
void HostUnplugAllJoysticks();
