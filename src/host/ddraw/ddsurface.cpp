/*
 * Keeps each surface's pixels in ordinary memory and carries out locks, device contexts, fills,
 * blits and flips on them. Blt and BltFast check their rectangles and choose a colour key, then
 * Copy does the clipping, scaling and keying. Lock and GetDC share one flag, and while it is set
 * blits, flips and further locks report busy. Drawing changes memory only: the picture reaches the
 * screen through Present, called by Flip, by SetPalette on a primary and by a change to the shown
 * palette's entries.
 */
#include "host/ddraw/ddraw.h"

#include "host/d3d/d3d.h"
#include "host/ddraw/ddcard.h"
#include "host/gdi/gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Flags outside this set make Blt fail. Of those inside, only the fill and the two key flags
// change the result; blits finish before returning, so asynchronous and waiting calls act alike.
constexpr DWORD kBltFlags = DDBLT_ALPHAEDGEBLEND | DDBLT_ASYNC | DDBLT_COLORFILL | DDBLT_KEYSRC |
                            DDBLT_KEYSRCOVERRIDE | DDBLT_WAIT;
// Destination keys are left out, so BltFast refuses them.
constexpr DWORD kBltFastFlags = DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT;

bool IsEmpty(const RECT& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

bool IsInside(const RECT& rect, DWORD width, DWORD height)
{
    // The right and bottom edges are exclusive and may equal the size. They are widened so that
    // signed edges and unsigned sizes compare by value.
    return !IsEmpty(rect) && rect.left >= 0 && rect.top >= 0 &&
           static_cast<std::int64_t>(rect.right) <= width && static_cast<std::int64_t>(rect.bottom) <= height;
}

RECT WholeOf(DWORD width, DWORD height)
{
    return {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

// A rectangle wholly outside comes back inverted, not as zeros: 700 to 800 on a width of 640 gives
// left 700 and right 640. IsEmpty recognises that, and the loops in Fill simply do not run.
RECT Intersect(const RECT& rect, DWORD width, DWORD height)
{
    return {std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
            std::min<LONG>(rect.right, static_cast<LONG>(width)),
            std::min<LONG>(rect.bottom, static_cast<LONG>(height))};
}

// Builds the value low byte first, so the bytes 0x34 0x12 read as 0x1234. WritePixel uses the same
// order, which keeps keys and fill colours in one numbering.
DWORD ReadPixel(const BYTE* at, DWORD bytesPerPixel)
{
    DWORD value = 0;
    for (DWORD i = 0; i < bytesPerPixel; ++i) {
        value |= static_cast<DWORD>(at[i]) << (8 * i);
    }
    return value;
}

void WritePixel(BYTE* at, DWORD bytesPerPixel, DWORD value)
{
    for (DWORD i = 0; i < bytesPerPixel; ++i) {
        at[i] = static_cast<BYTE>(value >> (8 * i));
    }
}

bool IsKeyed(DWORD value, const DDCOLORKEY& key)
{
    return value >= key.dwColorSpaceLowValue && value <= key.dwColorSpaceHighValue;
}

// One row of a scaled or keyed copy: the pixel at each source offset, unless keyed, in turn. The
// pixel's size is fixed when compiled, so that each pixel is a load and a store: the game blits
// its keyed pictures over every frame.
template <DWORD Bytes>
void CopyRow(BYTE* to, const BYTE* sourceRow, const std::vector<std::size_t>& sourceOffsets, const DDCOLORKEY* key)
{
    for (const std::size_t offset : sourceOffsets) {
        const BYTE* pixel = sourceRow + offset;
        if (key == nullptr || !IsKeyed(ReadPixel(pixel, Bytes), *key)) {
            std::memcpy(to, pixel, Bytes);
        }
        // The destination moves on even past a keyed pixel, which leaves the old pixel showing
        // through.
        to += Bytes;
    }
}

// Picks the pixel size once per row, so that the loop over pixels runs with a constant size.
void CopyRow(DWORD bytes, BYTE* to, const BYTE* sourceRow, const std::vector<std::size_t>& sourceOffsets,
             const DDCOLORKEY* key)
{
    switch (bytes) {
    case 1: CopyRow<1>(to, sourceRow, sourceOffsets, key); break;
    case 2: CopyRow<2>(to, sourceRow, sourceOffsets, key); break;
    case 3: CopyRow<3>(to, sourceRow, sourceOffsets, key); break;
    default: CopyRow<4>(to, sourceRow, sourceOffsets, key); break;
    }
}

} // namespace

IDirectDrawSurface::IDirectDrawSurface(DWORD caps, DWORD width, DWORD height, const DDPIXELFORMAT& format)
    : caps_(caps), width_(width), height_(height), format_(format)
{
    // Rows start on 8-byte boundaries, so the pitch may exceed the row's pixels.
    pitch_ = static_cast<LONG>((width * BytesPerPixel() + 7u) & ~7u);
    pixels_.assign(static_cast<std::size_t>(pitch_) * height, 0);
}

IDirectDrawSurface::~IDirectDrawSurface()
{
    // Gives back exactly what was reserved at creation, which is 0 for surfaces that reserved
    // nothing.
    ReturnVideoMemory(videoBytes_);
    // Drops the palette reference and clears the palette's pointer back here, so a later
    // SetEntries cannot present a destroyed surface. On a surface without palette indices the call
    // returns early, and there is no palette to drop.
    SetPalette(nullptr);
    if (backBuffer_ != nullptr) {
        backBuffer_->Release();
    }
    if (zBuffer_ != nullptr) {
        zBuffer_->Release();
    }
    DisplayCard& card = TheDisplayCard();
    // Frees the slot so that another primary can be created.
    if (card.primary == this) {
        card.primary = nullptr;
    }
    // The texture is deleted directly because its references were counted on this surface, so none
    // remain by now.
    delete texture_;
    HostDeleteSurfaceDC(dc_);
}

DWORD IDirectDrawSurface::BytesPerPixel() const
{
    // Works for depth surfaces as well, since their bit depth occupies the same field: 16 gives 2,
    // and 24-bit colour gives 3.
    return format_.dwRGBBitCount / 8;
}

ULONG IDirectDrawSurface::AddRef()
{
    return ++refCount_;
}

ULONG IDirectDrawSurface::Release()
{
    const ULONG remaining = --refCount_;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT IDirectDrawSurface::QueryInterface(REFIID iid, LPVOID* object)
{
    if (object == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (iid == IID_IDirectDrawSurface) {
        AddRef();
        *object = this;
        return DD_OK;
    }
    if (iid == IID_IDirect3DTexture2 && (caps_ & DDSCAPS_TEXTURE) != 0) {
        if (texture_ == nullptr) {
            texture_ = new IDirect3DTexture2(this);
        }
        // The texture interface is counted on the surface itself, so holding the texture keeps the
        // pixels alive.
        AddRef();
        *object = texture_;
        return DD_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT IDirectDrawSurface::AddAttachedSurface(IDirectDrawSurface* attached)
{
    if (attached == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // Only a depth buffer of exactly this surface's size can be attached, and only one at a time.
    if ((attached->caps_ & DDSCAPS_ZBUFFER) == 0 || attached->width_ != width_ ||
        attached->height_ != height_) {
        return DDERR_CANNOTATTACHSURFACE;
    }
    if (zBuffer_ != nullptr) {
        return DDERR_SURFACEALREADYATTACHED;
    }
    // This reference is held until the surface is destroyed.
    attached->AddRef();
    zBuffer_ = attached;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** attached)
{
    if (caps == nullptr || attached == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *attached = nullptr;
    // The back buffer is tried first, and a candidate must have all the requested bits. Caps of 0
    // therefore match whichever attachment comes first.
    for (IDirectDrawSurface* candidate : {backBuffer_, zBuffer_}) {
        if (candidate != nullptr && (candidate->caps_ & caps->dwCaps) == caps->dwCaps) {
            // The caller receives its own reference and must release it.
            candidate->AddRef();
            *attached = candidate;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

HRESULT IDirectDrawSurface::GetCaps(DDSCAPS* caps)
{
    if (caps == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    caps->dwCaps = caps_;
    return DD_OK;
}

// Clears the structure before filling it, so a caller that adds fields, as Lock does, must do so
// afterwards. Optional fields get their flag only when the surface has them.
void IDirectDrawSurface::FillDesc(DDSURFACEDESC* desc) const
{
    *desc = {};
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = width_;
    desc->dwHeight = height_;
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps.dwCaps = caps_;
    if (backBuffer_ != nullptr) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = 1;
    }
    if ((caps_ & DDSCAPS_ZBUFFER) != 0) {
        desc->dwFlags |= DDSD_ZBUFFERBITDEPTH;
        desc->dwZBufferBitDepth = format_.dwZBufferBitDepth;
    }
    if (hasSourceKey_) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = sourceKey_;
    }
    if (hasDestKey_) {
        desc->dwFlags |= DDSD_CKDESTBLT;
        desc->ddckCKDestBlt = destKey_;
    }
}

HRESULT IDirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc)
{
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    FillDesc(desc);
    return DD_OK;
}

// The device context draws straight into the surface's memory, so the surface is locked while
// it is out: blits, locks and flips wait for ReleaseDC.
HRESULT IDirectDrawSurface::GetDC(HDC* dc)
{
    if (dc == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *dc = nullptr;
    if (locked_) {
        return DDERR_SURFACEBUSY;
    }
    if ((caps_ & DDSCAPS_ZBUFFER) != 0) {
        return DDERR_CANTCREATEDC;
    }
    const bool indexed = (format_.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    // An 8-bit surface draws in the colours shown on the screen.
    const IDirectDrawPalette* shown = palette_;
    // An off-screen surface without a palette of its own borrows the primary's. If there is none
    // either, the device context gets no colour table.
    if (indexed && shown == nullptr && TheDisplayCard().primary != nullptr) {
        shown = TheDisplayCard().primary->palette_;
    }
    // The target points straight into pixels_, so the storage must stay put until ReleaseDC. The
    // lock set below ensures this by keeping Flip from swapping it away.
    const GdiPixels target = {pixels_.data(), pitch_, width_, height_, format_.dwRGBBitCount,
                              format_.dwRBitMask, format_.dwGBitMask, format_.dwBBitMask,
                              indexed && shown != nullptr ? shown->entries_.data() : nullptr};
    dc_ = HostCreateSurfaceDC(target);
    locked_ = true;
    *dc = dc_;
    return DD_OK;
}

HRESULT IDirectDrawSurface::ReleaseDC(HDC dc)
{
    if (dc_ == nullptr) {
        return DDERR_NODC;
    }
    // Only the handle given out by GetDC ends the loan; a different one leaves the surface locked.
    if (dc != dc_) {
        return DDERR_INVALIDPARAMS;
    }
    HostDeleteSurfaceDC(dc_);
    dc_ = nullptr;
    locked_ = false;
    return DD_OK;
}

// Memory surfaces are never lost, so there is never anything to restore.
HRESULT IDirectDrawSurface::IsLost()
{
    return DD_OK;
}

HRESULT IDirectDrawSurface::Restore()
{
    return DD_OK;
}

HRESULT IDirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event)
{
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    if (locked_) {
        return DDERR_SURFACEBUSY;
    }
    const RECT area = rect != nullptr ? *rect : WholeOf(width_, height_);
    // Unlike a blit's destination, a lock rectangle is not clipped: an empty one or one past an
    // edge is refused.
    if (!IsInside(area, width_, height_)) {
        return DDERR_INVALIDRECT;
    }
    // This wipes the description, so the surface address and its flag have to be added after it.
    FillDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // With a pitch of 640 and 1 byte per pixel, a rectangle at left 10, top 2 starts 2 * 640 + 10
    // = 1290 bytes in.
    desc->lpSurface = pixels_.data() + static_cast<std::size_t>(area.top) * pitch_ +
                      static_cast<std::size_t>(area.left) * BytesPerPixel();
    // One lock covers the whole surface, even when only part of it was asked for, so a second lock
    // on another area is busy.
    locked_ = true;
    return DD_OK;
}

HRESULT IDirectDrawSurface::Unlock(LPVOID surfaceData)
{
    // A surface locked by GetDC is not unlocked here, or the device context would go on drawing
    // into memory that blits and flips consider free.
    if (!locked_ || dc_ != nullptr) {
        return DDERR_NOTLOCKED;
    }
    locked_ = false;
    return DD_OK;
}

HRESULT IDirectDrawSurface::SetColorKey(DWORD flags, DDCOLORKEY* key)
{
    const DWORD kind = flags & (DDCKEY_SRCBLT | DDCKEY_DESTBLT);
    // Exactly one kind of key may be named per call, and flags other than the range flag are
    // refused.
    if (kind == 0 || kind == (DDCKEY_SRCBLT | DDCKEY_DESTBLT) ||
        (flags & ~(kind | DDCKEY_COLORSPACE)) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    // A null key removes the stored one.
    DDCOLORKEY value = key != nullptr ? *key : DDCOLORKEY{};
    // Without the range flag the high value is ignored: a key of 5 to 9 becomes 5 to 5.
    if ((flags & DDCKEY_COLORSPACE) == 0) {
        value.dwColorSpaceHighValue = value.dwColorSpaceLowValue;
    }
    if (kind == DDCKEY_SRCBLT) {
        hasSourceKey_ = key != nullptr;
        sourceKey_ = value;
    } else {
        hasDestKey_ = key != nullptr;
        destKey_ = value;
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface::SetPalette(IDirectDrawPalette* palette)
{
    if ((format_.dwFlags & DDPF_PALETTEINDEXED8) == 0) {
        return DDERR_NOTPALETTIZED;
    }
    // Setting the same palette again changes no counts and does not present the screen.
    if (palette == palette_) {
        return DD_OK;
    }
    if (palette != nullptr) {
        palette->AddRef();
    }
    if (palette_ != nullptr) {
        // The palette may be shown on a different surface, so the link is cleared only if it leads
        // here.
        if (palette_->shownOn_ == this) {
            palette_->shownOn_ = nullptr;
        }
        palette_->Release();
    }
    palette_ = palette;
    // Only the primary registers with its palette, which is how later colour changes find the
    // screen. It is also presented at once, because new colours alter the picture without any
    // pixel changing.
    if ((caps_ & DDSCAPS_PRIMARYSURFACE) != 0 && palette_ != nullptr) {
        palette_->shownOn_ = this;
        Present();
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetPalette(IDirectDrawPalette** palette)
{
    if (palette == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *palette = palette_;
    // The caller's pointer has been set to null by the time this error returns.
    if (palette_ == nullptr) {
        return DDERR_NOPALETTEATTACHED;
    }
    palette_->AddRef();
    return DD_OK;
}

void IDirectDrawSurface::Present() const
{
    const bool indexed = (format_.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    // The colour table goes along only for an indexed surface that has a palette; otherwise the
    // presenter receives null.
    PresentScreen(pixels_.data(), pitch_, width_, height_, format_.dwRGBBitCount,
                  indexed && palette_ != nullptr ? palette_->entries_.data() : nullptr);
}

HRESULT IDirectDrawSurface::Flip(IDirectDrawSurface* target, DWORD flags)
{
    // A null target means the back buffer, and naming any other surface is an error.
    if (target != nullptr && target != backBuffer_) {
        return DDERR_INVALIDPARAMS;
    }
    if (backBuffer_ == nullptr || (caps_ & DDSCAPS_FRONTBUFFER) == 0) {
        return DDERR_NOTFLIPPABLE;
    }
    // Both surfaces must be free, since a locked address would otherwise end up pointing into the
    // other one.
    if (locked_ || backBuffer_->locked_) {
        return DDERR_SURFACEBUSY;
    }
    // Exchanges the two buffers without copying pixels, so the back buffer afterwards holds the
    // previous front picture. This works because both were created with the same size and format.
    std::swap(pixels_, backBuffer_->pixels_);
    Present();
    return DD_OK;
}

void IDirectDrawSurface::Fill(const RECT& rect, DWORD value)
{
    const DWORD bytes = BytesPerPixel();
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        BYTE* row = pixels_.data() + static_cast<std::size_t>(y) * pitch_;
        for (LONG x = rect.left; x < rect.right; ++x) {
            WritePixel(row + static_cast<std::size_t>(x) * bytes, bytes, value);
        }
    }
}

// Copies sourceRect (inside the source) onto destRect, scaling by nearest pixels when the
// sizes differ; only the part of destRect on this surface is written.
HRESULT IDirectDrawSurface::Copy(IDirectDrawSurface* source, const RECT& sourceRect, const RECT& destRect,
                                 const DDCOLORKEY* key)
{
    // Only the pixel size has to agree. Pixel values are carried over as they are, with no
    // conversion of colours.
    if (source->BytesPerPixel() != BytesPerPixel()) {
        return DDERR_NOCOLORCONVHW;
    }
    const RECT clipped = Intersect(destRect, width_, height_);
    // A destination wholly off the surface is a success that writes nothing.
    if (IsEmpty(clipped)) {
        return DD_OK;
    }
    const DWORD bytes = BytesPerPixel();
    std::vector<BYTE> snapshot;
    const BYTE* from = source->pixels_.data();
    // When a surface is copied onto itself, rows written early could be read again later, so the
    // source is read from a copy taken beforehand.
    if (source == this) {
        snapshot = pixels_;
        from = snapshot.data();
    }
    const std::int64_t sourceWidth = sourceRect.right - sourceRect.left;
    const std::int64_t sourceHeight = sourceRect.bottom - sourceRect.top;
    const std::int64_t destWidth = destRect.right - destRect.left;
    const std::int64_t destHeight = destRect.bottom - destRect.top;
    // With equal widths and no key, each row is one block copy. The heights may still differ,
    // because rows are chosen separately below.
    const bool straight = sourceWidth == destWidth && key == nullptr;
    std::vector<std::size_t> sourceOffsets;
    if (!straight) {
        sourceOffsets.reserve(static_cast<std::size_t>(clipped.right - clipped.left));
        for (LONG x = clipped.left; x < clipped.right; ++x) {
            // Measured from the unclipped left edge, so clipping does not shift the picture. A
            // source 2 wide stretched to 4 takes columns 0, 0, 1, 1. The offsets are the same for
            // each row and are worked out once.
            const std::int64_t sourceX = sourceRect.left + (x - destRect.left) * sourceWidth / destWidth;
            sourceOffsets.push_back(static_cast<std::size_t>(sourceX) * bytes);
        }
    }
    for (LONG y = clipped.top; y < clipped.bottom; ++y) {
        // Rows scale the same way: with a source of 240 rows from 0 and a destination of 480, row
        // 479 takes 479 * 240 / 480 = 239, the last one.
        const std::int64_t sourceY = sourceRect.top + (y - destRect.top) * sourceHeight / destHeight;
        const BYTE* sourceRow = from + sourceY * source->pitch_;
        BYTE* destRow = pixels_.data() + static_cast<std::size_t>(y) * pitch_;
        if (straight) {
            // Pixels cut off on the left are skipped in the source too: a destination starting at
            // -10 is clipped to 0 and reads from 10 pixels in.
            const std::int64_t sourceX = sourceRect.left + (clipped.left - destRect.left);
            std::memcpy(destRow + static_cast<std::size_t>(clipped.left) * bytes, sourceRow + sourceX * bytes,
                        static_cast<std::size_t>(clipped.right - clipped.left) * bytes);
            continue;
        }
        CopyRow(bytes, destRow + static_cast<std::size_t>(clipped.left) * bytes, sourceRow, sourceOffsets, key);
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface::Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags,
                                DDBLTFX* fx)
{
    if ((flags & ~kBltFlags) != 0) {
        return DDERR_UNSUPPORTED;
    }
    if (locked_ || (source != nullptr && source->locked_)) {
        return DDERR_SURFACEBUSY;
    }
    const RECT dest = destRect != nullptr ? *destRect : WholeOf(width_, height_);
    // Only an empty destination is an error; one that hangs over the edges is clipped later.
    if (IsEmpty(dest)) {
        return DDERR_INVALIDRECT;
    }
    // Fills are handled before the source is required, so a null source is fine here, and the key
    // flags have no effect on them.
    if ((flags & DDBLT_COLORFILL) != 0) {
        if (fx == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        Fill(Intersect(dest, width_, height_), fx->dwFillColor);
        return DD_OK;
    }
    if (source == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    const RECT from = sourceRect != nullptr ? *sourceRect : WholeOf(source->width_, source->height_);
    // The source is not clipped, because Copy reads from it without further bounds checks.
    if (!IsInside(from, source->width_, source->height_)) {
        return DDERR_INVALIDRECT;
    }
    const DDCOLORKEY* key = nullptr;
    // The key in fx goes before the source's own, so the source need not have one.
    if ((flags & DDBLT_KEYSRCOVERRIDE) != 0) {
        if (fx == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        key = &fx->ddckSrcColorkey;
    } else if ((flags & DDBLT_KEYSRC) != 0) {
        if (!source->hasSourceKey_) {
            return DDERR_NOCOLORKEY;
        }
        key = &source->sourceKey_;
    }
    return Copy(source, from, dest, key);
}

HRESULT IDirectDrawSurface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, RECT* sourceRect, DWORD trans)
{
    if ((trans & ~kBltFastFlags) != 0) {
        return DDERR_UNSUPPORTED;
    }
    if (source == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (locked_ || source->locked_) {
        return DDERR_SURFACEBUSY;
    }
    const RECT from = sourceRect != nullptr ? *sourceRect : WholeOf(source->width_, source->height_);
    if (!IsInside(from, source->width_, source->height_)) {
        return DDERR_INVALIDRECT;
    }
    // The sums are done in 64 bits so that a very large x or y cannot wrap round and pass the test
    // below.
    const std::int64_t right = std::int64_t{x} + (from.right - from.left);
    const std::int64_t bottom = std::int64_t{y} + (from.bottom - from.top);
    // Nothing is clipped, unlike in Blt: a 64 pixel wide picture at x 600 ends at 664 and is
    // refused on a 640 wide surface.
    if (right > width_ || bottom > height_) {
        return DDERR_INVALIDRECT;
    }
    // The destination has the source's size, so Copy never scales here, and without a key it
    // copies whole rows.
    const RECT dest = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(right),
                       static_cast<LONG>(bottom)};
    const DDCOLORKEY* key = nullptr;
    if ((trans & DDBLTFAST_SRCCOLORKEY) != 0) {
        if (!source->hasSourceKey_) {
            return DDERR_NOCOLORKEY;
        }
        key = &source->sourceKey_;
    }
    return Copy(source, from, dest, key);
}
