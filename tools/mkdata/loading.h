// The loading screen's files in the demo data folder: each demo stage's loading picture for wide
// and narrow screens, the progress bar and its line, per country the loading palette and the
// title and data fonts of every resolution, and the rally school's picture, palette and fonts.
#pragma once

#include "host/win32/windef.h"
#include "mkdata/stage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mkdata {

// Palette indices of the loading screen: its text, its bar, the line above the bar, and the
// picture's panel behind the text; 16 to 255 are the picture's colour ramp.
constexpr BYTE kLoadingInk = 1;
constexpr BYTE kLoadingBar = 2;
constexpr BYTE kLoadingLine = 3;
constexpr BYTE kLoadingPanel = 4;

std::array<PALETTEENTRY, 256> LoadingPalette();
// A loading picture of the screen's size over the loading palette: a colour ramp with a dark
// panel on the right where the title, the stage line and the bar go.
std::vector<std::uint8_t> MakeLoadingPicture(int width, int height);

// Writes the files under the data folder; false with a message on the error stream when one
// can't be written.
bool WriteLoadingScreens(const std::string& dataFolder, std::span<const DemoStageShape> stages);

}  // namespace mkdata
