// The Direct3D device layer: after each display set-up `QvInit3D` makes the Z buffer, the device
// drawing into the back surface, the texture formats, the full-screen viewport with its
// background material, the default render states and the projection. Everything lives in the
// one record `d3d` until the next screen change.
#pragma once

#include "engine/3d/ff.h"
#include "engine/sys/debug.h"
#include "host/d3d/d3d.h"

#include <cstdint>

struct QV_ACTOR;
struct QV_MATERIAL;
struct QV_TEXTURE;
// The execute-buffer viewport: declared for the record, never created.
class IDirect3DViewport;

constexpr int QV_MAX_MATERIALS = 2048;
constexpr int QV_MAX_TEXTURES = 2048;

struct QV_TEXTURE_FORMAT {
    DDSURFACEDESC Desc;
    std::int32_t boPalettised;
    std::uint8_t uIndexBits;
    std::uint8_t uRedBits;
    std::uint8_t uBlueBits;
    std::uint8_t uGreenBits;
    std::uint8_t uAlphaBits;
    std::uint8_t uRedShift;
    std::uint8_t uBlueShift;
    std::uint8_t uGreenShift;
    std::uint8_t uAlphaShift;
};

// The defaults that the renderer's SetRenderState chooses and sends.
struct QV_3D_RENDER_STATES {
    std::int32_t nZEnable; // also the Z-write default
    std::int32_t nTexturePerspective;
    std::int32_t nShadeMode;
    std::int32_t nTextureFilter;
    std::int32_t nTextureMapBlend;
    std::int32_t nFillMode;
    std::int32_t nSrcBlend;
    std::int32_t nDestBlend;
    std::int32_t nDither;
    std::int32_t nSpecular;
    std::int32_t nAntialias;
    std::int32_t nFogEnable;
    std::int32_t nUnused[4];
    std::int32_t nCullMode;
};

struct QV_BACKGROUND_MATERIAL {
    IDirect3DMaterial* lpD3DMaterial;
    IDirect3DMaterial2* lpD3DMaterial2; // stays null
    D3DMATERIALHANDLE hMaterial;
};

struct QV_3D_MATERIALS {
    QV_BACKGROUND_MATERIAL BackGround;
};

struct QV_3D_DEVICE {
    IDirect3D* lpD3D;
    IDirect3DDevice* lpD3DDevice;
    IDirect3DViewport* lpD3DExViewport;
    IDirect3D2* lpD3D2;
    IDirect3DDevice2* lpD3DDevice2;
    IDirect3DViewport2* lpD3DViewport2;
    std::int32_t boHardware;       // the chosen display device has 3D hardware
    std::int32_t boHardwareDevice; // 3D hardware in use: hardware and full screen
    QV_3D_RENDER_STATES RenderStates;
    QV_ACTOR* pWorldActor;
    QV_TEXTURE_FORMAT* pStandardTextureFormat;
    QV_TEXTURE_FORMAT* pAlphaTextureFormat; // null when the device offers no accepted one
    QV_3D_MATERIALS Mats;
    QV_MATERIAL* Materials[QV_MAX_MATERIALS];
    QV_TEXTURE* Textures[QV_MAX_TEXTURES];
    DWORD hProjectionMatrix;
    DWORD hViewMatrix;
    DWORD hWorldMatrix;
    QV_MATRIX ProjectionMatrix;
    QV_MATRIX ViewMatrix;
    // The device identity that the display set-up's enumeration chose.
    GUID DeviceGuid;
};

extern QV_3D_DEVICE* d3d;
extern std::int32_t gbo3DInitialised;
extern std::int32_t gFarClipDistance;

void QvInit3D();
std::int32_t QvUsePalettisedTextures();
// Whether the last set-up's device offered an 8-bit palettised texture format.
std::int32_t QvHasPalettisedTextureFormat();
void QvSetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
// 16.16 arguments; 0 keeps the value kept from the call before.
void QvSetProjectionMatrix(std::int32_t xScale, std::int32_t yScale, std::int32_t farPlane, std::int32_t nearPlane);
int Direct3DDestructor();
// Obsolete: reports that it must not be used, then writes the three matrix handles into an
// execute buffer. Always 1.
int qvsetuptransformationmatrices();

HRESULT EnumTextureFormatsCallback(DDSURFACEDESC* format, LPVOID context);
void QvCreateZBuffer();
void QvCreateViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void QvCreateBackgroundMaterial();
// The colour the viewport clears to: red, green and blue bytes.
void QvSetBackgroundColour(const std::uint8_t* colour);

// The engine's release of a Direct3D interface: logs the count left and clears the field. The
// field is cleared also when other interfaces of the object still hold it: each owner releases
// its own reference, so a kept pointer would outlive the object.
template <typename Interface>
void QvRelease3DObject(Interface*& object, const char* name)
{
    if (object == nullptr) {
        QvLogDebugOnly(QvFormatString("RELEASE(%s) already NULL", name));
        return;
    }
    const ULONG remaining = object->Release();
    QvLogDebugOnly(QvFormatString("RELEASE(%s) Ref = %d", name, static_cast<int>(remaining)));
    object = nullptr;
}
