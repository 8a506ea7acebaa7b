/*
 * Two tables indexed by the same driver slot: a roster in which neighbouring slots share a car
 * number, and the finish times.
 */
#include "game/hud/rivalfield.h"

#include "common/standin.h"

// Until the field is generated no rival starts.
QV_STAND_IN extern const DRIVER_ROSTER gaDriverRoster[kRivalSlots] = {
    {"", "", 0, {}, {}}, {"", "", 0, {}, {}}, {"", "", 6, {}, {}},  {"", "", 6, {}, {}},
    {"", "", 10, {}, {}}, {"", "", 10, {}, {}}, {"", "", 9, {}, {}},  {"", "", 9, {}, {}},
    {"", "", 2, {}, {}}, {"", "", 2, {}, {}}, {"", "", 1, {}, {}},  {"", "", 1, {}, {}},
    {"", "", 7, {}, {}}, {"", "", 7, {}, {}}, {"", "", 11, {}, {}}, {"", "", 11, {}, {}},
};

// As the largest 32-bit value, this sorts behind every other time in an unsigned ascending
// comparison.
QV_STAND_IN std::uint32_t gauRivalFinishTime[kRivalSlots] = {
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
};
