#include "engine/sys/pal.h"

#include <cstring>

// The host has no colour registers to read: they hold black, as a display does before anything
// has set them.
void ReadVgaPalette(BYTE* buffer)
{
    if (buffer)
        std::memset(buffer, 0, kVgaPaletteBytes);
}
