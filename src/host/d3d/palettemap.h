// The 8-bit target's colour lookup: every RGB 5-5-5 colour mapped to the nearest entry of the
// target's palette, rebuilt only when the palette changes.
#pragma once

#include "host/d3d/rastertexture.h"
#include "host/win32/windef.h"

#include <array>
#include <cstdint>
#include <vector>

class PaletteMap {
public:
    PaletteMap();

    // Takes the palette (256 entries) and rebuilds the table when it differs from the last one.
    void Update(const PALETTEENTRY* palette);

    BYTE IndexOf555(std::uint32_t rgb555) const { return table_[rgb555 & 0x7FFF]; }
    // The table by 5-5-5 colour, readable four bytes at a time from any colour's entry on.
    const BYTE* Table() const { return table_.data(); }
    BYTE IndexOf(Argb c) const
    {
        return table_[((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F)];
    }
    Argb ColourOf(BYTE index) const { return colours_[index]; }
    const TexturePalette& Colours() const { return colours_; }
    const std::array<PALETTEENTRY, 256>& Palette() const { return palette_; }

private:
    void Rebuild();

    std::array<PALETTEENTRY, 256> palette_{};
    TexturePalette colours_{};
    std::vector<BYTE> table_;
    bool built_ = false;
};
