/*
 * Sets up, shows and tears down the game's window and its DirectDraw display, in full screen or in
 * a window. InitGameWindow comes first, because the later steps read the window's handle through
 * GameWindow. QvInitialiseDisplay then picks a device, a depth and a mode, makes the DirectDraw
 * and Direct3D interfaces and the surfaces in that order, and fills gDisplay, which d2d points to
 * from then on. Frames go out through QvPresentFrame, by a flip in full screen and by a copy in a
 * window. Tear-down runs through the clean-up list, where the index of the display's own entry
 * marks how far a screen change unwinds.
 */
#include "engine/sys/display.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/animtex.h"
#include "engine/3d/mats.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/image.h"
#include "engine/sys/pal.h"
#include "engine/sys/release.h"
#include "host/win32/clock.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/display";
// On this hardware class QvInitialiseDisplay replaces the caller's flags with a plain 8-bit
// request.
constexpr int kSoftwareClass = 6;
constexpr int kNoTextureReloadClass = 2;

// The address of the caller's variable, not a copy of the handle. That variable must outlive the
// window, since WindowDestructor writes null through it.
HWND* gpWindowHandle = nullptr;
// The class the window was made of, given back with the window.
std::string gWindowClass;
HINSTANCE ghWindowInstance = nullptr;
// While set, DirectDrawDestructor also gives back the DirectDraw objects; otherwise they stay
// alive for the next set-up. QvInitialiseDisplay clears it again.
int gboReleaseDirectDraw = 0;

constexpr int kNoDevice = -1;
// The least distance between two paced presents, in counts of the performance counter, so the time
// it means depends on the counter's frequency: at 1,000,000 counts a second it would be 35 ms.
constexpr DWORD kPacingCounts = 35000;
constexpr BYTE kReadOnly = 0x40;
constexpr BYTE kReadOnlyNoCollapse = 0x44;

// The one display. Changes made through d2d and through this name reach the same object once
// QvInitialiseDisplay has run.
QV_2D_DEVICE gDisplay;
DISPLAYCAPS gDisplayCaps;
// The device the live DirectDraw objects were made for, or kNoDevice when there are none. A set-up
// on the same device reuses them.
int gnDeviceInUse = kNoDevice;
// Index of DirectDrawDestructor in the clean-up list, or -1 while no display is registered there.
int gnDirectDrawDestructor = -1;
int gnDisplayModeIndex = 0;
int gboD3DDeviceFound = 0;
// The platform has no system palette to read: the entries an 8-bit mode starts from are black.
PALETTEENTRY gSavedSystemPalette[kPaletteEntries];
// The low 32 bits of the counter at the last paced present. The unsigned difference stays right
// when they wrap: from 0xFFFFFF00 to 0x00000100 gives 0x200, or 512 counts.
DWORD guLastPacedPresent = 0;

HWND GameWindow()
{
    return gpWindowHandle != nullptr ? *gpWindowHandle : nullptr;
}

// A failure is logged and the set-up goes on, so code that needs the object a call should have
// made has to test its pointer afterwards.
void ReportIfFailed(HRESULT result, int line)
{
    if (result != DD_OK) {
        QvTryDDFailed(result, line, kSource);
    }
}

// A saved display-device setting may name a device this machine does not have.
DWORD ChosenDevice(const DISPLAYCAPS& caps)
{
    // With two devices a saved choice of 5 becomes 0, which keeps later indexing of aDevices
    // inside the list.
    return caps.uChosenDisplayDevice < caps.uNumDevices ? caps.uChosenDisplayDevice : 0;
}

// Strips the entry of its hardware abilities but leaves its mode lists alone. The depth choice and
// GetD3DInterface both read these fields later, so this has to run before them.
void MakeSoftwareDevice(DEVICECAPS& device)
{
    device.boTextureMapping = FALSE;
    device.boBilinear = FALSE;
    device.boZBuffer = FALSE;
    device.boTexturesInVideo = FALSE;
    device.boTexturesInSystem = TRUE;
    device.uRating = 0;
}

// The palette flags of the mode: in full screen only the first and last entries are the
// system's; in a window the system keeps ten at each end.
void SetPaletteFlags(PALETTEENTRY* palette, BOOL fullScreen)
{
    for (int i = 0; i < kPaletteEntries; ++i) {
        const bool systemEntry = fullScreen ? (i == 0 || i == kPaletteEntries - 1) : (i < 10 || i >= 246);
        palette[i].peFlags = systemEntry ? kReadOnly : kReadOnlyNoCollapse;
    }
    // The loop has just given entry 245, the last one below the upper system range, the flags of
    // an ordinary entry; clearing them works only after the loop.
    if (!fullScreen) {
        palette[245].peFlags = 0;
    }
}

// Overwrites the caller's palette: black entries first, then the flags, then the colours of the
// file. Both surfaces must exist already, and boFullScreen must have been set by
// InitialiseDirectDraw, since the flags depend on it.
void SetUpPalette(PALETTEENTRY* palette, const char* file, int pathKind)
{
    std::memcpy(palette, gSavedSystemPalette, sizeof gSavedSystemPalette);
    SetPaletteFlags(palette, gDisplay.boFullScreen);
    QvLoadPalette(file, palette, pathKind);
    ReportIfFailed(gDisplay.lpDD2->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_INITIALIZE, palette,
                                                 &gDisplay.lpDDPal, nullptr),
                   __LINE__);
    if (gDisplay.lpDDPal == nullptr) {
        return;
    }
    ReportIfFailed(gDisplay.PrimarySurface.lpSurface->SetPalette(gDisplay.lpDDPal), __LINE__);
    ReportIfFailed(gDisplay.BackSurface.lpSurface->SetPalette(gDisplay.lpDDPal), __LINE__);
    QvSetPalette(palette);
}

// Logs both the free and the total figure whatever is asked for; the argument only picks which one
// is returned. Without a display the result is 0 and nothing is logged.
DWORD ReportedVideoMemory(bool free)
{
    DDCAPS caps{};
    // DirectDraw checks the size field, so it must be filled in before the call.
    caps.dwSize = sizeof caps;
    if (d2d == nullptr || d2d->lpDD2 == nullptr) {
        return 0;
    }
    ReportIfFailed(d2d->lpDD2->GetCaps(&caps, nullptr), __LINE__);
    QvLog(QvFormatString("Reported Free VRAM (HW): %d bytes  %d K", static_cast<int>(caps.dwVidMemFree),
                         static_cast<int>(caps.dwVidMemFree >> 10)));
    QvLog(QvFormatString("Reported Total VRAM (HW): %d bytes  %d K", static_cast<int>(caps.dwVidMemTotal),
                         static_cast<int>(caps.dwVidMemTotal >> 10)));
    return free ? caps.dwVidMemFree : caps.dwVidMemTotal;
}

// A window holds the mode's picture in its client area, inside its caption, borders and edges.
void SizeGameWindow(DWORD width, DWORD height)
{
    // SetWindowPos takes the outer size, so the frame is added on both sides. With an edge of 2
    // and a border of 1 that is 2 * (2 + 1) = 6, and a 640-wide mode needs a window 646 wide.
    const int frameWidth = 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER));
    const int frameHeight =
        GetSystemMetrics(SM_CYCAPTION) + 2 * (GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYBORDER));
    SetWindowPos(GameWindow(), HWND_NOTOPMOST, 0, 0, static_cast<int>(width) + frameWidth,
                 static_cast<int>(height) + frameHeight, 0);
}

void ReportD3DIfFailed(HRESULT result, int line)
{
    if (result != D3D_OK) {
        QvTryD3DFailed(result, line, kSource);
    }
}

// A device identity fits when its description has a 16-bit z-buffer; the software set-up also
// wants the mono (ramp) colour model. Every identity seen is kept, so without a fit the last stays.
HRESULT TakeDeviceIfFit(const GUID* guid, const D3DDEVICEDESC* description, bool needsMono)
{
    if (guid != nullptr) {
        d3d->DeviceGuid = *guid;
    }
    const bool fits = description != nullptr && (description->dwDeviceZBufferBitDepth & DDBD_16) != 0 &&
                      (!needsMono || (description->dcmColorModel & D3DCOLOR_MONO) != 0);
    if (!fits) {
        return D3DENUMRET_OK;
    }
    // Cancelling ends the enumeration, so the first fit wins and no later device overwrites the
    // identity just stored.
    gboD3DDeviceFound = 1;
    return D3DENUMRET_CANCEL;
}

// Restore brings back the surface's memory, not its picture. An empty slot or a surface that is
// not lost is left alone.
void RestoreIfLost(QV_SURFACE& surface)
{
    if (surface.lpSurface && surface.lpSurface->IsLost() == DDERR_SURFACELOST)
        surface.lpSurface->Restore();
}

// Device textures in video memory lose their contents with the surfaces; each is loaded again
// from its system-memory source.
void ReloadHardwareTextures()
{
    for (QV_TEXTURE* texture : d3d->Textures) {
        // A slot is skipped unless it holds both the texture to fill and the source to fill it
        // from.
        if (texture == nullptr || texture->lpTexture == nullptr || texture->lpTexture2 == nullptr) {
            continue;
        }
        ReportIfFailed(texture->lpTexture->Load(texture->lpTexture2), __LINE__);
    }
}

}  // namespace

// The wanted setting. InitGameWindow reads it for the window's style and InitialiseDirectDraw
// copies it to the display's boFullScreen, so a change has no effect on a display that is already
// up.
int gboFullScreen = 1;

// On success the handle is in the caller's variable and the window's clean-up is registered. On
// failure the variable is left untouched and no class stays registered.
BOOL InitGameWindow(HINSTANCE instance, HWND* windowOut, const char* name, WNDPROC procedure)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // With the null brush Windows paints no background, so an erase does not wipe the picture.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = name;
    DWORD style;
    if (gboFullScreen) {
        windowClass.style = CS_VREDRAW | CS_HREDRAW;
        style = WS_POPUP | WS_SYSMENU;
    } else {
        windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
        // Only the windowed class gets a cursor; in full screen the field stays null.
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    }
    if (!RegisterClass(&windowClass))
        return FALSE;

    // The screen's size is only a start for a windowed game: SizeGameWindow sets the real one when
    // the mode is known.
    HWND window = CreateWindowEx(WS_EX_TOPMOST, name, name, style, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                 GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    if (!window) {
        QvTryBoolFailed("Horror, window create failed!", __LINE__, kSource);
        // Left registered, the class would make a later RegisterClass with the same name fail.
        UnregisterClass(name, instance);
        return FALSE;
    }
    // A windowed game stays hidden here until InitialiseDirectDraw shows it.
    ShowWindow(window, gboFullScreen ? SW_SHOWMAXIMIZED : SW_HIDE);
    UpdateWindow(window);
    SetFocus(window);
    *windowOut = window;
    gpWindowHandle = windowOut;
    gWindowClass = name;
    ghWindowInstance = instance;
    // Made before the display, the window lies below the display's entry in the clean-up list. It
    // therefore survives a screen change and is destroyed after the display at exit.
    QvAddDestructor(WindowDestructor, "WindowDestructor");
    return TRUE;
}

int WindowDestructor()
{
    if (!gpWindowHandle)
        return FALSE;
    BOOL destroyed = DestroyWindow(*gpWindowHandle);
    *gpWindowHandle = nullptr;
    // The order matters: Windows refuses to unregister a class while a window of it exists, so the
    // class is tried only if the window went.
    return destroyed && UnregisterClass(gWindowClass.c_str(), ghWindowInstance);
}

void QvSetWindowed()
{
    gboFullScreen = 0;
}

void QvSetFullScreen()
{
    gboFullScreen = 1;
}

// Has to be called before the clean-up list is unwound, as QvResetAll does; it only sets a flag
// that DirectDrawDestructor reads.
void QvReleaseDirectDrawOnReset()
{
    gboReleaseDirectDraw = 1;
}

// Contents are not redrawn: the next frame paints them again.
void QvRestoreSurfaces()
{
    if (!d2d)
        return;
    // The primary goes first: in full screen the back buffer belongs to its flip chain and is
    // restored along with it.
    RestoreIfLost(d2d->PrimarySurface);
    RestoreIfLost(d2d->BackSurface);
    RestoreIfLost(d2d->ZBuffer);
    for (QV_SURFACE* surface : d2d->SurfaceList) {
        if (surface)
            RestoreIfLost(*surface);
    }
    // Textures are filled again only after the surfaces are back, and only for a texturing device
    // outside the one excluded hardware class.
    if (d3d->boHardware && QvGetHardwareClass() != kNoTextureReloadClass) {
        ReloadHardwareTextures();
    }
}

// The option is an index into the mode list of the depth finally chosen. FALSE is returned only
// when the device has no modes at all; DirectDraw failures are logged and the set-up carries on.
BOOL QvInitialiseDisplay(PALETTEENTRY* palette, int option, const char* file, DWORD flags, int pathKind)
{
    QvClearAnimatedTextures();
    gbo3DInitialised = 0;
    gboReleaseDirectDraw = 0;
    if (QvGetHardwareClass() == kSoftwareClass) {
        flags = QVID_8BIT;
    }
    d2d = &gDisplay;
    // The pointers are cleared, not released, so the surfaces of an earlier display must already
    // have been given back through the clean-up list.
    gDisplay.PrimarySurface.lpSurface = nullptr;
    gDisplay.BackSurface.lpSurface = nullptr;
    std::fill(std::begin(gDisplay.SurfaceList), std::end(gDisplay.SurfaceList), nullptr);
    gboD3DDeviceFound = 0;
    gDisplay.boVBlankFallback = FALSE;

    GetDisplayCapabilities(&gDisplayCaps, GameWindow());
    gDisplayCaps.uChosenDisplayDevice = ChosenDevice(gDisplayCaps);
    if ((flags & QVID_8BIT) != 0) {
        // An 8-bit request moves to device 0 when the chosen device has no such modes. If device 0
        // has none either, that is logged and the depth fallback further down decides.
        if (gDisplayCaps.aDevices[gDisplayCaps.uChosenDisplayDevice].uNum8BitModes == 0) {
            gDisplayCaps.uChosenDisplayDevice = 0;
            if (gDisplayCaps.aDevices[0].uNum8BitModes == 0) {
                QvTryBoolFailed("No 8 bit mode!", __LINE__, kSource);
            }
        }
        MakeSoftwareDevice(gDisplayCaps.aDevices[gDisplayCaps.uChosenDisplayDevice]);
    } else if ((flags & QVID_16BIT) != 0 && gDisplayCaps.aDevices[gDisplayCaps.uChosenDisplayDevice].uNum16BitModes == 0) {
        QvTryBoolFailed("No 16 bit modes", __LINE__, kSource);
    }
    InitialiseDirectDraw(&gDisplay, &gDisplayCaps, (flags & QVID_PRIMARY_DEVICE) != 0);
    GetD3DInterface(&gDisplayCaps);

    // Looked up only now because InitialiseDirectDraw may have moved the choice to device 0.
    const DEVICECAPS& device = gDisplayCaps.aDevices[gDisplayCaps.uChosenDisplayDevice];
    // A device that textures from video memory with a z-buffer gets 16 bits even when the caller
    // did not ask for them.
    bool sixteen = (device.boTextureMapping && device.boZBuffer && device.boTexturesInVideo && device.uNum16BitModes > 0) ||
                   (flags & QVID_16BIT) != 0;
    // A depth without modes has no slot to read: the other depth's modes are taken, and with
    // none at all there is no display to set up.
    if ((sixteen ? device.uNum16BitModes : device.uNum8BitModes) == 0) {
        sixteen = !sixteen;
    }
    const int modes = static_cast<int>(sixteen ? device.uNum16BitModes : device.uNum8BitModes);
    if (modes == 0) {
        QvTryBoolFailed("QvInitialiseDisplay() : The display device has no modes", __LINE__, kSource);
        return FALSE;
    }
    // With 5 modes, options 9 and -1 both give 4, the last mode, while -3 gives 0.
    if (option > modes - 1 || option == -1) {
        option = modes - 1;
    } else if (option < 0) {
        option = 0;
    }
    const MODE_SLOT& mode = sixteen ? device.a16BitModes[option] : device.a8BitModes[option];
    gDisplay.Width = mode.Width;
    gDisplay.Height = mode.Height;
    gDisplay.Depth = sixteen ? 16 : 8;
    QvLog(QvFormatString("Setting display mode %dx%dx%d", static_cast<int>(mode.Width), static_cast<int>(mode.Height),
                         static_cast<int>(gDisplay.Depth)));
    if (gDisplay.boFullScreen && gDisplay.lpDD2 != nullptr) {
        // Changing the mode relies on the exclusive level that InitialiseDirectDraw has just asked
        // for.
        ReportIfFailed(gDisplay.lpDD2->SetDisplayMode(mode.Width, mode.Height, gDisplay.Depth, 0, 0), __LINE__);
    } else if (!gDisplay.boFullScreen) {
        // Sized here rather than with the cooperative level, where the mode is not yet chosen.
        SizeGameWindow(mode.Width, mode.Height);
    }
    QvLog("Screen mode has just been set");
    // The surfaces follow the mode change because the primary takes its size and depth from the
    // current mode.
    QvCreateDisplaySurfaces(&gDisplay);
    QvLog("Primary surface & back surface have been created");

    if (!sixteen && gDisplay.PrimarySurface.lpSurface != nullptr && gDisplay.BackSurface.lpSurface != nullptr) {
        // Used when the caller does not want the loaded colours back.
        PALETTEENTRY own[kPaletteEntries];
        SetUpPalette(palette != nullptr ? palette : own, file, pathKind);
    }
    // Registered before the surfaces' clean-up, so that newest-first unwinding destroys the
    // created surfaces while DirectDraw still exists.
    gnDirectDrawDestructor = QvAddDestructor(DirectDrawDestructor, "DirectDrawDestructor");
    QvAddDestructor(DestroyAllCreated2DSurfaces, "DestroyAllCreated2DSurfaces");
    gnDisplayModeIndex = option;
    return TRUE;
}

BOOL InitialiseDirectDraw(QV_2D_DEVICE* display, DISPLAYCAPS* caps, BOOL primary)
{
    if (primary) {
        caps->uChosenDevice = 0;
        caps->uChosenDisplayDevice = 0;
    }
    const int device = static_cast<int>(caps->uChosenDisplayDevice);
    // With device 0 in use and device 1 chosen, the old objects are released and new ones made.
    // With 0 chosen again, both steps are skipped and only the cooperative level is set.
    if (gnDeviceInUse != kNoDevice && gnDeviceInUse != device) {
        QvReleaseLogged(display->lpDD2, "d2d->lpDD2");
        QvReleaseLogged(display->lpDD, "d2d->lpDD");
        gnDeviceInUse = kNoDevice;
    }
    if (gnDeviceInUse == kNoDevice) {
        QvLog(QvFormatString("Creating DDraw objects, using device #%d", device));
        HRESULT result = DirectDrawCreate(caps->aDevices[device].lpGuid, &display->lpDD, nullptr);
        ReportIfFailed(result, __LINE__);
        if (display->lpDD == nullptr) {
            return FALSE;
        }
        result = display->lpDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&display->lpDD2));
        ReportIfFailed(result, __LINE__);
        if (display->lpDD2 == nullptr) {
            return FALSE;
        }
        // Recorded only once both interfaces exist, so after a failed attempt the next call tries
        // to create them again.
        gnDeviceInUse = device;
    }
    const HWND window = GameWindow();
    if (gboFullScreen) {
        display->boFullScreen = TRUE;
        const HRESULT result =
            display->lpDD2->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX);
        // Reused objects may still hold the exclusive level from an earlier set-up, so that answer
        // does not count as a failure.
        if (result != DD_OK && result != DDERR_EXCLUSIVEMODEALREADYSET) {
            QvTryBoolFailed("SetCooperative Level Failed in InitialiseDirectDraw", __LINE__, kSource);
        }
    } else {
        display->boFullScreen = FALSE;
        UpdateWindow(window);
        ShowWindow(window, SW_SHOW);
        ReportIfFailed(display->lpDD2->SetCooperativeLevel(window, DDSCL_NORMAL), __LINE__);
    }
    return TRUE;
}

// Needs d2d and its DirectDraw2 interface. TRUE does not promise a fitting device: that case is
// logged, and DeviceGuid keeps the last identity seen.
BOOL GetD3DInterface(DISPLAYCAPS* caps)
{
    IDirectDraw2* directDraw = d2d != nullptr ? d2d->lpDD2 : nullptr;
    if (directDraw == nullptr) {
        ReportD3DIfFailed(DDERR_INVALIDOBJECT, __LINE__);
        return FALSE;
    }
    // The interfaces of an earlier set-up that no 3D set-up took over are given back first.
    QvRelease3DObject(d3d->lpD3D2, "d3d->lpD3D2");
    QvRelease3DObject(d3d->lpD3D, "d3d->lpD3D");
    ReportD3DIfFailed(directDraw->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3d->lpD3D)), __LINE__);
    ReportD3DIfFailed(directDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<LPVOID*>(&d3d->lpD3D2)), __LINE__);
    d3d->boHardware = caps->aDevices[ChosenDevice(*caps)].boTextureMapping ? 1 : 0;
    // boHardware says that the device can texture, boHardwareDevice that it is also used in full
    // screen. A texturing card in a window therefore has the first set and the second clear, and
    // is matched by its emulation description.
    const bool hardware = d3d->boHardware != 0 && d2d->boFullScreen;
    d3d->boHardwareDevice = hardware ? 1 : 0;
    if (d3d->lpD3D != nullptr) {
        ReportD3DIfFailed(d3d->lpD3D->EnumDevices(hardware ? QvD3DDeviceEnumCallback : QvD3DDeviceEnumCallback2,
                                                  nullptr),
                          __LINE__);
    }
    if (!gboD3DDeviceFound) {
        QvTryBoolFailed("GetD3DInterface() : No driver/GUID found", __LINE__, kSource);
    }
    return TRUE;
}

// Judges a device by its hardware description alone, with any colour model.
HRESULT QvD3DDeviceEnumCallback(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                D3DDEVICEDESC* emulation, LPVOID context)
{
    return TakeDeviceIfFit(guid, hardware, false);
}

// Judges a device by its emulation description and insists on the mono colour model.
HRESULT QvD3DDeviceEnumCallback2(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                 D3DDEVICEDESC* emulation, LPVOID context)
{
    return TakeDeviceIfFit(guid, emulation, true);
}

// In full screen the primary and one back buffer are made together as a flip chain. In a window
// the back surface is a separate off-screen one that QvPresentWindowed copies from.
BOOL QvCreateDisplaySurfaces(QV_2D_DEVICE* display)
{
    if (display->lpDD2 == nullptr) {
        return FALSE;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    if (display->boFullScreen) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        ReportIfFailed(display->lpDD2->CreateSurface(&desc, &display->PrimarySurface.lpSurface, nullptr), __LINE__);
        if (display->PrimarySurface.lpSurface != nullptr) {
            DDSCAPS back = {DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE};
            // The back buffer came with the primary and is only looked up here. The lookup adds a
            // reference of its own, which is why DirectDrawDestructor releases both surfaces.
            ReportIfFailed(display->PrimarySurface.lpSurface->GetAttachedSurface(&back, &display->BackSurface.lpSurface),
                           __LINE__);
        }
    } else {
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ReportIfFailed(display->lpDD2->CreateSurface(&desc, &display->PrimarySurface.lpSurface, nullptr), __LINE__);
        // An off-screen surface has no mode to take its size from, so width and height must now be
        // given and flagged as valid.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = display->Width;
        desc.dwHeight = display->Height;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        ReportIfFailed(display->lpDD2->CreateSurface(&desc, &display->BackSurface.lpSurface, nullptr), __LINE__);
    }
    const QV_RECT screen = {0, 0, static_cast<std::int16_t>(display->Width), static_cast<std::int16_t>(display->Height)};
    display->BackSurface.Rect = screen;
    display->PrimarySurface.Rect = screen;
    display->BackSurface.Depth = static_cast<std::int16_t>(display->Depth);
    display->PrimarySurface.Depth = static_cast<std::int16_t>(display->Depth);
    return TRUE;
}

BOOL QvPresentFrame()
{
    if (d2d == nullptr || d2d->PrimarySurface.lpSurface == nullptr) {
        return FALSE;
    }
    if (d2d->boFullScreen) {
        // Done before the flip, while the finished frame is still behind the back surface; the
        // flip swaps the memory of the two.
        QvServePixelRequest();
        d2d->PrimarySurface.lpSurface->Flip(nullptr, DDFLIP_WAIT);
        return TRUE;
    }
    return QvPresentWindowed(d2d);
}

// Presents a frame at least kPacingCounts after the previous paced one. If that was at count
// 100000 and it is now 120000, the loop sleeps until 135000 is reached.
void QvFlipWithPacing()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // The wait gives up a millisecond at a time so that a virtual clock moves on too.
    while (static_cast<DWORD>(now.QuadPart) - guLastPacedPresent < kPacingCounts) {
        Sleep(1);
        QueryPerformanceCounter(&now);
    }
    // The moment is taken before the present, so the time spent presenting counts towards the next
    // wait.
    guLastPacedPresent = static_cast<DWORD>(now.QuadPart);
    QvPresentFrame();
}

// The window shows the back surface copied onto the primary after the vertical blank.
BOOL QvPresentWindowed(QV_2D_DEVICE* display)
{
    // One failed wait switches to the fallback for every later frame, until QvInitialiseDisplay
    // clears the flag.
    if (!display->boVBlankFallback) {
        if (display->lpDD2->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr) != DD_OK) {
            display->boVBlankFallback = TRUE;
        }
    }
    // A test of its own rather than an else, so the very frame whose wait failed already takes the
    // fallback.
    if (display->boVBlankFallback) {
        QvWaitForRetrace();
    }
    if (display->BackSurface.lpSurface != nullptr) {
        ReportIfFailed(display->PrimarySurface.lpSurface->Blt(nullptr, display->BackSurface.lpSurface, nullptr, DDBLT_WAIT,
                                                              nullptr),
                       __LINE__);
    }
    return TRUE;
}

// There is no VGA status port to poll: the presented frame is taken whole, so any moment is the
// start of a retrace.
void QvWaitForRetrace() {}

// Keeps three holders in step: the DirectDraw palette if there is one, the copy in the primary
// surface's record, and the one behind QvStorePalette. A null palette changes nothing.
void QvSetPalette(const PALETTEENTRY* palette)
{
    if (d2d == nullptr || palette == nullptr) {
        return;
    }
    if (d2d->lpDDPal != nullptr) {
        ReportIfFailed(d2d->lpDDPal->SetEntries(0, 0, kPaletteEntries, palette), __LINE__);
    }
    std::memcpy(d2d->PrimarySurface.Palette, palette, sizeof d2d->PrimarySurface.Palette);
    QvStorePalette(palette);
}

void QvSetDefaultPalette()
{
    if (d2d != nullptr && d2d->Depth == 8 && d2d->lpDDPal != nullptr) {
        // Writes black to all entries but the last. The copies kept by QvSetPalette are not
        // touched, so they still hold the game's colours.
        ReportIfFailed(d2d->lpDDPal->SetEntries(0, 0, kPaletteEntries - 1, gSavedSystemPalette), __LINE__);
    }
}

int QvGetDisplayModeIndex()
{
    // The index after clamping, which need not be the option the caller passed in.
    return gnDisplayModeIndex;
}

DWORD QvLogFreeVRAM()
{
    return ReportedVideoMemory(true);
}

DWORD QvLogTotalVRAM()
{
    return ReportedVideoMemory(false);
}

int DirectDrawDestructor()
{
    // The display's entry in the clean-up list goes as it runs.
    gnDirectDrawDestructor = -1;
    // Once the 3D set-up has run its own clean-up has given these back already.
    QvRelease3DObject(d3d->lpD3D2, "d3d->lpD3D2");
    QvRelease3DObject(d3d->lpD3D, "d3d->lpD3D");
    // A palette is made only for an 8-bit mode. It and the surfaces are released before the
    // DirectDraw objects that created them.
    if (gDisplay.Depth == 8) {
        QvReleaseLogged(gDisplay.lpDDPal, "d2d->lpDDPal");
    }
    QvReleaseLogged(gDisplay.ZBuffer.lpSurface, "d2d->ZBuffer.lpSurface");
    QvReleaseLogged(gDisplay.BackSurface.lpSurface, "d2d->BackSurface.lpSurface");
    QvReleaseLogged(gDisplay.PrimarySurface.lpSurface, "d2d->PrimarySurface.lpSurface");
    if (gnDeviceInUse == kNoDevice) {
        QvTryBoolFailed("DirectDrawDestructor() : No device has been initialised", __LINE__, kSource);
    }
    if (gboReleaseDirectDraw) {
        if (gDisplay.lpDD2 != nullptr) {
            // The exclusive level is given up while the interface still exists, before its release
            // just below.
            gDisplay.lpDD2->SetCooperativeLevel(GameWindow(), DDSCL_NORMAL);
        }
        QvReleaseLogged(gDisplay.lpDD2, "d2d->lpDD2");
        QvReleaseLogged(gDisplay.lpDD, "d2d->lpDD");
        // Makes the next InitialiseDirectDraw create new objects instead of using the released
        // ones.
        gnDeviceInUse = kNoDevice;
    }
    return TRUE;
}

int QvResetDisplayDestructors()
{
    // FALSE tells QvResetAll that there is no display entry to unwind to, and it then leaves the
    // heaps alone.
    if (gnDirectDrawDestructor < 0) {
        return FALSE;
    }
    // The display's own entry is included: with 7 entries and the display at index 3, entries 6,
    // 5, 4 and 3 run, while 0 to 2, registered earlier, stay.
    QvCallDestructorsDownTo(gnDirectDrawDestructor);
    gnDirectDrawDestructor = -1;
    return TRUE;
}
