/*
 * Builds a palette file in memory from front to back: the header's tags and little-endian numbers,
 * then the entries' bytes in the order given.
 */
#include "mkdata/pal.h"

namespace mkdata {

namespace {

constexpr std::uint16_t kPalVersion = 0x0300;
// Version and entry count, two bytes each, then the entries: 4 + 1024 = 1028 bytes.
constexpr std::uint32_t kDataChunkSize = 4 + 256 * 4;

void PutText(std::vector<std::uint8_t>& out, const char (&text)[5])
{
    out.insert(out.end(), text, text + 4);
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> MakePal(const std::array<PALETTEENTRY, 256>& entries)
{
    std::vector<std::uint8_t> out;
    out.reserve(kPalFileSize);
    PutText(out, "RIFF");
    // The RIFF size leaves out the tag and itself: 1048 - 8 = 1040.
    PutLittleEndian(out, kPalFileSize - 8, 4);
    PutText(out, "PAL ");
    PutText(out, "data");
    PutLittleEndian(out, kDataChunkSize, 4);
    PutLittleEndian(out, kPalVersion, 2);
    PutLittleEndian(out, 256, 2);
    for (const PALETTEENTRY& entry : entries) {
        out.push_back(entry.peRed);
        out.push_back(entry.peGreen);
        out.push_back(entry.peBlue);
        out.push_back(entry.peFlags);
    }
    return out;
}

}  // namespace mkdata
