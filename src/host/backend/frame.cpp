/*
 * Converts the game's 8-bit and 16-bit pictures to 32-bit pixels, works out where they go in a
 * window, and writes them as BMP files. A surface can be converted at once, or copied first with
 * HostCopySurfaceFrame and converted later from the copy, when the original pixels are no longer
 * needed. Both routes share one check of their input and leave the output untouched when it fails.
 */
#include "host/backend/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 40;

// Returns 0x00RRGGBB. The top bits of each channel are repeated in its low bits so that the range
// is filled: red 31 becomes 248 | 7 = 255, where a plain shift would stop at 248.
std::uint32_t Expand565(std::uint16_t value)
{
    std::uint32_t red = (value >> 11) & 0x1F;
    std::uint32_t green = (value >> 5) & 0x3F;
    std::uint32_t blue = value & 0x1F;
    red = (red << 3) | (red >> 2);
    green = (green << 2) | (green >> 4);
    blue = (blue << 3) | (blue >> 2);
    return (red << 16) | (green << 8) | blue;
}

// BMP fields are little-endian; writing byte by byte gives that order on any machine.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

bool Acceptable(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                const PALETTEENTRY* palette)
{
    if (!pixels || width < 1 || height < 1 || width > kHostMaxFrameSide || height > kHostMaxFrameSide)
        return false;
    if ((bitsPerPixel != 8 && bitsPerPixel != 16) || (bitsPerPixel == 8 && !palette))
        return false;
    // The pitch may exceed the row, as surfaces can have padding, but a shorter or negative one is
    // refused.
    return pitchBytes >= width * (bitsPerPixel / 8);
}

}  // namespace

bool HostConvertFrame(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                      const PALETTEENTRY* palette, HostFrame* out)
{
    if (!out || !Acceptable(pixels, pitchBytes, width, height, bitsPerPixel, palette))
        return false;
    out->width = width;
    out->height = height;
    out->pixels.resize(static_cast<size_t>(width) * height);
    const auto* rows = static_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows + static_cast<size_t>(y) * pitchBytes;
        std::uint32_t* target = &out->pixels[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            if (bitsPerPixel == 8) {
                const PALETTEENTRY& entry = palette[row[x]];
                target[x] = (std::uint32_t{entry.peRed} << 16) | (std::uint32_t{entry.peGreen} << 8) | entry.peBlue;
            } else {
                std::uint16_t value;
                // Copying the two bytes avoids a misaligned read when the row starts at an odd
                // address.
                std::memcpy(&value, row + 2 * x, sizeof value);
                target[x] = Expand565(value);
            }
        }
    }
    return true;
}

bool HostCopySurfaceFrame(const void* pixels, int pitchBytes, int width, int height, int bitsPerPixel,
                          const PALETTEENTRY* palette, HostSurfaceFrame* out)
{
    if (!out || !Acceptable(pixels, pitchBytes, width, height, bitsPerPixel, palette))
        return false;
    // The copy is packed without the source's padding, which is why HostConvertSurfaceFrame can
    // derive the pitch from the width.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (bitsPerPixel / 8);
    out->width = width;
    out->height = height;
    out->bitsPerPixel = bitsPerPixel;
    out->rows.resize(rowBytes * height);
    const auto* rows = static_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(&out->rows[rowBytes * y], rows + static_cast<std::size_t>(y) * pitchBytes, rowBytes);
    // The caller's palette must have at least as many entries as the frame's; at 16 bits it is not
    // read.
    if (bitsPerPixel == 8)
        std::copy_n(palette, out->palette.size(), out->palette.begin());
    return true;
}

bool HostConvertSurfaceFrame(const HostSurfaceFrame& surface, HostFrame* out)
{
    return HostConvertFrame(surface.rows.data(), surface.width * (surface.bitsPerPixel / 8), surface.width,
                            surface.height, surface.bitsPerPixel, surface.palette.data(), out);
}

HostViewRect HostLetterbox(int windowWidth, int windowHeight, int frameWidth, int frameHeight, bool integerScale)
{
    int width;
    int height;
    if (integerScale && frameWidth > 0 && frameHeight > 0) {
        // The factor never drops below 1, so a window smaller than the frame gets negative
        // offsets: a 640x480 frame in 320x240 starts at -160, -120 and is cropped evenly.
        int factor = std::max(1, std::min(windowWidth / frameWidth, windowHeight / frameHeight));
        width = frameWidth * factor;
        height = frameHeight * factor;
    } else if (static_cast<long long>(windowWidth) * 3 > static_cast<long long>(windowHeight) * 4) {
        height = windowHeight;
        // A window wider than 4:3 is bounded by its height: 1920x1080 gives a 1440x1080 picture at
        // x = 240.
        width = windowHeight * 4 / 3;
    } else {
        width = windowWidth;
        height = windowWidth * 3 / 4;
    }
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

HostSize HostFitWindow(HostSize wanted, HostSize room, HostSize frame, bool integerScale)
{
    // A size that fits is kept, and so is any size when the room is unknown or empty.
    if (room.width < 1 || room.height < 1 || (wanted.width <= room.width && wanted.height <= room.height))
        return wanted;
    const HostViewRect fit = HostLetterbox(room.width, room.height, frame.width, frame.height, integerScale);
    // The 4:3 division can round down to 0 in a tiny room, hence the minimum of 1.
    return {std::max(1, fit.width), std::max(1, fit.height)};
}

bool HostWriteBmp(const std::string& path, const HostFrame& frame)
{
    if (frame.width < 1 || frame.height < 1)
        return false;
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored as
    // 16.
    std::uint32_t rowBytes = (static_cast<std::uint32_t>(frame.width) * 3 + 3) & ~3u;
    std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(frame.height);
    std::vector<std::uint8_t> file;
    file.reserve(kBmpFileHeaderSize + kBmpInfoHeaderSize + imageBytes);
    file.push_back('B');
    file.push_back('M');
    Put32(file, kBmpFileHeaderSize + kBmpInfoHeaderSize + imageBytes);
    Put32(file, 0);
    Put32(file, kBmpFileHeaderSize + kBmpInfoHeaderSize);
    Put32(file, kBmpInfoHeaderSize);
    Put32(file, static_cast<std::uint32_t>(frame.width));
    Put32(file, static_cast<std::uint32_t>(frame.height));
    Put16(file, 1);
    Put16(file, 24);
    Put32(file, 0);
    Put32(file, imageBytes);
    Put32(file, 2835);
    Put32(file, 2835);
    Put32(file, 0);
    Put32(file, 0);
    // A positive height in the header means the bottom row comes first, and each pixel is stored
    // blue, green, red.
    for (int y = frame.height - 1; y >= 0; --y) {
        const std::uint32_t* row = &frame.pixels[static_cast<size_t>(y) * frame.width];
        for (int x = 0; x < frame.width; ++x) {
            file.push_back(static_cast<std::uint8_t>(row[x]));
            file.push_back(static_cast<std::uint8_t>(row[x] >> 8));
            file.push_back(static_cast<std::uint8_t>(row[x] >> 16));
        }
        file.resize(file.size() + (rowBytes - static_cast<std::uint32_t>(frame.width) * 3), 0);
    }
    // Written beside and moved over, so that a script (or whoever waits for the file) never
    // finds half a frame, and a frame dumped there before is kept when this one fails.
    const std::string temporary = path + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose stands on the left so that the file is closed even after a failed write. Its result
    // counts too, since buffered data may only reach the disk here.
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
