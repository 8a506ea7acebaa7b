#include "host/d3d/rastertexture.h"

#include <cstdint>
#include <cstdlib>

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

void ExpandTexturePalette(const RasterTexture& t, TexturePalette* out)
{
    for (int i = 0; i < 256; ++i) {
        if (t.palette == nullptr) {
            (*out)[i] = 0xFF000000u;
            continue;
        }
        const PALETTEENTRY& e = t.palette[i];
        (*out)[i] = 0xFF000000u | std::uint32_t(e.peRed) << 16 | std::uint32_t(e.peGreen) << 8 | e.peBlue;
    }
}
