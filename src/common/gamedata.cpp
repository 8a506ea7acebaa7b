/*
 * Moves the player's choices from the game record into the in-game block before a game and merges
 * the results back afterwards. Bonus bytes pass through per-byte masks chosen by the kind of game,
 * while the progress counter and bonus cars sharing two of those bytes are merged separately. The
 * way in can clear bonus bits in the block, but the way back only adds them to the record. A demo
 * skips the chosen players, stage and mode, so the block keeps its own.
 */
#include "common/gamedata.h"

#include "common/engine_services.h"
#include "common/gameinfo.h"
#include "engine/sys/debug.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/rand.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSource = "New_fe/c_files/gamedata";

// Per bonus byte (35-40): which bits are bonus bits at all; the rest of bytes 35 and 36 are a
// progress counter and the bonus cars, copied on their own.
constexpr BYTE kBonusMask[kBonusBytes] = {0x01, 0xC0, 0xFF, 0xFF, 0xFF, 0x0F};
// Demo and rally school: only the demo logo and the bit beside it come from the front end.
constexpr BYTE kCopyInDemoOrSchool[kBonusBytes] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C};
// Championship and super-special stages of a single rally: only the bonuses that do not help.
constexpr BYTE kCopyInChampionship[kBonusBytes] = {0x01, 0x80, 0xE8, 0x60, 0x03, 0x00};
// Any other game copies every bonus bit except the demo logo, which keeps its value; the same
// bits are the ones merged back after a game.
constexpr BYTE kCopyInOtherGames[kBonusBytes] = {0x01, 0xC0, 0xFF, 0xFF, 0xFF, 0x0B};
constexpr BYTE kKeptInOtherGames[kBonusBytes] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x04};
constexpr const BYTE (&kMergedBack)[kBonusBytes] = kCopyInOtherGames;

constexpr BYTE kProgressCounterMask = 0x0E;   // byte 35 (43 of the game record)
constexpr BYTE kBonusCarsMask = 0x3F;         // byte 36 (44 of the game record)
constexpr BYTE kLastGameFlags = OPTIONS_RECORD_CHANGED | OPTIONS_BONUS_EARNED;
constexpr int kVolumePercentPerLevel = 20;
constexpr int kLoudestLevel = 5;

void (*gSetSoundVolumes)(int speech, int effects, int music) = nullptr;

// Bonus bits that are neither copied nor kept are cleared. A demo or school lesson outranks the
// mode, and a special stage in a time trial counts as any other game.
void ApplyInGameOptionFlags(const GAME_INFO& info, GAME_DATA& data, int demo, int school, int special,
                            int mode)
{
    const BYTE* copy;
    const BYTE* keep = nullptr;
    if (demo || school)
        copy = kCopyInDemoOrSchool;
    else if (mode == GAME_MODE_CHAMPIONSHIP || (special && mode != GAME_MODE_TIME_TRIAL))
        copy = kCopyInChampionship;
    else {
        copy = kCopyInOtherGames;
        keep = kKeptInOtherGames;
    }
    for (int i = 0; i < kBonusBytes; ++i) {
        // For byte 40 in an ordinary game, a block value of 0x06 and a record value of 0x0D give
        // 0x09 copied plus 0x04 kept, so 0x0D.
        const BYTE kept = keep ? static_cast<BYTE>(data.auBonus[i] & keep[i]) : 0;
        data.auBonus[i] = static_cast<BYTE>((data.auBonus[i] & ~kBonusMask[i]) |
                                            (info.auBonus[i] & copy[i]) | kept);
    }
}

// Game 1 with a masked arrangement of 2 and the super special event gives 1 | 8 | 0x20 = 0x29.
BYTE ComposeMode(const GAME_INFO& info)
{
    BYTE mode = static_cast<BYTE>(info.uMode & MODE_GAME_MASK);
    mode |= static_cast<BYTE>((info.uArrangement & ARRANGEMENT_PLAYERS_MASK) << MODE_ARRANGEMENT_SHIFT);
    if (info.uArrangement & ARRANGEMENT_SUPER_SPECIAL_EVENT)
        mode |= MODE_SUPER_SPECIAL_EVENT;
    if (info.uArrangement & ARRANGEMENT_SECRET_STAGE_EVENT)
        mode |= MODE_SECRET_STAGE_EVENT;
    return mode;
}

void CopyChosenGame(const GAME_INFO& info, GAME_DATA& data)
{
    std::memcpy(data.aPlayers, info.aPlayers, sizeof data.aPlayers);
    const int rally = RallyOf(info.uRallyStage);
    // Four bits can name a rally up to 15, so the index is checked before the array is read. A
    // rally out of range gets a zeroed stage set and the rest is still copied.
    if (rally < kRallies) {
        data.StageSet = info.aStageSets[rally];
    } else {
        QvTryBoolFailed(QvFormatString("Rally %d has no stage set", rally), __LINE__, kSource);
        data.StageSet = RALLY_STAGE_SET{};
    }
    data.NetPlayers = info.NetPlayers;
    data.uMode = ComposeMode(info);
    data.uRallyStage = info.uRallyStage;
    QvSrandFromClock();
}

BYTE MergeBits(BYTE target, BYTE source, BYTE mask)
{
    return static_cast<BYTE>((target & ~mask) | (source & mask));
}

// A damaged settings file may hold any level: the loudest is 100 per cent.
int LevelPercent(BYTE level)
{
    // Bit 7 is a switch and not part of the level: 0x83 counts as level 3 and gives 60.
    return std::min(level & LEVEL_MASK, kLoudestLevel) * kVolumePercentPerLevel;
}

}  // namespace

GAME_DATA* gpGame_Data = &gGameInfo.GameData;

void CopyFrontendDataToGameData(GAME_INFO* info, GAME_DATA* data)
{
    QvSetDisplayDevice(info->Options.Graphics.uDisplayDevice);
    QvLog("CopyFrontendDataToGameData Start");
    const PLAYER_INFO& first = info->NetPlayers.aPlayers[0];
    // The precision stops the print at the field's length even if the name has no terminator.
    QvLog(QvFormatString("pl0 (%.*s) alive: %d", kPlayerNameSize - 1, first.szName,
                         static_cast<int>(first.uActive)));

    // Cleared in the record before Options is copied, so both sides start the game without the
    // last game's results.
    info->Options.uLanguageSkill &= static_cast<BYTE>(~kLastGameFlags);
    info->Options.uRecordsEntered = 0;
    info->Options.uResultCounter = 0;
    info->Options.uBonusCarsEarned = 0;

    data->Options = info->Options;
    data->aPlayers[0].Controls = info->aPlayers[0].Controls;
    data->aPlayers[1].Controls = info->aPlayers[1].Controls;

    ApplyInGameOptionFlags(*info, *data, info->uFlags & GAME_FLAG_DEMO,
                           (info->uArrangement & ARRANGEMENT_RALLY_SCHOOL) ? 1 : 0, 0,
                           info->uMode & MODE_GAME_MASK);

    data->uEntrantCode = info->uEntrantCode;
    data->uProgress = info->uProgress;
    // ApplyInGameOptionFlags leaves these bits alone because they lie outside kBonusMask.
    data->auBonus[0] = MergeBits(data->auBonus[0], info->auBonus[0], kProgressCounterMask);
    data->auBonus[1] = MergeBits(data->auBonus[1], info->auBonus[1], kBonusCarsMask);
    data->uFlags = info->uFlags;

    if (!(info->uFlags & GAME_FLAG_DEMO))
        CopyChosenGame(*info, *data);

    // Done after CopyChosenGame, which rewrites uMode, and outside the demo test so that a demo's
    // kept mode loses the bit too.
    data->uMode &= static_cast<BYTE>(~MODE_CONTINUED);
    data->uStageCounter &= static_cast<BYTE>(~STAGE_COUNTER_MASK);

    if (gSetSoundVolumes)
        gSetSoundVolumes(LevelPercent(data->Options.uSpeechLevel), LevelPercent(data->Options.uEffectsLevel),
                         LevelPercent(data->Options.uMusicLevel));
    QvLog("CopyFrontendDataToGameData End");
}

void CopyGameDataToFrontendData(GAME_DATA* data, GAME_INFO* info)
{
    info->Options = data->Options;
    std::memcpy(info->aPlayers, data->aPlayers, sizeof info->aPlayers);
    // OR can only add: a bonus masked out for this game stays set in the record.
    for (int i = 0; i < kBonusBytes; ++i)
        info->auBonus[i] |= static_cast<BYTE>(data->auBonus[i] & kMergedBack[i]);

    info->uEntrantCode = data->uEntrantCode;
    info->uProgress = data->uProgress;
    info->auBonus[0] = MergeBits(info->auBonus[0], data->auBonus[0], kProgressCounterMask);
    info->auBonus[1] = MergeBits(info->auBonus[1], data->auBonus[1], kBonusCarsMask);

    // Both marks last for one game; left set, they would make the next copy treat an ordinary game
    // as a demo or lesson.
    info->uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
    info->uArrangement &= static_cast<BYTE>(~ARRANGEMENT_RALLY_SCHOOL);
}

void SetInGameOptionFlags(int demo, int school, int special, int mode)
{
    ApplyInGameOptionFlags(*pGameInfo, *gpGame_Data, demo, school, special, mode);
}

void ClearInGameData(GAME_DATA* data)
{
    QvLog(QvFormatString("In game data is using %d bytes", static_cast<int>(sizeof(GAME_DATA))));
    // This wipes the options and bonuses along with the game state, so CopyFrontendDataToGameData
    // has to fill the block again.
    std::memset(data, 0, sizeof *data);
}

// Passing null removes the hook, and later copies then leave the volumes as they are.
void SetSoundVolumesHook(void (*setVolumes)(int speech, int effects, int music))
{
    gSetSoundVolumes = setVolumes;
}
