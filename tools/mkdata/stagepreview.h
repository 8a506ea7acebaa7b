// The stage preview pictures of the set-up and repair screen, each painted from its stage's own
// data: its rally's sky, hills and ground beside the road, the road in the surfaces of the stage's
// mix with their shares, its weather (cloud, rain, falling snow, fog, heavier at the highest
// severity) and its light by the time of day. The pictures share the screen's palette: a cube of
// colours that this module puts into it, each pixel the cube's colour after an ordered dither.
#pragma once

#include "common/stagetable.h"
#include "host/win32/windef.h"
#include "mkdata/stage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mkdata {

constexpr int kPreviewWidth = 160;
constexpr int kPreviewHeight = 100;
// The palette indices of the preview colours.
constexpr int kPreviewFirstColour = 68;
constexpr int kPreviewColours = 180;

void AddPreviewColours(std::array<PALETTEENTRY, 256>& palette);

// The palette index of every pixel, top row first, of a stage in the look and conditions given;
// the stage's index bends its road.
std::vector<std::uint8_t> StagePreviewPixels(const RallyLook& look, const STAGE_CONDITION& conditions, int stage);
// A stage of a rally (0-7, or the secret rally 8) as the stage table gives it; a stage the table
// does not list takes its rally's first stage's conditions.
std::vector<std::uint8_t> RallyStagePreviewPixels(int rally, int stage);
// The rally school's one picture: its first lesson on the demo's own ground.
std::vector<std::uint8_t> SchoolPreviewPixels();

}  // namespace mkdata
