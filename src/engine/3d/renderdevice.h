// The drawing device as the renderer sees it: the Direct3D device calls the frame makes, the
// viewport calls, the device facts it branches on and the texture and material table look-ups.
// The renderer's modules reach the device only through this seam, so that the frame can be
// drawn into the rasterizer or recorded by a test.
#pragma once

#include "host/d3d/d3dcore.h"

#include <cstdint>

struct QV_TEXTURE;

// What the device offers, read when the device is set up.
struct QV_RENDER_FACTS {
    int hardware = 0;               // the hardware flag of the device record
    int hardwareClass = 0;
    int zBufferlessHSR = 0;
    int alphaTextures = 0;
    int textureTransparency = 0;
    int blendInvSrcAlpha = 0;
    int blendInvSrcColor = 0;
    int clampTextures = 0;
    int zCompareAlways = 0;
    int fogVertex = 0;
    int displayModeIndex = 0;       // resolution option the display was created with
    int screenWidth = 0;
    int screenHeight = 0;
};

class QvRenderDevice {
public:
    virtual ~QvRenderDevice() = default;

    virtual const QV_RENDER_FACTS& Facts() const = 0;

    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetMaterialState(DWORD materialHandle) = 0;  // D3DLIGHTSTATE_MATERIAL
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
    virtual HRESULT Clear(const RECT& rect, DWORD flags) = 0;

    // The device's far plane: the projection kept by the device layer with a new far distance
    // (16.16); 0 keeps it. The far distance last given.
    virtual void SetFarPlane(std::int32_t far) = 0;
    virtual std::int32_t FarPlane() const = 0;

    // Texture and material tables.
    virtual QV_TEXTURE* TextureInSlot(int slot) = 0;
    virtual DWORD TextureHandle(const QV_TEXTURE* texture) = 0;
    virtual DWORD TextureMaterialHandle(const QV_TEXTURE* texture) = 0;  // of the material it names
    virtual DWORD MaterialHandle(int slot) = 0;
    virtual void TextureSize(const QV_TEXTURE* texture, int* width, int* height) = 0;
    // The texture in animatedSlot shows frameSlot's image: it takes the handle and the
    // material of the frame's texture.
    virtual void ShowTextureFrame(int animatedSlot, int frameSlot, DWORD handle) = 0;
    // A texture with alpha from a colour image and an alpha image; null when it cannot be made.
    virtual QV_TEXTURE* MakeAlphaTexture(const char* colourImage, const char* alphaImage, int width,
                                         int height) = 0;
    virtual HRESULT BlitTextureToBack(const QV_TEXTURE* texture, const RECT& source, const RECT& destination) = 0;

    // One 16-bit pixel of the back surface or of the Z buffer; masks of red, green, blue for
    // the colour. A failed lock answers its DirectDraw result; a surface of another depth
    // answers DDERR_INVALIDPIXELFORMAT.
    virtual HRESULT ReadBackPixel(int x, int y, WORD* pixel, DWORD masks[3]) = 0;
    virtual HRESULT ReadZPixel(int x, int y, WORD* value) = 0;
};

// The device the renderer draws with, or null before the first set-up. Setting a device also
// forgets every cached render state, since the new device has received none of them.
void QvSetRenderDevice(QvRenderDevice* device);
QvRenderDevice* QvGetRenderDevice();
