#include "host/d3d/palettemap.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kColours555 = 32768;
// Room for a four-byte read from the last colour's entry.
constexpr int kReadPadding = 3;

} // namespace

PaletteMap::PaletteMap() : table_(kColours555 + kReadPadding, 0) {}

void PaletteMap::Update(const PALETTEENTRY* palette)
{
    if (built_ && std::memcmp(palette_.data(), palette, sizeof(palette_)) == 0) {
        return;
    }
    std::memcpy(palette_.data(), palette, sizeof(palette_));
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = palette_[i];
        colours_[i] = 0xFF000000u | std::uint32_t(e.peRed) << 16 | std::uint32_t(e.peGreen) << 8 | e.peBlue;
    }
    Rebuild();
    built_ = true;
}

// Nearest by the sum of absolute channel differences, as the texture remap measures it; entry
// 0 is left out because pixel value 0 is the transparent key of the 2D layer. The first of
// equally near entries wins. The loop runs entry by entry over all colours so that it
// vectorises; palettes change at screen set-up and during fades.
void PaletteMap::Rebuild()
{
    std::vector<std::uint16_t> best(kColours555, 0xFFFF);
    std::vector<std::uint8_t> channel[3];
    for (auto& c : channel) {
        c.resize(kColours555);
    }
    for (int c = 0; c < kColours555; ++c) {
        int r5 = c >> 10, g5 = (c >> 5) & 31, b5 = c & 31;
        channel[0][c] = std::uint8_t((r5 << 3) | (r5 >> 2));
        channel[1][c] = std::uint8_t((g5 << 3) | (g5 >> 2));
        channel[2][c] = std::uint8_t((b5 << 3) | (b5 >> 2));
    }
    for (int j = 1; j < 256; ++j) {
        const int pr = palette_[j].peRed, pg = palette_[j].peGreen, pb = palette_[j].peBlue;
        const std::uint8_t* rs = channel[0].data();
        const std::uint8_t* gs = channel[1].data();
        const std::uint8_t* bs = channel[2].data();
        std::uint16_t* bestDistance = best.data();
        BYTE* index = table_.data();
        for (int c = 0; c < kColours555; ++c) {
            auto d = std::uint16_t(std::abs(rs[c] - pr) + std::abs(gs[c] - pg) + std::abs(bs[c] - pb));
            bool nearer = d < bestDistance[c];
            bestDistance[c] = nearer ? d : bestDistance[c];
            index[c] = nearer ? BYTE(j) : index[c];
        }
    }
}
