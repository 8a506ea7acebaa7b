// The welcome screens in the demo data folder: for each country folder its palette, the welcome
// and main fonts and the full-screen flag picture that the screen shows before a rally.
#pragma once

#include "host/win32/windef.h"

#include <array>
#include <string>

namespace mkdata {

constexpr int kWelcomeCountries = 9;
// The country folders, by the country index of the game data.
extern const char* const kWelcomeFolders[kWelcomeCountries];
// Palette indices of every welcome screen: the captions' ink; 16 and up the flag's colours.
constexpr BYTE kWelcomeInk = 1;
constexpr BYTE kWelcomeFlagColours = 16;

std::array<PALETTEENTRY, 256> WelcomePalette(int country);
// Writes WELCOME\<folder>\ under the data folder (the CD's GAME folder); false with a message on
// the error stream when one can't be written.
bool WriteWelcomeScreens(const std::string& dataFolder);

}  // namespace mkdata
