// The machine's display devices, found once per run: each device's 8-bit and 16-bit display
// modes for the four resolution options, its video memory and its 3D flags; and the two
// settings that take effect at the next display set-up, the hardware class and the device.
#pragma once

#include "host/d3d/d3d.h"
#include "host/ddraw/ddraw.h"

// Resolution options: 0 = 320x240, 1 = 512x384, 2 = 640x480, 3 = 800x600.
constexpr int NUM_RESOLUTIONS = 4;
constexpr int MAX_DISPLAY_DEVICES = 3;
constexpr int MAX_MODES = 20;

struct MODE_SLOT {
    DWORD Width;
    DWORD Height;
};

struct DEVICECAPS {
    // Null for the primary display driver, else points at Guid.
    GUID* lpGuid;
    GUID Guid;
    BOOL boTextureMapping;
    BOOL boBilinear;
    BOOL boZBuffer;
    DWORD uZBufferDepth;
    BOOL boTexturesInVideo;
    BOOL boTexturesInSystem;
    DWORD uVideoMemory;
    DWORD uNum8BitModes;
    MODE_SLOT a8BitModes[NUM_RESOLUTIONS];
    DWORD uNum16BitModes;
    MODE_SLOT a16BitModes[NUM_RESOLUTIONS];
    DWORD uRating;
};

struct DISPLAYCAPS {
    DWORD uNumDevices;
    DWORD uChosenDevice;
    DWORD uChosenDisplayDevice;
    DEVICECAPS aDevices[MAX_DISPLAY_DEVICES];
};

BOOL GetDisplayCapabilities(DISPLAYCAPS* caps, HWND window);
// The next display set-up examines the devices afresh, for tests that change the card between
// front ends in one process.
void QvForgetDisplayCapabilities();
BOOL DDEnumCallBack(GUID* driverGuid, LPSTR description, LPSTR name, LPVOID context);
BOOL GetDisplayModes(DEVICECAPS* device, IDirectDraw2* directDraw);
HRESULT EnumModesCallback(DDSURFACEDESC* mode, LPVOID context);
// Fills the four slots of one depth (8 or 16) from a sorted mode list: an exact resolution takes
// its slot, an empty slot the first, middle, last but one or last entry. Returns the count of
// slots (at most four); a list of one fills every slot with that entry, an empty one none.
DWORD QvFillModeSlots(const MODE_SLOT* modes, int count, MODE_SLOT* slots, int depth, bool* exact320x240);

void Get3dCapabilities(DEVICECAPS* device, IDirectDraw2* directDraw);
HRESULT Enum3DDevicesCallback(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                              D3DDEVICEDESC* emulation, LPVOID context);

int QvHas3DHardware();
// Whether the enumeration found a 3D device that removes hidden surfaces without a Z buffer.
int QvTileRendererFound();
// Whether the first hardware 3D device the enumeration found takes textures with alpha.
int QvFirstHardwareDeviceHasAlphaTextures();
int QvGetNumDisplayDevices();
DWORD QvGetDeviceVRAM(int device);
DWORD QvGetDeviceTextureVRAM(int device);
int QvGetHardwareClass();
void QvSetHardwareClass(int hardwareClass);
void QvSetDisplayDevice(int device);
int QvGetDisplayDevice();
BOOL QvIsResolutionAllowed(int option);
BOOL QvEnoughTextureMemory(int option);

// What the texture-memory answer weighs, in bytes: the device's memory for the main surfaces
// and for textures, the desktop, and the 16-bit mode of the option.
struct QV_VRAM_FACTS {
    int nHardwareClass;
    DWORD uMainMemory;
    DWORD uTextureMemory;
    DWORD uDesktopBytes;
    MODE_SLOT Mode;
    bool boAlphaTextures;
    bool boPalettisedTextures;
    bool boZBufferless;
    bool boLowTextureDetail;
};
// Whether the three 16-bit display surfaces and the texture estimate fit the memory.
BOOL QvTextureMemoryFits(const QV_VRAM_FACTS& facts, int option);
// Whether a later set-up has a 16-bit 320x240 mode on every device found.
int QvHas320x24016Bit();
