// DirectDraw as the display code calls it: one display device with 8-bit and 16-bit modes,
// surfaces held in memory, blits, palettes and a flipping primary surface whose front buffer is
// handed to the backend's presenter.
#pragma once

#include "host/ddraw/dderror.h"
#include "host/win32/windef.h"

#include <array>
#include <vector>

// Surface description fields (DDSURFACEDESC::dwFlags).
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x00000040;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_CKDESTBLT = 0x00004000;
constexpr DWORD DDSD_CKSRCBLT = 0x00010000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;

// Surface capabilities (DDSCAPS::dwCaps).
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
// Accepted only in a request for a primary surface, together with DDSCAPS_COMPLEX and a back
// buffer count.
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
// Excludes DDSCAPS_VIDEOMEMORY in a request. A plain surface that named neither also gets this bit
// when video memory runs out.
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_MODEX = 0x00200000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
constexpr DWORD DDSCAPS_ALLOCONLOAD = 0x04000000;
// Set together with DDSCAPS_VIDEOMEMORY on surfaces placed in video memory.
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;

// Pixel formats (DDPIXELFORMAT::dwFlags).
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_PALETTEINDEXED4 = 0x00000008;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;
constexpr DWORD DDPF_PALETTEINDEXED1 = 0x00000800;
constexpr DWORD DDPF_PALETTEINDEXED2 = 0x00001000;

// Blt flags.
constexpr DWORD DDBLT_ALPHAEDGEBLEND = 0x00000010;
constexpr DWORD DDBLT_ASYNC = 0x00000200;
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
// Takes the key from DDBLTFX instead of the source surface, and wins if DDBLT_KEYSRC is also
// given.
constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr DWORD DDBLT_WAIT = 0x01000000;

// BltFast transfer flags.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;

// Lock flags.
constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x00000800;

// Flip flags.
constexpr DWORD DDFLIP_WAIT = 0x00000001;

// Colour keys.
constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;
constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;

// Palette capabilities.
constexpr DWORD DDPCAPS_4BIT = 0x00000001;
constexpr DWORD DDPCAPS_8BIT = 0x00000004;
constexpr DWORD DDPCAPS_INITIALIZE = 0x00000008;
constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_ALLOWMODEX = 0x00000040;

// Mode enumeration and vertical blank.
constexpr DWORD DDEDM_REFRESHRATES = 0x00000001;
// Zero stops the enumeration, so a callback that wants further modes has to return something else,
// such as DDENUMRET_OK.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;
constexpr DWORD DDWAITVB_BLOCKBEGINEVENT = 0x00000002;
constexpr DWORD DDWAITVB_BLOCKEND = 0x00000004;

struct DDSCAPS {
    DWORD dwCaps;
};

// Both ends belong to the range. The comparison is on the whole pixel value, not on each colour
// channel.
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    // One slot serves colour and depth surfaces, which lets the surface code derive bytes per
    // pixel from dwRGBBitCount for both.
    union {
        DWORD dwRGBBitCount;
        DWORD dwZBufferBitDepth;
    };
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

// The flags tell which fields carry meaning. CreateSurface, GetSurfaceDesc and Lock refuse a
// description whose dwSize is not the size of this structure, so callers must set it even when the
// rest is output.
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    // The two share storage: mode enumeration uses the refresh rate, depth surfaces the bit depth.
    // The flags tell which one is present.
    union {
        DWORD dwZBufferBitDepth;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Filled by Lock with the address of the locked rectangle's top left pixel; later rows follow
    // at steps of lPitch.
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

// The driver capabilities the display code reads: the video memory figures.
struct DDCAPS {
    // Must be set by the caller before GetCaps, which compares it and then clears and refills the
    // structure.
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DDSCAPS ddsCaps;
};

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    // A raw pixel value in the destination's format, written low byte first. An 8-bit surface
    // therefore uses only the lowest 8 bits, as a palette index.
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};

// Interface identifiers, with their published values.
constexpr GUID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
constexpr GUID IID_IDirectDrawSurface = {0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
constexpr GUID IID_IDirectDrawPalette = {0x6C14DB84, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
constexpr GUID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

class IDirectDrawSurface;
class IDirectDrawPalette;
class IDirect3D;
class IDirect3D2;
class IDirect3DTexture2;

using LPDDENUMCALLBACKA = BOOL (*)(GUID* driverGuid, LPSTR description, LPSTR name, LPVOID context);
using LPDDENUMMODESCALLBACK = HRESULT (*)(DDSURFACEDESC* mode, LPVOID context);

// Made by CreatePalette with one reference for the caller and deleted by its last Release. A
// surface using the palette holds a further reference, so the caller may release its own right
// after SetPalette. The pointer back to the surface is not counted, which avoids a cycle;
// SetPalette clears it when the palette is detached.
class IDirectDrawPalette {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries);
    HRESULT SetEntries(DWORD flags, DWORD base, DWORD count, const PALETTEENTRY* entries);

private:
    friend class IDirectDraw;
    friend class IDirectDrawSurface;
    explicit IDirectDrawPalette(const PALETTEENTRY* entries);

    ULONG refCount_ = 1;
    std::array<PALETTEENTRY, 256> entries_{};
    // The primary surface showing these colours, if any; a change then shows at once.
    IDirectDrawSurface* shownOn_ = nullptr;
};

// Owns its pixels and holds counted references to its palette, back buffer and depth buffer. The
// constructor and destructor are private, so surfaces are made by IDirectDraw and end through the
// last Release.
class IDirectDrawSurface {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT QueryInterface(REFIID iid, LPVOID* object);
    HRESULT AddAttachedSurface(IDirectDrawSurface* attached);
    HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx);
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, RECT* sourceRect, DWORD trans);
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags);
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** attached);
    HRESULT GetCaps(DDSCAPS* caps);
    HRESULT GetDC(HDC* dc);
    HRESULT GetPalette(IDirectDrawPalette** palette);
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc);
    HRESULT IsLost();
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event);
    HRESULT ReleaseDC(HDC dc);
    HRESULT Restore();
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT SetPalette(IDirectDrawPalette* palette);
    HRESULT Unlock(LPVOID surfaceData);

private:
    friend class IDirectDraw;
    friend class IDirectDrawPalette;
    IDirectDrawSurface(DWORD caps, DWORD width, DWORD height, const DDPIXELFORMAT& format);
    ~IDirectDrawSurface();

    DWORD BytesPerPixel() const;
    void FillDesc(DDSURFACEDESC* desc) const;
    void Present() const;
    // The source rectangle must already lie inside the source, while the destination may hang over
    // the edges. A null key copies every pixel.
    HRESULT Copy(IDirectDrawSurface* source, const RECT& sourceRect, const RECT& destRect,
                 const DDCOLORKEY* key);
    // Does no clipping of its own: the caller must pass a rectangle cut to the surface, or an
    // empty one, which writes nothing.
    void Fill(const RECT& rect, DWORD value);

    ULONG refCount_ = 1;
    DWORD caps_;
    DWORD width_;
    DWORD height_;
    // Bytes from one row to the next, which can be more than the width times the pixel size.
    LONG pitch_;
    DDPIXELFORMAT format_;
    // Holds pitch_ times height_ bytes. Flip exchanges this storage with the back buffer's, so an
    // address taken earlier then belongs to the other surface.
    std::vector<BYTE> pixels_;
    // The amount to give back on destruction; it stays 0 for system memory surfaces and for the
    // primary.
    DWORD videoBytes_ = 0;
    // Set by both Lock and GetDC. A non-null dc_ tells that GetDC did it, and then only ReleaseDC
    // may clear it.
    bool locked_ = false;
    // Separate flags are needed because a key of 0 is a valid colour and cannot mean that no key
    // is set.
    bool hasSourceKey_ = false;
    bool hasDestKey_ = false;
    DDCOLORKEY sourceKey_{};
    DDCOLORKEY destKey_{};
    IDirectDrawPalette* palette_ = nullptr;
    // Set only on a flipping primary. This reference keeps the back buffer alive even if callers
    // release theirs.
    IDirectDrawSurface* backBuffer_ = nullptr;
    IDirectDrawSurface* zBuffer_ = nullptr;
    // The texture interface of a texture surface, made when first asked for.
    IDirect3DTexture2* texture_ = nullptr;
    // The device context handed out by GetDC; the surface stays locked until it comes back.
    HDC dc_ = nullptr;
};

// One object answers for both interfaces; they share one reference count. Its Direct3D object
// is made when first asked for and holds a reference to it while it lives.
class IDirectDraw {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT QueryInterface(REFIID iid, LPVOID* object);
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette, void* outer);
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer);
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                             LPDDENUMMODESCALLBACK callback);
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps);
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event);
    // The screen already shows the primary surface, which is what the desktop's windows draw over.
    HRESULT FlipToGDISurface();

protected:
    // Construction is limited to derived classes, so an IDirectDraw exists only as the base of an
    // IDirectDraw2 and the downcasts in QueryInterface and Release hold.
    IDirectDraw() = default;
    ~IDirectDraw() = default;

    bool HoldsExclusiveMode() const;

private:
    friend HRESULT DirectDrawCreate(GUID* driverGuid, IDirectDraw** directDraw, void* outer);
    HRESULT CreatePrimarySurface(const DDSURFACEDESC& desc, IDirectDrawSurface** surface);
    HRESULT CreatePlainSurface(const DDSURFACEDESC& desc, IDirectDrawSurface** surface);

    friend class IDirect3D;
    ULONG refCount_ = 1;
    // The flags of the last successful SetCooperativeLevel; 0 means none yet, and CreateSurface
    // refuses to work.
    DWORD cooperativeLevel_ = 0;
    // Null until QueryInterface is first asked for a Direct3D interface. Release does not delete
    // it; it has a reference count of its own.
    IDirect3D2* direct3D_ = nullptr;
};

// Adds methods but no data and no count. A caller with an IDirectDraw pointer reaches these
// through QueryInterface, which returns the same object with one more reference.
class IDirectDraw2 : public IDirectDraw {
public:
    HRESULT GetAvailableVidMem(DDSCAPS* caps, DWORD* total, DWORD* free);
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags);

private:
    friend HRESULT DirectDrawCreate(GUID* driverGuid, IDirectDraw** directDraw, void* outer);
    IDirectDraw2() = default;
};

using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAW2 = IDirectDraw2*;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
// On success the caller owns one reference and must release it. A non-null GUID fails and leaves
// the output null.
HRESULT DirectDrawCreate(GUID* driverGuid, IDirectDraw** directDraw, void* outer);
