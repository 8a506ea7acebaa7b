// Writer of TIM images of 4 or 8 bits with a colour table: the identifier and flags, the
// colour-table block (16 or 256 colours of 5 bits a channel, red lowest), then the pixel block
// whose width counts 16-bit units, rows top-down.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>
#include <vector>

namespace mkdata {

constexpr std::uint32_t kTimIdentifier = 0x10;

// width must fill whole 16-bit units (a multiple of 4 pixels at 4 bits, of 2 at 8 bits);
// pixels, top row first, one palette index a pixel; colours holds 16 or 256 entries.
std::vector<std::uint8_t> MakeTim(int width, int height, int bitDepth, const std::vector<PALETTEENTRY>& colours,
                                  const std::vector<std::uint8_t>& pixels);

}  // namespace mkdata
