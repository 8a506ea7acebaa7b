#include "engine/sys/pal.h"

#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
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

constexpr std::array<int, 7> kFadeSteps = {1, 2, 4, 8, 16, 32, 64};
constexpr int kShowPaletteColumns = 64;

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
        gVgaDac.readPosition = value * 3;
        break;
    case kVgaWriteIndexPort:
        gVgaDac.writePosition = value * 3;
        break;
    case kVgaDataPort:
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

BYTE FadeChannel(BYTE start, BYTE target, int k)
{
    return static_cast<BYTE>(target + (((start - target) * k) >> 8));
}

}  // namespace

BOOL SyncFadeToPalette(const PALETTEENTRY* target, int speed)
{
    if (!d2d || !d2d->lpDD || !d2d->lpDDPal || !target) {
        QvTryBoolFailed("ASSERT macro used! Please use TRYBOOL in future", __LINE__, kSource);
        return FALSE;
    }
    PALETTEENTRY start[kPaletteEntries];
    if (d2d->lpDDPal->GetEntries(0, 0, kPaletteEntries, start) != DD_OK)
        return FALSE;

    const int step = kFadeSteps[speed < 0 ? 0 : (speed > 6 ? 6 : speed)];
    PALETTEENTRY entries[kPaletteEntries];
    for (int k = 256; k >= 0; k -= step) {
        d2d->lpDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
        for (int i = 0; i < kPaletteEntries; ++i) {
            entries[i].peRed = FadeChannel(start[i].peRed, target[i].peRed, k);
            entries[i].peGreen = FadeChannel(start[i].peGreen, target[i].peGreen, k);
            entries[i].peBlue = FadeChannel(start[i].peBlue, target[i].peBlue, k);
            entries[i].peFlags = target[i].peFlags;
        }
        d2d->lpDDPal->SetEntries(0, 0, kPaletteEntries, entries);
    }
    QvLog("SyncFadeToPalette() done");
    return TRUE;
}

BYTE QvFindNearestColour(BYTE red, BYTE green, BYTE blue)
{
    if (!d2d) {
        QvTryBoolFailed("d2d is NULL", __LINE__, kSource);
        return 0;
    }
    return NearestEntry(d2d->PrimarySurface.Palette, red, green, blue);
}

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

BOOL QvShowPalette()
{
    if (!d2d || !d2d->BackSurface.lpSurface) {
        QvTryBoolFailed(nullptr, __LINE__, kSource);
        return FALSE;
    }
    IDirectDrawSurface* back = d2d->BackSurface.lpSurface;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (const HRESULT result = back->GetSurfaceDesc(&desc); result != DD_OK)
        return QvTryDDFailed(result, __LINE__, kSource);
    const LONG size = static_cast<LONG>(desc.dwWidth / kShowPaletteColumns);
    for (int j = 0; j < kPaletteEntries && size > 0; ++j) {
        const LONG left = (j % kShowPaletteColumns) * size;
        const LONG top = (j / kShowPaletteColumns) * size;
        RECT block = {left, top, left + size - 1, top + size - 1};
        if (block.right > static_cast<LONG>(desc.dwWidth) || block.bottom > static_cast<LONG>(desc.dwHeight))
            continue;
        DDBLTFX fill{};
        fill.dwSize = sizeof fill;
        fill.dwFillColor = static_cast<DWORD>(j);
        if (const HRESULT result = back->Blt(&block, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill);
            result != DD_OK)
            QvTryDDFailed(result, __LINE__, kSource);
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
    if (QvGetLastFileSize() < kPaletteFileSize) {
        QvTryBoolFailed(QvFormatString("ERROR(QvLoadPalette): Palette file %s is only %lu bytes long", file,
                                       static_cast<unsigned long>(QvGetLastFileSize())),
                        __LINE__, kSource);
    } else {
        const BYTE* entry = data + kPaletteFileEntriesOffset;
        for (int i = 0; i < kPaletteEntries; ++i, entry += 4) {
            palette[i].peRed = entry[0];
            palette[i].peGreen = entry[1];
            palette[i].peBlue = entry[2];
        }
    }
    QvHeapFree(const_cast<BYTE*>(data));
}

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
