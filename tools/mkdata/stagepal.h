// The palettes of the software class's 8-bit stages: the load palette on the hard disk, and on the
// data disc a 64-colour palette per car code (and the shared one) and a palette per country whose
// colours above the cars' make up the rest of the stage palette, most of them shades of the
// country's own ground, roads, trees, rocks, hills and sky.
#pragma once

#include "host/win32/windef.h"
#include "mkdata/stage.h"

#include <array>
#include <string>

namespace mkdata {

constexpr int kCarPaletteColours = 64;

std::array<PALETTEENTRY, 256> CarPalette();
std::array<PALETTEENTRY, 256> CountryPalette(const RallyLook& look);

// Writes the files into the home; false with a message on the error stream when one can't be
// written.
bool WriteStagePalettes(const std::string& home);

}  // namespace mkdata
