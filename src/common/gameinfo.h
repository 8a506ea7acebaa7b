// The game record: every option, both local players, the chosen game, the network players,
// the in-game block, the record tables and the saved controls of every controller. It is
// written to disk whole as the settings file, so its layout is the file's.
#pragma once

#include "common/gamedata.h"
#include "common/records.h"

#include <cstddef>

constexpr DWORD GAME_INFO_MAGIC = 0x87651234;
constexpr DWORD GAME_INFO_KEY_BITS = 0xAA000000;
constexpr int kRallies = 10;
constexpr int kControllers = 18;

struct GAME_INFO {
    DWORD uMagic;
    DWORD uKey;
    BYTE uFlags;                     // bit 0 demo running
    BYTE auUnused9[3];
    GAME_OPTIONS Options;
    WORD uEntrantCode;               // the four digits after "VEV", 0 = none
    BYTE uProgress;                  // two rally counters, bits 0-3 and 4-7
    BYTE auBonus[kBonusBytes];       // bytes 43-48: progress counter, bonus cars, bonus bits
    BYTE auUnused49[3];
    PLAYER_INFO aPlayers[2];
    RALLY_STAGE_SET aStageSets[kRallies];
    BYTE uMode;                      // bits 0-1 game mode, bits 2-7 loaded stage counter
    BYTE uRallyStage;                // bits 0-3 rally, bits 4-7 stage
    BYTE uArrangement;               // see ARRANGEMENT_* bits
    BYTE uUnused387;
    NET_PLAYER_BLOCK NetPlayers;
    GAME_DATA GameData;
    RECORD_TABLES Records;
    PLAYER_CONTROLS aControllerControls[kControllers];
    DWORD uSize;
    DWORD uKeyComplement;
};
static_assert(sizeof(GAME_INFO) == 7712);
static_assert(offsetof(GAME_INFO, uKey) == 4);
static_assert(offsetof(GAME_INFO, uFlags) == 8);
static_assert(offsetof(GAME_INFO, Options) == 12);
static_assert(offsetof(GAME_INFO, Options.Graphics) == 16);
static_assert(offsetof(GAME_INFO, Options.Graphics.uHardwareClass) == 18);
static_assert(offsetof(GAME_INFO, Options.Graphics.uCarResolution) == 24);
static_assert(offsetof(GAME_INFO, Options.GAME_PACING_OPTION) == 28);
static_assert(offsetof(GAME_INFO, Options.uLanguageSkill) == 32);
static_assert(offsetof(GAME_INFO, Options.uMainMenuPosition) == 36);
static_assert(offsetof(GAME_INFO, uEntrantCode) == 40);
static_assert(offsetof(GAME_INFO, uProgress) == 42);
static_assert(offsetof(GAME_INFO, auBonus) == 43);
static_assert(offsetof(GAME_INFO, aPlayers) == 52);
static_assert(offsetof(GAME_INFO, aPlayers[1]) == 208);
static_assert(offsetof(GAME_INFO, aPlayers[0].Controls) == 68);
static_assert(offsetof(GAME_INFO, aPlayers[1].Controls) == 224);
static_assert(offsetof(GAME_INFO, aStageSets) == 364);
static_assert(offsetof(GAME_INFO, uMode) == 384);
static_assert(offsetof(GAME_INFO, uRallyStage) == 385);
static_assert(offsetof(GAME_INFO, uArrangement) == 386);
static_assert(offsetof(GAME_INFO, NetPlayers) == 388);
static_assert(offsetof(GAME_INFO, GameData) == 1492);
static_assert(offsetof(GAME_INFO, GameData.uSchoolProgress) == 3221);
static_assert(offsetof(GAME_INFO, Records) == 3224);
static_assert(offsetof(GAME_INFO, aControllerControls) == 6192);
static_assert(offsetof(GAME_INFO, uSize) == 7704);
static_assert(offsetof(GAME_INFO, uKeyComplement) == 7708);

constexpr BYTE ARRANGEMENT_PLAYERS_MASK = 0x07;
constexpr BYTE ARRANGEMENT_SECRET_STAGE_EVENT = 0x08;
constexpr BYTE ARRANGEMENT_SUPER_SPECIAL_EVENT = 0x10;
constexpr BYTE ARRANGEMENT_RALLY_SCHOOL = 0x20;

// The one game record of the program, and the pointer through which the game reaches it.
extern GAME_INFO gGameInfo;
extern GAME_INFO* pGameInfo;

constexpr const char* SETTINGS_FILE_NAME = "save\\zeVurud.cfg";

int InitialiseGameInfo(GAME_INFO* info);
// 1 when the settings file was read into the game record, 0 when the record keeps what it held.
int LoadConfigFile();
void SaveConfigFile();
void SetDefaultPlayerKeys(int player);
// The player drives with their own keyboard and its default keys: its record is a keyboard again
// and the player's block says so, with those keys.
void SetDefaultPlayerControls(int player);
void ApplyPlayerKeyBindings();

// The display bits a fresh record starts with on a processor of that clock speed.
BYTE DefaultDisplayBits(DWORD cpuClockHz);
