/*
 * Packs palette-indexed pixels and their colours into a TIM image held in memory. The output is
 * only ever appended to, so the calls in MakeTim set the file's layout: identifier, flags, colour
 * block, pixel block. Both blocks share one header form, whose sizes are worked out beforehand
 * from the same counts that the loops then write.
 */
#include "mkdata/tim.h"

#include "mkdata/bytes.h"

namespace mkdata {

namespace {

constexpr std::uint32_t kModeFor4Bit = 0;
constexpr std::uint32_t kModeFor8Bit = 1;
constexpr std::uint32_t kHasColourTable = 8;
constexpr std::uint32_t kBlockHeaderSize = 12;

// Keeps the top five bits of each channel and leaves bit 15 clear: 255, 128, 0 becomes 31 + (16 <<
// 5) = 543.
std::uint16_t TimColour(const PALETTEENTRY& colour)
{
    return static_cast<std::uint16_t>((colour.peRed >> 3) | ((colour.peGreen >> 3) << 5) |
                                      ((colour.peBlue >> 3) << 10));
}

void PutBlockHeader(std::vector<std::uint8_t>& out, std::uint32_t dataBytes, int unitsWide, int height)
{
    // The length counts the header's own 12 bytes: 16 colours take 32 bytes, so the field holds
    // 44.
    PutLittleEndian(out, kBlockHeaderSize + dataBytes, 4);
    PutLittleEndian(out, 0, 2);
    PutLittleEndian(out, 0, 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(unitsWide), 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(height), 2);
}

}  // namespace

std::vector<std::uint8_t> MakeTim(int width, int height, int bitDepth, const std::vector<PALETTEENTRY>& colours,
                                  const std::vector<std::uint8_t>& pixels)
{
    // The depth must be 4 or 8. A row of 64 pixels is 16 units at 4 bits and 32 at 8 bits.
    const int pixelsPerUnit = bitDepth == 4 ? 4 : 2;
    const int units = width / pixelsPerUnit;
    std::vector<std::uint8_t> out;
    PutLittleEndian(out, kTimIdentifier, 4);
    PutLittleEndian(out, (bitDepth == 4 ? kModeFor4Bit : kModeFor8Bit) | kHasColourTable, 4);
    PutBlockHeader(out, 2 * static_cast<std::uint32_t>(colours.size()), static_cast<int>(colours.size()), 1);
    for (const PALETTEENTRY& colour : colours) {
        PutLittleEndian(out, TimColour(colour), 2);
    }
    PutBlockHeader(out, 2u * units * height, units, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        if (bitDepth == 8) {
            out.insert(out.end(), row, row + width);
            continue;
        }
        for (int x = 0; x < width; x += 2) {
            // The left pixel goes into the low half of the byte: indices 3 and 10 give 0xA3. Bits
            // above the fourth are dropped, so indices must stay below 16.
            out.push_back(static_cast<std::uint8_t>((row[x] & 0x0F) | (row[x + 1] << 4)));
        }
    }
    return out;
}

}  // namespace mkdata
