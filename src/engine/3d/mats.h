// Materials and textures: the records behind the device record's two tables of 2048 slots, the
// material maker and the clean-up that releases both tables at a screen change.
#pragma once

#include "engine/3d/3dinit.h"

#include <cstdint>

struct QV_SURFACE;
struct QV_2D_DEVICE;

struct QV_MATERIAL {
    IDirect3DMaterial* lpD3DMaterial; // null for the table's materials
    IDirect3DMaterial2* lpD3DMaterial2;
    D3DMATERIALHANDLE hMaterial;
};

struct QV_TEXTURE {
    std::int16_t nMaterial; // the texture's own material on the software device, else 0
    std::int16_t nSlot;
    char Name[12]; // not terminated when 12 characters long
    D3DTEXTUREHANDLE hTexture;
    QV_SURFACE* pSurface; // what the device draws from
    IDirect3DTexture2* lpTexture;
    QV_SURFACE* pSourceSurface; // the system-memory image, when kept
    IDirect3DTexture2* lpTexture2;
    D3DTEXTUREHANDLE hSourceTexture;
};

extern std::uint32_t guNumMaterials;
extern std::uint32_t guNumTextures;

// The new material's slot; 0, with the out pointer untouched, when every slot is taken.
std::int16_t QvCreateMaterial(QV_MATERIAL** material, QV_TEXTURE* texture, std::int32_t textured,
                              const std::uint8_t* diffuse, const std::uint8_t* ambient, const std::uint8_t* specular,
                              float power, std::int32_t rampSize);
int MaterialDestructor();
void DestroyMaterial(QV_MATERIAL* material);
void DestroyTexture(QV_TEXTURE* texture);
void QvAttachBlankPalette(int unused, QV_2D_DEVICE* display, QV_TEXTURE* texture);

// The slot's record, or null for a free slot or a slot outside the table.
QV_MATERIAL* QvGetMaterial(int slot);
QV_TEXTURE* QvGetTexture(int slot);
// Takes the first free texture slot with a zeroed record on the main heap, counted; null when
// every slot is taken or the heap has no room.
QV_TEXTURE* QvAllocateTexture();
