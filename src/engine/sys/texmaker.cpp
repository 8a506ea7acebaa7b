#include "engine/sys/texmaker.h"

#include "engine/3d/3dcap.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/surf.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_image";
constexpr DWORD kHeaderSize = 54;
constexpr int kMaxSide = 1024;
constexpr int kPaletteSize = 256;
constexpr PALETTEENTRY kKeyColour = {48, 55, 1, 0};
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0};

DWORD ReadU16(const BYTE* at)
{
    return static_cast<DWORD>(at[0] | (at[1] << 8));
}

DWORD ReadU32(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
           (static_cast<DWORD>(at[3]) << 24);
}

// A 4- or 8-bit BMP whose header, colour table and rows lie inside the image.
struct Bmp {
    int width;
    int height;
    int bits;
    int colours;
    const BYTE* colourTable;
    const BYTE* pixels;
    DWORD rowBytes; // the width raised to a multiple of 4 pixels
};

bool Refuse(const char* message, int line)
{
    QvTryBoolFailed(message, line, kSource);
    return false;
}

bool ReadBmp(const BYTE* image, DWORD size, Bmp* bmp)
{
    if (size < kHeaderSize || image[0] != 'B' || image[1] != 'M') {
        return Refuse("QvBmpToTexture() : Not a .BMP!", __LINE__);
    }
    if (ReadU32(image + 30) != 0) {
        return Refuse("BMP is compressed !!!", __LINE__);
    }
    bmp->bits = static_cast<int>(ReadU16(image + 28));
    if (bmp->bits != 4 && bmp->bits != 8) {
        return Refuse("Can only handle 4-bit & 8-bit source data", __LINE__);
    }
    const std::int32_t width = static_cast<std::int32_t>(ReadU32(image + 18));
    const std::int32_t height = static_cast<std::int32_t>(ReadU32(image + 22));
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return Refuse("QvBmpToTexture() : BMP size out of range", __LINE__);
    }
    bmp->width = width;
    bmp->height = height;
    const DWORD used = ReadU32(image + 46);
    const DWORD most = bmp->bits == 4 ? 16 : 256;
    bmp->colours = static_cast<int>(used == 0 || used > most ? most : used);
    bmp->rowBytes = static_cast<DWORD>((width + 3) / 4 * 4 * bmp->bits / 8);
    const DWORD pixelOffset = ReadU32(image + 10);
    const std::uint64_t pixelEnd = std::uint64_t{pixelOffset} + std::uint64_t{bmp->rowBytes} * height;
    if (kHeaderSize + 4u * bmp->colours > size || pixelOffset < kHeaderSize || pixelEnd > size) {
        return Refuse("QvBmpToTexture() : BMP is shorter than its header says", __LINE__);
    }
    bmp->colourTable = image + kHeaderSize;
    bmp->pixels = image + pixelOffset;
    return true;
}

BYTE IndexAt(const Bmp& bmp, int x, int y)
{
    const BYTE* row = bmp.pixels + static_cast<std::size_t>(bmp.height - 1 - y) * bmp.rowBytes;
    if (bmp.bits == 8) {
        return row[x];
    }
    const BYTE pair = row[x / 2];
    return static_cast<BYTE>((x & 1) == 0 ? pair >> 4 : pair & 0x0F);
}

// The step between the source pixels a texture keeps: 4 at a quarter of the size, 2 at half.
int ReductionStep(int width, int height, DWORD flags)
{
    const bool reducible = QvGetLowTextureDetail() != 0 && width >= 64 && height >= 64;
    if (QvGetImageConversion() != 0 || (reducible && (flags & QVTF_MAY_QUARTER) != 0)) {
        return 4;
    }
    return reducible && (flags & QVTF_MAY_HALVE) != 0 ? 2 : 1;
}

// One palette colour packed as the standard format asks, or as alpha 4-4-4-4 (alpha 0 for
// black) when the device draws no colour keys.
DWORD PackTexel(const PALETTEENTRY& colour, const QV_TEXTURE_FORMAT& format)
{
    if (QvCanTextureTransparency() == 0) {
        const DWORD alpha = colour.peRed == 0 && colour.peGreen == 0 && colour.peBlue == 0 ? 0 : 15;
        return (alpha << 12) | ((colour.peRed >> 4u) << 8) | ((colour.peGreen >> 4u) << 4) | (colour.peBlue >> 4u);
    }
    const auto channel = [](BYTE value, int bits, int shift) {
        return static_cast<DWORD>(value >> (8 - bits)) << shift;
    };
    return channel(colour.peRed, format.uRedBits, format.uRedShift) |
           channel(colour.peGreen, format.uGreenBits, format.uGreenShift) |
           channel(colour.peBlue, format.uBlueBits, format.uBlueShift);
}

// A failed lock is reported.
bool LockForWriting(QV_SURFACE* surface, DDSURFACEDESC* desc)
{
    desc->dwSize = sizeof(*desc);
    const HRESULT locked = surface->lpSurface->Lock(nullptr, desc, DDLOCK_WAIT, nullptr);
    if (locked != DD_OK) {
        QvTryDDFailed(locked, __LINE__, kSource);
        return false;
    }
    return true;
}

// Writes width x height pixels at the top left of the surface: the index itself, or with a
// colour table the table's 16-bit value for it.
template <typename IndexAtFn>
bool WriteIndices(QV_SURFACE* surface, int width, int height, const DWORD* table, IndexAtFn indexAt)
{
    DDSURFACEDESC desc{};
    if (!LockForWriting(surface, &desc)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        BYTE* row = static_cast<BYTE*>(desc.lpSurface) + static_cast<std::size_t>(y) * desc.lPitch;
        for (int x = 0; x < width; ++x) {
            const BYTE index = indexAt(x, y);
            if (table == nullptr) {
                row[x] = index;
            } else {
                const auto value = static_cast<std::uint16_t>(table[index]);
                std::memcpy(row + 2 * x, &value, sizeof(value));
            }
        }
    }
    surface->lpSurface->Unlock(nullptr);
    return true;
}

// Palette entry 0 is the transparent colour of 8-bit images; with the key-colour flag on 3D
// hardware it is first made the engine's key green, for palettised textures only when they ask
// for it too.
bool TakesKeyColour(const Bmp& bmp, bool palettised, DWORD flags)
{
    const bool asked = (flags & QVTF_KEY_COLOUR) != 0 && (!palettised || (flags & QVTF_KEY_COLOUR_8BIT) != 0);
    return bmp.bits == 8 && d3d->boHardware != 0 && asked;
}

// Fills the top-left of the texture source surface with the image in the standard format: the
// indices for a palettised format, else each index through the packed colour table. On the
// software device an 8-bit image's indices are mapped onto the stored display palette, which
// the texture is drawn through, unless it keeps its own.
bool FillSource(QV_SURFACE* surface, const Bmp& bmp, int step, DWORD flags)
{
    const QV_TEXTURE_FORMAT& format = *d3d->pStandardTextureFormat;
    for (int i = 0; i < bmp.colours; ++i) {
        const BYTE* bgr = bmp.colourTable + 4 * i;
        surface->Palette[i] = {bgr[2], bgr[1], bgr[0], surface->Palette[i].peFlags};
    }
    const bool palettised = format.boPalettised != 0;
    if (TakesKeyColour(bmp, palettised, flags)) {
        surface->Palette[0] = kKeyColour;
    }
    DWORD table[kPaletteSize] = {};
    for (int i = 0; i < bmp.colours; ++i) {
        table[i] = PackTexel(surface->Palette[i], format);
    }
    const bool remapped = palettised && bmp.bits == 8 && d3d->boHardware == 0 && (flags & QVTF_KEEP_INDICES) == 0;
    BYTE remap[kPaletteSize];
    QvMapToStoredPalette(surface->Palette, remapped ? bmp.colours : 0, remap);
    // Reduced, every step-th pixel of every step-th row; no pixel beyond the image is read.
    const int width = (bmp.width + step - 1) / step;
    const int height = bmp.height / step;
    if (!WriteIndices(surface, width, height, palettised ? nullptr : table, [&bmp, &remap, step](int x, int y) {
            return remap[IndexAt(bmp, x * step, y * step)];
        })) {
        return false;
    }
    if (bmp.bits == 8) {
        const DWORD key = palettised ? 0 : table[0];
        DDCOLORKEY colourKey{key, key};
        surface->lpSurface->SetColorKey(DDCKEY_SRCBLT, &colourKey);
    }
    return true;
}

IDirect3DTexture2* TextureInterfaceOf(QV_SURFACE* surface)
{
    IDirect3DTexture2* texture = nullptr;
    const HRESULT result =
        surface->lpSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<LPVOID*>(&texture));
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    return texture;
}

void TakeHandle(IDirect3DTexture2* texture, D3DTEXTUREHANDLE* handle)
{
    if (texture == nullptr) {
        return;
    }
    const HRESULT result = texture->GetHandle(d3d->lpD3DDevice2, handle);
    if (result != D3D_OK) {
        QvTryD3DFailed(result, __LINE__, kSource);
    }
}

// A palette of the surface's own colours made for the surface and attached to it.
void AttachOwnPalette(QV_SURFACE* target)
{
    IDirectDrawPalette* palette = nullptr;
    HRESULT result =
        d2d->lpDD2->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, target->Palette, &palette, nullptr);
    if (result == DD_OK) {
        result = target->lpSurface->SetPalette(palette);
        palette->Release();
    }
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
}

void AttachPalette(QV_TEXTURE* texture, const QV_SURFACE& source)
{
    QV_SURFACE* target = texture->pSurface;
    std::memcpy(target->Palette, source.Palette, sizeof(target->Palette));
    if (d3d->boHardware == 0) {
        if (d2d->lpDDPal != nullptr) {
            target->lpSurface->SetPalette(d2d->lpDDPal);
        }
        return;
    }
    AttachOwnPalette(target);
}

// A TIM whose colour table and pixel block lie inside the image.
struct Tim {
    int mode;
    int colours;
    const BYTE* colourTable; // null without one
    int units;               // width in 16-bit units
    int height;
    const BYTE* pixels;
};

constexpr DWORD kTimHeader = 8;
constexpr DWORD kTimBlockHeader = 12;
constexpr int kTimMaxSide = 512;

bool IsPowerOfTwoSide(int side)
{
    return side >= 1 && side <= kTimMaxSide && (side & (side - 1)) == 0;
}

bool ReadTim(const BYTE* image, DWORD size, Tim* tim)
{
    if (size < kTimHeader) {
        return Refuse("QvTimToTexture() : TIM is shorter than its header says", __LINE__);
    }
    const DWORD flags = ReadU32(image + 4);
    tim->mode = static_cast<int>(flags & 3);
    if (tim->mode == 3) {
        return Refuse("*** Error, 24 bit images unsupported!!!", __LINE__);
    }
    if (tim->mode == 2) {
        return Refuse("QvTimToSurface() : 16-bit TIMs not implemented", __LINE__);
    }
    tim->colours = tim->mode == 0 ? 16 : 256;
    std::uint64_t at = kTimHeader;
    tim->colourTable = nullptr;
    if ((flags & 8) != 0) {
        tim->colourTable = image + at + kTimBlockHeader;
        at += kTimBlockHeader + 2u * tim->colours;
    }
    if (at + kTimBlockHeader > size) {
        return Refuse("QvTimToTexture() : TIM is shorter than its header says", __LINE__);
    }
    tim->units = static_cast<int>(ReadU16(image + at + 8));
    tim->height = static_cast<int>(ReadU16(image + at + 10));
    if (!IsPowerOfTwoSide(tim->units) || !IsPowerOfTwoSide(tim->height)) {
        return Refuse("QvTIMToTexture() : Bitmap is not a power of 2", __LINE__);
    }
    tim->pixels = image + at + kTimBlockHeader;
    if (at + kTimBlockHeader + 2u * tim->units * tim->height > size) {
        return Refuse("QvTimToTexture() : TIM is shorter than its header says", __LINE__);
    }
    return true;
}

// Fills the source surface from the TIM: indices for a palettised format, else each index
// through the colour table packed 5-5-5 or 5-6-5 by the standard format's green count.
bool FillTimSource(QV_SURFACE* surface, const Tim& tim)
{
    const QV_TEXTURE_FORMAT& format = *d3d->pStandardTextureFormat;
    DWORD table[kPaletteSize] = {};
    if (tim.colourTable == nullptr) {
        QvTryBoolFailed("TIM has no CLUT??", __LINE__, kSource);
        surface->Palette[0] = {0, 200, 0, 0};
    }
    for (int i = 0; tim.colourTable != nullptr && i < tim.colours; ++i) {
        const DWORD entry = ReadU16(tim.colourTable + 2 * i);
        const DWORD red = entry & 0x1F, green = (entry >> 5) & 0x1F, blue = (entry >> 10) & 0x1F;
        surface->Palette[i] = {BYTE(red * 8), BYTE(green * 8), BYTE(blue * 8), 0};
        table[i] = format.uGreenBits == 5 ? (red << 10) | (green << 5) | blue : (red << 11) | (green << 6) | blue;
    }
    const int width = tim.units * (tim.mode == 0 ? 4 : 2);
    const bool palettised = format.boPalettised != 0;
    return WriteIndices(surface, width, tim.height, palettised ? nullptr : table, [&tim](int x, int y) {
        const BYTE* source = tim.pixels + static_cast<std::size_t>(y) * 2 * tim.units;
        return tim.mode == 1 ? source[x] : static_cast<BYTE>((x & 1) == 0 ? source[x / 2] & 0x0F : source[x / 2] >> 4);
    });
}

void LoadFromSource(QV_TEXTURE* texture)
{
    if (texture->lpTexture == nullptr || texture->lpTexture2 == nullptr) {
        return;
    }
    const HRESULT loaded = texture->lpTexture->Load(texture->lpTexture2);
    if (loaded != D3D_OK) {
        QvTryD3DFailed(loaded, __LINE__, kSource);
    }
}

// Gives the texture the device surface that the source is loaded into: a surface of its own
// when one can be made, else the source itself, which then serves as the texture unloaded.
void LoadIntoDestination(QV_TEXTURE* texture, QV_SURFACE* source, int width, int height, int depth,
                         DWORD extraFlags = 0)
{
    texture->pSurface = QvCreateNewSurface(width, height, depth, QVCS_DEST_TEXTURE | extraFlags);
    if (texture->pSurface == nullptr) {
        texture->pSurface = source;
    } else {
        texture->lpTexture = TextureInterfaceOf(texture->pSurface);
    }
    texture->lpTexture2 = TextureInterfaceOf(source);
    LoadFromSource(texture);
}

// One pixel from its blue, green, red and alpha bytes in the device's alpha format; false for a
// format the engine does not pack.
bool PackAlphaTexel(const QV_TEXTURE_FORMAT& format, const BYTE* bgr, BYTE alpha, std::uint16_t* texel)
{
    const DWORD blue = bgr[0], green = bgr[1], red = bgr[2];
    const auto bits = [&format](int r, int g, int b, int a) {
        return format.uRedBits == r && format.uGreenBits == g && format.uBlueBits == b && format.uAlphaBits == a;
    };
    if (bits(4, 4, 4, 4)) {
        *texel = static_cast<std::uint16_t>((alpha >> 4u) << 12 | (red >> 4) << 8 | (green >> 4) << 4 | blue >> 4);
    } else if (bits(3, 3, 2, 8)) {
        *texel = static_cast<std::uint16_t>(alpha << 8u | (red >> 5) << 5 | (green >> 5) << 2 | blue >> 6);
    } else if (bits(5, 5, 5, 1)) {
        *texel = static_cast<std::uint16_t>((alpha >> 7u) << 15 | (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3);
    } else {
        return false;
    }
    return true;
}

// Loads a BMP from the CD path and copies its pixels, top row first, into the buffer.
bool ExtractFile(const char* name, BYTE* destination, int depth, int width, int height)
{
    const void* image = QvMallocLoadFile(name, QV_PATH_CD);
    if (image == nullptr) {
        return false;
    }
    ExtractPixels(image, QvGetLastFileSize(), destination, depth, width, height);
    QvHeapFree(const_cast<void*>(image));
    return true;
}

bool FillAlphaSource(QV_SURFACE* surface, const BYTE* colours, const BYTE* alphas, int width, int height)
{
    DDSURFACEDESC desc{};
    if (!LockForWriting(surface, &desc)) {
        return false;
    }
    const QV_TEXTURE_FORMAT& format = *d3d->pAlphaTextureFormat;
    bool packed = true;
    for (int y = 0; y < height && packed; ++y) {
        BYTE* row = static_cast<BYTE*>(desc.lpSurface) + static_cast<std::size_t>(y) * desc.lPitch;
        for (int x = 0; x < width && packed; ++x) {
            const std::size_t pixel = static_cast<std::size_t>(y) * width + x;
            std::uint16_t texel = 0;
            packed = PackAlphaTexel(format, colours + 3 * pixel, alphas[pixel], &texel);
            std::memcpy(row + 2 * x, &texel, sizeof(texel));
        }
    }
    if (!packed) {
        QvTryBoolFailed("Wacky alpha texture format!", __LINE__, kSource);
    }
    const HRESULT unlocked = surface->lpSurface->Unlock(nullptr);
    if (unlocked != DD_OK) {
        QvTryDDFailed(unlocked, __LINE__, kSource);
    }
    return true;
}

constexpr int kColourBins = 4096;

int ColourBin(const PALETTEENTRY& colour)
{
    return (colour.peRed >> 4) * 256 + (colour.peGreen >> 4) * 16 + (colour.peBlue >> 4);
}

bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b)
{
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// A palette counts its entries up to its last one that differs from the one before it: the tail
// of repeats that pads a short colour table is left out.
void CountPalette(const PALETTEENTRY* palette, std::array<DWORD, kColourBins>& bins)
{
    int last = 0;
    for (int i = 1; i < kPaletteSize; ++i) {
        if (!SameColour(palette[i], palette[i - 1])) {
            last = i;
        }
    }
    for (int i = 0; last > 0 && i <= last; ++i) {
        ++bins[static_cast<std::size_t>(ColourBin(palette[i]))];
    }
}

} // namespace

QV_TEXTURE* QvImageToTexture(const void* image, DWORD size, DWORD flags)
{
    if ((flags & (QVTF_BMP | QVTF_TIM)) == 0) {
        QvTryBoolFailed("Data type for image data is incorrect", __LINE__, kSource);
    }
    if ((flags & QVTF_BMP) != 0) {
        return QvBmpToTexture(image, size, flags);
    }
    if ((flags & QVTF_TIM) != 0) {
        return QvTimToTexture(image, size, flags);
    }
    QvTryBoolFailed("QvImageToTexture() : Invalid flags", __LINE__, kSource);
    return nullptr;
}

QV_TEXTURE* QvTimToTexture(const void* image, DWORD size, DWORD flags)
{
    Tim tim{};
    if (image == nullptr || !ReadTim(static_cast<const BYTE*>(image), size, &tim)) {
        return nullptr;
    }
    QV_TEXTURE* texture = QvAllocateTexture();
    if (texture == nullptr) {
        QvTryBoolFailed("QvTimToTexture() : Unable to allocate memory for the Texture", __LINE__, kSource);
        return nullptr;
    }
    const int width = tim.units * (tim.mode == 0 ? 4 : 2);
    const int depth = d3d->pStandardTextureFormat->boPalettised != 0 ? 8 : 16;
    QV_SURFACE* source = QvCreateNewSurface(width, tim.height, depth, QVCS_SOURCE_TEXTURE);
    if (source == nullptr) {
        return texture;
    }
    FillTimSource(source, tim);
    LoadIntoDestination(texture, source, width, tim.height, depth);
    if (depth == 8) {
        std::memcpy(texture->pSurface->Palette, source->Palette, sizeof(source->Palette));
        AttachOwnPalette(texture->pSurface);
    }
    TakeHandle(texture->lpTexture != nullptr ? texture->lpTexture : texture->lpTexture2, &texture->hTexture);
    TakeHandle(texture->lpTexture2, &texture->hSourceTexture);
    if ((flags & QVTF_KEEP_SOURCE) != 0 || texture->pSurface == source) {
        texture->pSourceSurface = source;
    } else {
        QvDestroySurface(source, __FILE__, __LINE__);
    }
    return texture;
}

QV_TEXTURE* QvBmpToTexture(const void* image, DWORD size, DWORD flags)
{
    if (image == nullptr) {
        QvTryBoolFailed("ERROR(QvBmpToTexture): The pointer to the image data is NULL", __LINE__, kSource);
        return nullptr;
    }
    Bmp bmp{};
    if (!ReadBmp(static_cast<const BYTE*>(image), size, &bmp)) {
        return nullptr;
    }
    QV_TEXTURE* texture = QvAllocateTexture();
    if (texture == nullptr) {
        QvTryBoolFailed("QvBmpToTexture() : Unable to allocate memory for the Texture", __LINE__, kSource);
        return nullptr;
    }
    const bool hardware = d3d->boHardware != 0;
    int width = (bmp.width + 3) / 4 * 4;
    int height = bmp.height;
    const int step = ReductionStep(width, height, flags);
    width /= step;
    height /= step;
    int extraWidth = 0;
    int extraHeight = 0;
    if (height > width) {
        extraWidth = height - width + 1;
        width = height;
    }
    if ((!hardware || QvSquareOnlyTextures() != 0) && width > height) {
        extraHeight = width - height + 1;
        height = width;
    }
    const int depth = d3d->pStandardTextureFormat->boPalettised != 0 ? 8 : 16;
    QV_SURFACE* source = QvCreateNewSurface(width, height, depth, QVCS_SOURCE_TEXTURE);
    if (source == nullptr) {
        return texture;
    }
    source->ExtraWidth = extraWidth;
    source->ExtraHeight = extraHeight;
    FillSource(source, bmp, step, flags);

    if (hardware) {
        LoadIntoDestination(texture, source, width, height, depth);
    } else {
        texture->pSurface = source;
        texture->lpTexture2 = TextureInterfaceOf(source);
    }
    if (depth == 8) {
        AttachPalette(texture, *source);
    }
    if (texture->lpTexture != nullptr) {
        TakeHandle(texture->lpTexture, &texture->hTexture);
        TakeHandle(texture->lpTexture2, &texture->hSourceTexture);
    } else {
        TakeHandle(texture->lpTexture2, &texture->hTexture);
    }
    if ((flags & QVTF_KEEP_SOURCE) != 0 || !hardware || texture->pSurface == source) {
        texture->pSourceSurface = source;
    } else {
        QvDestroySurface(source, __FILE__, __LINE__);
    }
    if (!hardware) {
        QV_MATERIAL* material = nullptr;
        texture->nMaterial = QvCreateMaterial(&material, texture, 1, kWhite, kWhite, kBlack, 20.0f, 1);
    }
    return texture;
}

QV_TEXTURE* QvBmpToAlphaTexture(const char* colourName, const char* alphaName, int width, int height)
{
    if (d3d->pAlphaTextureFormat == nullptr) {
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        QvTryBoolFailed("QvBmpToAlphaTexture() : Size out of range", __LINE__, kSource);
        return nullptr;
    }
    const DWORD pixels = static_cast<DWORD>(width * height);
    auto* colours = static_cast<BYTE*>(QvHeapAlloc(pixels * 3));
    auto* alphas = static_cast<BYTE*>(QvHeapAlloc(pixels));
    // The two working blocks go back on every way out, a failed image included.
    const auto freeWorkingBlocks = [&] {
        QvHeapFree(colours);
        QvHeapFree(alphas);
    };
    if (colours == nullptr || alphas == nullptr || !ExtractFile(colourName, colours, 24, width, height) ||
        !ExtractFile(alphaName, alphas, 8, width, height)) {
        freeWorkingBlocks();
        return nullptr;
    }
    QV_TEXTURE* texture = QvAllocateTexture();
    if (texture == nullptr) {
        QvTryBoolFailed("QvBmpToTexture() : Unable to allocate memory for the Texture", __LINE__, kSource);
        freeWorkingBlocks();
        return nullptr;
    }
    QV_SURFACE* source = QvCreateNewSurface(width, height, 16, QVCS_ALPHA_TEXTURE | QVCS_SOURCE_TEXTURE);
    if (source == nullptr) {
        freeWorkingBlocks();
        return texture;
    }
    FillAlphaSource(source, colours, alphas, width, height);
    freeWorkingBlocks();
    LoadIntoDestination(texture, source, width, height, 16, QVCS_ALPHA_TEXTURE);
    TakeHandle(texture->lpTexture, &texture->hTexture);
    TakeHandle(texture->lpTexture2, &texture->hSourceTexture);
    if (texture->pSurface == source) {
        TakeHandle(texture->lpTexture2, &texture->hTexture);
        texture->pSourceSurface = source;
    } else {
        QvDestroySurface(source, __FILE__, __LINE__);
    }
    return texture;
}

void QvBuildSharedPalette()
{
    std::array<DWORD, kColourBins> bins{};
    DWORD seen = 0;
    for (const QV_TEXTURE* texture : d3d->Textures) {
        if (seen == guNumTextures) {
            break;
        }
        if (texture == nullptr) {
            continue;
        }
        ++seen;
        if (texture->pSurface != nullptr) {
            CountPalette(texture->pSurface->Palette, bins);
        }
    }
    // The most frequent bins first; a stable order keeps the earlier bin ahead on a tie.
    std::array<int, kColourBins - 1> order{};
    for (int bin = 1; bin < kColourBins; ++bin) {
        order[static_cast<std::size_t>(bin - 1)] = bin;
    }
    std::stable_sort(order.begin(), order.end(), [&bins](int a, int b) { return bins[a] > bins[b]; });
    PALETTEENTRY palette[kPaletteSize] = {};
    for (int k = 1; k < kPaletteSize && bins[static_cast<std::size_t>(order[k - 1])] > 0; ++k) {
        const int bin = order[static_cast<std::size_t>(k - 1)];
        palette[k] = {BYTE((bin >> 8) * 16), BYTE(((bin >> 4) & 15) * 16), BYTE((bin & 15) * 16), 0};
    }
    if (d3d->pStandardTextureFormat->boPalettised == 0 || d3d->boHardware != 0) {
        return;
    }
    const HRESULT result = d2d->lpDDPal != nullptr ? d2d->lpDDPal->SetEntries(0, 0, kPaletteSize, palette)
                                                   : DDERR_INVALIDOBJECT;
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
}
