/*
 * Connects the model loader to the engine: small adapter functions fill one constant
 * `QV_C3D_SERVICES` table, through which the loader reaches textures, materials, animated
 * textures, lights and device facts. Most adapters pass a call straight on or read and write one
 * field of a `QV_TEXTURE`. The larger ones work on DirectDraw surfaces: comparing two source
 * images under read locks, setting a colour key and measuring padding. The only state kept here is
 * the medium-detail-car callback, which another module installs and the table's entry consults on
 * each call.
 */
#include "engine/3d/c3dservices.h"

#include "engine/3d/3dcap.h"
#include "engine/3d/animtex.h"
#include "engine/3d/light.h"
#include "engine/3d/mats.h"
#include "engine/sys/debug.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/image.h"
#include "engine/sys/main.h"
#include "engine/sys/surf.h"
#include "engine/sys/texmaker.h"

#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/C3d";

// Null until `QvSetC3dMediumDetailCarQuery` installs a callback; `MediumDetailCar` answers 0 while
// it is null.
int (*gpfnMediumDetailCar)();

std::uint32_t NumTextures()
{
    return guNumTextures;
}

QV_TEXTURE* TextureInSlot(int slot)
{
    return QvGetTexture(slot);
}

QV_TEXTURE* ImageToTexture(const std::uint8_t* image, std::uint32_t size, int imageFlags)
{
    // The flags pass through bit for bit, so the `QV_IMAGE_` constants must keep the values the
    // texture maker tests.
    return QvImageToTexture(image, size, static_cast<DWORD>(imageFlags));
}

QV_TEXTURE* CreateImagelessTexture()
{
    return QvAllocateTexture();
}

int TextureSlot(const QV_TEXTURE* texture)
{
    return texture->nSlot;
}

const char* TextureName(const QV_TEXTURE* texture)
{
    return texture->Name;
}

void SetTextureName(QV_TEXTURE* texture, const char* name12)
{
    // Copies the whole field whatever the text's length, so `name12` must be readable for all of
    // it. A name that fills the field is left without a terminator, so compare names by length and
    // not as C strings.
    std::memcpy(texture->Name, name12, sizeof texture->Name);
}

std::uint32_t TextureHandle(const QV_TEXTURE* texture)
{
    return texture->hTexture;
}

void SetTextureHandle(QV_TEXTURE* texture, std::uint32_t handle)
{
    texture->hTexture = handle;
}

void SetTextureMaterial(QV_TEXTURE* texture, std::int16_t material)
{
    texture->nMaterial = material;
}

int HasDeviceTexture(const QV_TEXTURE* texture)
{
    return texture->lpTexture != nullptr;
}

void TextureSurfaceSize(const QV_TEXTURE* texture, int* width, int* height)
{
    // Measures `pSurface`, not the source surface that `SameSourceImage` and `SourceSurfaceFit`
    // use. A texture without a surface reports 0 x 0, so callers must not divide by the result
    // unchecked.
    const QV_SURFACE* surface = texture->pSurface;
    *width = surface != nullptr ? surface->Rect.width : 0;
    *height = surface != nullptr ? surface->Rect.height : 0;
}

// A source surface locked for reading: its rows, or none when it has no surface or the lock
// fails.
class ReadLock {
public:
    explicit ReadLock(QV_SURFACE* surface) : surface_(surface)
    {
        if (surface_ == nullptr || surface_->lpSurface == nullptr)
            return;
        // DirectDraw rejects a descriptor whose `dwSize` is not filled in.
        desc_.dwSize = sizeof desc_;
        // `DDLOCK_WAIT` makes the call wait while the surface is busy drawing instead of failing
        // at once. A failed lock leaves `bytes_` null, which makes `Row` return null and the
        // destructor skip `Unlock`.
        const HRESULT result =
            surface_->lpSurface->Lock(nullptr, &desc_, DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_NOSYSLOCK, nullptr);
        if (result != DD_OK)
            QvTryDDFailed(result, __LINE__, kSource);
        else
            bytes_ = static_cast<const BYTE*>(desc_.lpSurface);
    }
    ~ReadLock()
    {
        // `bytes_` is set only by a successful lock, so a lock that was never taken is never
        // released.
        if (bytes_ == nullptr)
            return;
        const HRESULT result = surface_->lpSurface->Unlock(nullptr);
        if (result != DD_OK)
            QvTryDDFailed(result, __LINE__, kSource);
    }
    // A copy would unlock the same surface a second time.
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

    // Row y, or null when the lock failed or the surface has no such row of `bytes` bytes.
    const BYTE* Row(int y, std::uint64_t bytes) const
    {
        // The cast turns a negative `y` into a huge unsigned value, so the one height test rejects
        // both ends of the range.
        if (bytes_ == nullptr || desc_.lPitch <= 0 || bytes > std::uint64_t(desc_.lPitch) ||
            static_cast<DWORD>(y) >= desc_.dwHeight)
            return nullptr;
        // Rows lie `lPitch` bytes apart, which can be more than the pixels need; stepping by the
        // pixel width would drift into the padding.
        return bytes_ + std::uint64_t(y) * std::uint64_t(desc_.lPitch);
    }

private:
    QV_SURFACE* surface_;
    DDSURFACEDESC desc_{};
    const BYTE* bytes_ = nullptr;
};

// A texture named again is the same texture when its image matches: the same size and depth and
// the same pixels in every row. A texture that kept no source surface never matches.
int SameSourceImage(QV_TEXTURE* a, QV_TEXTURE* b)
{
    QV_SURFACE* first = a->pSourceSurface;
    QV_SURFACE* second = b->pSourceSurface;
    if (first == nullptr || second == nullptr)
        return 0;
    if (first->Rect.width != second->Rect.width || first->Rect.height != second->Rect.height ||
        first->Depth != second->Depth)
        return 0;
    // Both locks are released by their destructors on every return below, including the early one
    // at the first differing row.
    const ReadLock lockA(first);
    const ReadLock lockB(second);
    // The depth is rounded up to whole bytes: 64 pixels at 15 or 16 bits give 64 * 2 = 128 bytes.
    // Only these are compared, since padding beyond them may differ between equal images.
    const std::uint64_t rowBytes = std::uint64_t(first->Rect.width) * ((first->Depth + 7) / 8);
    for (int y = 0; y < first->Rect.height; ++y) {
        const BYTE* rowA = lockA.Row(y, rowBytes);
        const BYTE* rowB = lockB.Row(y, rowBytes);
        if (rowA == nullptr || rowB == nullptr || std::memcmp(rowA, rowB, rowBytes) != 0)
            return 0;
    }
    return 1;
}

void SetBlackColourKey(QV_TEXTURE* texture)
{
    if (texture->pSurface == nullptr || texture->pSurface->lpSurface == nullptr)
        return;
    // Low and high bounds are both 0, so the key covers the single pixel value 0. `DDCKEY_SRCBLT`
    // applies it when this surface is the source of a blit.
    DDCOLORKEY black{0, 0};
    texture->pSurface->lpSurface->SetColorKey(DDCKEY_SRCBLT, &black);
}

void SetImageConversionFlag(int raised)
{
    QvSetImageConversion(raised);
}

std::int16_t CreateMaterial(QV_TEXTURE* texture, int textured, const std::uint8_t* diffuse4,
                            const std::uint8_t* ambient4, const std::uint8_t* specular3, float power, int rampSize)
{
    // `QvCreateMaterial` wants somewhere to put a pointer; the loader works with the returned slot
    // alone, so the pointer is dropped.
    QV_MATERIAL* material = nullptr;
    return QvCreateMaterial(&material, texture, textured, diffuse4, ambient4, specular3, power, rampSize);
}

int NumAnimatedTextures()
{
    return QvNumAnimatedTextures();
}

void AddAnimatedTexture(const QV_C3D_ANIMATION* animation)
{
    QvAddAnimatedTexture(animation);
}

int FindAnimatedTexture(int textureSlot)
{
    return QvFindAnimatedTexture(textureSlot);
}

void SetAnimatedTextureVertices(void* vertices, int row)
{
    QvSetAnimatedTextureVertices(vertices, row);
}

const std::uint8_t* AmbientColour(QV_AMBIENT_KIND kind)
{
    return QvGetAmbientColour(kind);
}

void SetCarAmbientLight(const std::uint8_t* colour, const std::uint8_t* second)
{
    QvSetCarAmbientLight(colour, second);
}

int IsHardwareDevice()
{
    // Reads through `d3d` unchecked, so the device record must exist before a load asks.
    return d3d->boHardware != 0;
}

int HardwareClass()
{
    return QvGetHardwareClass();
}

int IsZBufferlessHSR()
{
    return QvIsZBufferlessHSR();
}

int MediumDetailCar()
{
    return gpfnMediumDetailCar != nullptr ? gpfnMediumDetailCar() : 0;
}

// Padding counts as part of the surface's size: a 256-wide source with an `ExtraWidth` of 56 gives
// (256 - 56) / 256 = 0.78125 across. On a return of 0 neither output is written, so the caller
// must test the result before using them.
int SourceSurfaceFit(const QV_TEXTURE* texture, float* across, float* down)
{
    const QV_SURFACE* source = texture->pSourceSurface;
    if (source == nullptr || source->Rect.width <= 0 || source->Rect.height <= 0)
        return 0;
    const auto width = static_cast<float>(source->Rect.width);
    const auto height = static_cast<float>(source->Rect.height);
    *across = (width - static_cast<float>(source->ExtraWidth)) / width;
    *down = (height - static_cast<float>(source->ExtraHeight)) / height;
    return 1;
}

void PumpMessages()
{
    QvPumpMessages();
}

// Designated initialisers must follow the member order of `QV_C3D_SERVICES`. A member left out
// here would still compile but be null, and the loader's call through it would crash, so extend
// both together.
constexpr QV_C3D_SERVICES kProgramServices = {
    .NumTextures = NumTextures,
    .TextureInSlot = TextureInSlot,
    .ImageToTexture = ImageToTexture,
    .CreateImagelessTexture = CreateImagelessTexture,
    .TextureSlot = TextureSlot,
    .TextureName = TextureName,
    .SetTextureName = SetTextureName,
    .TextureHandle = TextureHandle,
    .SetTextureHandle = SetTextureHandle,
    .SetTextureMaterial = SetTextureMaterial,
    .HasDeviceTexture = HasDeviceTexture,
    .TextureSurfaceSize = TextureSurfaceSize,
    .SameSourceImage = SameSourceImage,
    .SetBlackColourKey = SetBlackColourKey,
    .SetImageConversionFlag = SetImageConversionFlag,
    .CreateMaterial = CreateMaterial,
    .NumAnimatedTextures = NumAnimatedTextures,
    .AddAnimatedTexture = AddAnimatedTexture,
    .FindAnimatedTexture = FindAnimatedTexture,
    .SetAnimatedTextureVertices = SetAnimatedTextureVertices,
    .AmbientColour = AmbientColour,
    .SetCarAmbientLight = SetCarAmbientLight,
    .IsHardwareDevice = IsHardwareDevice,
    .HardwareClass = HardwareClass,
    .IsZBufferlessHSR = IsZBufferlessHSR,
    .MediumDetailCar = MediumDetailCar,
    .SourceSurfaceFit = SourceSurfaceFit,
    .PumpMessages = PumpMessages,
};

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run, as the loader
// requires of any table it is given.
const QV_C3D_SERVICES* QvGetProgramC3dServices()
{
    return &kProgramServices;
}

// Passing null removes the callback and brings back the answer 0.
void QvSetC3dMediumDetailCarQuery(int (*query)())
{
    gpfnMediumDetailCar = query;
}
