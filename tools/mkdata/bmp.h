// Writer of uncompressed BMP images of 4, 8 or 24 bits: the 14-byte file header, the 40-byte
// information header, the colour table (blue, green, red, 0), then the rows bottom-up, each
// padded to a multiple of 4 bytes.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>
#include <vector>

namespace mkdata {

constexpr std::uint32_t kBmpHeadersSize = 54;

// pixels, top row first: one palette index a pixel for 4 and 8 bits (4-bit rows put the left
// pixel in the high nibble), or red, green, blue for 24 bits. colours may be empty for 24 bits.
std::vector<std::uint8_t> MakeBmp(int width, int height, int bitDepth, const std::vector<PALETTEENTRY>& colours,
                                  const std::vector<std::uint8_t>& pixels);
// Bytes of one stored row.
std::uint32_t BmpRowBytes(int width, int bitDepth);

}  // namespace mkdata
