/*
 * Builds a complete BMP image in memory, from the headers through the colour table to the pixel
 * rows. The sizes are worked out first, because the headers state them ahead of the data, and the
 * header fields and the row buffers share one row length from BmpRowBytes. MakeBmp expects pixels
 * to hold the full width times height, which it does not check.
 */
#include "mkdata/bmp.h"

#include "mkdata/bytes.h"

namespace mkdata {

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;

}  // namespace

std::uint32_t BmpRowBytes(int width, int bitDepth)
{
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words
    // or 16 bytes.
    return ((static_cast<std::uint32_t>(width) * bitDepth + 31) / 32) * 4;
}

std::vector<std::uint8_t> MakeBmp(int width, int height, int bitDepth, const std::vector<PALETTEENTRY>& colours,
                                  const std::vector<std::uint8_t>& pixels)
{
    const std::uint32_t rowBytes = BmpRowBytes(width, bitDepth);
    // With 256 colours the pixels start at 54 + 1024 = 1078.
    const std::uint32_t pixelOffset = kBmpHeadersSize + 4 * static_cast<std::uint32_t>(colours.size());
    const std::uint32_t fileSize = pixelOffset + rowBytes * height;
    std::vector<std::uint8_t> out;
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, fileSize, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, pixelOffset, 4);
    PutLittleEndian(out, kInfoHeaderSize, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    // A positive height declares the rows bottom-up, which the loop over y below must match.
    PutLittleEndian(out, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(bitDepth), 2);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, rowBytes * height, 4);
    PutLittleEndian(out, kPixelsPerMetre, 4);
    PutLittleEndian(out, kPixelsPerMetre, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(colours.size()), 4);
    PutLittleEndian(out, 0, 4);
    for (const PALETTEENTRY& colour : colours) {
        out.push_back(colour.peBlue);
        out.push_back(colour.peGreen);
        out.push_back(colour.peRed);
        out.push_back(0);
    }
    // A 4-bit image also comes in with one byte a pixel; packing happens below.
    const std::size_t bytesPerPixel = bitDepth == 24 ? 3 : 1;
    for (int y = height - 1; y >= 0; --y) {
        // The zeros serve as padding and let the 4-bit case OR two pixels into one byte.
        std::vector<std::uint8_t> row(rowBytes, 0);
        const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * width * bytesPerPixel;
        for (int x = 0; x < width; ++x) {
            if (bitDepth == 4) {
                // Neighbouring indices 3 and 10 become the byte 0x3A.
                row[x / 2] |= static_cast<std::uint8_t>((x & 1) == 0 ? source[x] << 4 : source[x] & 0x0F);
            } else if (bitDepth == 8) {
                row[x] = source[x];
            } else {
                row[3 * x] = source[3 * x + 2];
                row[3 * x + 1] = source[3 * x + 1];
                row[3 * x + 2] = source[3 * x];
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace mkdata
