/*
 * Materials and textures live in two tables of the global device record, and a slot number is what
 * other code uses to look them up. Creating one takes the first empty slot, puts a heap record
 * there and raises a counter. Destroying one releases its Direct3D objects and lowers the counter,
 * but clearing the table entry is left to the caller. The device record must exist before any slot
 * is looked up or taken.
 */
#include "engine/3d/mats.h"

#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/heap.h"

#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_mats";

// Maps a byte to the range 0.0 to 1.0 that Direct3D colours use; 255 gives exactly 1.0 and 100
// about 0.39.
float ColourValue(std::uint8_t byte)
{
    return static_cast<float>(byte / 255.0);
}

D3DCOLORVALUE ColourOf(const std::uint8_t* rgba)
{
    return {ColourValue(rgba[0]), ColourValue(rgba[1]), ColourValue(rgba[2]), ColourValue(rgba[3])};
}

void ReportD3D(HRESULT result, int line)
{
    if (result != D3D_OK) {
        QvTryD3DFailed(result, line, kSource);
    }
}

// Returns the lowest empty slot, so a cleared slot is used again before higher ones, or -1 when
// the table is full. It takes untyped pointers so that one search serves both tables.
int FirstFreeSlot(void* const* table, int size)
{
    for (int slot = 0; slot < size; ++slot) {
        if (table[slot] == nullptr) {
            return slot;
        }
    }
    return -1;
}

} // namespace

std::uint32_t guNumMaterials = 0;
std::uint32_t guNumTextures = 0;

std::int16_t QvCreateMaterial(QV_MATERIAL** material, QV_TEXTURE* texture, std::int32_t textured,
                              const std::uint8_t* diffuse, const std::uint8_t* ambient, const std::uint8_t* specular,
                              float power, std::int32_t rampSize)
{
    const int slot = FirstFreeSlot(reinterpret_cast<void* const*>(d3d->Materials), QV_MAX_MATERIALS);
    if (slot < 0) {
        QvTryBoolFailed("QvCreateMaterial() : Unable to allocate memory for material!", __LINE__, kSource);
        return 0;
    }
    auto* record = static_cast<QV_MATERIAL*>(QvHeapAlloc(sizeof(QV_MATERIAL)));
    if (record == nullptr) {
        QvTryBoolFailed("QvCreateMaterial() : Unable to allocate memory for material!", __LINE__, kSource);
        return 0;
    }
    // The record enters the table before the Direct3D calls, whose failures are reported but do
    // not undo it; the slot is still returned and MaterialDestructor can still find the record.
    d3d->Materials[slot] = record;
    ++guNumMaterials;
    if (d3d->lpD3D2 == nullptr) {
        ReportD3D(DDERR_INVALIDOBJECT, __LINE__);
    } else {
        ReportD3D(d3d->lpD3D2->CreateMaterial(&record->lpD3DMaterial2, nullptr), __LINE__);
    }
    if (record->lpD3DMaterial2 != nullptr) {
        D3DMATERIAL data{};
        data.dwSize = sizeof(data);
        data.diffuse = ColourOf(diffuse);
        data.ambient = ColourOf(ambient);
        // Specular is read as three bytes, unlike the other two colours, and its alpha is fixed at
        // 0; callers may pass a three-byte array.
        data.specular = {ColourValue(specular[0]), ColourValue(specular[1]), ColourValue(specular[2]), 0.0f};
        data.dvPower = power;
        // Both the flag and a texture are needed; otherwise handle 0 leaves the material
        // untextured.
        data.hTexture = textured != 0 && texture != nullptr ? texture->hTexture : 0;
        data.dwRampSize = static_cast<DWORD>(rampSize);
        ReportD3D(record->lpD3DMaterial2->SetMaterial(&data), __LINE__);
        ReportD3D(record->lpD3DMaterial2->GetHandle(d3d->lpD3DDevice2, &record->hMaterial), __LINE__);
    }
    *material = record;
    return static_cast<std::int16_t>(slot);
}

int MaterialDestructor()
{
    QvLog("Doing MaterialDestructor()");
    // The loops take table entries by reference, so that setting them to null frees the slot and a
    // second run does not release the same objects again.
    for (QV_TEXTURE*& texture : d3d->Textures) {
        if (texture != nullptr) {
            DestroyTexture(texture);
            texture = nullptr;
        }
    }
    QvLog("All DestroyTexture's done");
    for (QV_MATERIAL*& material : d3d->Materials) {
        if (material != nullptr) {
            DestroyMaterial(material);
            material = nullptr;
        }
    }
    QvLog("MaterialDestructor() done");
    return 1;
}

// The caller must clear the table entry afterwards; the record's heap memory is not given back
// here.
void DestroyMaterial(QV_MATERIAL* material)
{
    QvRelease3DObject(material->lpD3DMaterial2, "pMaterial->lpD3DMaterial2");
    --guNumMaterials;
}

void DestroyTexture(QV_TEXTURE* texture)
{
    if (texture->lpTexture2 != nullptr) {
        QvRelease3DObject(texture->lpTexture2, "pTexture->lpTexture2");
    }
    if (texture->lpTexture != nullptr) {
        QvRelease3DObject(texture->lpTexture, "pTexture->lpTexture");
    }
    --guNumTextures;
}

void QvAttachBlankPalette(int unused, QV_2D_DEVICE* display, QV_TEXTURE* texture)
{
    PALETTEENTRY entries[256] = {};
    IDirectDrawPalette* palette = nullptr;
    // The entries are zeroed, so all 256 colours start black; DDPCAPS_ALLOW256 lets the first and
    // last entries be defined too.
    HRESULT result = display->lpDD2->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr);
    if (result == DD_OK && texture->pSurface != nullptr) {
        result = texture->pSurface->lpSurface->SetPalette(palette);
    }
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    // A surface holds its own reference to an attached palette, so releasing this one does not
    // take the palette away from it.
    if (palette != nullptr) {
        palette->Release();
    }
}

QV_MATERIAL* QvGetMaterial(int slot)
{
    return slot >= 0 && slot < QV_MAX_MATERIALS ? d3d->Materials[slot] : nullptr;
}

QV_TEXTURE* QvGetTexture(int slot)
{
    return slot >= 0 && slot < QV_MAX_TEXTURES ? d3d->Textures[slot] : nullptr;
}

QV_TEXTURE* QvAllocateTexture()
{
    const int slot = FirstFreeSlot(reinterpret_cast<void* const*>(d3d->Textures), QV_MAX_TEXTURES);
    if (slot < 0) {
        return nullptr;
    }
    auto* texture = static_cast<QV_TEXTURE*>(QvHeapAlloc(sizeof(QV_TEXTURE)));
    if (texture == nullptr) {
        return nullptr;
    }
    // The zeroed pointers matter later: DestroyTexture skips the interfaces that are still null.
    std::memset(texture, 0, sizeof(*texture));
    texture->nSlot = static_cast<std::int16_t>(slot);
    d3d->Textures[slot] = texture;
    ++guNumTextures;
    return texture;
}
