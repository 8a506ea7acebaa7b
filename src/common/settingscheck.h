// The check of a settings image read from disk. The game takes a settings file only when every
// field it can read holds what the game itself could have written there: a damaged file would
// otherwise fill the records with garbage, unlock what was never earned and be written back over
// the player's own file at the next save.
#pragma once

#include "common/gameinfo.h"

// What is wrong with the image, in a few words, or nullptr when it could have been written by
// the game.
const char* SettingsImageDamage(const GAME_INFO& info);
