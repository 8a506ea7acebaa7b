// The twelve save slots of a championship in progress: one file each on the hard-disk path,
// "SAVE\SAVESLOT<n>.qvs", holding the in-game data's players and progress behind a magic number,
// a length and a random check word with its complement. The save prompt at the end of a stage
// writes them; the load-game menu lists and reads them.
#pragma once

#include "common/gamedata.h"

#include <cstddef>
#include <string>

constexpr int kSaveSlots = 12;
constexpr DWORD kSaveSlotMagic = 0x12348765;
constexpr int kSaveSlotDescriptionSize = 260;

// What a slot keeps of the in-game data: its bytes from the first player record to the end of
// the network block, in the in-game data's own layout.
struct SAVED_GAME_BLOCK {
    PLAYER_INFO aPlayers[2];
    RALLY_STAGE_SET StageSet;
    BYTE uMode;
    BYTE uStageCounter;
    BYTE uRallyStage;
    BYTE auUnused[3];
    CHAMPIONSHIP_ENTRANT aEntrants[kChampionshipEntrants];
    NET_PLAYER_BLOCK NetPlayers;
};
static_assert(sizeof(SAVED_GAME_BLOCK) == 1680);
static_assert(offsetof(SAVED_GAME_BLOCK, StageSet) == offsetof(GAME_DATA, StageSet) - offsetof(GAME_DATA, aPlayers));
static_assert(offsetof(SAVED_GAME_BLOCK, uRallyStage) ==
              offsetof(GAME_DATA, uRallyStage) - offsetof(GAME_DATA, aPlayers));
static_assert(offsetof(SAVED_GAME_BLOCK, aEntrants) == offsetof(GAME_DATA, aEntrants) - offsetof(GAME_DATA, aPlayers));
static_assert(offsetof(SAVED_GAME_BLOCK, NetPlayers) ==
              offsetof(GAME_DATA, NetPlayers) - offsetof(GAME_DATA, aPlayers));
static_assert(offsetof(GAME_DATA, auSchoolMarks) - offsetof(GAME_DATA, aPlayers) == sizeof(SAVED_GAME_BLOCK));

// The in-game data's bytes 32 to 41: the entrant code and the progress and bonus bytes.
constexpr std::size_t kSavedProgressBytes = 10;
static_assert(offsetof(GAME_DATA, uEntrantCode) + kSavedProgressBytes == 42);

// The whole slot file.
struct SaveSlotRecord {
    DWORD uCheck;
    DWORD uMagic;
    DWORD uLength;
    SAVED_GAME_BLOCK Game;
    BYTE auProgress[kSavedProgressBytes];
    BYTE uSkill;
    BYTE uZero;
    DWORD uCheckComplement;
};
static_assert(sizeof(SaveSlotRecord) == 1708);
static_assert(offsetof(SaveSlotRecord, uMagic) == 4);
static_assert(offsetof(SaveSlotRecord, uLength) == 8);
static_assert(offsetof(SaveSlotRecord, Game) == 12);
static_assert(offsetof(SaveSlotRecord, Game.aPlayers[0].Controls) == 28);
static_assert(offsetof(SaveSlotRecord, auProgress) == 1692);
static_assert(offsetof(SaveSlotRecord, uSkill) == 1702);
static_assert(offsetof(SaveSlotRecord, uCheckComplement) == 1704);

// The slot's file name under the hard-disk path; false when the slot is out of range.
bool SaveSlots_FileName(int slot, char* name, std::size_t size);

// Whether a record holds a saved game this program can resume: the magic, length and check word
// agree, the country, stage, country's stage count, skill and both cars lie in their tables, and a
// championship has a stage left to drive.
bool SaveSlots_RecordIsValid(const SaveSlotRecord& record);
// The record of a game as a slot holds it: its players and progress, the skill level and the
// given check word; the first player's controls are left out.
void SaveSlots_MakeRecord(SaveSlotRecord* record, const GAME_DATA& data, int skill, DWORD check);

int SaveSlots_Alloc();
int SaveSlots_LoadAll();
void SaveSlots_Free();
int SaveSlots_IsValid(int slot);
// A slot whose file is there but holds no game this program can resume (cut short, grown, written
// over, or a championship with no stage left), as the last LoadAll found it: it is listed as
// damaged, never as empty, and the next save into it keeps the file beside as <name>.bad.
int SaveSlots_IsDamaged(int slot);
// What is wrong with a damaged slot's file; empty for any other slot.
const char* SaveSlots_Damage(int slot);
// The slot file's path on the host, for the player's reports.
std::string SaveSlots_HostPath(int slot);
const SaveSlotRecord* SaveSlots_Get(int slot);
int SaveSlots_Save(int slot);
void SaveSlots_Summary(BYTE* summary, const SaveSlotRecord* record);
void SaveSlots_Describe(char* line, const SaveSlotRecord* record);
// The slot's description line as the last LoadAll built it; empty for an empty slot.
const char* SaveSlots_Description(int slot);
const char* SaveSlots_GetDate(int slot);
void SaveSlots_DrawMenu(int selected, int count);
void SaveSlots_DrawMessage(const char* text, int prompt);

// The car's name by car type 0 to 13, or an empty text.
const char* GetCarName(int carType);
