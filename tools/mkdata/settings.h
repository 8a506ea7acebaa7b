// Writes the settings file: the whole game record image, exactly as the game saves it.
#pragma once

#include "common/gameinfo.h"

#include <string>

// Returns whether all bytes were written.
bool WriteSettingsFile(const char* path, const GAME_INFO& info);

namespace mkdata {

// The home's settings of a player whose last choice was a time trial on the stage named as its
// folder is ("IN3": the third stage of the seventh country), with the night bonus switched on when
// asked: the game then starts on that stage in its conditions. False with a message for a name
// that is no stage, or a file that can't be written.
bool WriteStageSettings(const std::string& homeFolder, const std::string& stage, bool night);

}  // namespace mkdata
