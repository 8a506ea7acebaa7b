// The files of the front end's menus in the demo home: the pictures (canvas, highlight, main-menu
// labels, wheel and icons, widget parts, countries, car pictures, players and network panels),
// the waving flags, the palettes of the palette bank, the menu sounds and the main menu's 3D
// objects. Every picture is drawn over one menu palette, whose first colours are the fonts' inks.
#pragma once

#include "host/win32/windef.h"

#include <array>
#include <string>

namespace mkdata {

// The canvas the menus slide over: big enough for the view of every menu's place.
constexpr int kMenuCanvasWidth = 2112;
constexpr int kMenuCanvasHeight = 960;
// Palette indices of the menu palette beyond the fonts' inks: an opaque black (0 is the
// transparent index), the main menu's label ink and its shadow.
constexpr BYTE kMenuBlack = 7;
constexpr BYTE kMenuLabelInk = 5;

std::array<PALETTEENTRY, 256> MenuPalette();

// Writes every file into the home (the folder the drive letters map into); false with a
// message on the error stream when one can't be written.
bool WriteFrontendMenus(const std::string& home);

}  // namespace mkdata
