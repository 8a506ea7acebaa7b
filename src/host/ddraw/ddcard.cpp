/*
 * Keeps the single display card's state in one global record and answers mode, memory and pixel
 * format queries from it. Video memory is pure bookkeeping: the total and free figures are worked
 * out afresh on each call from the current mode and the bytes in use, so a mode change shifts them
 * at once.
 */
#include "host/ddraw/ddcard.h"

#include "host/backend/present.h"

namespace {

DisplayCard gCard;

constexpr std::array<PALETTEENTRY, 256> MakeGreyPalette()
{
    std::array<PALETTEENTRY, 256> grey{};
    for (int i = 0; i < 256; ++i) {
        const BYTE level = static_cast<BYTE>(i);
        grey[i] = {level, level, level, 0};
    }
    return grey;
}

constexpr std::array<PALETTEENTRY, 256> kGreyPalette = MakeGreyPalette();

DWORD ScreenBytes()
{
    return gCard.mode.width * gCard.mode.height * (gCard.mode.bitsPerPixel / 8);
}

} // namespace

DisplayCard& TheDisplayCard()
{
    return gCard;
}

bool IsDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    for (const DisplayMode& mode : kDisplayModes) {
        if (mode.width == width && mode.height == height && mode.bitsPerPixel == bitsPerPixel) {
            return true;
        }
    }
    return false;
}

DWORD VideoMemoryTotal()
{
    const DWORD screen = ScreenBytes();
    // At 640x480x16 the screen takes 614400 bytes, leaving 7774208 of 8 MB. The comparison keeps
    // the unsigned subtraction from wrapping when the screen needs more than the card has.
    return gCard.videoMemoryBytes > screen ? gCard.videoMemoryBytes - screen : 0;
}

void HostSetVideoMemory(DWORD bytes)
{
    gCard.videoMemoryBytes = bytes;
}

DWORD VideoMemoryFree()
{
    const DWORD total = VideoMemoryTotal();
    // Bytes in use can exceed the total after a switch to a larger mode; that counts as nothing
    // free.
    return gCard.videoBytesUsed < total ? total - gCard.videoBytesUsed : 0;
}

bool ReserveVideoMemory(DWORD bytes)
{
    // A request for exactly the free amount succeeds, and a refused one leaves the count
    // unchanged.
    if (bytes > VideoMemoryFree()) {
        return false;
    }
    gCard.videoBytesUsed += bytes;
    return true;
}

void ReturnVideoMemory(DWORD bytes)
{
    // Returning more than is in use stops at zero instead of wrapping: 300 returned with 200 used
    // leaves 0.
    gCard.videoBytesUsed -= bytes < gCard.videoBytesUsed ? bytes : gCard.videoBytesUsed;
}

DDPIXELFORMAT DisplayPixelFormat(DWORD bitsPerPixel)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    if (bitsPerPixel == 8) {
        format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        format.dwRGBBitCount = 8;
    } else {
        format.dwFlags = DDPF_RGB;
        format.dwRGBBitCount = 16;
        format.dwRBitMask = 0xF800;
        format.dwGBitMask = 0x07E0;
        format.dwBBitMask = 0x001F;
    }
    return format;
}

void PresentScreen(const BYTE* pixels, LONG pitch, DWORD width, DWORD height, DWORD bitsPerPixel,
                   const PALETTEENTRY* palette)
{
    HostPresentFrame(pixels, pitch, static_cast<int>(width), static_cast<int>(height),
                     static_cast<int>(bitsPerPixel), palette != nullptr ? palette : kGreyPalette.data());
}
