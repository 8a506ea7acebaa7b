// The display record: the mode, the primary, back and z-buffer surfaces, the list of created 2D
// surfaces and the DirectDraw objects. All 2D drawing goes to its back surface.
#pragma once

#include "engine/sys/surf.h"

struct QV_2D_DEVICE {
    DWORD Width;
    DWORD Height;
    DWORD Depth;
    // Bit counts of red, green and blue in 16-bit modes: 5-5-5 or 5-6-5.
    BYTE RedBits;
    BYTE GreenBits;
    BYTE BlueBits;
    QV_SURFACE PrimarySurface;
    QV_SURFACE BackSurface;
    QV_SURFACE ZBuffer;
    QV_SURFACE* SurfaceList[MAX_2D_SURFACES];
    BOOL boFullScreen;
    BOOL boVBlankFallback;
    IDirectDraw* lpDD;
    IDirectDraw2* lpDD2;
    IDirectDrawPalette* lpDDPal;
};

// Null until the display is set up.
extern QV_2D_DEVICE* d2d;
