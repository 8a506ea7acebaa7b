// The render states the software rasterizer honours, as one record that the Direct3D device
// keeps and hands to every draw call.
#pragma once

#include "host/d3d/d3dcore.h"

struct RasterState {
    DWORD textureHandle = 0;
    DWORD textureAddress = D3DTADDRESS_WRAP;
    DWORD texturePerspective = FALSE;
    DWORD zEnable = TRUE;
    DWORD zWriteEnable = TRUE;
    DWORD zFunc = D3DCMP_LESSEQUAL;
    DWORD fillMode = D3DFILL_SOLID;
    DWORD shadeMode = D3DSHADE_GOURAUD;
    DWORD textureMag = D3DFILTER_NEAREST;
    DWORD textureMin = D3DFILTER_NEAREST;
    DWORD srcBlend = D3DBLEND_ONE;
    DWORD destBlend = D3DBLEND_ZERO;
    DWORD textureMapBlend = D3DTBLEND_MODULATE;
    DWORD cullMode = D3DCULL_CCW;
    DWORD alphaBlendEnable = FALSE;
    DWORD stippledAlpha = FALSE;
    DWORD fogEnable = FALSE;
    D3DCOLOR fogColor = 0;
    DWORD colorKeyEnable = FALSE;
    DWORD ditherEnable = FALSE;
    DWORD specularEnable = FALSE;
    DWORD antialias = 0;
};

// Stores one state. Returns false for a state the rasterizer does not know; such a state is
// accepted by the device and changes nothing here.
bool SetRasterState(RasterState& state, D3DRENDERSTATETYPE type, DWORD value);

// Reads one state back; false (and *value untouched) for an unknown state.
bool GetRasterState(const RasterState& state, D3DRENDERSTATETYPE type, DWORD* value);
