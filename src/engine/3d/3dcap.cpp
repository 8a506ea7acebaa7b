/*
 * Asks the Direct3D device for its hardware description, reduces it to 0-or-1 flags plus a mask of
 * depth-buffer sizes, and answers questions about them. QvGet3DCapabilities refills the shared
 * record gCaps, largely by walking a table that ties a flag to a description field and a bit.
 * QvDump3DCapabilities logs part of that record by walking two more tables. The getters read gCaps
 * without asking the device again, so they describe the device as it was at the last refill and
 * give 0 before the first. Three of them also weigh the alpha texture format or the hardware class
 * at call time.
 */
#include "engine/3d/3dcap.h"

#include "engine/sys/displaycaps.h"
#include "engine/3d/3dinit.h"
#include "engine/sys/debug.h"

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_3dcap";
constexpr int kNoAlphaTexturesClass = 7;

// The fields are all four bytes wide, and the size check below counts 36 of them, so adding one
// means changing that number. A new flag also needs a row in kCapsBits or its own assignment in
// QvGet3DCapabilities, or it stays 0.
struct QV_3D_CAPS {
    std::int32_t boHardwareDevice;
    std::int32_t boCullNone;
    std::int32_t boCullCW;
    std::int32_t boCullCCW;
    std::int32_t boVideoMemoryTextures;
    std::int32_t boSystemMemoryTextures;
    std::int32_t boNonLocalVideoTextures;
    std::int32_t boClampTextures;
    std::int32_t boTextureMap;
    std::int32_t boPerspectiveCorrect;
    // A 1 here is a restriction, not an ability: textures must be as wide as they are high.
    std::int32_t boSquareOnlyTextures;
    std::int32_t boBilinearFilter;
    std::int32_t boMipFilter;
    std::int32_t boTextureTransparency;
    std::int32_t boBlendInvSrcAlpha;
    std::int32_t boBlendInvSrcColor;
    std::int32_t boBlendAdd;
    std::int32_t boBlendCopy;
    std::int32_t boBlendDecal;
    std::int32_t boBlendDecalAlpha;
    std::int32_t boBlendModulate;
    std::int32_t boBlendModulateAlpha;
    std::int32_t boBlendModulateMask;
    std::int32_t boAlphaTextures;
    std::int32_t boStipple;
    std::int32_t boFlatAlpha;
    std::int32_t boFlatAlphaStippled;
    std::int32_t boGouraudAlpha;
    std::int32_t boGouraudAlphaStippled;
    // A mask, not a number of depths: support for 16 and 24 bits gives 0x400 | 0x200 = 0x600.
    std::int32_t nZBufferDepths;
    std::int32_t boZBufferlessHSR;
    std::int32_t boZCompareAlways;
    std::int32_t boFogVertex;
    std::int32_t boFogTable;
    std::int32_t boExecuteSystemMemory;
    std::int32_t boExecuteVideoMemory;
};
static_assert(sizeof(QV_3D_CAPS) == 36 * 4);

QV_3D_CAPS gCaps{};

using CapsField = DWORD D3DPRIMCAPS::*;

// A flag set when one field of the hardware description has the bits of the mask.
struct CapsBit {
    // A pointer to member, so that one loop can write whichever flag the row names.
    std::int32_t QV_3D_CAPS::* flag;
    CapsField field; // null: dwDevCaps of the description itself
    DWORD mask;
};

// Covers 32 of the 36 fields. The other four, boHardwareDevice, the two inverse-source blends and
// nZBufferDepths, don't follow from one bit of one field and are set by hand in
// QvGet3DCapabilities. For example, a dwTextureCaps of 0x05 holds the perspective bit (0x01) and
// the alpha bit (0x04) but not the transparency bit (0x08), so those flags become 1, 1 and 0.
constexpr CapsBit kCapsBits[] = {
    {&QV_3D_CAPS::boCullNone, &D3DPRIMCAPS::dwMiscCaps, D3DPMISCCAPS_CULLNONE},
    {&QV_3D_CAPS::boCullCW, &D3DPRIMCAPS::dwMiscCaps, D3DPMISCCAPS_CULLCW},
    {&QV_3D_CAPS::boCullCCW, &D3DPRIMCAPS::dwMiscCaps, D3DPMISCCAPS_CULLCCW},
    {&QV_3D_CAPS::boVideoMemoryTextures, nullptr, D3DDEVCAPS_TEXTUREVIDEOMEMORY},
    {&QV_3D_CAPS::boSystemMemoryTextures, nullptr, D3DDEVCAPS_TEXTURESYSTEMMEMORY},
    {&QV_3D_CAPS::boNonLocalVideoTextures, nullptr, D3DDEVCAPS_TEXTURENONLOCALVIDMEM},
    {&QV_3D_CAPS::boClampTextures, &D3DPRIMCAPS::dwTextureAddressCaps, D3DPTADDRESSCAPS_CLAMP},
    {&QV_3D_CAPS::boTextureMap, &D3DPRIMCAPS::dwTextureFilterCaps, D3DPTFILTERCAPS_NEAREST},
    {&QV_3D_CAPS::boPerspectiveCorrect, &D3DPRIMCAPS::dwTextureCaps, D3DPTEXTURECAPS_PERSPECTIVE},
    {&QV_3D_CAPS::boSquareOnlyTextures, &D3DPRIMCAPS::dwTextureCaps, D3DPTEXTURECAPS_SQUAREONLY},
    {&QV_3D_CAPS::boBilinearFilter, &D3DPRIMCAPS::dwTextureFilterCaps, D3DPTFILTERCAPS_LINEAR},
    {&QV_3D_CAPS::boMipFilter, &D3DPRIMCAPS::dwTextureFilterCaps, D3DPTFILTERCAPS_LINEARMIPLINEAR},
    {&QV_3D_CAPS::boTextureTransparency, &D3DPRIMCAPS::dwTextureCaps, D3DPTEXTURECAPS_TRANSPARENCY},
    {&QV_3D_CAPS::boBlendAdd, &D3DPRIMCAPS::dwTextureBlendCaps, D3DPTBLENDCAPS_ADD},
    {&QV_3D_CAPS::boBlendCopy, &D3DPRIMCAPS::dwTextureBlendCaps, D3DPTBLENDCAPS_COPY},
    {&QV_3D_CAPS::boBlendDecal, &D3DPRIMCAPS::dwTextureBlendCaps, D3DPTBLENDCAPS_DECAL},
    {&QV_3D_CAPS::boBlendDecalAlpha, &D3DPRIMCAPS::dwTextureBlendCaps, D3DPTBLENDCAPS_DECALALPHA},
    {&QV_3D_CAPS::boBlendModulate, &D3DPRIMCAPS::dwTextureBlendCaps, D3DPTBLENDCAPS_MODULATE},
    {&QV_3D_CAPS::boBlendModulateAlpha, &D3DPRIMCAPS::dwTextureBlendCaps, D3DPTBLENDCAPS_MODULATEALPHA},
    {&QV_3D_CAPS::boBlendModulateMask, &D3DPRIMCAPS::dwTextureBlendCaps, D3DPTBLENDCAPS_MODULATEMASK},
    {&QV_3D_CAPS::boAlphaTextures, &D3DPRIMCAPS::dwTextureCaps, D3DPTEXTURECAPS_ALPHA},
    {&QV_3D_CAPS::boStipple, &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_STIPPLE},
    {&QV_3D_CAPS::boFlatAlpha, &D3DPRIMCAPS::dwShadeCaps, D3DPSHADECAPS_ALPHAFLATBLEND},
    {&QV_3D_CAPS::boFlatAlphaStippled, &D3DPRIMCAPS::dwShadeCaps, D3DPSHADECAPS_ALPHAFLATSTIPPLED},
    {&QV_3D_CAPS::boGouraudAlpha, &D3DPRIMCAPS::dwShadeCaps, D3DPSHADECAPS_ALPHAGOURAUDBLEND},
    {&QV_3D_CAPS::boGouraudAlphaStippled, &D3DPRIMCAPS::dwShadeCaps, D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED},
    {&QV_3D_CAPS::boZBufferlessHSR, &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_ZBUFFERLESSHSR},
    {&QV_3D_CAPS::boZCompareAlways, &D3DPRIMCAPS::dwZCmpCaps, D3DPCMPCAPS_ALWAYS},
    {&QV_3D_CAPS::boFogVertex, &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_FOGVERTEX},
    {&QV_3D_CAPS::boFogTable, &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_FOGTABLE},
    {&QV_3D_CAPS::boExecuteSystemMemory, nullptr, D3DDEVCAPS_EXECUTESYSTEMMEMORY},
    {&QV_3D_CAPS::boExecuteVideoMemory, nullptr, D3DDEVCAPS_EXECUTEVIDEOMEMORY},
};

// Needs the whole mask to be present, so a mask of several bits would give 1 only if none is
// missing. The result is exactly 0 or 1, which lets callers join two answers with a bitwise and.
std::int32_t Has(DWORD value, DWORD mask)
{
    return (value & mask) == mask ? 1 : 0;
}

// The format must hold exactly one %d, since QvDump3DCapabilities passes it a single flag.
struct CapsLine {
    const char* format;
    std::int32_t QV_3D_CAPS::* flag;
};

// Order here is the order in the log. The blend, fog, non-local texture, depth-compare and
// Z-bufferless flags have no row, so a missing line in the log does not mean a missing ability.
constexpr CapsLine kCapsLines[] = {
    {"Hardware device?\t\t%d", &QV_3D_CAPS::boHardwareDevice},
    {"No cull?\t\t\t%d", &QV_3D_CAPS::boCullNone},
    {"Cull CW?\t\t\t%d", &QV_3D_CAPS::boCullCW},
    {"Cull CCW?\t\t\t%d", &QV_3D_CAPS::boCullCCW},
    {"VRAM Textures?\t\t\t%d", &QV_3D_CAPS::boVideoMemoryTextures},
    {"System Textures?\t\t%d", &QV_3D_CAPS::boSystemMemoryTextures},
    {"Texture mapping?\t\t%d", &QV_3D_CAPS::boTextureMap},
    {"Perspective correction?\t\t%d", &QV_3D_CAPS::boPerspectiveCorrect},
    {"Square only textures?\t\t%d", &QV_3D_CAPS::boSquareOnlyTextures},
    {"Bilinear filtering?\t\t%d", &QV_3D_CAPS::boBilinearFilter},
    {"MIP filtering?\t\t\t%d", &QV_3D_CAPS::boMipFilter},
    {"Texture transparency?\t\t%d", &QV_3D_CAPS::boTextureTransparency},
    {"Alpha textures?\t\t\t%d", &QV_3D_CAPS::boAlphaTextures},
    {"Stippled textures?\t\t%d", &QV_3D_CAPS::boStipple},
    {"Flat alpha?\t\t\t%d", &QV_3D_CAPS::boFlatAlpha},
    {"Flat alpha stippled?\t\t%d", &QV_3D_CAPS::boFlatAlphaStippled},
    {"Gouraud alpha?\t\t\t%d", &QV_3D_CAPS::boGouraudAlpha},
    {"Gouraud alpha stippled?\t\t%d", &QV_3D_CAPS::boGouraudAlphaStippled},
    {"Ex-Buffers in sys. RAM?\t\t%d", &QV_3D_CAPS::boExecuteSystemMemory},
    {"Ex-Buffers in VRAM?\t\t%d", &QV_3D_CAPS::boExecuteVideoMemory},
    {"Texture clamping?\t\t%d", &QV_3D_CAPS::boClampTextures},
};

struct DepthLine {
    DWORD depth;
    const char* text;
};

// A device may support several depths, so more than one of these lines can be logged.
constexpr DepthLine kDepthLines[] = {
    {DDBD_8, "8-bit z-buffer"},
    {DDBD_16, "16-bit z-buffer"},
    {DDBD_24, "24-bit z-buffer"},
    {DDBD_32, "32-bit z-buffer"},
};

} // namespace

// Must run after the device is created and before anything relies on the getters. QvInit3D calls
// it again for each set-up, which replaces the previous device's answers.
void QvGet3DCapabilities()
{
    if (d3d->lpD3D == nullptr) {
        QvTryBoolFailed("QvGet3DCapabilities() : No D3d interface", __LINE__, kSource);
    }
    // The two checks up to here only report. The device pointer is tested again before it is used,
    // and without a device the function still runs to its end.
    if (d3d->lpD3DDevice == nullptr) {
        QvTryBoolFailed("QvGet3DCapabilities() : No 3d device", __LINE__, kSource);
    }
    // Clears the old answers first, so nothing from an earlier device survives.
    gCaps = {};
    // Zeroed so that, with no device to ask, the flags below come out as 0.
    D3DDEVICEDESC hardware{};
    // Direct3D requires the caller to fill in the size of both descriptions before GetCaps.
    hardware.dwSize = sizeof(D3DDEVICEDESC);
    // GetCaps fills a description for software emulation as well, but only the hardware one is
    // used below.
    D3DDEVICEDESC emulation{};
    emulation.dwSize = sizeof(D3DDEVICEDESC);
    if (d3d->lpD3DDevice != nullptr) {
        const HRESULT result = d3d->lpD3DDevice->GetCaps(&hardware, &emulation);
        if (result != D3D_OK) {
            QvTryD3DFailed(result, __LINE__, kSource);
        }
    }
    // The abilities are taken from the triangle part of the description; the separate line part is
    // not consulted.
    const D3DPRIMCAPS& triangles = hardware.dpcTriCaps;
    // dwFlags marks which fields of the description are valid, so zero means there is no hardware
    // description to speak of.
    gCaps.boHardwareDevice = hardware.dwFlags != 0 ? 1 : 0;
    for (const CapsBit& bit : kCapsBits) {
        // A row with a null field tests the device-wide bits, any other row the triangle field it
        // points to.
        const DWORD value = bit.field == nullptr ? hardware.dwDevCaps : triangles.*bit.field;
        gCaps.*bit.flag = Has(value, bit.mask);
    }
    // A blend needs both its source and its destination factor. If the source offers SRCALPHA but
    // the destination lacks INVSRCALPHA, this is 1 & 0 = 0.
    gCaps.boBlendInvSrcAlpha =
        Has(triangles.dwSrcBlendCaps, D3DPBLENDCAPS_SRCALPHA) & Has(triangles.dwDestBlendCaps, D3DPBLENDCAPS_INVSRCALPHA);
    // The same rule for adding the source at full strength over a destination dimmed by the source
    // colour.
    gCaps.boBlendInvSrcColor =
        Has(triangles.dwSrcBlendCaps, D3DPBLENDCAPS_ONE) & Has(triangles.dwDestBlendCaps, D3DPBLENDCAPS_INVSRCCOLOR);
    gCaps.nZBufferDepths = static_cast<std::int32_t>(hardware.dwDeviceZBufferBitDepth);
}

// Logs the stored values, so it is only useful after QvGet3DCapabilities. Alpha textures appear
// here as the device reported them, while QvCanAlphaTextures may still answer 0 because of the
// hardware class.
void QvDump3DCapabilities()
{
    QvLog("\n********************************");
    QvLog("*** 3d-hardware capabilities ***");
    QvLog("********************************");
    for (const CapsLine& line : kCapsLines) {
        QvLog(QvFormatString(line.format, gCaps.*line.flag));
    }
    for (const DepthLine& line : kDepthLines) {
        // For a mask of 0x600 the 16-bit and 24-bit lines are logged and the other two skipped.
        if ((static_cast<DWORD>(gCaps.nZBufferDepths) & line.depth) != 0) {
            QvLog(line.text);
        }
    }
}

std::int32_t QvIsHardwareDevice() { return gCaps.boHardwareDevice; }
std::int32_t QvCanCullNone() { return gCaps.boCullNone; }
std::int32_t QvCanCullCW() { return gCaps.boCullCW; }
std::int32_t QvCanCullCCW() { return gCaps.boCullCCW; }
std::int32_t QvCanVideoMemoryTextures() { return gCaps.boVideoMemoryTextures; }
std::int32_t QvCanSystemMemoryTextures() { return gCaps.boSystemMemoryTextures; }
std::int32_t QvCanNonLocalVideoTextures() { return gCaps.boNonLocalVideoTextures; }
std::int32_t QvCanClampTextures() { return gCaps.boClampTextures; }
std::int32_t QvCanTextureMap() { return gCaps.boTextureMap; }
std::int32_t QvCanPerspectiveCorrect() { return gCaps.boPerspectiveCorrect; }
std::int32_t QvSquareOnlyTextures() { return gCaps.boSquareOnlyTextures; }
std::int32_t QvCanBilinearFilter() { return gCaps.boBilinearFilter; }
std::int32_t QvCanMipFilter() { return gCaps.boMipFilter; }
std::int32_t QvCanTextureTransparency() { return gCaps.boTextureTransparency; }
std::int32_t QvCanBlendInvSrcAlpha() { return gCaps.boBlendInvSrcAlpha; }
std::int32_t QvCanBlendInvSrcColor() { return gCaps.boBlendInvSrcColor; }
std::int32_t QvCanBlendAdd() { return gCaps.boBlendAdd; }
std::int32_t QvCanBlendCopy() { return gCaps.boBlendCopy; }
std::int32_t QvCanBlendDecal() { return gCaps.boBlendDecal; }
std::int32_t QvCanBlendModulate() { return gCaps.boBlendModulate; }
std::int32_t QvCanBlendModulateMask() { return gCaps.boBlendModulateMask; }
std::int32_t QvCanStipple() { return gCaps.boStipple; }
std::int32_t QvCanFlatAlpha() { return gCaps.boFlatAlpha; }
std::int32_t QvCanFlatAlphaStippled() { return gCaps.boFlatAlphaStippled; }
std::int32_t QvCanGouraudAlpha() { return gCaps.boGouraudAlpha; }
std::int32_t QvCanGouraudAlphaStippled() { return gCaps.boGouraudAlphaStippled; }
std::int32_t QvGetZBufferDepths() { return gCaps.nZBufferDepths; }
std::int32_t QvIsZBufferlessHSR() { return gCaps.boZBufferlessHSR; }
std::int32_t QvCanZCompareAlways() { return gCaps.boZCompareAlways; }
std::int32_t QvCanFogVertex() { return gCaps.boFogVertex; }
std::int32_t QvCanFogTable() { return gCaps.boFogTable; }
std::int32_t QvCanExecuteSystemMemory() { return gCaps.boExecuteSystemMemory; }
std::int32_t QvCanExecuteVideoMemory() { return gCaps.boExecuteVideoMemory; }

std::int32_t QvCanBlendDecalAlpha()
{
    // The blend is of no use without a texture format that carries alpha. ChooseAlphaFormat sets
    // the pointer to null when the device offers none, but during QvInit3D it is non-null before
    // the formats are listed, so the answer is settled only once that step is over.
    return gCaps.boBlendDecalAlpha != 0 && d3d->pAlphaTextureFormat != nullptr ? 1 : 0;
}

std::int32_t QvCanBlendModulateAlpha()
{
    return gCaps.boBlendModulateAlpha != 0 && d3d->pAlphaTextureFormat != nullptr ? 1 : 0;
}

std::int32_t QvCanAlphaTextures()
{
    // The class is looked up on each call and overrides the device's own report; gCaps keeps the
    // raw flag.
    return QvGetHardwareClass() == kNoAlphaTexturesClass ? 0 : gCaps.boAlphaTextures;
}
