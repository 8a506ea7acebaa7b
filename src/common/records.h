// The record tables kept in the game record: five championship results per skill level, five
// rally times per rally and one best time with its splits per stage, plus the stage names and
// the check character of the competition entrant code.
#pragma once

#include "common/player.h"

#include <cstddef>

constexpr int kSkillLevels = 3;
constexpr int kRecordRows = 5;
constexpr int kRecordRallies = 8;
constexpr int kStageRallies = 9;
constexpr int kStagesPerRally = 7;
constexpr int kSplitTimes = 7;

struct CHAMPIONSHIP_RECORD {
    char szName[kPlayerNameSize];
    BYTE uPoints;                    // bits 0-6 points, bit 7 entry made by a player
    BYTE uCarTieBreak;               // bits 0-3 tie-break, bits 4-7 car type
    BYTE uGearboxCode;               // bit 0 gearbox, bits 1-6 random code
};
static_assert(sizeof(CHAMPIONSHIP_RECORD) == 15);
static_assert(offsetof(CHAMPIONSHIP_RECORD, uPoints) == 12);
static_assert(offsetof(CHAMPIONSHIP_RECORD, uCarTieBreak) == 13);
static_assert(offsetof(CHAMPIONSHIP_RECORD, uGearboxCode) == 14);

struct RALLY_RECORD {
    char szName[kPlayerNameSize];
    DWORD uPacked;                   // bits 0-18 time, 19-22 car, 23 player, 24 gearbox, 25-30 code
};
static_assert(sizeof(RALLY_RECORD) == 16);
static_assert(offsetof(RALLY_RECORD, uPacked) == 12);

struct STAGE_RECORD {
    char szName[kPlayerNameSize];
    WORD auSplits[kSplitTimes];      // hundredths
    WORD uTime;                      // hundredths
    WORD uPacked;                    // bits 0-3 car, 4 player, 5 gearbox, 6-11 code
};
static_assert(sizeof(STAGE_RECORD) == 30);
static_assert(offsetof(STAGE_RECORD, auSplits) == 12);
static_assert(offsetof(STAGE_RECORD, uTime) == 26);
static_assert(offsetof(STAGE_RECORD, uPacked) == 28);

struct RECORD_TABLES {
    CHAMPIONSHIP_RECORD aChampionship[kSkillLevels][kRecordRows];
    BYTE auUnused[3];
    RALLY_RECORD aRally[kRecordRallies][kRecordRows];
    STAGE_RECORD aStage[kStageRallies][kStagesPerRally];
    STAGE_RECORD aSecretStage[kStagesPerRally];
};
static_assert(sizeof(RECORD_TABLES) == 2968);
static_assert(offsetof(RECORD_TABLES, aRally) == 3452 - 3224);
static_assert(offsetof(RECORD_TABLES, aStage) == 4092 - 3224);
static_assert(offsetof(RECORD_TABLES, aSecretStage) == 5982 - 3224);

constexpr BYTE CHAMPIONSHIP_PLAYER_ENTRY = 0x80;
constexpr DWORD RALLY_TIME_MASK = 0x7FFFF;
constexpr DWORD RALLY_PLAYER_ENTRY = 1u << 23;
constexpr WORD STAGE_PLAYER_ENTRY = 1u << 4;

// The built-in tables that a fresh game record starts with.
extern const RECORD_TABLES gDefaultRecordTables;

// Each returns the row entered, or -1 when the result does not beat the table or an index is
// out of range; nothing changes then.
int AddChampionshipRecord(const char* name, int carType, int tieBreak, int points, int skill,
                          int gearbox, int randomCode);
int AddRallyRecord(int rally, const char* name, int carType, DWORD time, int gearbox, int randomCode);
// Returns 1 when the result became the stage record, else 0.
int AddStageRecord(int rally, int stage, const char* name, int carType, const DWORD* splits,
                   DWORD time, int gearbox, int randomCode);

// The stage's record, from the secret-stage set during the secret-stage event; none for a rally
// or stage out of range.
STAGE_RECORD* GetStageRecord(int rally, int stage);
const char* GetStageName(int rally, int stage);

// Takes GAME_DATA + 32 (entrant code, progress and bonus bytes).
int RecordsAllowed(const BYTE* entrantAndBonus);

char ComputeEntrantCodeCheckChar(int number);
