/*
 * Builds a championship save record in memory and writes it out as a slot file. SavedChampionship
 * fills a temporary GAME_DATA and has SaveSlots_MakeRecord turn it into the record, SaveSlotBytes
 * copies that record raw, and WriteSaveSlot puts the bytes on disk. WriteSaveSlot takes plain
 * bytes and doesn't check them, so a caller can alter or shorten them first.
 */
#include "mkdata/saveslot.h"

#include "mkdata/qvpr.h"
#include "mkdata/settings.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>

namespace mkdata {

// The struct's memory layout is the file format: changing a field's size or order changes the
// files.
std::vector<std::uint8_t> SaveSlotBytes(const SaveSlotRecord& record)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof record);
}

SaveSlotRecord SavedChampionship(int country, int stage, int skill, int car, const char* name)
{
    constexpr DWORD kCheck = 0xAA5A5A5A;
    constexpr BYTE kPlayerRow = 0x10;
    constexpr BYTE kPointsARally = 10;
    const auto data = std::make_unique<GAME_DATA>();
    PLAYER_INFO& player = data->aPlayers[0];
    CopyBoundedName(player.szName, sizeof player.szName, name);
    CopyBoundedName(player.szShortName, sizeof player.szShortName, name);
    player.uCarType = static_cast<BYTE>(car & PLAYER_CAR_TYPE_MASK);
    data->uMode = GAME_MODE_CHAMPIONSHIP;
    data->uStageCounter = static_cast<BYTE>((stage + 1) & STAGE_COUNTER_MASK);
    // Country in the low four bits, stage in the high four: country 3 and stage 2 give 0x23.
    data->uRallyStage = static_cast<BYTE>((country & 0x0F) | (stage << 4));
    data->StageSet.uStageCount = static_cast<BYTE>(country % 2 == 1 ? 7 : 6);
    CHAMPIONSHIP_ENTRANT& row = data->aEntrants[0];
    row.uIndexFlags = kPlayerRow;
    // Country 3 gives three rallies of 10 points and a total of 30; country 0 gives none.
    for (int rally = 0; rally < country && rally < static_cast<int>(std::size(row.auPoints)); ++rally) {
        row.auPoints[rally] = kPointsARally;
        row.uTotal += kPointsARally;
    }
    SaveSlotRecord record;
    SaveSlots_MakeRecord(&record, *data, skill, kCheck);
    return record;
}

bool WriteSaveSlot(const std::string& home, int slot, const std::vector<std::uint8_t>& bytes)
{
    const std::filesystem::path path =
        std::filesystem::path(home) / "c" / "qvrally" / "save" / ("SAVESLOT" + std::to_string(slot) + ".qvs");
    if (!WriteFileInFolders(path, bytes)) {
        std::fprintf(stderr, "mkdata: can't write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace mkdata
