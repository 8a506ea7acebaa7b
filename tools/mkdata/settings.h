// Writes the settings file: the whole game record image, exactly as the game saves it.
#pragma once

#include "common/gameinfo.h"

// Returns whether all bytes were written.
bool WriteSettingsFile(const char* path, const GAME_INFO& info);
