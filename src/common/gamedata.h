// The in-game data block: what every part of the game reads while a game runs. It lies inside
// the game record, which copies the front end's choices into it before a game and merges the
// results back afterwards.
#pragma once

#include "common/player.h"

#include <cstddef>

struct GAME_INFO;

struct GRAPHICS_OPTIONS {
    BYTE uDisplayBits;               // see GRAPHICS_* bits
    BYTE uDisplayDevice;
    BYTE uHardwareClass;
    BYTE uScreenSize;                // 0-3: 320x240, 512x384, 640x480, 800x600
    BYTE uTextureDetail;             // 0 = reduced textures
    BYTE uObjectPriority;            // highest scenery detail level drawn
    BYTE auViewDetail[2];            // read by the camera field of view
    BYTE uCarResolution;             // car model detail
    BYTE auUnused[3];
};
static_assert(sizeof(GRAPHICS_OPTIONS) == 12);

struct GAME_OPTIONS {
    BYTE uCarSound;                  // bits 0-6 level, bit 7 the sound page's switch
    BYTE uEffectsLevel;              // bits 0-6 level 0-5
    BYTE uSpeechLevel;
    BYTE uMusicLevel;
    GRAPHICS_OPTIONS Graphics;
    DWORD GAME_PACING_OPTION;        // non-zero: ticks paced on the main thread
    BYTE uLanguageSkill;             // see OPTIONS_* bits
    BYTE uRecordsEntered;            // record-table entries made in the last game
    BYTE uResultCounter;
    BYTE uBonusCarsEarned;
    BYTE uMainMenuPosition;
    BYTE auUnused[3];
};
static_assert(sizeof(GAME_OPTIONS) == 28);
static_assert(offsetof(GAME_OPTIONS, Graphics) == 4);
static_assert(offsetof(GAME_OPTIONS, GAME_PACING_OPTION) == 16);
static_assert(offsetof(GAME_OPTIONS, uLanguageSkill) == 20);
static_assert(offsetof(GAME_OPTIONS, uMainMenuPosition) == 24);

constexpr BYTE GRAPHICS_SPLIT_SIDE_BY_SIDE = 0x01;
constexpr BYTE GRAPHICS_CALL_ICONS = 0x04;
constexpr BYTE GRAPHICS_INFO_LEVEL_MASK = 0x18;
constexpr int GRAPHICS_INFO_LEVEL_SHIFT = 3;
constexpr BYTE GRAPHICS_MENU_SLIDES = 0x20;
constexpr BYTE GRAPHICS_WEATHER_EFFECTS = 0x40;
constexpr BYTE GRAPHICS_3D_BITMAPS = 0x80;

constexpr BYTE OPTIONS_LANGUAGE_MASK = 0x07;
constexpr BYTE OPTIONS_SKILL_MASK = 0x18;
constexpr int OPTIONS_SKILL_SHIFT = 3;
constexpr BYTE OPTIONS_LANGUAGE_SETTLED = 0x20;
constexpr BYTE OPTIONS_RECORD_CHANGED = 0x40;
constexpr BYTE OPTIONS_BONUS_EARNED = 0x80;

constexpr BYTE LEVEL_MASK = 0x7F;

// One entrant of the championship standings of the game.
struct CHAMPIONSHIP_ENTRANT {
    DWORD uTotal;
    BYTE auPoints[8];
    BYTE uIndexFlags;
    signed char nTieBreak;
    BYTE auKept[2];
};
static_assert(sizeof(CHAMPIONSHIP_ENTRANT) == 16);

constexpr int kBonusBytes = 6;       // bytes 35-40 of the block, 43-48 of the game record
constexpr int kChampionshipEntrants = 16;

struct GAME_DATA {
    BYTE uFlags;                     // bit 0 demo running
    BYTE auUnused1[3];
    GAME_OPTIONS Options;
    WORD uEntrantCode;
    BYTE uProgress;
    BYTE auBonus[kBonusBytes];
    BYTE auUnused41[3];
    PLAYER_INFO aPlayers[2];
    RALLY_STAGE_SET StageSet;
    BYTE uMode;                      // see MODE_* bits
    BYTE uStageCounter;              // bits 0-5 stage counter, bits 6-7 kept
    BYTE uRallyStage;                // bits 0-3 rally, bits 4-7 stage
    BYTE auUnused361[3];
    CHAMPIONSHIP_ENTRANT aEntrants[kChampionshipEntrants];
    NET_PLAYER_BLOCK NetPlayers;
    BYTE auSchoolMarks[4];           // eight 4-bit scores of the last lesson
    BYTE uSchoolState;               // bits 0-2 front-end state, 3-4 level, 5-7 task
    BYTE uSchoolProgress;            // bits 0-1 highest level, 2-4 highest task opened
    BYTE auUnused1730[2];
};
static_assert(sizeof(GAME_DATA) == 1732);
static_assert(offsetof(GAME_DATA, Options) == 4);
static_assert(offsetof(GAME_DATA, Options.Graphics.uObjectPriority) == 13);
static_assert(offsetof(GAME_DATA, Options.Graphics.uCarResolution) == 16);
static_assert(offsetof(GAME_DATA, Options.GAME_PACING_OPTION) == 20);
static_assert(offsetof(GAME_DATA, Options.uLanguageSkill) == 24);
static_assert(offsetof(GAME_DATA, uEntrantCode) == 32);
static_assert(offsetof(GAME_DATA, uProgress) == 34);
static_assert(offsetof(GAME_DATA, auBonus) == 35);
static_assert(offsetof(GAME_DATA, aPlayers) == 44);
static_assert(offsetof(GAME_DATA, aPlayers[1]) == 200);
static_assert(offsetof(GAME_DATA, aPlayers[0].Controls) == 60);
static_assert(offsetof(GAME_DATA, aPlayers[1].Controls) == 216);
static_assert(offsetof(GAME_DATA, StageSet) == 356);
static_assert(offsetof(GAME_DATA, uMode) == 358);
static_assert(offsetof(GAME_DATA, uStageCounter) == 359);
static_assert(offsetof(GAME_DATA, uRallyStage) == 360);
static_assert(offsetof(GAME_DATA, aEntrants) == 364);
static_assert(offsetof(GAME_DATA, NetPlayers) == 620);
static_assert(offsetof(GAME_DATA, NetPlayers.aPlayers[0].uActive) == 772);
static_assert(offsetof(GAME_DATA, auSchoolMarks) == 1724);
static_assert(offsetof(GAME_DATA, uSchoolState) == 1728);
static_assert(offsetof(GAME_DATA, uSchoolProgress) == 1729);

constexpr BYTE GAME_FLAG_DEMO = 0x01;

constexpr BYTE MODE_GAME_MASK = 0x03;
constexpr BYTE MODE_ARRANGEMENT_MASK = 0x1C;
constexpr int MODE_ARRANGEMENT_SHIFT = 2;
constexpr BYTE MODE_SUPER_SPECIAL_EVENT = 0x20;
constexpr BYTE MODE_SECRET_STAGE_EVENT = 0x40;
constexpr BYTE MODE_CONTINUED = 0x80;
constexpr BYTE STAGE_COUNTER_MASK = 0x3F;

constexpr int GAME_MODE_CHAMPIONSHIP = 0;
constexpr int GAME_MODE_SINGLE_RALLY = 1;
constexpr int GAME_MODE_TIME_TRIAL = 2;

// The rally in bits 0-3 and the stage in bits 4-7 of one byte.
constexpr int RallyOf(BYTE rallyStage) { return rallyStage & 0x0F; }
constexpr int StageOf(BYTE rallyStage) { return rallyStage >> 4; }
// The stage index a network game's last stage of a rally hands on with: the next rally's first.
constexpr int kNetNextRallyStage = 15;

// A bonus bit as its byte of the block (35-40) and its bit.
struct BONUS_BIT {
    int byte;
    int bit;
};
constexpr BONUS_BIT BONUS_DEMO_LOGO{40, 2};
constexpr BONUS_BIT BONUS_WEATHER_FIVE{37, 6};
constexpr BONUS_BIT BONUS_NIGHT{37, 7};

inline bool IsBonusSet(const GAME_DATA& data, BONUS_BIT b)
{
    return (data.auBonus[b.byte - 35] >> b.bit) & 1;
}

extern GAME_DATA* gpGame_Data;

// The current game's choices, as the in-game data holds them.
inline int CurrentSkill()
{
    return (gpGame_Data->Options.uLanguageSkill & OPTIONS_SKILL_MASK) >> OPTIONS_SKILL_SHIFT;
}
inline int CurrentGameKind()
{
    return gpGame_Data->uMode & MODE_GAME_MASK;
}
inline int CurrentCountry()
{
    return RallyOf(gpGame_Data->uRallyStage);
}
inline int CurrentStageIndex()
{
    return StageOf(gpGame_Data->uRallyStage);
}

// Sets the game's speech, effects and music percentages when the front end's record is copied to
// the game's; the game sets it at start-up. Without it the copy leaves the volumes alone.
void SetSoundVolumesHook(void (*setVolumes)(int speech, int effects, int music));
void CopyFrontendDataToGameData(GAME_INFO* info, GAME_DATA* data);
void CopyGameDataToFrontendData(GAME_DATA* data, GAME_INFO* info);
void SetInGameOptionFlags(int demo, int school, int special, int mode);
void ClearInGameData(GAME_DATA* data);
