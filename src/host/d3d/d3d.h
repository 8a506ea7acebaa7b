// Direct3D 5 immediate mode as the engine calls it: the Direct3D object reached through the
// DirectDraw object, two devices (a hardware device for 16-bit screens and the ramp software
// device), viewports, materials and textures. Every device draws through the software
// rasterizer into the DirectDraw surface it was made on and the Z surface attached to it.
#pragma once

#include "host/d3d/d3dcore.h"
#include "host/d3d/rasterizer.h"
#include "host/ddraw/ddraw.h"

#include <array>
#include <vector>

using D3DMATERIALHANDLE = DWORD;
using D3DCOLORMODEL = DWORD;

constexpr D3DCOLORMODEL D3DCOLOR_MONO = 1;
constexpr D3DCOLORMODEL D3DCOLOR_RGB = 2;

// Device description fields (D3DDEVICEDESC::dwFlags).
constexpr DWORD D3DDD_COLORMODEL = 0x00000001;
constexpr DWORD D3DDD_DEVCAPS = 0x00000002;
constexpr DWORD D3DDD_TRANSFORMCAPS = 0x00000004;
constexpr DWORD D3DDD_LIGHTINGCAPS = 0x00000008;
constexpr DWORD D3DDD_BCLIPPING = 0x00000010;
constexpr DWORD D3DDD_LINECAPS = 0x00000020;
constexpr DWORD D3DDD_TRICAPS = 0x00000040;
constexpr DWORD D3DDD_DEVICERENDERBITDEPTH = 0x00000080;
constexpr DWORD D3DDD_DEVICEZBUFFERBITDEPTH = 0x00000100;

// Device capabilities (dwDevCaps).
constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x00000001;
constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x00000010;
constexpr DWORD D3DDEVCAPS_EXECUTEVIDEOMEMORY = 0x00000020;
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x00000040;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x00000100;
constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x00000200;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x00000400;
constexpr DWORD D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x00001000;

// Primitive capabilities.
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x00000010;
constexpr DWORD D3DPMISCCAPS_CULLCW = 0x00000020;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x00000040;

constexpr DWORD D3DPRASTERCAPS_DITHER = 0x00000001;
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x00000010;
constexpr DWORD D3DPRASTERCAPS_SUBPIXEL = 0x00000020;
constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x00000080;
constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x00000100;
constexpr DWORD D3DPRASTERCAPS_STIPPLE = 0x00000200;
constexpr DWORD D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x00008000;

constexpr DWORD D3DPCMPCAPS_LESSEQUAL = 0x00000008;
constexpr DWORD D3DPCMPCAPS_ALWAYS = 0x00000080;

constexpr DWORD D3DPBLENDCAPS_ZERO = 0x00000001;
constexpr DWORD D3DPBLENDCAPS_ONE = 0x00000002;
constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x00000004;
constexpr DWORD D3DPBLENDCAPS_INVSRCCOLOR = 0x00000008;
constexpr DWORD D3DPBLENDCAPS_SRCALPHA = 0x00000010;
constexpr DWORD D3DPBLENDCAPS_INVSRCALPHA = 0x00000020;

constexpr DWORD D3DPSHADECAPS_COLORFLATMONO = 0x00000001;
constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x00000002;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDMONO = 0x00000004;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x00000008;
constexpr DWORD D3DPSHADECAPS_ALPHAFLATBLEND = 0x00001000;
constexpr DWORD D3DPSHADECAPS_ALPHAFLATSTIPPLED = 0x00002000;
constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x00004000;
constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED = 0x00008000;
constexpr DWORD D3DPSHADECAPS_FOGGOURAUD = 0x00080000;

constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr DWORD D3DPTEXTURECAPS_TRANSPARENCY = 0x00000008;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;

constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x00000001;
constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x00000002;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x00000020;

constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x00000001;
constexpr DWORD D3DPTBLENDCAPS_MODULATE = 0x00000002;
constexpr DWORD D3DPTBLENDCAPS_DECALALPHA = 0x00000004;
constexpr DWORD D3DPTBLENDCAPS_MODULATEALPHA = 0x00000008;
constexpr DWORD D3DPTBLENDCAPS_MODULATEMASK = 0x00000020;
constexpr DWORD D3DPTBLENDCAPS_COPY = 0x00000040;
constexpr DWORD D3DPTBLENDCAPS_ADD = 0x00000080;

constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x00000001;
constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x00000004;

// Depths of render targets and Z buffers.
constexpr DWORD DDBD_8 = 0x00000800;
constexpr DWORD DDBD_16 = 0x00000400;
constexpr DWORD DDBD_24 = 0x00000200;
constexpr DWORD DDBD_32 = 0x00000100;

enum D3DLIGHTSTATETYPE : DWORD {
    D3DLIGHTSTATE_MATERIAL = 1,
};

struct D3DCOLORVALUE {
    D3DVALUE r, g, b, a;
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

struct D3DTRANSFORMCAPS {
    DWORD dwSize;
    DWORD dwCaps;
};

struct D3DLIGHTINGCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwLightingModel;
    DWORD dwNumLights;
};

struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};
static_assert(sizeof(D3DPRIMCAPS) == 56);

// The description the engine asks for is 252 bytes: the fields below and a tail this host
// leaves zero.
struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    D3DCOLORMODEL dcmColorModel;
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMinStippleWidth, dwMaxStippleWidth;
    DWORD dwMinStippleHeight, dwMaxStippleHeight;
    DWORD dwReserved[12];
};
static_assert(sizeof(D3DDEVICEDESC) == 252);
static_assert(offsetof(D3DDEVICEDESC, dpcTriCaps) == 100);
static_assert(offsetof(D3DDEVICEDESC, dwDeviceZBufferBitDepth) == 160);

// What the device has drawn since it was made. This device counts the triangles and lines of
// each primitive drawn and the vertices it was given; points and spans stay 0.
struct D3DSTATS {
    DWORD dwSize;
    DWORD dwTrianglesDrawn;
    DWORD dwLinesDrawn;
    DWORD dwPointsDrawn;
    DWORD dwSpansDrawn;
    DWORD dwVerticesProcessed;
};

struct D3DMATERIAL {
    DWORD dwSize;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    D3DVALUE dvPower;
    D3DTEXTUREHANDLE hTexture;
    DWORD dwRampSize;
};
static_assert(sizeof(D3DMATERIAL) == 80);

// Interface and device identifiers, with their published values.
constexpr GUID IID_IDirect3D = {0x3BBA0080, 0x2421, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
constexpr GUID IID_IDirect3D2 = {0x6AAE1EC1, 0x662A, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB0, 0x76}};
constexpr GUID IID_IDirect3DDevice = {0x64108800, 0x957D, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
constexpr GUID IID_IDirect3DDevice2 = {0x93281501, 0x8CF8, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
constexpr GUID IID_IDirect3DTexture2 = {0x93281502, 0x8CF8, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
constexpr GUID IID_IDirect3DRampDevice = {0xF2086B20, 0x259F, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
constexpr GUID IID_IDirect3DRGBDevice = {0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
constexpr GUID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};

using REFCLSID = const GUID&;
using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                             D3DDEVICEDESC* emulation, LPVOID context);
using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(DDSURFACEDESC* format, LPVOID context);

constexpr HRESULT D3DENUMRET_CANCEL = DDENUMRET_CANCEL;
constexpr HRESULT D3DENUMRET_OK = DDENUMRET_OK;

// Execute buffers: made, locked, filled and described, as the engine's earlier drawing path
// did; no device executes them.
constexpr DWORD D3DDEB_BUFSIZE = 0x00000001;
constexpr DWORD D3DDEB_CAPS = 0x00000002;
constexpr DWORD D3DDEB_LPDATA = 0x00000004;
constexpr DWORD D3DDEBCAPS_SYSTEMMEMORY = 0x00000001;
constexpr DWORD D3DDEBCAPS_VIDEOMEMORY = 0x00000002;
constexpr DWORD kMaxExecuteBufferSize = 1u << 20;

struct D3DEXECUTEBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwBufferSize;
    LPVOID lpData;
};

struct D3DSTATUS {
    DWORD dwFlags;
    DWORD dwStatus;
    D3DRECT drExtent;
};
static_assert(sizeof(D3DSTATUS) == 24);

// A set-status record that resets both the clip status and the extents.
constexpr DWORD D3DSETSTATUS_ALL = 0x00000003;

struct D3DEXECUTEDATA {
    DWORD dwSize;
    DWORD dwVertexOffset;
    DWORD dwVertexCount;
    DWORD dwInstructionOffset;
    DWORD dwInstructionLength;
    DWORD dwHVertexOffset;
    D3DSTATUS dsStatus;
};
static_assert(sizeof(D3DEXECUTEDATA) == 48);

// The instruction records written into an execute buffer: an instruction header, then `wCount`
// data records of `bSize` bytes each.
enum D3DOPCODE : BYTE {
    D3DOP_TRIANGLE = 3,
    D3DOP_STATETRANSFORM = 6,
    D3DOP_STATELIGHT = 7,
    D3DOP_STATERENDER = 8,
    D3DOP_PROCESSVERTICES = 9,
    D3DOP_EXIT = 11,
    D3DOP_SETSTATUS = 14,
};

struct D3DINSTRUCTION {
    BYTE bOpcode;
    BYTE bSize;
    WORD wCount;
};
static_assert(sizeof(D3DINSTRUCTION) == 4);

constexpr WORD D3DTRIFLAG_EDGEENABLETRIANGLE = 0x0700;

struct D3DTRIANGLE {
    WORD v1, v2, v3;
    WORD wFlags;
};
static_assert(sizeof(D3DTRIANGLE) == 8);

// A render, light or transform state and its value.
struct D3DSTATE {
    DWORD dwState;
    DWORD dwArg;
};
static_assert(sizeof(D3DSTATE) == 8);

constexpr DWORD D3DPROCESSVERTICES_TRANSFORMLIGHT = 0;
constexpr DWORD D3DPROCESSVERTICES_TRANSFORM = 1;

struct D3DPROCESSVERTICES {
    DWORD dwFlags;
    WORD wStart;
    WORD wDest;
    DWORD dwCount;
    DWORD dwReserved;
};
static_assert(sizeof(D3DPROCESSVERTICES) == 16);

class IDirect3DExecuteBuffer {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT Lock(D3DEXECUTEBUFFERDESC* desc);
    HRESULT Unlock();
    // The vertices and instructions must lie inside the buffer.
    HRESULT SetExecuteData(D3DEXECUTEDATA* data);
    HRESULT GetExecuteData(D3DEXECUTEDATA* data);

private:
    friend class IDirect3DDevice;
    explicit IDirect3DExecuteBuffer(DWORD size) : bytes_(size, 0) {}
    ~IDirect3DExecuteBuffer() = default;

    ULONG refCount_ = 1;
    bool locked_ = false;
    std::vector<BYTE> bytes_;
    D3DEXECUTEDATA data_{};
};

class IDirect3DDevice;
class IDirect3DDevice2;

// Both interfaces of one material; the first-interface GetHandle serves the first device
// interface, the second the second. A handle stays the same for the material's life.
class IDirect3DMaterial {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetMaterial(D3DMATERIAL* material);
    HRESULT GetMaterial(D3DMATERIAL* material);
    HRESULT GetHandle(IDirect3DDevice* device, D3DMATERIALHANDLE* handle);

protected:
    IDirect3DMaterial();
    ~IDirect3DMaterial();

private:
    friend class IDirect3D;
    friend class IDirect3D2;
    ULONG refCount_ = 1;
    D3DMATERIAL material_{};
    D3DMATERIALHANDLE handle_;
};

class IDirect3DMaterial2 : public IDirect3DMaterial {
public:
    HRESULT GetHandle(IDirect3DDevice2* device, D3DMATERIALHANDLE* handle);

private:
    friend class IDirect3D;
    friend class IDirect3D2;
    IDirect3DMaterial2() = default;
};

// The texture interface of a DirectDraw surface: it lives as long as the surface and shares
// the surface's reference count.
class IDirect3DTexture2 {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT GetHandle(IDirect3DDevice2* device, D3DTEXTUREHANDLE* handle);
    // Copies the source texture's pixels, palette entries and source colour key into this one;
    // both surfaces must have one size and one pixel format.
    HRESULT Load(IDirect3DTexture2* source);

    IDirectDrawSurface* Surface() const { return surface_; }

private:
    friend class IDirectDrawSurface;
    explicit IDirect3DTexture2(IDirectDrawSurface* surface);
    ~IDirect3DTexture2();

    IDirectDrawSurface* surface_;
    D3DTEXTUREHANDLE handle_;
};

class IDirect3DViewport2 {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetViewport2(D3DVIEWPORT2* viewport);
    HRESULT GetViewport2(D3DVIEWPORT2* viewport);
    HRESULT SetBackground(D3DMATERIALHANDLE material);
    // Clears the rectangles (screen pixels, clipped to the viewport) of the device's target to
    // the background material's diffuse colour and of its Z surface to the far value.
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags);

private:
    friend class IDirect3D2;
    friend class IDirect3DDevice2;
    IDirect3DViewport2() = default;
    ~IDirect3DViewport2() = default;

    ULONG refCount_ = 1;
    bool hasData_ = false;
    D3DVIEWPORT2 data_{};
    D3DMATERIALHANDLE background_ = 0;
    IDirect3DDevice2* device_ = nullptr;
};

// Both interfaces of one device, sharing one reference count.
class IDirect3DDevice {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT QueryInterface(REFIID iid, LPVOID* object);
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation);
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context);
    // A buffer of dwBufferSize bytes (at most kMaxExecuteBufferSize).
    HRESULT CreateExecuteBuffer(D3DEXECUTEBUFFERDESC* desc, IDirect3DExecuteBuffer** buffer, void* outer);
    HRESULT BeginScene();
    HRESULT EndScene();
    // dwSize must be sizeof(D3DSTATS).
    HRESULT GetStats(D3DSTATS* stats);

protected:
    IDirect3DDevice(bool hardware, IDirectDrawSurface* target);
    ~IDirect3DDevice();

    bool hardware_;
    IDirectDrawSurface* target_;
    bool inScene_ = false;
    D3DSTATS stats_{sizeof(D3DSTATS), 0, 0, 0, 0, 0};

private:
    ULONG refCount_ = 1;
};

class IDirect3DDevice2 : public IDirect3DDevice {
public:
    HRESULT AddViewport(IDirect3DViewport2* viewport);
    HRESULT DeleteViewport(IDirect3DViewport2* viewport);
    HRESULT SetCurrentViewport(IDirect3DViewport2* viewport);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices, DWORD count,
                          DWORD flags);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices,
                                 DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags);

private:
    friend class IDirect3D2;
    friend class IDirect3DDevice;
    friend class IDirect3DViewport2;
    IDirect3DDevice2(bool hardware, IDirectDrawSurface* target) : IDirect3DDevice(hardware, target) {}
    ~IDirect3DDevice2();

    HRESULT Draw(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices, DWORD vertexCount,
                 const WORD* indices, DWORD indexCount, DWORD flags);
    HRESULT ClearRects(const D3DVIEWPORT2& viewport, DWORD count, const D3DRECT* rects, DWORD flags,
                       D3DCOLOR colour);
    void ForgetViewport(IDirect3DViewport2* viewport);
    void CountPrimitive(D3DPRIMITIVETYPE type, DWORD vertexCount, DWORD drawnCount);

    std::vector<IDirect3DViewport2*> viewports_;
    IDirect3DViewport2* current_ = nullptr;
    RasterContext context_;
    Rasterizer rasterizer_;
    PaletteMap targetPalette_;
    std::array<PALETTEENTRY, 256> texturePalette_{};
};

// Both interfaces of the one Direct3D object of a DirectDraw object, sharing one reference
// count; it holds a reference to the DirectDraw object while it lives.
class IDirect3D {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT QueryInterface(REFIID iid, LPVOID* object);
    // The hardware device first, then the ramp software device.
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context);
    HRESULT CreateMaterial(IDirect3DMaterial** material, void* outer);

protected:
    explicit IDirect3D(IDirectDraw* directDraw);
    ~IDirect3D();

    IDirectDraw* directDraw_;

private:
    friend class IDirectDraw;
    ULONG refCount_ = 1;
};

class IDirect3D2 : public IDirect3D {
public:
    // IID_IDirect3DHALDevice or IID_IDirect3DRampDevice on a 3D-device surface of 8 or 16 bits.
    HRESULT CreateDevice(REFCLSID device, IDirectDrawSurface* target, IDirect3DDevice2** created);
    HRESULT CreateViewport(IDirect3DViewport2** viewport, void* outer);
    HRESULT CreateMaterial(IDirect3DMaterial2** material, void* outer);

private:
    friend class IDirectDraw;
    explicit IDirect3D2(IDirectDraw* directDraw) : IDirect3D(directDraw) {}
};

using LPDIRECT3D = IDirect3D*;
using LPDIRECT3D2 = IDirect3D2*;
using LPDIRECT3DDEVICE = IDirect3DDevice*;
using LPDIRECT3DDEVICE2 = IDirect3DDevice2*;
using LPDIRECT3DVIEWPORT2 = IDirect3DViewport2*;
using LPDIRECT3DMATERIAL = IDirect3DMaterial*;
using LPDIRECT3DMATERIAL2 = IDirect3DMaterial2*;
using LPDIRECT3DTEXTURE2 = IDirect3DTexture2*;
using LPDIRECT3DEXECUTEBUFFER = IDirect3DExecuteBuffer*;

// The two device descriptions as EnumDevices and GetCaps give them.
D3DDEVICEDESC HardwareDeviceDescription();
D3DDEVICEDESC RampDeviceDescription();

// The 3D card the device enumeration reports, for tests of the choices that follow the card: with
// no hardware device only the ramp device is listed; a tile renderer removes hidden surfaces
// without a Z buffer. The devices made afterwards are the rasterizer's, whatever was reported.
struct HOST_3D_CARD {
    bool boHardware = true;
    bool boTileRenderer = false;
    bool boAlphaTextures = true;
};
void HostSet3DCard(const HOST_3D_CARD& card);
