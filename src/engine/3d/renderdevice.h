// The drawing device as the renderer's layers see it: the Direct3D device calls a frame makes,
// the viewport calls and the device facts the layers branch on. By default it is the device of
// the Direct3D record; a test puts a recording device in its place.
#pragma once

#include "host/d3d/d3dcore.h"

#include <cstdint>

struct QV_TEXTURE;

// What the device offers, read from the capabilities, the hardware class and the display.
struct QV_RENDER_FACTS {
    int hardware = 0;  // the hardware flag of the device record
    int hardwareClass = 0;
    int zBufferlessHSR = 0;
    int alphaTextures = 0;
    int textureTransparency = 0;
    int blendInvSrcAlpha = 0;
    int blendInvSrcColor = 0;
    int zCompareAlways = 0;
    int fogVertex = 0;
    int displayModeIndex = 0;  // resolution option the display was created with
    int screenWidth = 0;
    int screenHeight = 0;
};

class QvRenderDevice {
public:
    virtual ~QvRenderDevice() = default;

    virtual const QV_RENDER_FACTS& Facts() = 0;

    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX& matrix) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                                  DWORD vertexCount, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                                         DWORD vertexCount, const WORD* indices, DWORD indexCount,
                                         DWORD flags) = 0;
    virtual HRESULT SetViewport2(const D3DVIEWPORT2& viewport) = 0;
    virtual HRESULT GetViewport2(D3DVIEWPORT2* viewport) = 0;

    // The projection's far distance (16.16): set anew, 0 keeping it; and the one last given.
    virtual void SetFarPlane(std::int32_t far) = 0;
    virtual std::int32_t FarPlane() = 0;

    // The texture's image copied to the back surface without the 3D pipeline.
    virtual HRESULT BlitTextureToBack(const QV_TEXTURE* texture, const RECT& source, const RECT& destination) = 0;

    // One 16-bit pixel of the back surface (with its red, green and blue masks) or of the Z
    // buffer. A failed lock answers its DirectDraw result, a surface of another depth
    // DDERR_INVALIDPIXELFORMAT; a missing back surface answers DDERR_NOTFOUND, a missing Z
    // buffer DDERR_INVALIDPIXELFORMAT.
    virtual HRESULT ReadBackPixel(int x, int y, WORD* pixel, DWORD masks[3]) = 0;
    virtual HRESULT ReadZPixel(int x, int y, WORD* value) = 0;
};

// The device the layers draw with: the one set, else the Direct3D record's. Setting one (null
// goes back to the record's) forgets every cached render state.
void QvSetRenderDevice(QvRenderDevice* device);
QvRenderDevice* QvGetRenderDevice();

// Texture and material table look-ups; a null texture or a free slot gives handle 0.
DWORD QvTextureHandle(const QV_TEXTURE* texture);
DWORD QvTextureMaterialHandle(const QV_TEXTURE* texture);
DWORD QvMaterialHandle(int slot);
void QvTextureSize(const QV_TEXTURE* texture, int* width, int* height);
