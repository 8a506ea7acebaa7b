// The game's settings in the registry key SOFTWARE\Ostrevane\Rally\1.00: data paths, language
// and hardware class, read afresh on every call; and whether the game data can be found at
// the data path.
#pragma once

#include "host/win32/windef.h"

constexpr int QV_REGISTRY_STRING_SIZE = 100;

// The value's text in a buffer shared by every call, or an empty text when it can't be read.
char* QvReadRegistryString(const char* valueName);
// 0 English, 1 French, 2 German, 3 Spanish, 4 Italian; anything else reads as English.
WORD QvReadLanguageSetting();
// The hardware class from the value's leading digits; 0 when missing.
int QvReadHardwareSetting();
// 1 when the probe car model can be opened under the data path, else 0.
int QvIsGameCDPresent();
