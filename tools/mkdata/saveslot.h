// Writer of save-slot files: the "SAVE\SAVESLOT<n>.qvs" record of a championship in progress (made
// by SaveSlots_MakeRecord), byte for byte, for fixtures that tests load or refuse.
#pragma once

#include "game/flow/saveslots.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

std::vector<std::uint8_t> SaveSlotBytes(const SaveSlotRecord& record);
// A one-player championship saved after the stage (0 to 6) of the country (0 to 7) at the skill
// level, the player named and in the car given, leading the standings by ten points a rally
// finished.
SaveSlotRecord SavedChampionship(int country, int stage, int skill, int car, const char* name);
// Such a record, changed from the first stage at the lowest skill, by player "SAVED" in car 2, by
// options of the form name=value: stage (the stage saved after, named as its folder is: "NZ1"),
// skill (0 to 2), car (0 to 13) and name (up to eleven characters). False with a message on a bad
// option.
bool MakeTestSaveSlot(const std::vector<std::string>& options, SaveSlotRecord* record);
// Writes slot n's file under the home's hard-disk save folder; false with a message on the error
// stream.
bool WriteSaveSlot(const std::string& home, int slot, const std::vector<std::uint8_t>& bytes);

}  // namespace mkdata
