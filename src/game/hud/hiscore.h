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

// The data words of the three kinds: the fields of the result over a filler of 0x5A bytes.
// Times are in hundredths; only the low six bits of the minutes are kept.
std::uint32_t StageCodeWord(int country, int stage, std::uint32_t car, std::uint32_t gearbox, std::int32_t time);
std::uint32_t RallyCodeWord(int country, std::uint32_t car, std::uint32_t gearbox, std::int32_t time);
std::uint32_t ChampionshipCodeWord(std::uint32_t car, std::uint32_t gearbox, std::uint32_t wins, std::uint32_t points,
                                   std::uint32_t skill);
// The extra byte of a code: the kind in bits 0-1 (0 stage, 1 rally, 2 championship) and the low
// six bits of the random number above them.
BYTE HiScoreExtra(int kind, int random);
// Each byte of the word XORed with twice the random number.
std::uint32_t MixHiScoreWord(std::uint32_t data, int random);

// Mixes in the end of stage's random number nRandom.
void GenerateHiScoreString(int kind, int player, std::int32_t value, char* out, int entrant);
void EncodeHiScoreCode(int entrant, std::uint32_t data, BYTE extra, char* out);
void HiScoreCodeToDigits(int entrant, std::uint32_t word, BYTE extra, char* out);
