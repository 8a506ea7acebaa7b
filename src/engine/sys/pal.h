// Colour services over the 256-colour palette of 8-bit display modes: the fade of the display
// palette, nearest-colour searches, shade tables, palette files and the VGA colour registers.
#pragma once

#include "host/win32/windef.h"

constexpr int kPaletteEntries = 256;
// The VGA colour registers: red, green and blue of each of the 256 colours.
constexpr int kVgaPaletteBytes = kPaletteEntries * 3;
constexpr DWORD kPaletteFileSize = 1048;
constexpr DWORD kPaletteFileEntriesOffset = 24;

// The display's palette: the entries the screen shows and the copy that the colour searches
// read. The display sets it when it sets up an 8-bit mode and clears it when it is released.
void QvSetDisplayPalette(const PALETTEENTRY* entries);
void QvClearDisplayPalette();
// The copy, or null while the display has no palette.
const PALETTEENTRY* QvGetDisplayPalette();
// The entries the screen shows now (they differ from the copy during a fade).
const PALETTEENTRY* QvGetShownPalette();

BOOL SyncFadeToPalette(const PALETTEENTRY* target, int speed);
BYTE QvFindNearestColour(BYTE red, BYTE green, BYTE blue);
BOOL QvMakeShadeTable(const PALETTEENTRY* palette, BYTE* table, int percentage);

// Reads a ".pal" file's 256 colours into the palette, keeping its flags bytes. A file that
// can't be loaded or is too short is reported and leaves the palette unchanged.
void QvLoadPalette(const char* file, PALETTEENTRY* palette, int pathKind);

void ReadVgaPalette(BYTE* buffer);
void QvWriteVgaPalette(const BYTE* buffer);
void QvSetVgaColour(BYTE index, BYTE red, BYTE green, BYTE blue);
void QvBlankVgaPalette();
