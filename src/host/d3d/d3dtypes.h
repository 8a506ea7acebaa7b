// The Direct3D value records that the 3D engine hands to the device: a float vector, a float
// 4 x 4 matrix stored row by row, and a pre-lit vertex.
#pragma once

#include "host/win32/windef.h"

using D3DVALUE = float;
using D3DCOLOR = DWORD;

struct D3DVECTOR {
    D3DVALUE x, y, z;
};
static_assert(sizeof(D3DVECTOR) == 12);

struct D3DMATRIX {
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};
static_assert(sizeof(D3DMATRIX) == 64);

struct D3DLVERTEX {
    D3DVALUE x, y, z;
    DWORD dwReserved;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};
static_assert(sizeof(D3DLVERTEX) == 32);
