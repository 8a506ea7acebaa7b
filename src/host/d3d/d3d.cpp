/*
 * Implements the Direct3D objects that sit on DirectDraw: it lists two devices, creates devices,
 * viewports and materials, and treats a texture as another view of a DirectDraw surface. The
 * capabilities passed to the enumeration callback come from fixed tables, and the card given to
 * HostSet3DCard adjusts the hardware entry, so it has to be set before enumerating to have an
 * effect. Materials and textures enter a handle table when constructed and leave it when
 * destroyed. Loading a texture copies pixels, colour key and palette between two surfaces of the
 * same shape.
 */
#include "host/d3d/d3d.h"

#include "host/d3d/d3dhandles.h"

namespace {

// The first handle is 1, which leaves 0 free.
DWORD gNextHandle = 1;
// Shapes only what EnumDevices reports; CreateDevice does not look at it.
HOST_3D_CARD gEnumeratedCard;

// Writable arrays rather than literals, as the enumeration callback is given these names as plain
// char pointers.
char gHardwareDescription[] = "Direct3D HAL";
char gHardwareName[] = "Direct3D HAL";
char gRampDescription[] = "Ramp Emulation";
char gRampName[] = "Ramp Emulation";

// What the rasterizer can do, stated as primitive capabilities.
D3DPRIMCAPS HardwarePrimitiveCaps()
{
    // Starts from all zeros, so a capability not named below is reported as missing.
    D3DPRIMCAPS caps{};
    caps.dwSize = sizeof(D3DPRIMCAPS);
    caps.dwMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL |
                        D3DPRASTERCAPS_FOGVERTEX;
    caps.dwZCmpCaps = D3DPCMPCAPS_LESSEQUAL | D3DPCMPCAPS_ALWAYS;
    caps.dwSrcBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
    caps.dwDestBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA |
                           D3DPBLENDCAPS_INVSRCCOLOR;
    caps.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB |
                       D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                         D3DPTEXTURECAPS_TRANSPARENCY;
    caps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
    caps.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_MODULATEALPHA |
                              D3DPTBLENDCAPS_COPY;
    caps.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    return caps;
}

// A narrower set than the hardware's. With ONE as the only source factor and ZERO as the only
// destination factor, drawing is opaque; shading is mono and filtering is nearest only. The
// power-of-two flag is absent, so no such limit on texture size is stated.
D3DPRIMCAPS RampPrimitiveCaps()
{
    D3DPRIMCAPS caps{};
    caps.dwSize = sizeof(D3DPRIMCAPS);
    caps.dwMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps.dwRasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL | D3DPRASTERCAPS_FOGVERTEX;
    caps.dwZCmpCaps = D3DPCMPCAPS_LESSEQUAL | D3DPCMPCAPS_ALWAYS;
    caps.dwSrcBlendCaps = D3DPBLENDCAPS_ONE;
    caps.dwDestBlendCaps = D3DPBLENDCAPS_ZERO;
    caps.dwShadeCaps = D3DPSHADECAPS_COLORFLATMONO | D3DPSHADECAPS_COLORGOURAUDMONO;
    caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_TRANSPARENCY;
    caps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST;
    caps.dwTextureBlendCaps = D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_COPY;
    caps.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP;
    return caps;
}

// Only the size is filled in. EnumDevices uses this for the side, hardware or emulation, that a
// device does not have.
D3DDEVICEDESC EmptyDescription()
{
    D3DDEVICEDESC desc{};
    desc.dwSize = sizeof(D3DDEVICEDESC);
    return desc;
}

D3DDEVICEDESC DescriptionWith(D3DCOLORMODEL model, DWORD devCaps, const D3DPRIMCAPS& primitiveCaps,
                              DWORD renderDepths)
{
    D3DDEVICEDESC desc = EmptyDescription();
    // These bits tell the caller which groups of fields below hold valid data, so the two have to
    // change together.
    desc.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRANSFORMCAPS | D3DDD_LIGHTINGCAPS | D3DDD_BCLIPPING |
                   D3DDD_LINECAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH;
    desc.dcmColorModel = model;
    desc.dwDevCaps = devCaps;
    // Transform and lighting report no capabilities of their own: both devices advertise TLVERTEX
    // input, which arrives already transformed and lit.
    desc.dtcTransformCaps = {sizeof(D3DTRANSFORMCAPS), 0};
    desc.bClipping = TRUE;
    desc.dlcLightingCaps = {sizeof(D3DLIGHTINGCAPS), 0, 0, 0};
    desc.dpcLineCaps = primitiveCaps;
    desc.dpcTriCaps = primitiveCaps;
    desc.dwDeviceRenderBitDepth = renderDepths;
    desc.dwDeviceZBufferBitDepth = DDBD_16;
    desc.dwMinTextureWidth = desc.dwMinTextureHeight = 1;
    desc.dwMaxTextureWidth = desc.dwMaxTextureHeight = 1024;
    return desc;
}

} // namespace

DWORD NextD3DHandle()
{
    return gNextHandle++;
}

// The table is a local static, built on first use, so it exists before the first material
// registers whatever the order of static initialisation. The texture table works in the same way.
HandleTable<IDirect3DMaterial>& MaterialHandles()
{
    static HandleTable<IDirect3DMaterial> table;
    return table;
}

HandleTable<IDirect3DTexture2>& TextureHandles()
{
    static HandleTable<IDirect3DTexture2> table;
    return table;
}

D3DDEVICEDESC HardwareDeviceDescription()
{
    // Textures are stated to live in video memory and the target to be 16 bits deep, the one depth
    // CreateDevice accepts for this device.
    return DescriptionWith(D3DCOLOR_RGB,
                           D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                               D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                               D3DDEVCAPS_DRAWPRIMTLVERTEX,
                           HardwarePrimitiveCaps(), DDBD_16);
}

D3DDEVICEDESC RampDeviceDescription()
{
    // Unlike the hardware device it takes textures from system memory and draws into 8 or 16 bits,
    // in step with CreateDevice's check.
    return DescriptionWith(D3DCOLOR_MONO,
                           D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                               D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                               D3DDEVCAPS_DRAWPRIMTLVERTEX,
                           RampPrimitiveCaps(), DDBD_8 | DDBD_16);
}

void HostSet3DCard(const HOST_3D_CARD& card)
{
    gEnumeratedCard = card;
}

IDirect3D::IDirect3D(IDirectDraw* directDraw) : directDraw_(directDraw)
{
    // Holds the DirectDraw object alive for as long as this one exists; the destructor gives the
    // reference back.
    directDraw_->AddRef();
}

IDirect3D::~IDirect3D()
{
    // The pointer back to this object is cleared first, because the Release may destroy the
    // DirectDraw object.
    directDraw_->direct3D_ = nullptr;
    directDraw_->Release();
}

ULONG IDirect3D::AddRef()
{
    return ++refCount_;
}

ULONG IDirect3D::Release()
{
    const ULONG remaining = --refCount_;
    if (remaining == 0) {
        // The downcast is valid only for an object created as an IDirect3D2, so a plain IDirect3D
        // must not be created on its own.
        delete static_cast<IDirect3D2*>(this);
    }
    return remaining;
}

HRESULT IDirect3D::QueryInterface(REFIID iid, LPVOID* object)
{
    if (object == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (iid == IID_IDirect3D || iid == IID_IDirect3D2) {
        // The pointer handed out carries its own reference, which the caller has to release.
        AddRef();
        *object = iid == IID_IDirect3D ? static_cast<void*>(this) : static_cast<IDirect3D2*>(this);
        return D3D_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Calls back for the hardware device first and the ramp device second, each with a hardware and an
// emulation description. Without a hardware card the first call still takes place, with its
// hardware description left empty apart from its size and any tile renderer bit.
HRESULT IDirect3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context)
{
    if (callback == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    GUID hardwareGuid = IID_IDirect3DHALDevice;
    D3DDEVICEDESC hardware = gEnumeratedCard.boHardware ? HardwareDeviceDescription() : EmptyDescription();
    // The card's traits change the triangle capabilities only; those for lines stay as the table
    // has them.
    if (gEnumeratedCard.boTileRenderer) {
        hardware.dpcTriCaps.dwRasterCaps |= D3DPRASTERCAPS_ZBUFFERLESSHSR;
    }
    if (!gEnumeratedCard.boAlphaTextures) {
        hardware.dpcTriCaps.dwTextureCaps &= ~D3DPTEXTURECAPS_ALPHA;
    }
    D3DDEVICEDESC hardwareEmulation = EmptyDescription();
    // A cancel skips the ramp device but still counts as success. The second callback's answer is
    // not needed, as nothing follows it.
    if (callback(&hardwareGuid, gHardwareDescription, gHardwareName, &hardware, &hardwareEmulation, context) ==
        D3DENUMRET_CANCEL) {
        return D3D_OK;
    }
    GUID rampGuid = IID_IDirect3DRampDevice;
    D3DDEVICEDESC rampHardware = EmptyDescription();
    D3DDEVICEDESC ramp = RampDeviceDescription();
    callback(&rampGuid, gRampDescription, gRampName, &rampHardware, &ramp, context);
    return D3D_OK;
}

// Makes an IDirect3DMaterial2 even for the older interface, because Release deletes the object as
// that type. Aggregation is not supported, so a non-null outer is refused.
HRESULT IDirect3D::CreateMaterial(IDirect3DMaterial** material, void* outer)
{
    if (material == nullptr || outer != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *material = new IDirect3DMaterial2();
    return D3D_OK;
}

HRESULT IDirect3D2::CreateMaterial(IDirect3DMaterial2** material, void* outer)
{
    if (material == nullptr || outer != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *material = new IDirect3DMaterial2();
    return D3D_OK;
}

HRESULT IDirect3D2::CreateViewport(IDirect3DViewport2** viewport, void* outer)
{
    if (viewport == nullptr || outer != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *viewport = new IDirect3DViewport2();
    return D3D_OK;
}

HRESULT IDirect3D2::CreateDevice(REFCLSID device, IDirectDrawSurface* target, IDirect3DDevice2** created)
{
    if (created == nullptr || target == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *created = nullptr;
    const bool hardware = device == IID_IDirect3DHALDevice;
    if (!hardware && !(device == IID_IDirect3DRampDevice)) {
        return DDERR_INVALIDPARAMS;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // The target must have been made for 3D use; an ordinary surface is refused before its format
    // is considered.
    if (target->GetSurfaceDesc(&desc) != DD_OK || (desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE) == 0) {
        return DDERR_INVALIDCAPS;
    }
    const DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
    // For a palettised target only the kind of device counts: ramp passes, hardware fails. For the
    // others the depth must be 16, so a 24-bit target fails for both.
    const bool indexed = (desc.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    // The hardware device renders only into 16 bits; the ramp device into 8 or 16.
    if (indexed ? hardware : bits != 16) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    *created = new IDirect3DDevice2(hardware, target);
    return D3D_OK;
}

IDirect3DMaterial::IDirect3DMaterial() : handle_(MaterialHandles().Register(this))
{
    // Lets a record fetched with GetMaterial before any SetMaterial pass the size check when it is
    // handed back.
    material_.dwSize = sizeof(D3DMATERIAL);
}

IDirect3DMaterial::~IDirect3DMaterial()
{
    MaterialHandles().Forget(handle_);
}

ULONG IDirect3DMaterial::AddRef()
{
    return ++refCount_;
}

ULONG IDirect3DMaterial::Release()
{
    // Kept in a local because refCount_ no longer exists after the delete.
    const ULONG remaining = --refCount_;
    if (remaining == 0) {
        delete static_cast<IDirect3DMaterial2*>(this);
    }
    return remaining;
}

HRESULT IDirect3DMaterial::SetMaterial(D3DMATERIAL* material)
{
    // The caller must fill in dwSize; a record of another size is refused and the stored material
    // stays as it was.
    if (material == nullptr || material->dwSize != sizeof(D3DMATERIAL)) {
        return DDERR_INVALIDPARAMS;
    }
    material_ = *material;
    return D3D_OK;
}

HRESULT IDirect3DMaterial::GetMaterial(D3DMATERIAL* material)
{
    if (material == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *material = material_;
    return D3D_OK;
}

// The device is only checked for null: a material has one handle, the same for whichever device
// asks.
HRESULT IDirect3DMaterial::GetHandle(IDirect3DDevice* device, D3DMATERIALHANDLE* handle)
{
    if (device == nullptr || handle == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *handle = handle_;
    return D3D_OK;
}

HRESULT IDirect3DMaterial2::GetHandle(IDirect3DDevice2* device, D3DMATERIALHANDLE* handle)
{
    return IDirect3DMaterial::GetHandle(device, handle);
}

// The surface pointer is stored without adding a reference, as the texture has no count apart from
// the surface's.
IDirect3DTexture2::IDirect3DTexture2(IDirectDrawSurface* surface)
    : surface_(surface), handle_(TextureHandles().Register(this))
{
}

IDirect3DTexture2::~IDirect3DTexture2()
{
    TextureHandles().Forget(handle_);
}

// Counts on the surface, so holding the texture keeps the surface alive. Release has to go to the
// same place to stay balanced.
ULONG IDirect3DTexture2::AddRef()
{
    return surface_->AddRef();
}

ULONG IDirect3DTexture2::Release()
{
    return surface_->Release();
}

HRESULT IDirect3DTexture2::GetHandle(IDirect3DDevice2* device, D3DTEXTUREHANDLE* handle)
{
    if (device == nullptr || handle == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *handle = handle_;
    return D3D_OK;
}

namespace {

// Load copies without stretching or converting, so size, depth and channel masks must all agree.
// Two 16-bit surfaces, one 565 and one 555, differ in their masks and are refused.
bool SameShape(const DDSURFACEDESC& a, const DDSURFACEDESC& b)
{
    const DDPIXELFORMAT& p = a.ddpfPixelFormat;
    const DDPIXELFORMAT& q = b.ddpfPixelFormat;
    return a.dwWidth == b.dwWidth && a.dwHeight == b.dwHeight && p.dwFlags == q.dwFlags &&
           p.dwRGBBitCount == q.dwRGBBitCount && p.dwRBitMask == q.dwRBitMask && p.dwGBitMask == q.dwGBitMask &&
           p.dwBBitMask == q.dwBBitMask && p.dwRGBAlphaBitMask == q.dwRGBAlphaBitMask;
}

// A missing palette on either side is not an error, so textures without one pass straight through.
// Each palette obtained here is released again on every path.
HRESULT CopyPaletteEntries(IDirectDrawSurface* from, IDirectDrawSurface* to)
{
    IDirectDrawPalette* source = nullptr;
    if (from->GetPalette(&source) != DD_OK) {
        return D3D_OK;
    }
    IDirectDrawPalette* dest = nullptr;
    HRESULT result = D3D_OK;
    if (to->GetPalette(&dest) == DD_OK) {
        PALETTEENTRY entries[256];
        result = source->GetEntries(0, 0, 256, entries);
        // The destination is written only if the read succeeded; otherwise entries would hold
        // undefined values.
        if (result == DD_OK) {
            result = dest->SetEntries(0, 0, 256, entries);
        }
        dest->Release();
    }
    source->Release();
    return result;
}

} // namespace

HRESULT IDirect3DTexture2::Load(IDirect3DTexture2* source)
{
    if (source == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // Loading a texture into itself succeeds without touching the surface.
    if (source == this) {
        return D3D_OK;
    }
    DDSURFACEDESC from{};
    from.dwSize = sizeof(from);
    DDSURFACEDESC to{};
    to.dwSize = sizeof(to);
    if (source->surface_->GetSurfaceDesc(&from) != DD_OK || surface_->GetSurfaceDesc(&to) != DD_OK ||
        !SameShape(from, to)) {
        return D3DERR_TEXTURE_LOAD_FAILED;
    }
    // The null rectangle means the whole source, and the wait flag makes the copy wait for a busy
    // blitter instead of failing.
    if (surface_->BltFast(0, 0, source->surface_, nullptr, DDBLTFAST_WAIT) != DD_OK) {
        return D3DERR_TEXTURE_LOAD_FAILED;
    }
    // The flag says that the description holds a source colour key. Without one the destination
    // keeps the key it had.
    if ((from.dwFlags & DDSD_CKSRCBLT) != 0) {
        surface_->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &from.ddckCKSrcBlt);
    }
    // The pixels are already in place by now, so a palette failure reports an error on a texture
    // that has changed.
    return CopyPaletteEntries(source->surface_, surface_) == DD_OK ? D3D_OK : D3DERR_TEXTURE_LOAD_FAILED;
}
