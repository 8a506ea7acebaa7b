// The language text tables: every text shown to the player is fetched by number from one table
// of string pointers, languages by strings, cut in place out of the loaded language files.
#pragma once

#include "host/win32/windef.h"

constexpr const char* kInvalidTextString = "INVALID TEXT STRING";

// blocks[l] holds language l's loaded file of sizes[l] bytes; the strings are cut inside it, so
// the blocks must stay loaded while the table is used. A missing block (null) takes language
// 0's strings; strings beyond the end of a short file are empty.
void QvInitialiseLanguageText(int languages, int strings, char* const* blocks, const DWORD* sizes);
// Cuts the string starting at text (ends it with a 0 over its first character below 32) and
// returns the start of the next one; never reads or writes at or past end.
char* QvNextTextString(char* text, const char* end);
void QvSetLanguage(int language);
const char* QvGetText(int text);
void QvFreeLanguageText();
