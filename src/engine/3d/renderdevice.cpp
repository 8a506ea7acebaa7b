/*
 * Implements the renderer's device interface on top of the Direct3D record and decides which
 * device the renderer gets. D3dRenderDevice keeps no device pointer of its own: each call looks in
 * d3d or d2d, so a device made anew is picked up without further set-up, and a missing one is
 * answered with an error code. QvGetRenderDevice returns the device given to QvSetRenderDevice, or
 * else this one. The free functions at the end turn textures and material slots into handles and
 * sizes, with 0 for whatever is absent.
 */
#include "engine/3d/renderdevice.h"

#include "engine/sys/displaycaps.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/mats.h"
#include "engine/3d/rendr.h"
#include "engine/sys/display.h"
#include "engine/sys/display2d.h"
#include "engine/sys/surf.h"

#include <cstring>

namespace {

// The device of the Direct3D record; every call is refused while there is none.
class D3dRenderDevice : public QvRenderDevice {
public:
    // Fills the facts afresh on each call and returns the same member, so a reference held by a
    // caller changes with the next call. The d3d record itself must exist; d2d may still be null.
    const QV_RENDER_FACTS& Facts() override
    {
        facts_.hardware = d3d->boHardware;
        facts_.hardwareClass = QvGetHardwareClass();
        facts_.zBufferlessHSR = QvIsZBufferlessHSR();
        facts_.alphaTextures = QvCanAlphaTextures();
        facts_.textureTransparency = QvCanTextureTransparency();
        facts_.blendInvSrcAlpha = QvCanBlendInvSrcAlpha();
        facts_.blendInvSrcColor = QvCanBlendInvSrcColor();
        facts_.zCompareAlways = QvCanZCompareAlways();
        facts_.fogVertex = QvCanFogVertex();
        // Before the first display set-up there is no screen.
        const DWORD width = d2d ? d2d->Width : 0;
        const DWORD height = d2d ? d2d->Height : 0;
        facts_.displayModeIndex = QvGetDisplayModeIndex();
        facts_.screenWidth = static_cast<int>(width);
        facts_.screenHeight = static_cast<int>(height);
        return facts_;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return Device() ? Device()->SetRenderState(state, value) : DDERR_INVALIDOBJECT;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX& matrix) override
    {
        // The Direct3D call takes a pointer to non-const, so it gets a copy and the caller's
        // matrix stays const.
        D3DMATRIX copy = matrix;
        return Device() ? Device()->SetTransform(which, &copy) : DDERR_INVALIDOBJECT;
    }
    HRESULT BeginScene() override { return Device() ? Device()->BeginScene() : DDERR_INVALIDOBJECT; }
    HRESULT EndScene() override { return Device() ? Device()->EndScene() : DDERR_INVALIDOBJECT; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices, DWORD count,
                          DWORD flags) override
    {
        return Device() ? Device()->DrawPrimitive(type, vertexType, const_cast<void*>(vertices), count, flags)
                        : DDERR_INVALIDOBJECT;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                                 DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD flags) override
    {
        return Device() ? Device()->DrawIndexedPrimitive(type, vertexType, const_cast<void*>(vertices), vertexCount,
                                                         const_cast<WORD*>(indices), indexCount, flags)
                        : DDERR_INVALIDOBJECT;
    }
    // The viewport object is separate from the device, so this pair tests for its own pointer.
    HRESULT SetViewport2(const D3DVIEWPORT2& viewport) override
    {
        D3DVIEWPORT2 copy = viewport;
        return d3d->lpD3DViewport2 ? d3d->lpD3DViewport2->SetViewport2(&copy) : DDERR_INVALIDOBJECT;
    }
    HRESULT GetViewport2(D3DVIEWPORT2* viewport) override
    {
        return d3d->lpD3DViewport2 ? d3d->lpD3DViewport2->GetViewport2(viewport) : DDERR_INVALIDOBJECT;
    }
    void SetFarPlane(std::int32_t far) override { QvSetProjectionMatrix(0, 0, far, 0); }
    std::int32_t FarPlane() override { return gFarClipDistance; }
    // Needs a texture with a surface and an existing display. QvBlitPC answers with a truth value,
    // which is turned into a DirectDraw result here.
    HRESULT BlitTextureToBack(const QV_TEXTURE* texture, const RECT& source, const RECT& destination) override
    {
        if (!texture || !texture->pSurface || !d2d)
            return DDERR_INVALIDPARAMS;
        QV_RECT from = Rect(source);
        QV_RECT to = Rect(destination);
        return QvBlitPC(texture->pSurface, &from, &d2d->BackSurface, &to, 0, 0, TRUE, 0) ? DD_OK : DDERR_GENERIC;
    }
    // Writes pixel and masks only when it returns DD_OK. The coordinates are not checked here: the
    // caller must keep them inside the surface.
    HRESULT ReadBackPixel(int x, int y, WORD* pixel, DWORD masks[3]) override
    {
        IDirectDrawSurface* surface = d2d ? d2d->BackSurface.lpSurface : nullptr;
        if (!surface)
            return DDERR_NOTFOUND;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        // DDLOCK_WAIT makes the lock wait while the surface is still being drawn to, so this read
        // can hold up the frame.
        if (HRESULT r = surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr); r != DD_OK)
            return r;
        // The depth is known only once the lock has filled desc, so a wrong one must still pass
        // through Unlock below before it is answered.
        const HRESULT answer = desc.ddpfPixelFormat.dwRGBBitCount == 16 ? DD_OK : DDERR_INVALIDPIXELFORMAT;
        if (answer == DD_OK) {
            // lPitch counts bytes and may exceed the visible width. With a pitch of 1280, pixel
            // (3, 2) lies at 6 + 2560 = 2566 bytes.
            std::memcpy(pixel, static_cast<const char*>(desc.lpSurface) + 2 * x + y * desc.lPitch, 2);
            masks[0] = desc.ddpfPixelFormat.dwRBitMask;
            masks[1] = desc.ddpfPixelFormat.dwGBitMask;
            masks[2] = desc.ddpfPixelFormat.dwBBitMask;
        }
        surface->Unlock(nullptr);
        return answer;
    }
    // QvReadZBufferValue treats DDERR_INVALIDPIXELFORMAT differently from other failures, so a
    // missing Z buffer and one of another depth share that code.
    HRESULT ReadZPixel(int x, int y, WORD* value) override
    {
        IDirectDrawSurface* surface = d2d ? d2d->ZBuffer.lpSurface : nullptr;
        if (!surface)
            return DDERR_INVALIDPIXELFORMAT;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        // No DDLOCK_WAIT here: a busy surface comes back as an error at once and the frame goes
        // on.
        if (HRESULT r = surface->Lock(nullptr, &desc, 0, nullptr); r != DD_OK)
            return r;
        const bool sixteen = desc.ddpfPixelFormat.dwZBufferBitDepth == 16 || desc.ddpfPixelFormat.dwRGBBitCount == 16;
        if (sixteen)
            std::memcpy(value, static_cast<const char*>(desc.lpSurface) + 2 * x + y * desc.lPitch, 2);
        surface->Unlock(nullptr);
        return sixteen ? DD_OK : DDERR_INVALIDPIXELFORMAT;
    }

private:
    static IDirect3DDevice2* Device() { return d3d->lpD3DDevice2; }
    // QV_RECT holds a size where RECT holds edges: 10, 20, 74, 52 becomes x 10, y 20, width 64,
    // height 32. Values must fit in 16 bits.
    static QV_RECT Rect(const RECT& r)
    {
        return QV_RECT{static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                       static_cast<std::int16_t>(r.right - r.left), static_cast<std::int16_t>(r.bottom - r.top)};
    }

    QV_RENDER_FACTS facts_;
};

D3dRenderDevice gD3dRenderDevice;
QvRenderDevice* gpRenderDevice = nullptr;

} // namespace

// The pointer is kept and not owned, so the device must outlive its use here. The cached states
// describe the previous device; without the reset, a setter could skip a state the new one has not
// received.
void QvSetRenderDevice(QvRenderDevice* device)
{
    gpRenderDevice = device;
    QvResetRenderStateCaches();
}

QvRenderDevice* QvGetRenderDevice()
{
    return gpRenderDevice ? gpRenderDevice : &gD3dRenderDevice;
}

DWORD QvTextureHandle(const QV_TEXTURE* texture)
{
    return texture ? texture->hTexture : 0;
}

// Looks the slot up on each call, so a material that has left the table gives 0 and not an old
// handle.
DWORD QvMaterialHandle(int slot)
{
    const QV_MATERIAL* material = QvGetMaterial(slot);
    return material ? material->hMaterial : 0;
}

DWORD QvTextureMaterialHandle(const QV_TEXTURE* texture)
{
    return texture ? QvMaterialHandle(texture->nMaterial) : 0;
}

// Both outputs are written in every case; a null texture or one without a surface gives 0 by 0,
// which a caller must check before dividing.
void QvTextureSize(const QV_TEXTURE* texture, int* width, int* height)
{
    const QV_SURFACE* surface = texture ? texture->pSurface : nullptr;
    *width = surface ? surface->Rect.width : 0;
    *height = surface ? surface->Rect.height : 0;
}
