// The files of the front end's first screen in the demo home: its palettes and start-up
// pictures on the hard disk, and on the data disc its sixteen fonts and the language texts of
// the front end and of the game.
#pragma once

#include "host/win32/windef.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// Palette indices of the demo's font inks and the picture's road; 16 to 255 are the picture's
// colour ramp.
constexpr BYTE kInkWhite = 1;
constexpr BYTE kInkRed = 2;
constexpr BYTE kInkGrey = 3;
constexpr BYTE kInkBlue = 4;
constexpr BYTE kInkYellow = 5;
// The start-up picture's road, darker than the grey ink so that grey text shows on it.
constexpr BYTE kRoadColour = 6;
constexpr int kRampStart = 16;

std::array<PALETTEENTRY, 256> FrontendPalette();
// A 640x480 8-bit picture over the front end's palette: a sky ramp, hills and a road.
std::vector<std::uint8_t> MakeStartupPicture();

// Writes the files into the home (the folder the drive letters map into); false with a
// message on the error stream when one can't be written.
bool WriteFrontendScreen(const std::string& home);

}  // namespace mkdata
