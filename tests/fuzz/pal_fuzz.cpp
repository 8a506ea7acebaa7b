// Palette files read into a palette.
#include "fuzz/support.h"

#include "engine/sys/file.h"
#include "engine/sys/pal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Round round;
    PALETTEENTRY palette[256];
    // QvLoadPalette reads by path, so the bytes become a file first; the palette is then dropped.
    QvLoadPalette(fuzz::Place("input.pal", data, size).c_str(), palette, QV_PATH_FULL);
    return 0;
}
