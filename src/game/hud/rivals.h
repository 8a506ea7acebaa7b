// The rival field: sixteen driver slots that are not driven but timed. At every stage load each
// rival gets a pace and, from the stage's split targets, a time at every split row and a finish
// time; the local players take the place of rivals of their car.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

constexpr int kRivalSlots = 16;
constexpr int kPaceCountries = 9;
// A rival that does not start, and the placeholder of a slot a local player took (the
// complement of the player number).
constexpr std::uint32_t kRivalNoStart = 0xFFFFFFFFu;

struct DRIVER_ROSTER {
    const char* pszName;
    const char* pszCode;
    std::uint8_t uCarIndex;
    std::uint8_t auPaceCode[kPaceCountries];  // per country; lower is faster
};

extern const DRIVER_ROSTER gaDriverRoster[kRivalSlots];
// 0 drives at the fastest finish target, 255 at the slowest.
extern std::uint8_t gauRivalPace[kRivalSlots];
extern std::uint32_t gauRivalFinishTime[kRivalSlots];

// Builds the field and the split table for splitRows rows of split markers; with no target file
// the section targets spread the fastest finish evenly over the rows.
// The skill level of the game, 0 (lowest) to 2; the field's size and the targets follow it.
int SkillLevel();
void SetUpRivalField(int splitRows, bool targetsFound);
void Osd_ComputeLevels(std::uint32_t fastest, std::uint32_t middle, std::uint32_t slowest);
