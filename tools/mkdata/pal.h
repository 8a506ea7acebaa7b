// Writer of ".pal" palette files in the RIFF palette layout: a 24-byte header, then 256
// four-byte entries (red, green, blue, flags).
#pragma once

#include "host/win32/windef.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mkdata {

constexpr std::size_t kPalFileSize = 1048;

std::vector<std::uint8_t> MakePal(const std::array<PALETTEENTRY, 256>& entries);

}  // namespace mkdata
