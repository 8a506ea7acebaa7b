// Competition codes: a result (a stage time, a rally total or championship points, with the
// country, stage, car and skill that go with it) packed into a data word, scrambled with three
// fixed key tables and written as decimal digits with a check word, optionally bound to the
// player's four-digit entrant number.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

// The kinds GenerateHiScoreString takes.
constexpr int HISCORE_CHAMPIONSHIP = 0;
constexpr int HISCORE_RALLY = 1;
constexpr int HISCORE_STAGE = 2;
// Room for a code and its terminator.
constexpr int kHiScoreCodeSize = 16;

// Mixes in the end of stage's random number nRandom.
void GenerateHiScoreString(int kind, int player, std::int32_t value, char* out, int entrant);
void EncodeHiScoreCode(int entrant, std::uint32_t data, BYTE extra, char* out);
void HiScoreCodeToDigits(int entrant, std::uint32_t word, BYTE extra, char* out);
