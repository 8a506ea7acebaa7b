// Writes the settings file: the whole game record image, exactly as the game saves it.
#pragma once

#include "common/gameinfo.h"

#include <string>

// Returns whether all bytes were written.
bool WriteSettingsFile(const char* path, const GAME_INFO& info);

namespace mkdata {

// A fresh game record as the game builds one on its first run, set to a one-player game of the
// mode (championship 0, rally 1, time trial 2) at the skill level.
void MakeGameSettings(GAME_INFO* info, int mode, int skill);
// Writes such a record as the home's settings file; false with a message on the error stream.
bool WriteGameSettings(const std::string& home, int mode, int skill);

}  // namespace mkdata
