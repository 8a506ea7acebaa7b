// The menus' keyboard and the wall clock it is timed on: the first key held down, reported once when it goes down, again once it
// has been held for more than half a second, and then every 130 ms while it stays down.
#pragma once

#include "host/win32/windef.h"

// Seconds x 1000 + the milliseconds of the current second, cut to 32 bits: take differences
// unsigned.
DWORD GetMilliseconds();

constexpr DWORD MENU_KEY_FIRST_REPEAT_MS = 500;
constexpr DWORD MENU_KEY_REPEAT_MS = 130;

// The virtual key to act on this call, or 0; the key's shift state is written through shift.
int ReadMenuKey(int* shift);
