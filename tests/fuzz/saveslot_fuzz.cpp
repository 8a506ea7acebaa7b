// A save slot's file as the load-game menu and the in-game save prompt list it, and, where the
// slot is taken, the saved championship loaded into the game record and the in-game data as the
// menu's choice loads it. The first byte's bit 0 lists it on a 320-wide display, whose lines are
// cut short; then the file. A loaded game must leave a game record that the next start takes back
// from the settings file, names ended inside their fields, and the country, stage, stage counts,
// mode and cars within the tables the game indexes with them.
#include "fuzz/support.h"

#include "common/gameinfo.h"
#include "common/settingscheck.h"
#include "frontend/loadgame.h"
#include "frontend/menutree.h"
#include "frontend/savedgame.h"
#include "game/flow/saveslots.h"
#include "support/numbered_texts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr int kSlot = 7;
constexpr int kCarTypes = 14;

bool Terminated(const char* field, std::size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

void Read(const char* text)
{
    volatile std::size_t length = std::strlen(text);
    static_cast<void>(length);
}

bool StageCountInTable(const RALLY_STAGE_SET& set)
{
    return (set.uStageCount & 0x0F) <= kStagesPerRally;
}

bool PlayerInTables(const PLAYER_INFO& player)
{
    return Terminated(player.szName, sizeof player.szName) &&
           Terminated(player.szShortName, sizeof player.szShortName) &&
           (player.uCarType & PLAYER_CAR_TYPE_MASK) < kCarTypes;
}

bool GameDataInTables(const GAME_DATA& data)
{
    return CurrentCountry() < kRallies && CurrentStageIndex() < kStagesPerRally &&
           CurrentGameKind() <= GAME_MODE_TIME_TRIAL && CurrentSkill() < kSkillLevels &&
           StageCountInTable(data.StageSet) && std::all_of(std::begin(data.aPlayers), std::end(data.aPlayers), PlayerInTables);
}

// The slot as the load-game menu shows it and the save prompt describes it; true when listed.
bool List()
{
    LoadGameSlotSelect_Initialise(&LoadGameSlotSelect, 0);
    const bool valid = SaveSlots_IsValid(kSlot) != 0;
    if (LoadGameValidSlots() != (valid ? 1 : 0))
        std::abort();
    for (int slot = 0; slot < LOAD_GAME_SLOTS; ++slot)
        Read(LoadGameSlotLine(slot));
    if (strnlen(SaveSlots_Description(kSlot), kSaveSlotDescriptionSize) == kSaveSlotDescriptionSize)
        std::abort();
    return valid;
}

void Load()
{
    static GAME_INFO info;
    info = GAME_INFO{};
    pGameInfo = &info;
    InitialiseGameInfo(pGameInfo);
    QV_MENU_ITEM item{};
    item.nId = LOAD_GAME_FIRST_SLOT_ID + kSlot;
    item.nFixedValue = kSlot;
    LoadGameSlotSelect_SelectSlot(&LoadGameSlotSelect, &item);
    if (SettingsImageDamage(info) != nullptr ||
        !std::all_of(std::begin(info.aStageSets), std::end(info.aStageSets), StageCountInTable) ||
        !GameDataInTables(*gpGame_Data))
        std::abort();
    ForgetLentSkill();
    QvSetNextMenu(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::Round round;
    UseNumberedTexts();
    char name[32];
    if (!SaveSlots_FileName(kSlot, name, sizeof name) || ((data[0] & 1) && !round.OpenScreen(8, false)))
        std::abort();
    fuzz::Place(name, data + 1, size - 1);
    if (List())
        Load();
    LoadGameSlotSelect_Close(&LoadGameSlotSelect);
    QvFreeLanguageText();
    return 0;
}
