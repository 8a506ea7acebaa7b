// The Direct3D 5 immediate-mode states, vertex records and viewport that the renderer uses,
// with their published numeric values. The value records the engine shares (vector, matrix,
// pre-lit vertex) and the result codes come from their own headers.
#pragma once

#include "host/d3d/d3derror.h"
#include "host/d3d/d3dtypes.h"
#include "host/win32/windef.h"

#include <cstddef>

using D3DTEXTUREHANDLE = DWORD;

// Packs the channels as 0xAARRGGBB, although the parameters run red first: (0x12, 0x34, 0x56,
// 0xFF) gives 0xFF123456. Each channel is cut to its low byte, so 0x1FF counts as 0xFF and cannot
// spill into its neighbour.
constexpr D3DCOLOR RGBA_MAKE(DWORD r, DWORD g, DWORD b, DWORD a)
{
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// Alpha is filled in as 0xFF, so the colour is opaque.
constexpr D3DCOLOR RGB_MAKE(DWORD r, DWORD g, DWORD b)
{
    return RGBA_MAKE(r, g, b, 0xFF);
}

// The shift leaves just the top byte, so alpha needs no mask; red and green do, because higher
// channels remain above them.
constexpr DWORD RGBA_GETALPHA(D3DCOLOR c) { return c >> 24; }
constexpr DWORD RGBA_GETRED(D3DCOLOR c) { return (c >> 16) & 0xFF; }
constexpr DWORD RGBA_GETGREEN(D3DCOLOR c) { return (c >> 8) & 0xFF; }
constexpr DWORD RGBA_GETBLUE(D3DCOLOR c) { return c & 0xFF; }

// The numbers are part of the interface and have gaps, so a new state must take its published
// value and not the next free one.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREHANDLE = 1,
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREADDRESS = 3,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_TEXTUREMAG = 17,
    D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_STIPPLEDALPHA = 33,
    D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
};

// SetTransform stores one matrix for each of these and refuses any other value.
enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
};

enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
};

enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DSHADEMODE : DWORD {
    D3DSHADE_FLAT = 1,
    D3DSHADE_GOURAUD = 2,
};

enum D3DFILLMODE : DWORD {
    D3DFILL_SOLID = 3,
};

enum D3DTEXTUREFILTER : DWORD {
    D3DFILTER_NEAREST = 1,
    D3DFILTER_LINEAR = 2,
};

enum D3DTEXTUREBLEND : DWORD {
    D3DTBLEND_DECAL = 1,
    D3DTBLEND_MODULATE = 2,
    D3DTBLEND_MODULATEALPHA = 4,
    D3DTBLEND_COPY = 7,
};

enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_CLAMP = 3,
};

enum D3DCULL : DWORD {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

// Six vertices make three lines, two triangles as a list, or four triangles as a strip, where each
// vertex after the second adds one.
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_LINELIST = 2,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
};

// Tells how the untyped vertex pointer of a draw call is to be read; the pointer itself carries no
// type, so the two must agree.
enum D3DVERTEXTYPE : DWORD {
    D3DVT_VERTEX = 1,
    D3DVT_LVERTEX = 2,
    D3DVT_TLVERTEX = 3,
};

constexpr DWORD D3DDP_WAIT = 0x00000001;
constexpr DWORD D3DDP_DONOTCLIP = 0x00000004;
constexpr DWORD D3DDP_DONOTUPDATEEXTENTS = 0x00000008;

// These combine with OR. A viewport's Clear refuses a call with any other bit set.
constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;

// Untransformed, unlit: Direct3D lights it from the normal.
struct D3DVERTEX {
    D3DVALUE x, y, z;
    D3DVALUE nx, ny, nz;
    D3DVALUE tu, tv;
};

// Transformed and lit: screen position, depth 0..1 and the reciprocal of the homogeneous w.
struct D3DTLVERTEX {
    D3DVALUE sx, sy, sz;
    D3DVALUE rhw;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};

// Draw calls pass vertices as untyped memory, so size and field order must match the caller's
// records exactly. In the pre-lit screen vertex three 4-byte positions put rhw at 12, and rhw and
// two colours after it put tu at 24.
static_assert(sizeof(D3DVERTEX) == 32);
static_assert(sizeof(D3DTLVERTEX) == 32);
static_assert(offsetof(D3DLVERTEX, color) == 16 && offsetof(D3DLVERTEX, specular) == 20);
static_assert(offsetof(D3DTLVERTEX, rhw) == 12 && offsetof(D3DTLVERTEX, tu) == 24);

// The caller sets dwSize before passing the record, and both viewport calls check it. Clearing is
// bounded by dwX, dwY, dwWidth and dwHeight alone, in screen pixels; the clip and depth ranges
// play no part there.
struct D3DVIEWPORT2 {
    DWORD dwSize;
    DWORD dwX, dwY;
    DWORD dwWidth, dwHeight;
    D3DVALUE dvClipX, dvClipY;
    D3DVALUE dvClipWidth, dvClipHeight;
    D3DVALUE dvMinZ, dvMaxZ;
};
// Eleven 4-byte fields make 44, the value dwSize is compared with.
static_assert(sizeof(D3DVIEWPORT2) == 44);
