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
// Writes slot n's file under the home's hard-disk save folder; false with a message on the error
// stream.
bool WriteSaveSlot(const std::string& home, int slot, const std::vector<std::uint8_t>& bytes);

}  // namespace mkdata
