// The machine's display devices, found once per run: each device's 8-bit and 16-bit display
// modes for the four resolution options, its video memory and its 3D flags; and the two
// settings that take effect at the next display set-up, the hardware class and the device.
#pragma once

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
BOOL DDEnumCallBack(GUID* driverGuid, LPSTR description, LPSTR name, LPVOID context);
BOOL GetDisplayModes(DEVICECAPS* device, IDirectDraw2* directDraw);
HRESULT EnumModesCallback(DDSURFACEDESC* mode, LPVOID context);

int QvHas3DHardware();
int QvGetNumDisplayDevices();
DWORD QvGetDeviceVRAM(int device);
DWORD QvGetDeviceTextureVRAM(int device);
int QvGetHardwareClass();
void QvSetHardwareClass(int hardwareClass);
void QvSetDisplayDevice(int device);
int QvGetDisplayDevice();
BOOL QvIsResolutionAllowed(int option);
// Whether a later set-up has a 16-bit 320x240 mode on every device found.
int QvHas320x24016Bit();
