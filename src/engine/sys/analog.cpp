/*
 * Reads a joystick through joyGetPosEx and scales its X and Y positions around the stick's centre
 * into a signed range, with a dead zone in the middle. The setters fill gAnalogSettings, which the
 * reader consults on each call, so a change takes effect at the next read.
 */
#include "engine/sys/analog.h"

#include "engine/sys/debug.h"
#include "host/winmm/joystick.h"

#include <cstdint>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/Analog";

constexpr int kAxisCentre = 32767;
constexpr int kMinRange = 10;
constexpr int kMaxRange = 32767;
constexpr int kMaxDeadZone = 16384;

// Takes the dead zone off the distance from the centre, so the output grows from 0 at its edge
// instead of jumping. With range 512 and dead zone 2000, position 0 gives -32767 + 2000 = -30767,
// and -30767 * 512 / 30767 = -512.
int ScaleAxis(DWORD position, int deadZone, int range)
{
    std::int64_t v = static_cast<std::int64_t>(position) - kAxisCentre;
    if ((v < 0 ? -v : v) < deadZone)
        return 0;
    v += v < 0 ? deadZone : -deadZone;
    return static_cast<int>(v * range / (kAxisCentre - deadZone));
}

}  // namespace

QV_ANALOG_SETTINGS gAnalogSettings{512, 512, 2000, 2300};

int QvReadAnalogJoystick(int joystickId, QV_ANALOG_JOYSTICK* out)
{
    if (!out || joystickId < 0)
        return 0;
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
    if (joyGetPosEx(static_cast<UINT>(joystickId), &info) != JOYERR_NOERROR)
        return 0;
    out->nX = ScaleAxis(info.dwXpos, gAnalogSettings.nDeadZoneX, gAnalogSettings.nRangeX);
    out->nY = ScaleAxis(info.dwYpos, gAnalogSettings.nDeadZoneY, gAnalogSettings.nRangeY);
    out->uButtons = info.dwButtons;
    return 1;
}

void QvSetAnalogRange(int rangeX, int rangeY)
{
    if (rangeX < kMinRange || rangeX > kMaxRange)
        QvTryBoolFailed("X range is invalid", __LINE__, kSource);
    if (rangeY < kMinRange || rangeY > kMaxRange)
        QvTryBoolFailed("Y range is invalid", __LINE__, kSource);
    gAnalogSettings.nRangeX = rangeX;
    gAnalogSettings.nRangeY = rangeY;
}

void QvSetAnalogDeadZone(int deadZoneX, int deadZoneY)
{
    // The upper limit keeps ScaleAxis's divisor at 16383 or more.
    auto valid = [](int deadZone) { return deadZone >= 0 && deadZone <= kMaxDeadZone; };
    if (!valid(deadZoneX) || !valid(deadZoneY))
        return;
    gAnalogSettings.nDeadZoneX = deadZoneX;
    gAnalogSettings.nDeadZoneY = deadZoneY;
}
