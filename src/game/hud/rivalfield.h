// The rival field: the sixteen drivers of a championship or rally whom the local players race
// against on the results, their cars and the finish time each is given when a stage loads.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

constexpr int kRivalSlots = 16;
constexpr int kPaceCountries = 9;

struct DRIVER_ROSTER {
    const char* pName;
    const char* pCode;
    BYTE uCar;
    BYTE auPace[kPaceCountries];
    BYTE auUnused[2];
};

extern const DRIVER_ROSTER gaDriverRoster[kRivalSlots];
// Hundredths; all bits set for a driver who does not start, the complement of the player number
// for a slot a local player took.
extern std::uint32_t gauRivalFinishTime[kRivalSlots];
