/*
 * Carries out the device and viewport calls: it keeps the drawing state between calls and turns
 * each draw or clear into work for the rasterizer. A draw succeeds only inside a scene and with a
 * current viewport that has been added to the device and given its data. Draw then locks the
 * target, Z and texture surfaces for that one call, describes their memory in the shared context
 * and hands it over. Clears start at the viewport, which passes its rectangle and background
 * colour to its device. Small guard objects undo locks and references on every return path.
 */
#include "host/d3d/d3d.h"

#include "host/d3d/d3dhandles.h"

#include <algorithm>
#include <cmath>

namespace {

// One pixel layout offered to the caller; the masks are zero for the palettised entry, whose
// texels are indices and not colours.
struct TextureFormat {
    DWORD flags;
    DWORD bits;
    DWORD red, green, blue, alpha;
};

// Offered by both devices in this order: 8-bit palettised, RGB 5-5-5, RGB 5-6-5, RGBA 4-4-4-4.
constexpr TextureFormat kTextureFormats[] = {
    {DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0},
    {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
    {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
};

// Expands a table entry into the full surface description that the enumeration callback receives,
// marked as a texture so that it can serve as a template for creating one.
DDSURFACEDESC TextureFormatDesc(const TextureFormat& format)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = format.flags;
    desc.ddpfPixelFormat.dwRGBBitCount = format.bits;
    desc.ddpfPixelFormat.dwRBitMask = format.red;
    desc.ddpfPixelFormat.dwGBitMask = format.green;
    desc.ddpfPixelFormat.dwBBitMask = format.blue;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = format.alpha;
    return desc;
}

// Works out which texel layout a locked surface has. On false, *texel is left as it was and the
// caller draws without the texture.
bool TexelFormatOf(const DDPIXELFORMAT& format, TexelFormat* texel)
{
    // Palettised surfaces must be picked out first, since their 8 bits per pixel would fail the
    // 16-bit test that follows.
    if ((format.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        *texel = TexelFormat::Palette8;
    } else if (format.dwRGBBitCount != 16) {
        return false;
    } else if ((format.dwFlags & DDPF_ALPHAPIXELS) != 0 && format.dwRGBAlphaBitMask == 0xF000) {
        *texel = TexelFormat::Argb4444;
    } else if (format.dwRBitMask == 0x7C00) {
        *texel = TexelFormat::Rgb555;
    } else if (format.dwRBitMask == 0xF800) {
        *texel = TexelFormat::Rgb565;
    } else {
        return false;
    }
    return true;
}

BYTE ColourByte(D3DVALUE value)
{
    return static_cast<BYTE>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// A handle that finds no material gives opaque black, so a clear still has a colour to write when
// no background was chosen.
D3DCOLOR DiffuseOf(DWORD materialHandle)
{
    IDirect3DMaterial* material = MaterialHandles().Find(materialHandle);
    if (material == nullptr) {
        return RGBA_MAKE(0, 0, 0, 0xFF);
    }
    D3DMATERIAL data{};
    material->GetMaterial(&data);
    return RGBA_MAKE(ColourByte(data.diffuse.r), ColourByte(data.diffuse.g), ColourByte(data.diffuse.b),
                     ColourByte(data.diffuse.a));
}

// A surface locked for the length of one call, unlocked when it goes.
class LockedSurface {
public:
    // A null surface counts as a failed lock, so callers can pass an optional Z or texture surface
    // straight in and look only at Result().
    LockedSurface(IDirectDrawSurface* surface, DWORD flags) : surface_(surface)
    {
        desc_.dwSize = sizeof(desc_);
        result_ = surface_ == nullptr ? DDERR_INVALIDOBJECT : surface_->Lock(nullptr, &desc_, flags, nullptr);
    }
    ~LockedSurface()
    {
        // Only a lock that was obtained is given back; an Unlock after a failed Lock would have no
        // partner.
        if (result_ == DD_OK) {
            surface_->Unlock(nullptr);
        }
    }
    // A copy would unlock the same surface a second time.
    LockedSurface(const LockedSurface&) = delete;
    LockedSurface& operator=(const LockedSurface&) = delete;

    HRESULT Result() const { return result_; }
    const DDSURFACEDESC& Desc() const { return desc_; }

private:
    IDirectDrawSurface* surface_;
    DDSURFACEDESC desc_{};
    HRESULT result_;
};

// The Z surface attached to the target, with a reference of its own while it is used.
class AttachedZ {
public:
    explicit AttachedZ(IDirectDrawSurface* target)
    {
        DDSCAPS caps{DDSCAPS_ZBUFFER};
        // After a failure the pointer is set back to null, so the destructor releases only a
        // reference that was really handed out.
        if (target->GetAttachedSurface(&caps, &surface_) != DD_OK) {
            surface_ = nullptr;
        }
    }
    ~AttachedZ()
    {
        if (surface_ != nullptr) {
            surface_->Release();
        }
    }
    AttachedZ(const AttachedZ&) = delete;
    AttachedZ& operator=(const AttachedZ&) = delete;

    IDirectDrawSurface* Surface() const { return surface_; }

private:
    IDirectDrawSurface* surface_ = nullptr;
};

// Without a usable Z lock the result is an empty target, which lets Draw carry on without depth
// memory instead of failing.
DepthTarget DepthOf(const LockedSurface& z)
{
    if (z.Result() != DD_OK) {
        return {};
    }
    const DDSURFACEDESC& desc = z.Desc();
    return {desc.lpSurface, static_cast<int>(desc.lPitch), static_cast<int>(desc.dwWidth),
            static_cast<int>(desc.dwHeight)};
}

// Reads the target's palette into the map for an 8-bit target; false when it has none.
bool UpdateTargetPalette(IDirectDrawSurface* target, PaletteMap* map)
{
    // GetPalette hands out a reference, which is dropped as soon as the entries are copied,
    // whether or not the read worked.
    IDirectDrawPalette* palette = nullptr;
    if (target->GetPalette(&palette) != DD_OK) {
        return false;
    }
    PALETTEENTRY entries[256];
    const bool read = palette->GetEntries(0, 0, 256, entries) == DD_OK;
    palette->Release();
    if (read) {
        map->Update(entries);
    }
    return read;
}

// Intersects a rectangle with the viewport. With a viewport at (100, 50) sized 200 by 100, the
// rectangle 0, 0, 640, 480 becomes 100, 50, 300, 150. One that lies wholly outside comes out with
// right below left or bottom below top, and is passed on in that form.
RECT ClippedRect(const D3DRECT& rect, const D3DVIEWPORT2& viewport)
{
    const LONG left = static_cast<LONG>(viewport.dwX);
    const LONG top = static_cast<LONG>(viewport.dwY);
    const LONG right = left + static_cast<LONG>(viewport.dwWidth);
    const LONG bottom = top + static_cast<LONG>(viewport.dwHeight);
    return {std::max(rect.x1, left), std::max(rect.y1, top), std::min(rect.x2, right), std::min(rect.y2, bottom)};
}

} // namespace

// The device holds its own reference to the target, so the surface stays alive until the
// destructor gives it back.
IDirect3DDevice::IDirect3DDevice(bool hardware, IDirectDrawSurface* target) : hardware_(hardware), target_(target)
{
    target_->AddRef();
}

IDirect3DDevice::~IDirect3DDevice()
{
    target_->Release();
}

ULONG IDirect3DDevice::AddRef()
{
    return ++refCount_;
}

ULONG IDirect3DDevice::Release()
{
    const ULONG remaining = --refCount_;
    if (remaining == 0) {
        // The destructors are not virtual, so the object must be deleted as the derived class;
        // otherwise the viewport list and rasterizer would not be destroyed. This relies on every
        // device being created as an IDirect3DDevice2.
        delete static_cast<IDirect3DDevice2*>(this);
    }
    return remaining;
}

// Both identifiers lead to the same object, so a successful query adds one to the shared count and
// the caller owes one Release through either interface. For any other identifier the output is set
// to null.
HRESULT IDirect3DDevice::QueryInterface(REFIID iid, LPVOID* object)
{
    if (object == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (iid == IID_IDirect3DDevice) {
        AddRef();
        *object = this;
        return D3D_OK;
    }
    if (iid == IID_IDirect3DDevice2) {
        AddRef();
        *object = static_cast<IDirect3DDevice2*>(this);
        return D3D_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The caller fills in dwSize first. The copy carries the same size back, so the record can be
// reused for the next call.
HRESULT IDirect3DDevice::GetStats(D3DSTATS* stats)
{
    if (stats == nullptr || stats->dwSize != sizeof(D3DSTATS)) {
        return DDERR_INVALIDPARAMS;
    }
    *stats = stats_;
    return D3D_OK;
}

HRESULT IDirect3DDevice::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation)
{
    // Both records are required and checked before either is written, so a refused call changes
    // neither.
    for (const D3DDEVICEDESC* desc : {hardware, emulation}) {
        if (desc == nullptr || desc->dwSize != sizeof(D3DDEVICEDESC)) {
            return DDERR_INVALIDPARAMS;
        }
    }
    // The side that does not apply is all zero but for its size: a hardware device leaves the
    // emulation record blank, and the ramp device the hardware one.
    D3DDEVICEDESC none{};
    none.dwSize = sizeof(D3DDEVICEDESC);
    *hardware = hardware_ ? HardwareDeviceDescription() : none;
    *emulation = hardware_ ? none : RampDeviceDescription();
    return D3D_OK;
}

HRESULT IDirect3DDevice::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context)
{
    if (callback == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    for (const TextureFormat& format : kTextureFormats) {
        // Built afresh for each format, so whatever the callback writes into it does not reach the
        // next one.
        DDSURFACEDESC desc = TextureFormatDesc(format);
        // Cancelling is the normal way to stop once a format is found, so the call still succeeds.
        if (callback(&desc, context) == D3DENUMRET_CANCEL) {
            break;
        }
    }
    return D3D_OK;
}

// Scenes do not nest: a second BeginScene fails and leaves the first open. The flag gates Draw but
// not clearing.
HRESULT IDirect3DDevice::BeginScene()
{
    if (inScene_) {
        return D3DERR_SCENE_IN_SCENE;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice::EndScene()
{
    if (!inScene_) {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    inScene_ = false;
    return D3D_OK;
}

IDirect3DDevice2::~IDirect3DDevice2()
{
    for (IDirect3DViewport2* viewport : viewports_) {
        // Callers may still hold these viewports after the device has gone. Clearing the back
        // pointer first makes their Clear fail cleanly instead of reaching a destroyed device.
        viewport->device_ = nullptr;
        viewport->Release();
    }
}

HRESULT IDirect3DDevice2::AddViewport(IDirect3DViewport2* viewport)
{
    // A viewport belongs to one device at a time, so adding it again, even to the same device, is
    // refused until it is deleted.
    if (viewport == nullptr || viewport->device_ != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // The list owns a reference, while the viewport's pointer back to the device owns none; the
    // two therefore do not keep each other alive.
    viewport->AddRef();
    viewport->device_ = this;
    viewports_.push_back(viewport);
    return D3D_OK;
}

HRESULT IDirect3DDevice2::DeleteViewport(IDirect3DViewport2* viewport)
{
    if (viewport == nullptr || viewport->device_ != this) {
        return DDERR_INVALIDPARAMS;
    }
    // The list and current pointer must let go before the Release below, which may destroy the
    // viewport.
    ForgetViewport(viewport);
    viewport->device_ = nullptr;
    viewport->Release();
    return D3D_OK;
}

void IDirect3DDevice2::ForgetViewport(IDirect3DViewport2* viewport)
{
    viewports_.erase(std::remove(viewports_.begin(), viewports_.end(), viewport), viewports_.end());
    // With no current viewport, Draw refuses to work until another is set.
    if (current_ == viewport) {
        current_ = nullptr;
    }
}

HRESULT IDirect3DDevice2::SetCurrentViewport(IDirect3DViewport2* viewport)
{
    if (viewport == nullptr || viewport->device_ != this) {
        return DDERR_INVALIDPARAMS;
    }
    // No extra reference is taken; the one held by the list keeps the current viewport alive.
    current_ = viewport;
    return D3D_OK;
}

// Reports success whatever the state is, whereas GetRenderState fails for a state that cannot be
// read back.
HRESULT IDirect3DDevice2::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    SetRasterState(context_.state, state, value);
    return D3D_OK;
}

HRESULT IDirect3DDevice2::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (value == nullptr || !GetRasterState(context_.state, state, value)) {
        return DDERR_INVALIDPARAMS;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice2::SetLightState(D3DLIGHTSTATETYPE state, DWORD value)
{
    if (state != D3DLIGHTSTATE_MATERIAL) {
        return DDERR_INVALIDPARAMS;
    }
    // Zero means no material and gives opaque white.
    if (value == 0) {
        context_.materialDiffuse = 0xFFFFFFFF;
        return D3D_OK;
    }
    if (MaterialHandles().Find(value) == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // The colour is copied now, so a later change to the material has no effect here until the
    // light state is set again.
    context_.materialDiffuse = DiffuseOf(value);
    return D3D_OK;
}

HRESULT IDirect3DDevice2::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (matrix == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // The matrix is copied, so the caller may reuse its own at once. A state outside these three
    // falls through to the error.
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
        context_.world = *matrix;
        return D3D_OK;
    case D3DTRANSFORMSTATE_VIEW:
        context_.view = *matrix;
        return D3D_OK;
    case D3DTRANSFORMSTATE_PROJECTION:
        context_.projection = *matrix;
        return D3D_OK;
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT IDirect3DDevice2::DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                       DWORD count, DWORD flags)
{
    const HRESULT result = Draw(type, vertexType, vertices, count, nullptr, 0, flags);
    // Only draws that succeeded are counted. Without indices, the vertices given and the vertices
    // run through are the same number.
    if (result == D3D_OK) {
        CountPrimitive(type, count, count);
    }
    return result;
}

HRESULT IDirect3DDevice2::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                              DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags)
{
    // Draw takes null indices to mean a plain primitive, so a missing index list has to be caught
    // here or it would be drawn as one.
    if (indices == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    const HRESULT result = Draw(type, vertexType, vertices, vertexCount, indices, indexCount, flags);
    if (result == D3D_OK) {
        CountPrimitive(type, vertexCount, indexCount);
    }
    return result;
}

// drawnCount is the number of vertices the primitive runs through: the vertices themselves, or
// the indices of an indexed primitive.
void IDirect3DDevice2::CountPrimitive(D3DPRIMITIVETYPE type, DWORD vertexCount, DWORD drawnCount)
{
    // A quad drawn as an indexed list with 4 vertices and 6 indices adds 4 vertices and 2
    // triangles.
    stats_.dwVerticesProcessed += vertexCount;
    switch (type) {
    case D3DPT_TRIANGLELIST:
        stats_.dwTrianglesDrawn += drawnCount / 3;
        break;
    case D3DPT_TRIANGLESTRIP:
        // The counts are unsigned, so subtracting 2 from a strip of 0 or 1 vertices would wrap to
        // a huge number.
        stats_.dwTrianglesDrawn += drawnCount > 2 ? drawnCount - 2 : 0;
        break;
    case D3DPT_LINELIST:
        stats_.dwLinesDrawn += drawnCount / 2;
        break;
    }
}

// Shared by both draw calls; null indices select the plain one. It refreshes the surface parts of
// the context each time, while render states and matrices persist from earlier calls.
HRESULT IDirect3DDevice2::Draw(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                               DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD flags)
{
    if (!inScene_) {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    if (current_ == nullptr || !current_->hasData_) {
        return DDERR_INVALIDPARAMS;
    }
    LockedSurface colour(target_, DDLOCK_WAIT | DDLOCK_WRITEONLY);
    if (colour.Result() != DD_OK) {
        return colour.Result();
    }
    const DDSURFACEDESC& desc = colour.Desc();
    const int bits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    // The palette is read again for each draw, so entries changed since the last one are picked
    // up.
    if (bits == 8 && !UpdateTargetPalette(target_, &targetPalette_)) {
        return DDERR_NOPALETTEATTACHED;
    }
    // These addresses are good only while the lock is held, so the context's surface fields mean
    // nothing between draws.
    context_.colour = {desc.lpSurface, static_cast<int>(desc.lPitch), static_cast<int>(desc.dwWidth),
                       static_cast<int>(desc.dwHeight), bits, bits == 8 ? &targetPalette_ : nullptr};
    // The order of these two matters: locals are destroyed in reverse, so the Z surface is
    // unlocked before its reference is released.
    AttachedZ zSurface(target_);
    LockedSurface z(zSurface.Surface(), DDLOCK_WAIT);
    context_.depth = DepthOf(z);
    context_.viewport = current_->data_;

    RasterTexture texture;
    // A handle that finds no texture leads to a null surface, a failed lock and so an untextured
    // draw, not an error.
    IDirect3DTexture2* bound = TextureHandles().Find(context_.state.textureHandle);
    IDirectDrawSurface* texels = bound != nullptr ? bound->Surface() : nullptr;
    LockedSurface texelLock(texels, DDLOCK_WAIT | DDLOCK_READONLY);
    context_.texture = nullptr;
    const DDSURFACEDESC& texelDesc = texelLock.Desc();
    if (texelLock.Result() == DD_OK && TexelFormatOf(texelDesc.ddpfPixelFormat, &texture.format)) {
        texture.pixels = texelDesc.lpSurface;
        texture.pitch = static_cast<int>(texelDesc.lPitch);
        texture.width = static_cast<int>(texelDesc.dwWidth);
        texture.height = static_cast<int>(texelDesc.dwHeight);
        // The flag tells whether the surface has a source colour key; the two key values have
        // meaning only when it is set.
        texture.hasColourKey = (texelDesc.dwFlags & DDSD_CKSRCBLT) != 0;
        texture.keyLow = texelDesc.ddckCKSrcBlt.dwColorSpaceLowValue;
        texture.keyHigh = texelDesc.ddckCKSrcBlt.dwColorSpaceHighValue;
        IDirectDrawPalette* palette = nullptr;
        if (texture.format == TexelFormat::Palette8 && texels->GetPalette(&palette) == DD_OK) {
            // The entries go into a member of the device, so the pointer given to the texture
            // stays good after the palette is released.
            if (palette->GetEntries(0, 0, 256, texturePalette_.data()) == DD_OK) {
                texture.palette = texturePalette_.data();
            }
            palette->Release();
        }
        context_.texture = &texture;
    }
    const HRESULT result = indices == nullptr
                               ? rasterizer_.DrawPrimitive(context_, type, vertexType, vertices, vertexCount, flags)
                               : rasterizer_.DrawIndexedPrimitive(context_, type, vertexType, vertices, vertexCount,
                                                                  indices, indexCount, flags);
    // The texture record is a local, so the context must not keep pointing at it after the return.
    context_.texture = nullptr;
    return result;
}

// Does the work of a viewport's Clear. Each check and lock comes before the loop, so a call that
// fails has cleared nothing, neither colour nor depth.
HRESULT IDirect3DDevice2::ClearRects(const D3DVIEWPORT2& viewport, DWORD count, const D3DRECT* rects, DWORD flags,
                                     D3DCOLOR colour)
{
    LockedSurface target(target_, DDLOCK_WAIT | DDLOCK_WRITEONLY);
    if (target.Result() != DD_OK) {
        return target.Result();
    }
    const DDSURFACEDESC& desc = target.Desc();
    const int bits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    // Only a colour clear has to match a colour to the palette; a Z-only clear works on an 8-bit
    // target without one.
    if ((flags & D3DCLEAR_TARGET) != 0 && bits == 8 && !UpdateTargetPalette(target_, &targetPalette_)) {
        return DDERR_NOPALETTEATTACHED;
    }
    const ColourTarget colourTarget{desc.lpSurface, static_cast<int>(desc.lPitch), static_cast<int>(desc.dwWidth),
                                    static_cast<int>(desc.dwHeight), bits, bits == 8 ? &targetPalette_ : nullptr};
    AttachedZ zSurface(target_);
    // Draw tolerates a missing Z surface, but a clear that asks for one by flag reports the lack.
    if ((flags & D3DCLEAR_ZBUFFER) != 0 && zSurface.Surface() == nullptr) {
        return DDERR_NOZBUFFERHW;
    }
    // When Z is not wanted, a null surface is passed and the resulting failed lock is ignored,
    // since the tests on z depend on the same flag.
    LockedSurface z((flags & D3DCLEAR_ZBUFFER) != 0 ? zSurface.Surface() : nullptr, DDLOCK_WAIT);
    if ((flags & D3DCLEAR_ZBUFFER) != 0 && z.Result() != DD_OK) {
        return z.Result();
    }
    // A count of zero clears nothing and succeeds; it does not stand for the whole viewport.
    for (DWORD i = 0; i < count; ++i) {
        const RECT rect = ClippedRect(rects[i], viewport);
        if ((flags & D3DCLEAR_TARGET) != 0) {
            RasterClearColour(colourTarget, rect, colour);
        }
        if ((flags & D3DCLEAR_ZBUFFER) != 0) {
            RasterClearDepth(DepthOf(z), rect);
        }
    }
    return D3D_OK;
}

ULONG IDirect3DViewport2::AddRef()
{
    return ++refCount_;
}

ULONG IDirect3DViewport2::Release()
{
    // Kept in a local because the member is gone once the object is deleted. While the viewport is
    // on a device, the count includes that device's reference.
    const ULONG remaining = --refCount_;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT IDirect3DViewport2::SetViewport2(D3DVIEWPORT2* viewport)
{
    // An empty area is refused, so stored data has a nonzero width and height. A refused call
    // keeps the earlier data.
    if (viewport == nullptr || viewport->dwSize != sizeof(D3DVIEWPORT2) || viewport->dwWidth == 0 ||
        viewport->dwHeight == 0) {
        return DDERR_INVALIDPARAMS;
    }
    // Draw copies this record each time, so a change to the current viewport takes effect from the
    // next draw.
    data_ = *viewport;
    hasData_ = true;
    return D3D_OK;
}

HRESULT IDirect3DViewport2::GetViewport2(D3DVIEWPORT2* viewport)
{
    if (viewport == nullptr || viewport->dwSize != sizeof(D3DVIEWPORT2)) {
        return DDERR_INVALIDPARAMS;
    }
    // Before the first successful SetViewport2 there is nothing to report, and the caller's record
    // is left untouched.
    if (!hasData_) {
        return D3DERR_SETVIEWPORTDATA_FAILED;
    }
    *viewport = data_;
    return D3D_OK;
}

HRESULT IDirect3DViewport2::SetBackground(D3DMATERIALHANDLE material)
{
    if (MaterialHandles().Find(material) == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // The handle is stored and not the colour, so later changes to the material show in the next
    // Clear, unlike the colour copied by SetLightState.
    background_ = material;
    return D3D_OK;
}

HRESULT IDirect3DViewport2::Clear(DWORD count, D3DRECT* rects, DWORD flags)
{
    // Null rectangles are accepted only with a count of zero.
    if ((count != 0 && rects == nullptr) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    // The viewport must be on a device and have data, but it need not be the current one, nor must
    // a scene be open.
    if (device_ == nullptr || !hasData_) {
        return D3DERR_SETVIEWPORTDATA_FAILED;
    }
    return device_->ClearRects(data_, count, rects, flags, DiffuseOf(background_));
}
