/*
 * Creates the DirectDraw object and, through it, palettes and surfaces, and manages exclusive
 * ownership, the display mode and the video memory figures. Ownership, mode, primary surface and
 * memory use live on the one card returned by TheDisplayCard, so separate DirectDraw objects
 * affect each other there. SetCooperativeLevel must succeed before CreateSurface, and a flipping
 * primary also needs exclusive mode. CreateSurface checks the request, then hands it to
 * CreatePrimarySurface or CreatePlainSurface, which reserve video memory and record the amount in
 * the surface for its destructor to return.
 */
#include "host/ddraw/ddraw.h"

#include "host/d3d/d3d.h"
#include "host/ddraw/ddcard.h"

namespace {

// Larger sides than any display mode or texture the game makes are refused.
constexpr DWORD kMaxSurfaceSide = 4096;
constexpr DWORD kMemoryCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
constexpr DWORD kZBufferDepth = 16;

// These are writable arrays because the enumeration callback takes LPSTR, to which a string
// literal does not convert.
char gDriverDescription[] = "Primary Display Driver";
char gDriverName[] = "display";

// Rounds a row up to a multiple of 8 bytes: 5 pixels of 3 bytes make 15, which becomes 16. The
// surface constructor rounds the same way, so change both together or the reserved bytes no longer
// match the storage.
DWORD RowPitch(DWORD width, DWORD bytesPerPixel)
{
    return (width * bytesPerPixel + 7u) & ~7u;
}

bool IsSupportedFormat(const DDPIXELFORMAT& format)
{
    if ((format.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        return true;
    }
    // Narrower palette formats may carry DDPF_RGB as well, so they are turned away before the RGB
    // test below.
    if ((format.dwFlags & (DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4)) != 0) {
        return false;
    }
    return (format.dwFlags & DDPF_RGB) != 0 &&
           (format.dwRGBBitCount == 16 || format.dwRGBBitCount == 24);
}

DDPIXELFORMAT ZBufferPixelFormat()
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_ZBUFFER;
    // The depth shares its storage with dwRGBBitCount, so code that divides the bit count by 8
    // gets 2 bytes per pixel for a depth surface too.
    format.dwZBufferBitDepth = kZBufferDepth;
    return format;
}

// A field of the filter counts only when its flag is set, and a null filter accepts each mode. A
// refresh rate of 0 stands for any rate.
bool ModeMatches(const DisplayMode& mode, const DDSURFACEDESC* filter)
{
    if (filter == nullptr) {
        return true;
    }
    if ((filter->dwFlags & DDSD_WIDTH) != 0 && filter->dwWidth != mode.width) {
        return false;
    }
    if ((filter->dwFlags & DDSD_HEIGHT) != 0 && filter->dwHeight != mode.height) {
        return false;
    }
    if ((filter->dwFlags & DDSD_PIXELFORMAT) != 0 &&
        filter->ddpfPixelFormat.dwRGBBitCount != mode.bitsPerPixel) {
        return false;
    }
    return (filter->dwFlags & DDSD_REFRESHRATE) == 0 || filter->dwRefreshRate == 0 ||
           filter->dwRefreshRate == kRefreshRate;
}

} // namespace

// Reports one driver with a null GUID, the same value DirectDrawCreate accepts. The callback's
// answer is not needed, since no second driver follows.
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context)
{
    if (callback == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    callback(nullptr, gDriverDescription, gDriverName, context);
    return DD_OK;
}

// Hands the caller an object whose reference count starts at 1. It is built as IDirectDraw2 even
// though the result is typed IDirectDraw, because QueryInterface and Release cast it down to that
// class.
HRESULT DirectDrawCreate(GUID* driverGuid, IDirectDraw** directDraw, void* outer)
{
    if (directDraw == nullptr || outer != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *directDraw = nullptr;
    if (driverGuid != nullptr) {
        return DDERR_INVALIDDIRECTDRAWGUID;
    }
    *directDraw = new IDirectDraw2();
    return DD_OK;
}

ULONG IDirectDraw::AddRef()
{
    return ++refCount_;
}

ULONG IDirectDraw::Release()
{
    const ULONG remaining = --refCount_;
    if (remaining == 0) {
        DisplayCard& card = TheDisplayCard();
        // If the exclusive owner goes away, the desktop mode returns and the card forgets the
        // pointer; otherwise it would dangle and block other objects from going exclusive.
        if (card.exclusiveOwner == this) {
            card.exclusiveOwner = nullptr;
            card.mode = kDesktopMode;
        }
        // The destructor is not virtual, so the delete has to name the class the object was
        // created as.
        delete static_cast<IDirectDraw2*>(this);
    }
    return remaining;
}

HRESULT IDirectDraw::QueryInterface(REFIID iid, LPVOID* object)
{
    if (object == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (iid == IID_IDirectDraw || iid == IID_IDirectDraw2) {
        AddRef();
        *object = static_cast<IDirectDraw2*>(this);
        return DD_OK;
    }
    if (iid == IID_IDirect3D || iid == IID_IDirect3D2) {
        // The first request makes the Direct3D object and later ones add a reference to it. For
        // IDirect3D the pointer is converted to that class before it becomes void*, because the
        // caller will read it back as exactly that type.
        if (direct3D_ == nullptr) {
            direct3D_ = new IDirect3D2(this);
        } else {
            direct3D_->AddRef();
        }
        *object = iid == IID_IDirect3D ? static_cast<void*>(static_cast<IDirect3D*>(direct3D_)) : direct3D_;
        return DD_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

bool IDirectDraw::HoldsExclusiveMode() const
{
    return TheDisplayCard().exclusiveOwner == this;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    // Two combinations pass: exclusive with full screen and a window, or normal by itself. For
    // example 0x11 and 0x08 pass, 0x10 fails the first comparison for lack of full screen, and
    // 0x19 fails the second for being exclusive and normal at once.
    if (exclusive != fullScreen || exclusive == normal || (exclusive && window == nullptr)) {
        return DDERR_INVALIDPARAMS;
    }
    DisplayCard& card = TheDisplayCard();
    if (exclusive) {
        // The owner may ask again without error; only a different object is refused.
        if (card.exclusiveOwner != nullptr && card.exclusiveOwner != this) {
            return DDERR_EXCLUSIVEMODEALREADYSET;
        }
        card.exclusiveOwner = this;
    } else if (card.exclusiveOwner == this) {
        // Stepping down to normal gives up ownership and restores the desktop mode. An object that
        // was not the owner leaves the card alone.
        card.exclusiveOwner = nullptr;
        card.mode = kDesktopMode;
    }
    // Stored only after the checks, so a refused call keeps the earlier level. An accepted value
    // is never 0, which CreateSurface relies on to tell that a level was set.
    cooperativeLevel_ = flags;
    return DD_OK;
}

HRESULT IDirectDraw::EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                                      LPDDENUMMODESCALLBACK callback)
{
    if (callback == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    for (const DisplayMode& mode : kDisplayModes) {
        if (!ModeMatches(mode, filter)) {
            continue;
        }
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(DDSURFACEDESC);
        desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
        desc.dwWidth = mode.width;
        desc.dwHeight = mode.height;
        // This is the plain row size with no rounding: 640 pixels at 16 bits give 1280 bytes.
        desc.lPitch = static_cast<LONG>(mode.width * (mode.bitsPerPixel / 8));
        // The rate is filled in only on request; otherwise it is 0, though the flag for the field
        // is set in both cases.
        desc.dwRefreshRate = (flags & DDEDM_REFRESHRATES) != 0 ? kRefreshRate : 0;
        desc.ddpfPixelFormat = DisplayPixelFormat(mode.bitsPerPixel);
        // Cancelling ends the walk early but still counts as success.
        if (callback(&desc, context) == DDENUMRET_CANCEL) {
            break;
        }
    }
    return DD_OK;
}

HRESULT IDirectDraw::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps)
{
    if (driverCaps == nullptr && emulationCaps == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // Both sizes are checked before either structure is written, so a failed call leaves the two
    // untouched.
    for (DDCAPS* caps : {driverCaps, emulationCaps}) {
        if (caps != nullptr && caps->dwSize != sizeof(DDCAPS)) {
            return DDERR_INVALIDPARAMS;
        }
    }
    if (driverCaps != nullptr) {
        *driverCaps = {};
        driverCaps->dwSize = sizeof(DDCAPS);
        driverCaps->dwVidMemTotal = VideoMemoryTotal();
        driverCaps->dwVidMemFree = VideoMemoryFree();
        driverCaps->ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP |
                                     DDSCAPS_FRONTBUFFER | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE |
                                     DDSCAPS_PRIMARYSURFACE | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE |
                                     DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER;
    }
    if (emulationCaps != nullptr) {
        *emulationCaps = {};
        // Everything but the size stays zero: no emulated capabilities are reported.
        emulationCaps->dwSize = sizeof(DDCAPS);
    }
    return DD_OK;
}

HRESULT IDirectDraw::FlipToGDISurface()
{
    return DD_OK;
}

HRESULT IDirectDraw::WaitForVerticalBlank(DWORD flags, HANDLE event)
{
    // No beam to wait for: the presented frame is taken whole, so every moment is a blank.
    if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) {
        return DDERR_UNSUPPORTED;
    }
    return DD_OK;
}

// The caller must pass a full table of 256 entries, since the palette's constructor copies that
// many whatever the flags say.
HRESULT IDirectDraw::CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                   void* outer)
{
    if (palette == nullptr || entries == nullptr || outer != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *palette = nullptr;
    if ((flags & DDPCAPS_8BIT) == 0) {
        return DDERR_UNSUPPORTED;
    }
    *palette = new IDirectDrawPalette(entries);
    return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer)
{
    if (surface == nullptr || desc == nullptr || outer != nullptr ||
        desc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    *surface = nullptr;
    // A level of 0 means SetCooperativeLevel has not yet succeeded on this object.
    if (cooperativeLevel_ == 0) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    // The caps field is meaningful only when its flag is set; without it the request counts as
    // having no caps and goes to CreatePlainSurface.
    const DWORD caps = (desc->dwFlags & DDSD_CAPS) != 0 ? desc->ddsCaps.dwCaps : 0;
    // A surface lives in system or video memory, so asking for both is a contradiction.
    if ((caps & kMemoryCaps) == kMemoryCaps) {
        return DDERR_INVALIDCAPS;
    }
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
        return CreatePrimarySurface(*desc, surface);
    }
    return CreatePlainSurface(*desc, surface);
}

HRESULT IDirectDraw::CreatePrimarySurface(const DDSURFACEDESC& desc, IDirectDrawSurface** surface)
{
    DisplayCard& card = TheDisplayCard();
    if (card.primary != nullptr) {
        return DDERR_PRIMARYSURFACEALREADYEXISTS;
    }
    // The primary takes its size and format from the current mode, so a caller may not supply
    // them.
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    const DWORD asked = desc.ddsCaps.dwCaps;
    const bool flipping = (asked & DDSCAPS_FLIP) != 0;
    if (flipping) {
        // A flipping chain must be marked complex and state a back buffer count; exactly one back
        // buffer is supported.
        if ((asked & DDSCAPS_COMPLEX) == 0 || (desc.dwFlags & DDSD_BACKBUFFERCOUNT) == 0 ||
            desc.dwBackBufferCount == 0) {
            return DDERR_INVALIDPARAMS;
        }
        if (desc.dwBackBufferCount != 1) {
            return DDERR_UNSUPPORTED;
        }
        if (!HoldsExclusiveMode()) {
            return DDERR_NOEXCLUSIVEMODE;
        }
    }
    const DisplayMode mode = card.mode;
    const DDPIXELFORMAT format = DisplayPixelFormat(mode.bitsPerPixel);
    // Only these requested bits are carried over. The memory placement is decided here and is the
    // same for the front and back surfaces.
    const DWORD placed = (asked & (DDSCAPS_3DDEVICE | DDSCAPS_FLIP | DDSCAPS_COMPLEX)) |
                         DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    IDirectDrawSurface* back = nullptr;
    if (flipping) {
        const DWORD backBytes = RowPitch(mode.width, mode.bitsPerPixel / 8) * mode.height;
        // Memory is reserved before anything is allocated, so this failure has nothing to undo.
        if (!ReserveVideoMemory(backBytes)) {
            return DDERR_OUTOFVIDEOMEMORY;
        }
        back = new IDirectDrawSurface(placed | DDSCAPS_BACKBUFFER, mode.width, mode.height, format);
        back->videoBytes_ = backBytes;
    }
    IDirectDrawSurface* primary = new IDirectDrawSurface(
        placed | DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | (flipping ? DDSCAPS_FRONTBUFFER : 0),
        mode.width, mode.height, format);
    // The primary takes over the back buffer's first reference and releases it in its destructor.
    // Its own videoBytes_ stays 0, because only the back buffer was reserved here.
    primary->backBuffer_ = back;
    // The card's pointer holds no reference; the surface's destructor clears it, which allows a
    // new primary to be created.
    card.primary = primary;
    *surface = primary;
    return DD_OK;
}

HRESULT IDirectDraw::CreatePlainSurface(const DDSURFACEDESC& desc, IDirectDrawSurface** surface)
{
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
        desc.dwWidth == 0 || desc.dwHeight == 0) {
        return DDERR_INVALIDPARAMS;
    }
    // The side limits also keep the size arithmetic in range: 4096 by 4096 at 3 bytes per pixel is
    // 50331648 bytes, which fits a DWORD.
    if (desc.dwWidth > kMaxSurfaceSide) {
        return DDERR_TOOBIGWIDTH;
    }
    if (desc.dwHeight > kMaxSurfaceSide) {
        return DDERR_TOOBIGHEIGHT;
    }
    DWORD caps = (desc.dwFlags & DDSD_CAPS) != 0 ? desc.ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
    // Members of a flipping chain are made only by CreatePrimarySurface, so these caps are refused
    // here.
    if ((caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP)) != 0) {
        return DDERR_INVALIDCAPS;
    }
    DDPIXELFORMAT format = DisplayPixelFormat(TheDisplayCard().mode.bitsPerPixel);
    // A depth request settles the format by itself, and any pixel format in the description is
    // ignored. Without either, the surface follows the current mode.
    if ((caps & DDSCAPS_ZBUFFER) != 0) {
        if ((desc.dwFlags & DDSD_ZBUFFERBITDEPTH) == 0 || desc.dwZBufferBitDepth != kZBufferDepth) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        format = ZBufferPixelFormat();
    } else if ((desc.dwFlags & DDSD_PIXELFORMAT) != 0) {
        if (!IsSupportedFormat(desc.ddpfPixelFormat)) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        format = desc.ddpfPixelFormat;
        format.dwSize = sizeof(DDPIXELFORMAT);
    }
    const DWORD bytes = RowPitch(desc.dwWidth, format.dwRGBBitCount / 8) * desc.dwHeight;
    DWORD videoBytes = 0;
    // A surface without a stated memory kind tries video memory first and falls back to system
    // memory. If the caller insisted on video memory, a full card is an error instead.
    if ((caps & DDSCAPS_SYSTEMMEMORY) == 0) {
        if (ReserveVideoMemory(bytes)) {
            videoBytes = bytes;
            caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        } else if ((caps & DDSCAPS_VIDEOMEMORY) != 0) {
            return DDERR_OUTOFVIDEOMEMORY;
        } else {
            caps |= DDSCAPS_SYSTEMMEMORY;
        }
    }
    IDirectDrawSurface* created = new IDirectDrawSurface(caps, desc.dwWidth, desc.dwHeight, format);
    // Records what was reserved, or 0 for system memory, so the destructor returns exactly that
    // amount.
    created->videoBytes_ = videoBytes;
    *surface = created;
    return DD_OK;
}

// Either output may be null when the caller wants just one figure. The caps serve only to refuse
// system memory; they do not narrow the totals.
HRESULT IDirectDraw2::GetAvailableVidMem(DDSCAPS* caps, DWORD* total, DWORD* free)
{
    if (caps == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if ((caps->dwCaps & DDSCAPS_SYSTEMMEMORY) != 0) {
        return DDERR_INVALIDCAPS;
    }
    if (total != nullptr) {
        *total = VideoMemoryTotal();
    }
    if (free != nullptr) {
        *free = VideoMemoryFree();
    }
    return DD_OK;
}

HRESULT IDirectDraw2::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                     DWORD flags)
{
    if (flags != 0 || (refreshRate != 0 && refreshRate != kRefreshRate) ||
        !IsDisplayMode(width, height, bitsPerPixel)) {
        return DDERR_INVALIDMODE;
    }
    DisplayCard& card = TheDisplayCard();
    // While nobody holds exclusive mode any object may change the mode; once someone does, only
    // that object may.
    if (card.exclusiveOwner != nullptr && !HoldsExclusiveMode()) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    const DisplayMode wanted = {width, height, bitsPerPixel};
    const DWORD screenBytes = width * height * (bitsPerPixel / 8);
    // The first test keeps the subtraction from wrapping. A 640 by 480 mode at 16 bits needs
    // 614400 bytes, so that much must be free beside what surfaces already use.
    if (screenBytes > card.videoMemoryBytes || card.videoBytesUsed > card.videoMemoryBytes - screenBytes) {
        return DDERR_OUTOFVIDEOMEMORY;
    }
    // Surfaces read the mode when they are created, so an existing primary keeps its old size and
    // format.
    card.mode = wanted;
    return DD_OK;
}
