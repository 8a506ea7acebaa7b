// Sun files (.shp): the stage's sun colour, direction and shadow length taken from the file.
#include "fuzz/support.h"

#include "game/fx/sun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetSunLight(data, static_cast<std::uint32_t>(size));
    return 0;
}
