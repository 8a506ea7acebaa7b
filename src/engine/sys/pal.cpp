/*
 * Keeps the display palette in two tables, fades between palettes, finds nearest colours and
 * models the VGA colour registers. QvSetDisplayPalette fills both tables; a fade changes only the
 * shown one, so colour searches keep matching the palette last set. Fades and display colour
 * searches are refused until a palette has been set. The VGA functions work on their own registers
 * and do not touch either table.
 */
#include "engine/sys/pal.h"

#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_pal";

constexpr int kVgaReadIndexPort = 0x3C7;
constexpr int kVgaWriteIndexPort = 0x3C8;
constexpr int kVgaDataPort = 0x3C9;
constexpr BYTE kVgaChannelMask = 0x3F;

// Each step divides 256 evenly, so a fade ends exactly at 0.
constexpr std::array<int, 7> kFadeSteps = {1, 2, 4, 8, 16, 32, 64};

using Palette = std::array<PALETTEENTRY, kPaletteEntries>;

Palette gShownPalette{};
Palette gDisplayPaletteCopy{};
bool gHasDisplayPalette = false;

// The VGA colour registers: 256 colours of three 6-bit channels, with the read and write
// positions that advance by themselves after each byte.
struct VgaDac {
    std::array<BYTE, kVgaPaletteBytes> registers{};
    int readPosition = 0;
    int writePosition = 0;
};
VgaDac gVgaDac;

void WritePort(int port, BYTE value)
{
    switch (port) {
    case kVgaReadIndexPort:
        // Three bytes per colour, so index 5 starts at byte 15.
        gVgaDac.readPosition = value * 3;
        break;
    case kVgaWriteIndexPort:
        gVgaDac.writePosition = value * 3;
        break;
    case kVgaDataPort:
        // Keeps the low 6 bits, so 63 stays 63, 64 becomes 0 and 255 becomes 63.
        gVgaDac.registers[gVgaDac.writePosition] = value & kVgaChannelMask;
        gVgaDac.writePosition = (gVgaDac.writePosition + 1) % kVgaPaletteBytes;
        break;
    default:
        break;
    }
}

BYTE ReadDataPort()
{
    const BYTE value = gVgaDac.registers[gVgaDac.readPosition];
    gVgaDac.readPosition = (gVgaDac.readPosition + 1) % kVgaPaletteBytes;
    return value;
}

// The one place the screen's colours change; the display device takes them from here.
void ShowPaletteEntries(const PALETTEENTRY* entries)
{
    std::memcpy(gShownPalette.data(), entries, sizeof gShownPalette);
}

// Distance is the sum of the three channel differences. The comparison is strict, so the lowest
// index wins a tie.
BYTE NearestEntry(const PALETTEENTRY* palette, int red, int green, int blue)
{
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < kPaletteEntries; ++i) {
        const int distance = std::abs(red - palette[i].peRed) + std::abs(green - palette[i].peGreen) +
                             std::abs(blue - palette[i].peBlue);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<BYTE>(best);
}

// k runs from 256, which gives start, to 0, which gives target. From 200 to 100 at k = 128 it is
// 100 + (100 * 128 >> 8) = 150.
BYTE FadeChannel(BYTE start, BYTE target, int k)
{
    return static_cast<BYTE>(target + (((start - target) * k) >> 8));
}

}  // namespace

void QvSetDisplayPalette(const PALETTEENTRY* entries)
{
    std::memcpy(gDisplayPaletteCopy.data(), entries, sizeof gDisplayPaletteCopy);
    ShowPaletteEntries(entries);
    gHasDisplayPalette = true;
}

// Only the flag falls; the tables keep their contents, but both getters answer null.
void QvClearDisplayPalette()
{
    gHasDisplayPalette = false;
}

const PALETTEENTRY* QvGetDisplayPalette()
{
    return gHasDisplayPalette ? gDisplayPaletteCopy.data() : nullptr;
}

// Differs from QvGetDisplayPalette once a fade has run.
const PALETTEENTRY* QvGetShownPalette()
{
    return gHasDisplayPalette ? gShownPalette.data() : nullptr;
}

BOOL SyncFadeToPalette(const PALETTEENTRY* target, int speed)
{
    if (!gHasDisplayPalette || !target) {
        QvTryBoolFailed("ASSERT macro used! Please use TRYBOOL in future", __LINE__, kSource);
        return FALSE;
    }

    // A copy, because each step overwrites gShownPalette; blending from the live table would start
    // every step from the previous result.
    const Palette start = gShownPalette;
    const int step = kFadeSteps[speed < 0 ? 0 : (speed > 6 ? 6 : speed)];
    Palette entries{};
    // Speed 0 shows 257 steps; speed 6 shows five, at 256, 192, 128, 64 and 0. Speeds outside 0 to
    // 6 are clamped.
    for (int k = 256; k >= 0; k -= step) {
        for (int i = 0; i < kPaletteEntries; ++i) {
            entries[i].peRed = FadeChannel(start[i].peRed, target[i].peRed, k);
            entries[i].peGreen = FadeChannel(start[i].peGreen, target[i].peGreen, k);
            entries[i].peBlue = FadeChannel(start[i].peBlue, target[i].peBlue, k);
            entries[i].peFlags = target[i].peFlags;
        }
        ShowPaletteEntries(entries.data());
    }
    QvLog("SyncFadeToPalette() done");
    return TRUE;
}

BYTE QvFindNearestColour(BYTE red, BYTE green, BYTE blue)
{
    if (!gHasDisplayPalette) {
        QvTryBoolFailed("d2d is NULL", __LINE__, kSource);
        return 0;
    }
    return NearestEntry(gDisplayPaletteCopy.data(), red, green, blue);
}

// Maps each index to the entry closest to its own colour scaled by the percentage. At 50, an entry
// of (200, 100, 40) looks for (100, 50, 20). It searches the palette passed in, so no display
// palette is needed, and the table must hold kPaletteEntries bytes.
BOOL QvMakeShadeTable(const PALETTEENTRY* palette, BYTE* table, int percentage)
{
    if (percentage < 0 || percentage > 100)
        QvTryBoolFailed(nullptr, __LINE__, kSource);
    if (!palette || !table) {
        QvTryBoolFailed("QvMakeShadeTable() : NULL palette or table", __LINE__, kSource);
        return FALSE;
    }
    for (int i = 0; i < kPaletteEntries; ++i) {
        table[i] = NearestEntry(palette, percentage * palette[i].peRed / 100,
                                percentage * palette[i].peGreen / 100, percentage * palette[i].peBlue / 100);
    }
    return TRUE;
}

void QvLoadPalette(const char* file, PALETTEENTRY* palette, int pathKind)
{
    auto* data = static_cast<const BYTE*>(QvMallocLoadFile(file, pathKind));
    if (!data) {
        QvTryBoolFailed("ERROR(QvLoadPalette): Unable to load palette file", __LINE__, kSource);
        return;
    }
    // Checked before any entry is read; a file that is too short leaves the caller's palette as it
    // was. The buffer is freed below in either case.
    if (QvGetLastFileSize() < kPaletteFileSize) {
        QvTryBoolFailed(QvFormatString("ERROR(QvLoadPalette): Palette file %s is only %lu bytes long", file,
                                       static_cast<unsigned long>(QvGetLastFileSize())),
                        __LINE__, kSource);
    } else {
        const BYTE* entry = data + kPaletteFileEntriesOffset;
        // Entries are four bytes apart, but the fourth is not read, so peFlags keeps the caller's
        // value.
        for (int i = 0; i < kPaletteEntries; ++i, entry += 4) {
            palette[i].peRed = entry[0];
            palette[i].peGreen = entry[1];
            palette[i].peBlue = entry[2];
        }
    }
    QvHeapFree(const_cast<BYTE*>(data));
}

// The buffer must hold kVgaPaletteBytes bytes; the values come back as 6-bit channels, 0 to 63.
void ReadVgaPalette(BYTE* buffer)
{
    WritePort(kVgaReadIndexPort, 0);
    for (int i = 0; i < kVgaPaletteBytes; ++i)
        buffer[i] = ReadDataPort();
}

void QvWriteVgaPalette(const BYTE* buffer)
{
    WritePort(kVgaWriteIndexPort, 0);
    for (int i = 0; i < kVgaPaletteBytes; ++i)
        WritePort(kVgaDataPort, buffer[i]);
}

// The write index is set once, and the position advances by itself through red, green and blue.
void QvSetVgaColour(BYTE index, BYTE red, BYTE green, BYTE blue)
{
    WritePort(kVgaWriteIndexPort, index);
    WritePort(kVgaDataPort, red);
    WritePort(kVgaDataPort, green);
    WritePort(kVgaDataPort, blue);
}

void QvBlankVgaPalette()
{
    WritePort(kVgaWriteIndexPort, 0);
    for (int i = 0; i < kVgaPaletteBytes; ++i)
        WritePort(kVgaDataPort, 0);
}
