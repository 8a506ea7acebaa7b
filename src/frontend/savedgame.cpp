/*
 * Puts a saved championship back into play and handles a save slot named on the command line.
 * ReadCommandLineSavedGame runs first and keeps a copy of the slot's record;
 * StartCommandLineSavedGame later uses it up through LoadSavedGame and goes to StartGameMenu.
 * LoadSavedGame fills the game record, copies it to the in-game data and then changes that data
 * alone. The saved skill is such a change, and gLentSkill remembers both skills until
 * GiveBackOwnSkill or ForgetLentSkill ends the loan.
 */
#include "frontend/savedgame.h"

#include "common/gameinfo.h"
#include "engine/sys/debug.h"
#include "frontend/menutree.h"
#include "game/flow/saveslots.h"
#include "engine/sys/cmd_line.h"
#include "game/flow/stagefolders.h"
#include "host/win32/output.h"

#include <atomic>
#include <string>

namespace {

SaveSlotRecord gCommandLineRecord = {};
std::atomic<bool> gboCommandLineRecordKept{false};

// The options' skill when a saved game was loaded, and the save's skill the game was lent.
struct LENT_SKILL {
    BYTE uOwn;
    BYTE uLent;
};
LENT_SKILL gLentSkill = {};
std::atomic<bool> gboSkillLent{false};

BYTE SkillBits(const GAME_OPTIONS& options)
{
    return options.uLanguageSkill & OPTIONS_SKILL_MASK;
}

// The player who named a slot or a stage learns why the menus came up instead.
void ReportSlotNotResumed(int slot)
{
    const std::string file = "save slot " + std::to_string(slot) + " (" + SaveSlots_HostPath(slot) + ")";
    const std::string state = SaveSlots_IsDamaged(slot) ? std::string("is damaged (") + SaveSlots_Damage(slot) + ")"
                                                        : std::string("is empty");
    HostWarn("Game: " + file + " " + state + "; the game starts at the main menu");
}

void ReportCommandLineWordUnused()
{
    const char* word = gnNumCommandLineParams > 0 ? GetCommandLineParameter(0) : nullptr;
    if (word == nullptr || *word == '\0' || CommandLineNamesStage())
        return;
    HostWarn(std::string("Game: ") + word + " is neither a save slot (0 to 11) nor a stage file (a path such as " +
             "d:\\game\\AU\\1\\AU1.c3d); the game starts at the main menu");
}

}  // namespace

void LoadSavedGame(const SaveSlotRecord& record)
{
    GAME_INFO& info = *pGameInfo;
    const SAVED_GAME_BLOCK& saved = record.Game;
    const PLAYER_CONTROLS controls = info.aPlayers[0].Controls;
    info.aPlayers[0] = saved.aPlayers[0];
    info.aPlayers[1] = saved.aPlayers[1];
    // The whole player was overwritten, so the current controls of player 1 go back in; player 2
    // keeps those of the save.
    info.aPlayers[0].Controls = controls;
    for (int p = 0; p < 2; ++p) {
        PLAYER_INFO& player = info.aPlayers[p];
        CopyBoundedName(player.szName, sizeof player.szName, saved.aPlayers[p].szName);
        CopyBoundedName(player.szShortName, sizeof player.szShortName, saved.aPlayers[p].szShortName);
    }
    const int country = RallyOf(saved.uRallyStage);
    // A country out of range would index past aStageSets, so the stage set alone is left out then.
    if (country < kRallies)
        info.aStageSets[country] = saved.StageSet;
    // The game record packs the stage counter from bit 2 upwards, above the mode: mode 1 with
    // counter 3 gives 1 | (3 << 2) = 13.
    info.uMode = static_cast<BYTE>((saved.uMode & MODE_GAME_MASK) | ((saved.uStageCounter & STAGE_COUNTER_MASK) << 2));
    info.uRallyStage = saved.uRallyStage;
    BYTE arrangement = static_cast<BYTE>(info.uArrangement & ~(ARRANGEMENT_PLAYERS_MASK | ARRANGEMENT_SECRET_STAGE_EVENT |
                                                               ARRANGEMENT_SUPER_SPECIAL_EVENT));
    arrangement |= static_cast<BYTE>((saved.uMode & MODE_ARRANGEMENT_MASK) >> MODE_ARRANGEMENT_SHIFT);
    if (saved.uMode & MODE_SECRET_STAGE_EVENT)
        arrangement |= ARRANGEMENT_SECRET_STAGE_EVENT;
    if (saved.uMode & MODE_SUPER_SPECIAL_EVENT)
        arrangement |= ARRANGEMENT_SUPER_SPECIAL_EVENT;
    info.uArrangement = arrangement;

    // Must follow the game record changes above, which it carries over, and precede the changes
    // below, which belong to the in-game data alone.
    CopyFrontendDataToGameData(pGameInfo, gpGame_Data);
    GAME_DATA& data = *gpGame_Data;
    for (int i = 0; i < kChampionshipEntrants; ++i)
        data.aEntrants[i] = saved.aEntrants[i];
    data.uMode |= MODE_CONTINUED;
    data.uStageCounter = static_cast<BYTE>((data.uStageCounter & ~STAGE_COUNTER_MASK) |
                                           (saved.uStageCounter & STAGE_COUNTER_MASK));
    data.Options.uLanguageSkill = static_cast<BYTE>((data.Options.uLanguageSkill & ~OPTIONS_SKILL_MASK) |
                                                    ((record.uSkill & 3) << OPTIONS_SKILL_SHIFT));
    gLentSkill = {SkillBits(info.Options), SkillBits(data.Options)};
    gboSkillLent = true;
}

void GiveBackOwnSkill()
{
    // The exchange ends the loan whatever the skills say. With own skill 0 and lent skill 2, a
    // game still at 2 puts the options back to 0, while one that moved on to 3 leaves them as they
    // are.
    if (!gboSkillLent.exchange(false) || SkillBits(gpGame_Data->Options) != gLentSkill.uLent)
        return;
    BYTE& options = pGameInfo->Options.uLanguageSkill;
    options = static_cast<BYTE>((options & ~OPTIONS_SKILL_MASK) | gLentSkill.uOwn);
}

void ForgetLentSkill()
{
    gboSkillLent = false;
}

bool ReadCommandLineSavedGame()
{
    const int slot = CommandLineSaveSlot();
    if (slot < 0) {
        ReportCommandLineWordUnused();
        return false;
    }
    if (!SaveSlots_LoadAll())
        return false;
    const SaveSlotRecord* record = SaveSlots_Get(slot);
    if (record != nullptr)
        gCommandLineRecord = *record;
    else
        ReportSlotNotResumed(slot);
    // The record was copied above because its pointer must not be followed after this; below it is
    // only compared with null.
    SaveSlots_Free();
    QvLog(QvFormatString(record != nullptr ? "Starting the game saved in slot %d" : "Slot %d holds no saved game",
                         slot));
    gboCommandLineRecordKept = record != nullptr;
    return record != nullptr;
}

bool StartCommandLineSavedGame()
{
    // Taking the flag down along with the test lets the kept game start once; a later call returns
    // false.
    if (!gboCommandLineRecordKept.exchange(false))
        return false;
    LoadSavedGame(gCommandLineRecord);
    QvChangeToMenu(&StartGameMenu);
    return true;
}
