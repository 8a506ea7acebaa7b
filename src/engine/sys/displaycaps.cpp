/*
 * Surveys the DirectDraw display devices and judges which resolutions the chosen one may use.
 * GetDisplayCapabilities first lets one callback list the devices, then opens each in turn to read
 * its display modes, Direct3D features and video memory. The mode callback writes into lists
 * shared at file scope, which are sorted and reduced to four slots per depth before the next
 * device reuses them. The finished record is cached, together with flags gathered across devices,
 * until QvForgetDisplayCapabilities drops it. The resolution checks at the end read this state, so
 * the survey must have run and the device and hardware class must be set before they are asked.
 */
#include "engine/sys/displaycaps.h"

#include "engine/3d/3dcap.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/release.h"
#include "host/ddraw/ddcard.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/displaycaps";

constexpr int kHighestHardwareClass = 7;
constexpr int kSoftwareHardwareClass = 6;
constexpr DWORD kMinimumVideoMemory = 1048576;
constexpr DWORD kLargeVideoMemory = 5242880;
constexpr DWORD kMinWidth = 320;
constexpr DWORD kMaxWidth = 800;
constexpr DWORD kMinHeight = 240;
constexpr DWORD kMaxHeight = 600;
constexpr DWORD kGreenMask555 = 0x3E0;
constexpr DWORD kGreenMask565 = 0x7E0;
constexpr std::int64_t kAlphaMargin = 204800;
constexpr std::int64_t kNoAlphaMargin = 868352;
constexpr std::int64_t k8BitTextureEstimate = 1994752;
constexpr std::int64_t k16BitTextureEstimate = 3989504;
constexpr std::int64_t kDisplaySurfaceBytesPerPixel = 6;

// The index into this table is the resolution option used everywhere else, so the two message
// tables and the mode slots must keep the same order.
constexpr MODE_SLOT kResolutions[NUM_RESOLUTIONS] = {{320, 240}, {512, 384}, {640, 480}, {800, 600}};
constexpr const char* kFound8Bit[NUM_RESOLUTIONS] = {"FOUND 320X240X8 OK", "FOUND 512X384X8 OK",
                                                     "FOUND 640X480X8 OK", "FOUND 800X600X8 OK"};
constexpr const char* kFound16Bit[NUM_RESOLUTIONS] = {"FOUND 320X240X16 OK", "FOUND 512X384X16 OK",
                                                      "FOUND 640X480X16 OK", "FOUND 800X600X16 OK"};

// The z-buffer depths a device is rated by, the smallest first.
struct ZBufferDepth {
    DWORD flag;
    DWORD bits;
    const char* text;
};
// The order matters: RateTextureHardware stops at the first depth a device supports, so one with
// 16 and 24 bits is recorded as 16.
constexpr ZBufferDepth kZBufferDepths[] = {
    {DDBD_16, 16, "16 bit z-buffer"}, {DDBD_24, 24, "24 bit z-buffer"}, {DDBD_32, 32, "32 bit z-buffer"}};

struct MODE_LIST {
    int nCount;
    MODE_SLOT aModes[MAX_MODES];
};

// Scratch lists for the device under examination. EnumModesCallback appends to them and
// GetDisplayModes empties them before each enumeration.
MODE_LIST g8BitModes;
MODE_LIST g16BitModes;
DWORD gauMainSurfaceMemory[MAX_DISPLAY_DEVICES];
DWORD gauTextureMemory[MAX_DISPLAY_DEVICES];
// Measured only when the device without a GUID is examined; the figure then also serves the
// devices after it.
DWORD guDesktopBytes = 0;
int gnNumDisplayDevices = 0;
int gbo3DHardware = 0;
int gboZBufferless = 0;
int gboFirstDeviceAlpha = 0;
// Set by the first device that can texture, so that this device alone decides gboFirstDeviceAlpha.
bool gboSeenTextureHardware = false;
// Starts 1 and is cleared as soon as one examined device has no exact 320x240 mode in 16 bits.
int gbo320x24016Bit = 1;
DISPLAYCAPS gCachedCaps;
bool gboCacheValid = false;
int gnHardwareClass = 0;
int gnDisplayDevice = 0;

// A record's GUID pointer points into the record itself, so a copy points into the copy.
void CopyCaps(DISPLAYCAPS* to, const DISPLAYCAPS& from)
{
    *to = from;
    for (DEVICECAPS& device : to->aDevices) {
        // A null pointer has to stay null, because DirectDrawCreate takes it to mean the active
        // display driver.
        if (device.lpGuid != nullptr) {
            device.lpGuid = &device.Guid;
        }
    }
}

DWORD DesktopBytes()
{
    // Any desktop depth other than 16 bits is counted as one byte per pixel.
    const DWORD bytesPerPixel = kDesktopMode.bitsPerPixel == 16 ? 2 : 1;
    return kDesktopMode.width * kDesktopMode.height * bytesPerPixel;
}

// The smallest power of two not below total + desktop bytes.
DWORD VideoMemoryFigure(DWORD totalPlusDesktopLessOne)
{
    // Taking one off the sum beforehand keeps an exact power of two unchanged: 4194303 has the
    // highest bit 2097152, which doubles to 4194304, while 4194304 would give 8388608. An argument
    // of 0 gives 1, and from 0x80000000 up the result stays there because doubling would overflow
    // to 0.
    const DWORD highest = std::bit_floor(totalPlusDesktopLessOne);
    return highest >= 0x80000000u ? 0x80000000u : std::max<DWORD>(highest * 2, 1);
}

bool SameMode(const MODE_SLOT& a, const MODE_SLOT& b)
{
    return a.Width == b.Width && a.Height == b.Height;
}

// Adjacent pairs are swapped while the first is at least as large on both axes and differs;
// a pair where one is wider and the other taller keeps its order.
void SortModes(MODE_LIST& list)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < list.nCount; ++i) {
            MODE_SLOT& first = list.aModes[i];
            MODE_SLOT& second = list.aModes[i + 1];
            // Equal modes must not be swapped. The enumeration by refresh rate can deliver the
            // same size several times, and swapping such a pair would set the flag in every pass
            // and never end the loop.
            if (first.Width >= second.Width && first.Height >= second.Height && !SameMode(first, second)) {
                std::swap(first, second);
                swapped = true;
            }
        }
    }
}

void AppendMode(MODE_LIST& list, const DDSURFACEDESC& mode, const char* full)
{
    // A full list drops the mode and logs it, but the enumeration goes on, so the other depth can
    // still collect its modes.
    if (list.nCount >= MAX_MODES) {
        QvTryBoolFailed(full, __LINE__, kSource);
        return;
    }
    list.aModes[list.nCount++] = {mode.dwWidth, mode.dwHeight};
}

void RecordColourLayout(const DDPIXELFORMAT& format)
{
    if (d2d == nullptr) {
        return;
    }
    // The green mask alone tells the layouts apart: 0x3E0 has five bits set and 0x7E0 has six.
    // Another mask leaves the record as it was, and with several 16-bit modes the last recognised
    // one counts.
    if (format.dwGBitMask == kGreenMask555) {
        d2d->RedBits = 5;
        d2d->GreenBits = 5;
        d2d->BlueBits = 5;
    } else if (format.dwGBitMask == kGreenMask565) {
        d2d->RedBits = 5;
        d2d->GreenBits = 6;
        d2d->BlueBits = 5;
    }
}

// Opens one listed device, collects its data and releases it again. If the device can't be opened,
// or has no IDirectDraw2, its entry keeps only the GUID and the zeros from the caller's memset.
// Later failures are logged and the remaining queries still run.
void ExamineDevice(DISPLAYCAPS* caps, int index, HWND window)
{
    DEVICECAPS& device = caps->aDevices[index];
    QvDebugOutput("---------------------------------------------------");
    QvDebugOutput(QvFormatString("...GETTING CAPS FOR DISPLAY DEVICE #%d", index));
    IDirectDraw* directDraw = nullptr;
    IDirectDraw2* directDraw2 = nullptr;
    HRESULT result = DirectDrawCreate(device.lpGuid, &directDraw, nullptr);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
        return;
    }
    result = directDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&directDraw2));
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
        QvReleaseLogged(directDraw, "lpDD");
        return;
    }
    // The mode enumeration depends on the cooperative level: DDSCL_ALLOWMODEX makes DirectDraw
    // report Mode X modes as well.
    result = directDraw2->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    GetDisplayModes(&device, directDraw2);
    // Exclusive mode is held only while the modes are listed; the Direct3D and memory queries run
    // at the normal level.
    result = directDraw2->SetCooperativeLevel(window, DDSCL_NORMAL);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    Get3dCapabilities(&device, directDraw2);
    DDSCAPS local = {DDSCAPS_LOCALVIDMEM};
    DDSCAPS textures = {DDSCAPS_TEXTURE};
    DWORD total = 0;
    DWORD free = 0;
    if ((result = directDraw2->GetAvailableVidMem(&local, &total, &free)) != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    gauMainSurfaceMemory[index] = total;
    // Cleared so that a failed second query records 0 rather than the main-surface figure.
    total = 0;
    if ((result = directDraw2->GetAvailableVidMem(&textures, &total, &free)) != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    gauTextureMemory[index] = total;
    QvLog(" ");
    QvLog(QvFormatString("MEM CHECK FOR DEVICE %d", index));
    QvLog(QvFormatString("Memory available for main surfaces = %d K", static_cast<int>(gauMainSurfaceMemory[index] >> 10)));
    QvLog(QvFormatString("Memory available for textures = %d K", static_cast<int>(gauTextureMemory[index] >> 10)));
    QvLog(" ");
    QvReleaseLogged(directDraw2, "lpDD2");
    QvReleaseLogged(directDraw, "lpDD");
}

// Rates a Direct3D device that can point-sample textures: a point for texture mapping and one for
// each of video-memory textures, bilinear filtering, mip-mapping, system-memory textures and a
// z-buffer. Flags are only ever set, so a later device of the driver never clears them.
DWORD RateTextureHardware(DEVICECAPS& device, const D3DDEVICEDESC& hardware)
{
    const D3DPRIMCAPS& triangles = hardware.dpcTriCaps;
    QvDebugOutput("CARD HAS POINT-SAMPLE TEXTURE MAPPING");
    device.boTextureMapping = TRUE;
    gbo3DHardware = 1;
    // Such a card removes hidden surfaces without a z-buffer. The flag is shared by all devices,
    // and QvTextureMemoryFits then weighs the texture figure alone.
    if ((triangles.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR) != 0) {
        QvLog("FOUND A TILE RENDERER in enum");
        gboZBufferless = 1;
    }
    // The latch is set before alpha is tested, so a first device without alpha textures keeps the
    // flag at 0 even if a later one has them.
    if (!gboSeenTextureHardware) {
        gboSeenTextureHardware = true;
        if ((triangles.dwTextureCaps & D3DPTEXTURECAPS_ALPHA) != 0) {
            gboFirstDeviceAlpha = 1;
        }
    }
    // Video-memory textures are credited without a test, so each device rated here gets at least 2
    // points; one with all features gets 6.
    DWORD rating = 1;
    QvDebugOutput("Can do textures in video memory");
    device.boTexturesInVideo = TRUE;
    ++rating;
    if ((triangles.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR) != 0) {
        QvDebugOutput("CARD HAS BI-LINEAR FILTERING. Smokin'!");
        device.boBilinear = TRUE;
        ++rating;
    }
    // Mip-mapping counts only towards the rating; no field of the device records it.
    if ((triangles.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEARMIPLINEAR) != 0) {
        QvDebugOutput("CARD HAS MIP-MAPPING");
        ++rating;
    }
    if ((hardware.dwDevCaps & D3DDEVCAPS_TEXTURESYSTEMMEMORY) != 0) {
        QvDebugOutput("Can do textures in system memory");
        device.boTexturesInSystem = TRUE;
        ++rating;
    }
    for (const ZBufferDepth& depth : kZBufferDepths) {
        if ((hardware.dwDeviceZBufferBitDepth & depth.flag) != 0) {
            QvDebugOutput(depth.text);
            device.boZBuffer = TRUE;
            device.uZBufferDepth = depth.bits;
            return rating + 1;
        }
    }
    // A missing z-buffer is logged and costs the point, but the device keeps its other points and
    // flags.
    QvTryBoolFailed("Boh? This 3d-card has no z-buffer.", __LINE__, kSource);
    return rating;
}

std::int64_t LoggedKilobytes(std::int64_t bytes)
{
    // The shift rounds down where a division by 1024 rounds towards zero. This shows once a margin
    // exceeds the memory and the total turns negative: -1 gives -1, not 0.
    return bytes >> 10;
}

void LogVramSizes(const char* kind, std::int64_t displayNeed, std::int64_t textureNeed, std::int64_t total)
{
    QvLog(kind);
    QvLog(QvFormatString("DisplayVRAMNeeded = %dK", static_cast<int>(LoggedKilobytes(displayNeed))));
    QvLog(QvFormatString("TextureVRAMNeeded = %dK", static_cast<int>(textureNeed / 1024)));
    QvLog(QvFormatString("TotalVRAMAvailable = %dK", static_cast<int>(LoggedKilobytes(total))));
}

}  // namespace

// Fills one slot per resolution option in two passes: exact sizes first, then a mode picked by its
// position in the list for each option still open. The list must therefore be sorted from small to
// large. An empty list returns 0 and leaves the slots untouched.
DWORD QvFillModeSlots(const MODE_SLOT* modes, int count, MODE_SLOT* slots, int depth, bool* exact320x240)
{
    *exact320x240 = false;
    if (count <= 0) {
        return 0;
    }
    const char* const* found = depth == 16 ? kFound16Bit : kFound8Bit;
    bool filled[NUM_RESOLUTIONS] = {};
    for (int i = 0; i < count; ++i) {
        for (int option = 0; option < NUM_RESOLUTIONS; ++option) {
            // A size listed more than once just writes the same slot again and repeats the log
            // line.
            if (SameMode(modes[i], kResolutions[option])) {
                slots[option] = modes[i];
                filled[option] = true;
                QvLog(found[option]);
            }
        }
    }
    *exact320x240 = filled[0];
    // The 640x480 fallback of a list of one would point before its start: it takes that entry.
    const int fallback[NUM_RESOLUTIONS] = {0, count / 2, std::max(count - 2, 0), count - 1};
    // With six modes the open options take entries 0, 3, 4 and 5; with three they take 0, 1, 1 and
    // 2. A slot can thus hold a size other than its option's, and two slots can hold the same one.
    for (int option = 0; option < NUM_RESOLUTIONS; ++option) {
        if (!filled[option]) {
            slots[option] = modes[fallback[option]];
        }
    }
    // The return value is capped at the four slots. It can be smaller than the number filled: a
    // single mode fills all four slots but returns 1.
    const DWORD counted = static_cast<DWORD>(std::min(count, NUM_RESOLUTIONS));
    for (DWORD slot = 0; slot < counted; ++slot) {
        QvDebugOutput(QvFormatString(depth == 16 ? "16 Bit, mode %d : %dx%d" : "8 Bit, mode %d : %dx%d",
                                     static_cast<int>(slot + 1), static_cast<int>(slots[slot].Width),
                                     static_cast<int>(slots[slot].Height)));
    }
    return counted;
}

// The first call does the full survey and later calls copy the cached result. TRUE means that the
// record was filled, not that a device was found, which uNumDevices tells.
BOOL GetDisplayCapabilities(DISPLAYCAPS* caps, HWND window)
{
    if (caps == nullptr) {
        QvTryBoolFailed("GetDisplayCapabilities() : NULL DISPLAYCAPS Pointer", __LINE__, kSource);
        return FALSE;
    }
    if (window == nullptr) {
        QvTryBoolFailed("GetDisplayCapabilities() : NULL window handle", __LINE__, kSource);
    }
    if (gboCacheValid) {
        CopyCaps(caps, gCachedCaps);
        // The device may have been changed since the record was cached, so the choice is taken
        // afresh from gnDisplayDevice.
        caps->uChosenDevice = caps->uChosenDisplayDevice = static_cast<DWORD>(gnDisplayDevice);
        return TRUE;
    }
    // DDEnumCallBack uses uNumDevices as its next free index, and the rating code only sets flags,
    // so both rely on a zeroed record.
    std::memset(caps, 0, sizeof(*caps));
    const HRESULT result = DirectDrawEnumerateA(DDEnumCallBack, caps);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    gnNumDisplayDevices = static_cast<int>(caps->uNumDevices);
    if (gnNumDisplayDevices == 0) {
        QvTryBoolFailed("ERROR : No Display Caps Found", __LINE__, kSource);
    }
    // Devices are opened only after the enumeration has returned, so the callback does no more
    // than fill the list.
    for (int index = 0; index < gnNumDisplayDevices; ++index) {
        ExamineDevice(caps, index, window);
    }
    caps->uChosenDevice = caps->uChosenDisplayDevice = static_cast<DWORD>(gnDisplayDevice);
    QvLog(QvFormatString("uNumDevices : %d", static_cast<int>(caps->uNumDevices)));
    QvLog(QvFormatString("Best device : %d", gnDisplayDevice));
    QvDebugOutput(QvFormatString("Best device : #%d", gnDisplayDevice));
    QvDebugOutput("Done GetDisplayCapabilities()");
    // CopyCaps is needed here too: a plain assignment would leave the cache with GUID pointers
    // into the caller's record.
    CopyCaps(&gCachedCaps, *caps);
    gboCacheValid = true;
    return TRUE;
}

// Makes the next GetDisplayCapabilities survey the hardware again. The flags must go back to their
// starting values because a survey moves each of them in one direction only. The chosen device,
// the hardware class and the memory figures are kept.
void QvForgetDisplayCapabilities()
{
    gboCacheValid = false;
    gbo3DHardware = 0;
    gboZBufferless = 0;
    gboFirstDeviceAlpha = 0;
    gboSeenTextureHardware = false;
    gbo320x24016Bit = 1;
}

BOOL DDEnumCallBack(GUID* driverGuid, LPSTR description, LPSTR name, LPVOID context)
{
    auto* caps = static_cast<DISPLAYCAPS*>(context);
    if (caps->uNumDevices >= MAX_DISPLAY_DEVICES) {
        QvTryBoolFailed(QvFormatString("Found more than %d display devices!", MAX_DISPLAY_DEVICES), __LINE__, kSource);
        // FALSE ends the enumeration, so the devices found so far stay valid and the array is not
        // overrun.
        return FALSE;
    }
    QvDebugOutput(QvFormatString("DDEnumCallBack : Found video hardware #%i : %s, %s",
                                 static_cast<int>(caps->uNumDevices), description, name));
    DEVICECAPS& device = caps->aDevices[caps->uNumDevices];
    // The GUID is copied into the record because the pointer is only lent for the callback. The
    // primary display driver comes with a null GUID.
    if (driverGuid != nullptr) {
        device.Guid = *driverGuid;
        device.lpGuid = &device.Guid;
    } else {
        device.lpGuid = nullptr;
    }
    ++caps->uNumDevices;
    return TRUE;
}

BOOL GetDisplayModes(DEVICECAPS* device, IDirectDraw2* directDraw)
{
    if (device->lpGuid == nullptr) {
        guDesktopBytes = DesktopBytes();
    }
    DDCAPS driverCaps{};
    driverCaps.dwSize = sizeof(driverCaps);
    HRESULT result = directDraw->GetCaps(&driverCaps, nullptr);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    // The reported total leaves out what the desktop occupies, so that is added back before
    // rounding. With 2621440 bytes reported and a 1024x768 desktop in 16 bits (1572864 bytes), the
    // sum less one is 4194303 and the figure becomes 4194304.
    const DWORD sum = driverCaps.dwVidMemTotal + guDesktopBytes - 1;
    device->uVideoMemory = VideoMemoryFigure(sum);
    QvDebugOutput(QvFormatString("dwvidmem = %d *** VRAM = %d bytes (%dMb)", static_cast<int>(sum),
                                 static_cast<int>(device->uVideoMemory), static_cast<int>(device->uVideoMemory >> 20)));

    // Without this the modes of the device examined before would be mixed with those of this one.
    g8BitModes.nCount = 0;
    g16BitModes.nCount = 0;
    // No context is passed, since the callback writes straight to the two shared lists.
    result = directDraw->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, nullptr, EnumModesCallback);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    // Sorting has to come before QvFillModeSlots, whose fallbacks choose by position.
    SortModes(g8BitModes);
    SortModes(g16BitModes);
    bool exact320x240 = false;
    device->uNum8BitModes = QvFillModeSlots(g8BitModes.aModes, g8BitModes.nCount, device->a8BitModes, 8, &exact320x240);
    device->uNum16BitModes =
        QvFillModeSlots(g16BitModes.aModes, g16BitModes.nCount, device->a16BitModes, 16, &exact320x240);
    // Both calls write exact320x240 and the 16-bit one comes last, so its answer is the one
    // tested. A device without any 16-bit mode also clears the flag.
    if (!exact320x240) {
        gbo320x24016Bit = 0;
    }
    QvDebugOutput(QvFormatString("Found %d 8 bit mode(s)", static_cast<int>(device->uNum8BitModes)));
    QvDebugOutput(QvFormatString("Found %d 16 bit mode(s)", static_cast<int>(device->uNum16BitModes)));
    return TRUE;
}

HRESULT EnumModesCallback(DDSURFACEDESC* mode, LPVOID context)
{
    // The limits are inclusive and apply to each axis, so 320x200 is skipped for its height.
    // Returning DDENUMRET_OK for a skipped mode keeps the enumeration going.
    if (mode->dwWidth < kMinWidth || mode->dwWidth > kMaxWidth || mode->dwHeight < kMinHeight ||
        mode->dwHeight > kMaxHeight) {
        return DDENUMRET_OK;
    }
    switch (mode->ddpfPixelFormat.dwRGBBitCount) {
    case 8:
        AppendMode(g8BitModes, *mode, "Found more than 'MAX_MODES' 8 bit modes");
        break;
    case 16:
        AppendMode(g16BitModes, *mode, "Found more than 'MAX_MODES' 16 bit modes");
        RecordColourLayout(mode->ddpfPixelFormat);
        break;
    default:
        break;
    }
    return DDENUMRET_OK;
}

// Passes the device entry as context to the callback, which rates each Direct3D driver found.
// Without an IDirect3D interface the entry is left with no rating and no 3D flags.
void Get3dCapabilities(DEVICECAPS* device, IDirectDraw2* directDraw)
{
    QvDebugOutput("3d device driver found, getting 3d Capabilities...");
    IDirect3D* direct3D = nullptr;
    HRESULT result = directDraw->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&direct3D));
    if (result != DD_OK) {
        QvTryD3DFailed(result, __LINE__, kSource);
        return;
    }
    result = direct3D->EnumDevices(Enum3DDevicesCallback, device);
    if (result != D3D_OK) {
        QvTryD3DFailed(result, __LINE__, kSource);
    }
    QvReleaseLogged(direct3D, "lpD3D");
}

HRESULT Enum3DDevicesCallback(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                              D3DDEVICEDESC* emulation, LPVOID context)
{
    auto* device = static_cast<DEVICECAPS*>(context);
    QvDebugOutput(QvFormatString("Enum 3D-Devices : %s, %s", description, name));
    DWORD rating = 0;
    // A software driver is told by its hardware description having no valid fields; it gets 0
    // points.
    if (hardware == nullptr || hardware->dwFlags == 0) {
        QvDebugOutput("SOFTWARE 3D DRIVER, NOT BOTHERING TO GET CAPS");
    } else {
        QvDebugOutput("3D HARDWARE DRIVER... Calculating rating");
        // Point sampling is the minimum demanded: without it a card gets 0 points and doesn't set
        // gbo3DHardware.
        if ((hardware->dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_NEAREST) == 0) {
            QvDebugOutput("Video-device reports that it has 3d hardware, but it cannot do texture mapping. Aborting "
                          "further tests!");
        } else {
            rating = RateTextureHardware(*device, *hardware);
        }
    }
    // The rating is that of the driver just seen and replaces an earlier one, whereas the feature
    // flags add up over the drivers.
    device->uRating = rating;
    QvDebugOutput(QvFormatString("Device Rating : %d points", static_cast<int>(rating)));
    return D3DENUMRET_OK;
}

int QvHas3DHardware()
{
    return gbo3DHardware;
}

int QvTileRendererFound()
{
    return gboZBufferless;
}

int QvFirstHardwareDeviceHasAlphaTextures()
{
    return gboFirstDeviceAlpha;
}

int QvGetNumDisplayDevices()
{
    return gnNumDisplayDevices;
}

DWORD QvGetDeviceVRAM(int device)
{
    // QvSetDisplayDevice stores any number, so the range is checked here. A bad index yields 0
    // bytes, which makes QvIsResolutionAllowed refuse every option.
    return device >= 0 && device < MAX_DISPLAY_DEVICES ? gauMainSurfaceMemory[device] : 0;
}

DWORD QvGetDeviceTextureVRAM(int device)
{
    return device >= 0 && device < MAX_DISPLAY_DEVICES ? gauTextureMemory[device] : 0;
}

int QvGetHardwareClass()
{
    return gnHardwareClass;
}

void QvSetHardwareClass(int hardwareClass)
{
    // Class 7 is kept and 8 or more becomes 6. Negative values are stored as they are, and
    // QvIsResolutionAllowed turns them down.
    gnHardwareClass = hardwareClass > kHighestHardwareClass ? kSoftwareHardwareClass : hardwareClass;
}

void QvSetDisplayDevice(int device)
{
    gnDisplayDevice = device;
}

int QvGetDisplayDevice()
{
    return gnDisplayDevice;
}

int QvHas320x24016Bit()
{
    return gbo320x24016Bit;
}

BOOL QvIsResolutionAllowed(int option)
{
    // These tests also protect the table lookup below, which indexes by option without a check of
    // its own.
    if (QvGetDeviceVRAM(gnDisplayDevice) < kMinimumVideoMemory || gnHardwareClass < 0 ||
        gnHardwareClass > kHighestHardwareClass || option < 0 || option >= NUM_RESOLUTIONS) {
        return FALSE;
    }
    // The comparison is strict, so exactly 5242880 bytes does not open 800x600.
    const bool v = QvGetDeviceVRAM(gnDisplayDevice) > kLargeVideoMemory;
    const bool l = QvGetLowTextureDetail() != 0;
    // Rows are picked by hardware class and columns by option. Class 1 with 4 MB and low texture
    // detail has v false and l true, which allows everything up to 640x480 but not 800x600.
    const bool allowed[][NUM_RESOLUTIONS] = {
        {true, true, true, v},      // the full range
        {true, v || l, v || l, v},  // class 1
        {l, false, false, false},   // class 2
        {l, l, false, false},       // classes 3 and 4, and 5 on a z-bufferless first device
        {true, true, l, false},     // class 5 on a first device without alpha textures
        {true, false, false, false} // class 6
    };
    // Row 0 remains for classes 0 and 7, and for class 5 when neither special case below applies.
    int row = 0;
    switch (gnHardwareClass) {
    case 1:
        row = 1;
        break;
    case 2:
        row = 2;
        break;
    case 3:
    case 4:
        row = 3;
        break;
    case 5:
        // Both special cases hold for device 0 only. The z-bufferless test comes first, so its
        // stricter row wins when alpha textures are missing too.
        if (gboZBufferless && gnDisplayDevice == 0) {
            row = 3;
        } else if (!gboFirstDeviceAlpha && gnDisplayDevice == 0) {
            row = 4;
        }
        break;
    case 6:
        row = 5;
        break;
    default:
        break;
    }
    return allowed[row][option] ? TRUE : FALSE;
}

// Works from the given facts alone and changes no state, apart from writing to the log. It
// compares the need of the display surfaces and of the textures with the memory, either separately
// or as one sum.
BOOL QvTextureMemoryFits(const QV_VRAM_FACTS& facts, int option)
{
    // Class 0 skips the estimates: only 800x600 has a condition, more than 5242880 bytes of main
    // memory.
    if (facts.nHardwareClass == 0) {
        return option != NUM_RESOLUTIONS - 1 || facts.uMainMemory > kLargeVideoMemory ? TRUE : FALSE;
    }
    const std::int64_t margin = facts.boAlphaTextures ? kAlphaMargin : kNoAlphaMargin;
    // Signed 64-bit arithmetic lets a margin larger than the memory give a negative total, which
    // then fails the comparisons; in DWORD it would wrap to a huge amount.
    std::int64_t total = std::int64_t{facts.uMainMemory} + facts.uDesktopBytes - margin;
    const std::int64_t textureSpace = std::int64_t{facts.uTextureMemory} + facts.uDesktopBytes - margin;
    // For 640x480 this gives 1843200 bytes, for 800x600 it gives 2880000.
    const std::int64_t displayNeed = std::int64_t{facts.Mode.Width} * facts.Mode.Height * kDisplaySurfaceBytesPerPixel;
    // The smaller estimate needs palettised textures, a card that isn't z-bufferless and a class
    // other than 1, 3 and 4.
    const bool eightBitEstimate = facts.boPalettisedTextures && !facts.boZBufferless && facts.nHardwareClass != 1 &&
                                  facts.nHardwareClass != 3 && facts.nHardwareClass != 4;
    const std::int64_t estimate = eightBitEstimate ? k8BitTextureEstimate : k16BitTextureEstimate;
    QvLog(eightBitEstimate ? "USING 8 BIT TEXTURE ESTIMATES !!!!!!!!!!!!!!"
                           : "USING 16 BIT TEXTURE ESTIMATES !!!!!!!!!!!!!!");
    // Desktop bytes and margin are the same on both sides, so this really compares main with
    // texture memory. If they differ, each need must fit its own share.
    const bool split = total != textureSpace && !facts.boZBufferless;
    if (facts.boZBufferless) {
        total = textureSpace;
    }
    if (facts.nHardwareClass == kSoftwareHardwareClass) {
        return TRUE;
    }
    const std::int64_t textureNeed = facts.boLowTextureDetail ? estimate / 2 : estimate;
    if (split) {
        // The display share is main less texture memory. With 4194304 and 2097152 bytes it is
        // 2097152, enough for the 1843200 of 640x480 but not for the 2880000 of 800x600.
        if (displayNeed > total - textureSpace || textureNeed > textureSpace) {
            QvLog(facts.boLowTextureDetail ? "(1)STILL RETURNING FALSE - SHOULDN'T HAPPEN"
                                           : "(2)STILL RETURNING FALSE - SHOULDN'T HAPPEN");
            return FALSE;
        }
        LogVramSizes(facts.boLowTextureDetail ? "SPLIT VRAM - COMPRESSED" : "SPLIT VRAM - NON COMPRESSED", displayNeed,
                     textureNeed, total);
        if (!facts.boLowTextureDetail) {
            QvLog(QvFormatString("TextureVRAMAvailable = %dK", static_cast<int>(LoggedKilobytes(textureSpace))));
        }
        return TRUE;
    }
    LogVramSizes(facts.boLowTextureDetail ? "NON SPLIT VRAM - COMPRESSED" : "NON SPLIT VRAM - NON COMPRESSED",
                 displayNeed, textureNeed, total);
    // With 4194304 bytes in both figures, a desktop of 1572864 and the alpha margin, the total is
    // 5562368. At 640x480 the 16-bit estimate needs 5832704 and fails; low texture detail halves
    // the texture part, and 3837952 fits.
    if (displayNeed + textureNeed > total) {
        QvLog(facts.boLowTextureDetail ? "(3)STILL RETURNING FALSE - SHOULDN'T HAPPEN"
                                       : "(4)STILL RETURNING FALSE - SHOULDN'T HAPPEN");
        return FALSE;
    }
    return TRUE;
}

// Gathers the facts about the chosen device from the survey and the 3D code, then leaves the
// decision to QvTextureMemoryFits.
BOOL QvEnoughTextureMemory(int option)
{
    // An option outside the four has no mode slot to weigh.
    if (option < 0 || option >= NUM_RESOLUTIONS) {
        return FALSE;
    }
    QV_VRAM_FACTS facts{};
    facts.nHardwareClass = gnHardwareClass;
    facts.uMainMemory = QvGetDeviceVRAM(gnDisplayDevice);
    facts.uTextureMemory = QvGetDeviceTextureVRAM(gnDisplayDevice);
    facts.uDesktopBytes = guDesktopBytes;
    // Without a cached survey the mode stays 0x0, so the display need counts as 0 and only the
    // textures are weighed.
    if (gboCacheValid && gnDisplayDevice >= 0 && gnDisplayDevice < MAX_DISPLAY_DEVICES) {
        // The slot gives the size of the mode the card really offers, which can differ from the
        // option's nominal size.
        facts.Mode = gCachedCaps.aDevices[gnDisplayDevice].a16BitModes[option];
    }
    facts.boAlphaTextures = QvCanAlphaTextures() != 0;
    facts.boPalettisedTextures = QvHasPalettisedTextureFormat() != 0;
    facts.boZBufferless = gboZBufferless != 0;
    facts.boLowTextureDetail = QvGetLowTextureDetail() != 0;
    return QvTextureMemoryFits(facts, option);
}
