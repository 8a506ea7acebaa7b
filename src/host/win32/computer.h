// The machine's name, as the game reads it for the default player name. QV_PLAYER_NAME, when
// set and not empty, stands in for it; otherwise the host name is used as Windows shows a
// computer name: up to the first dot, upper case, at most MAX_COMPUTERNAME_LENGTH characters.
#pragma once

#include "host/win32/windef.h"

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// On success copies the name with its terminator, sets *size to its length without the
// terminator and returns TRUE. When the buffer is too small, sets *size to the length needed
// with the terminator and returns FALSE.
BOOL GetComputerNameA(LPSTR buffer, DWORD* size);
