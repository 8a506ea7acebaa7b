// The handles that materials and textures give out, and how a device finds them again. A
// handle is never reused, so a handle kept after its object is gone finds nothing.
#pragma once

#include "host/d3d/d3d.h"

DWORD RegisterMaterialHandle(IDirect3DMaterial* material);
void ForgetMaterialHandle(DWORD handle);
IDirect3DMaterial* FindMaterialHandle(DWORD handle);

DWORD RegisterTextureHandle(IDirect3DTexture2* texture);
void ForgetTextureHandle(DWORD handle);
IDirect3DTexture2* FindTextureHandle(DWORD handle);
