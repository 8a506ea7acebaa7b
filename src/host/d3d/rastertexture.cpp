#include "host/d3d/rastertexture.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

bool IsUsableTexture(const RasterTexture& t)
{
    if (t.pixels == nullptr || t.width <= 0 || t.height <= 0) {
        return false;
    }
    int bytesPerTexel = t.format == TexelFormat::Palette8 ? 1 : 2;
    // Texel offsets are computed in 32 bits.
    if (std::abs(t.pitch) < t.width * bytesPerTexel || std::int64_t(std::abs(t.pitch)) * t.height > INT32_MAX) {
        return false;
    }
    return t.format != TexelFormat::Palette8 || t.palette != nullptr;
}

// Done for every draw of an 8-bit texture, so written as one loop of whole entries that the
// compiler turns into vector code.
void ExpandTexturePalette(const RasterTexture& t, TexturePalette* out)
{
    if (t.palette == nullptr) {
        out->fill(0xFF000000u);
        return;
    }
    static_assert(sizeof(PALETTEENTRY) == 4 && std::endian::native == std::endian::little,
                  "an entry read whole holds red lowest");
    for (int i = 0; i < 256; ++i) {
        // Red, green, blue and flags from the lowest byte up.
        std::uint32_t e;
        std::memcpy(&e, &t.palette[i], sizeof(e));
        (*out)[i] = 0xFF000000u | (e & 0xFFu) << 16 | (e & 0xFF00u) | (e >> 16 & 0xFFu);
    }
}

void SplitTexturePalette(const TexturePalette& colours, PalettePlanes* out)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = 16 - 8 * plane;
        std::uint8_t* bytes = (*out)[plane].data();
        for (int i = 0; i < 256; ++i) {
            bytes[i] = std::uint8_t(colours[i] >> shift);
        }
    }
}
