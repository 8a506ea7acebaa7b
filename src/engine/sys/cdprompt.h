// The insert-disc prompt that the file layer shows while it waits for the game's disc: a
// picture with the message of the registry's language on the display once there is one, a
// message box before. Also the unscrambler of the short texts that the program keeps scrambled.
#pragma once

#include "host/win32/windef.h"

#include <cstddef>

// Loads the prompt's picture, palette and font from the hard-disk path; each screen that may
// read from the CD calls it after making room for its fonts.
void LoadCdPromptResources();
// Shows the prompt once, in the registry's language.
void ShowInsertCdPrompt();

// Every byte of a stored scrambled text is its character XOR this key.
constexpr BYTE UNSCRAMBLE_KEY = 0xA7;
constexpr int UNSCRAMBLE_BUFFER_SIZE = 24;
// A text as the program keeps it, scrambled at compile time from its plain form and cut to fit
// its N bytes with a terminator.
template <std::size_t N>
struct ScrambledText {
    char text[N];
    constexpr ScrambledText(const char* plain) : text{}
    {
        for (std::size_t i = 0; plain[i] != '\0' && i + 1 < N; ++i)
            text[i] = static_cast<char>(plain[i] ^ UNSCRAMBLE_KEY);
    }
};
// The unscrambled copy of the text in one static buffer that the next call overwrites; a text of
// more than 23 bytes is cut at 23.
const char* UnscrambleString(const char* text);
