// Palettes and the display's colour registers.
#pragma once

#include "host/win32/windef.h"

constexpr int kVgaPaletteBytes = 768;

// Reads the 256 colours (red, green, blue) of the colour registers into a 768-byte buffer.
void ReadVgaPalette(BYTE* buffer);
