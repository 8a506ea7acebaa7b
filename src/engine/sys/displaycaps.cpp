#include "engine/sys/displaycaps.h"

#include "common/engine_services.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/release.h"
#include "host/ddraw/ddcard.h"

#include <algorithm>
#include <bit>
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

constexpr MODE_SLOT kResolutions[NUM_RESOLUTIONS] = {{320, 240}, {512, 384}, {640, 480}, {800, 600}};
constexpr const char* kFound8Bit[NUM_RESOLUTIONS] = {"FOUND 320X240X8 OK", "FOUND 512X384X8 OK",
                                                     "FOUND 640X480X8 OK", "FOUND 800X600X8 OK"};
constexpr const char* kFound16Bit[NUM_RESOLUTIONS] = {"FOUND 320X240X16 OK", "FOUND 512X384X16 OK",
                                                      "FOUND 640X480X16 OK", "FOUND 800X600X16 OK"};

struct MODE_LIST {
    int nCount;
    MODE_SLOT aModes[MAX_MODES];
};

MODE_LIST g8BitModes;
MODE_LIST g16BitModes;
DWORD gauMainSurfaceMemory[MAX_DISPLAY_DEVICES];
DWORD gauTextureMemory[MAX_DISPLAY_DEVICES];
DWORD guDesktopBytes = 0;
int gnNumDisplayDevices = 0;
int gbo3DHardware = 0;
int gboZBufferless = 0;
int gboFirstDeviceAlpha = 0;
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
        if (device.lpGuid != nullptr) {
            device.lpGuid = &device.Guid;
        }
    }
}

DWORD DesktopBytes()
{
    const DWORD bytesPerPixel = kDesktopMode.bitsPerPixel == 16 ? 2 : 1;
    return kDesktopMode.width * kDesktopMode.height * bytesPerPixel;
}

// The smallest power of two not below total + desktop bytes.
DWORD VideoMemoryFigure(DWORD totalPlusDesktopLessOne)
{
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
            if (first.Width >= second.Width && first.Height >= second.Height && !SameMode(first, second)) {
                std::swap(first, second);
                swapped = true;
            }
        }
    }
}

// Returns the number of slots counted (at most four) and whether 320x240 was found exactly.
DWORD FillModeSlots(const MODE_LIST& list, MODE_SLOT* slots, const char* const* found, const char* format,
                    bool* exact320x240)
{
    *exact320x240 = false;
    const int n = list.nCount;
    if (n == 0) {
        return 0;
    }
    bool filled[NUM_RESOLUTIONS] = {};
    for (int i = 0; i < n; ++i) {
        for (int option = 0; option < NUM_RESOLUTIONS; ++option) {
            if (SameMode(list.aModes[i], kResolutions[option])) {
                slots[option] = list.aModes[i];
                filled[option] = true;
                QvLog(found[option]);
            }
        }
    }
    *exact320x240 = filled[0];
    // The 640x480 fallback for a list of one entry would point before its start: it takes that entry.
    const int fallback[NUM_RESOLUTIONS] = {0, n / 2, std::max(n - 2, 0), n - 1};
    for (int option = 0; option < NUM_RESOLUTIONS; ++option) {
        if (!filled[option]) {
            slots[option] = list.aModes[fallback[option]];
        }
    }
    const DWORD count = static_cast<DWORD>(std::min(n, NUM_RESOLUTIONS));
    for (DWORD slot = 0; slot < count; ++slot) {
        QvDebugOutput(QvFormatString(format, static_cast<int>(slot + 1), static_cast<int>(slots[slot].Width),
                                     static_cast<int>(slots[slot].Height)));
    }
    return count;
}

void AppendMode(MODE_LIST& list, const DDSURFACEDESC& mode, const char* full)
{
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
    result = directDraw2->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    GetDisplayModes(&device, directDraw2);
    result = directDraw2->SetCooperativeLevel(window, DDSCL_NORMAL);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    DDSCAPS local = {DDSCAPS_LOCALVIDMEM};
    DDSCAPS textures = {DDSCAPS_TEXTURE};
    DWORD total = 0;
    DWORD free = 0;
    if ((result = directDraw2->GetAvailableVidMem(&local, &total, &free)) != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    gauMainSurfaceMemory[index] = total;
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

}  // namespace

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
        caps->uChosenDevice = caps->uChosenDisplayDevice = static_cast<DWORD>(gnDisplayDevice);
        return TRUE;
    }
    std::memset(caps, 0, sizeof(*caps));
    gnNumDisplayDevices = 0;
    const HRESULT result = DirectDrawEnumerateA(DDEnumCallBack, caps);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    caps->uNumDevices = static_cast<DWORD>(gnNumDisplayDevices);
    if (gnNumDisplayDevices == 0) {
        QvTryBoolFailed("ERROR : No Display Caps Found", __LINE__, kSource);
    }
    for (int index = 0; index < gnNumDisplayDevices; ++index) {
        ExamineDevice(caps, index, window);
    }
    caps->uChosenDevice = caps->uChosenDisplayDevice = static_cast<DWORD>(gnDisplayDevice);
    QvLog(QvFormatString("uNumDevices : %d", static_cast<int>(caps->uNumDevices)));
    QvLog(QvFormatString("Best device : %d", gnDisplayDevice));
    QvDebugOutput(QvFormatString("Best device : #%d", gnDisplayDevice));
    QvDebugOutput("Done GetDisplayCapabilities()");
    CopyCaps(&gCachedCaps, *caps);
    gboCacheValid = true;
    return TRUE;
}

BOOL DDEnumCallBack(GUID* driverGuid, LPSTR description, LPSTR name, LPVOID context)
{
    auto* caps = static_cast<DISPLAYCAPS*>(context);
    if (gnNumDisplayDevices >= MAX_DISPLAY_DEVICES) {
        QvTryBoolFailed(QvFormatString("Found more than %d display devices!", MAX_DISPLAY_DEVICES), __LINE__, kSource);
        return FALSE;
    }
    QvDebugOutput(QvFormatString("DDEnumCallBack : Found video hardware #%i : %s, %s", gnNumDisplayDevices,
                                 description, name));
    DEVICECAPS& device = caps->aDevices[gnNumDisplayDevices];
    if (driverGuid != nullptr) {
        device.Guid = *driverGuid;
        device.lpGuid = &device.Guid;
    } else {
        device.lpGuid = nullptr;
    }
    ++gnNumDisplayDevices;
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
    const DWORD sum = driverCaps.dwVidMemTotal + guDesktopBytes - 1;
    device->uVideoMemory = VideoMemoryFigure(sum);
    QvDebugOutput(QvFormatString("dwvidmem = %d *** VRAM = %d bytes (%dMb)", static_cast<int>(sum),
                                 static_cast<int>(device->uVideoMemory), static_cast<int>(device->uVideoMemory >> 20)));

    g8BitModes.nCount = 0;
    g16BitModes.nCount = 0;
    result = directDraw->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, nullptr, EnumModesCallback);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    SortModes(g8BitModes);
    SortModes(g16BitModes);
    bool exact320x240 = false;
    device->uNum8BitModes = FillModeSlots(g8BitModes, device->a8BitModes, kFound8Bit, "8 Bit, mode %d : %dx%d",
                                          &exact320x240);
    device->uNum16BitModes = FillModeSlots(g16BitModes, device->a16BitModes, kFound16Bit,
                                           "16 Bit, mode %d : %dx%d", &exact320x240);
    if (!exact320x240) {
        gbo320x24016Bit = 0;
    }
    QvDebugOutput(QvFormatString("Found %d 8 bit mode(s)", static_cast<int>(device->uNum8BitModes)));
    QvDebugOutput(QvFormatString("Found %d 16 bit mode(s)", static_cast<int>(device->uNum16BitModes)));
    return TRUE;
}

HRESULT EnumModesCallback(DDSURFACEDESC* mode, LPVOID context)
{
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

int QvHas3DHardware()
{
    return gbo3DHardware;
}

int QvGetNumDisplayDevices()
{
    return gnNumDisplayDevices;
}

DWORD QvGetDeviceVRAM(int device)
{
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
    if (QvGetDeviceVRAM(gnDisplayDevice) < kMinimumVideoMemory || gnHardwareClass < 0 ||
        gnHardwareClass > kHighestHardwareClass || option < 0 || option >= NUM_RESOLUTIONS) {
        return FALSE;
    }
    const bool v = QvGetDeviceVRAM(gnDisplayDevice) > kLargeVideoMemory;
    const bool l = QvGetLowTextureDetail() != 0;
    const bool allowed[][NUM_RESOLUTIONS] = {
        {true, true, true, v},      // the full range
        {true, v || l, v || l, v},  // class 1
        {l, false, false, false},   // class 2
        {l, l, false, false},       // classes 3 and 4, and 5 on a z-bufferless first device
        {true, true, l, false},     // class 5 on a first device without alpha textures
        {true, false, false, false} // class 6
    };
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
