// The set-up and repair screen's files in the demo data folder's "setrep" folder: its language
// texts, eleven fonts, the backdrop, the service dial's segments, the section icons, the arrows,
// the stage pictures and plaque frames of every country and of the secret stages, the rally
// school's picture, the highlight bar's colour and the effect sounds with the screen's music; and
// its palette in the hard disk's "ini" folder. Every picture uses the palette's indices, so the
// screen shows them as they are.
#pragma once

#include "host/win32/windef.h"

#include <array>
#include <string>

namespace mkdata {

// Palette indices of the screen's inks.
constexpr BYTE kSetrepWhite = 1;
constexpr BYTE kSetrepWhiteGreen = 2;
constexpr BYTE kSetrepGrey = 3;
constexpr BYTE kSetrepDarkGreen = 4;
constexpr BYTE kSetrepGreen = 5;
constexpr BYTE kSetrepYellow = 6;
constexpr BYTE kSetrepYellowGreen = 7;
constexpr BYTE kSetrepRed = 8;
constexpr BYTE kSetrepHighlight = 11;
// The backdrop's colour, where no panel or dial lies.
constexpr BYTE kSetrepBackground = 48;

std::array<PALETTEENTRY, 256> SetrepPalette();
// Writes the screen's folder under the data folder (the CD's GAME folder) and its palette under
// the home; false with a message on the error stream when one can't be written.
bool WriteSetupRepairScreen(const std::string& home, const std::string& dataFolder);

}  // namespace mkdata
