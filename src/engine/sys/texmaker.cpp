/*
 * Turns BMP and TIM images into Direct3D textures and merges the textures' colours into one shared
 * palette. Each maker checks the image, allocates the texture, fills a source surface in system
 * memory, loads it into a device surface and takes the handles. lpTexture belongs to the device
 * surface and lpTexture2 to the source; when no device surface is made, the source serves as the
 * texture and must not be destroyed. If the source surface cannot be made, the texture is returned
 * without surfaces instead of null, so callers have to check for both.
 */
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
#include <utility>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_image";
// Also keeps the size sums in range: 1024 by 1024 at three bytes a pixel is 3145728 bytes.
constexpr int kMaxSide = 1024;
constexpr int kPaletteSize = 256;
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0};

DWORD ReadU16(const BYTE* at)
{
    // Read byte by byte, low byte first, so the address needs no alignment: 0x34 0x12 gives
    // 0x1234.
    return static_cast<DWORD>(at[0] | (at[1] << 8));
}

DWORD ReadU32(const BYTE* at)
{
    // Each byte is widened before its shift, as a top byte above 0x7F would otherwise be shifted
    // into the sign of an int.
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
           (static_cast<DWORD>(at[3]) << 24);
}

// Lets a check report and return false in one statement. The line is passed in so that the report
// points at the check and not here.
bool Refuse(const char* message, int line)
{
    QvTryBoolFailed(message, line, kSource);
    return false;
}

// The step between the source pixels a texture keeps: 4 at a quarter of the size, 2 at half.
int ReductionStep(int width, int height, DWORD flags)
{
    // Both sides must be at least 64: with low detail and only the halving flag, 128 by 64 gives 2
    // while 128 by 32 gives 1.
    const bool reducible = QvGetLowTextureDetail() != 0 && width >= 64 && height >= 64;
    // Image conversion forces a quarter whatever the size or flags. When both flags are set, the
    // quarter wins over the half.
    if (QvGetImageConversion() != 0 || (reducible && (flags & QVTF_MAY_QUARTER) != 0)) {
        return 4;
    }
    return reducible && (flags & QVTF_MAY_HALVE) != 0 ? 2 : 1;
}

// A failed lock is reported.
bool LockForWriting(QV_SURFACE* surface, DDSURFACEDESC* desc)
{
    // Lock refuses a description whose dwSize is not set. Only a true result leaves the surface
    // locked, and the caller then has to unlock it.
    desc->dwSize = sizeof(*desc);
    const HRESULT locked = surface->lpSurface->Lock(nullptr, desc, DDLOCK_WAIT, nullptr);
    if (locked != DD_OK) {
        QvTryDDFailed(locked, __LINE__, kSource);
        return false;
    }
    return true;
}

// The texture flags that pass on to the surface conversion.
constexpr std::pair<DWORD, DWORD> kPassedOnFlags[] = {
    {QVTF_KEY_COLOUR, ITS_KEY_COLOUR},   {QVTF_KEEP_INDICES, ITS_KEEP_INDICES},
    {QVTF_MAY_QUARTER, ITS_MAY_QUARTER}, {QVTF_MAY_HALVE, ITS_MAY_HALVE},
    {QVTF_KEY_COLOUR_8BIT, ITS_KEY_COLOUR_8BIT},
};

// The two flag sets have their own bit values, so they must be translated and not copied. A flag
// missing from the table, such as QVTF_KEEP_SOURCE, is dropped here and dealt with by the texture
// maker.
DWORD SurfaceFlagsOf(DWORD textureFlags)
{
    DWORD flags = 0;
    for (const auto& [texture, surface] : kPassedOnFlags) {
        if ((textureFlags & texture) != 0) {
            flags |= surface;
        }
    }
    return flags;
}

// Returns null after a reported failure. On success the interface carries its own reference to the
// surface.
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
    // A missing interface leaves the handle as it was, which lets callers try lpTexture without
    // testing it first.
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
    // Built from target->Palette, so the colours must be in the record before the call.
    // DDPCAPS_ALLOW256 makes all 256 entries definable.
    HRESULT result =
        d2d->lpDD2->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, target->Palette, &palette, nullptr);
    if (result == DD_OK) {
        result = target->lpSurface->SetPalette(palette);
        // The surface holds its own reference once SetPalette succeeds, so dropping this one
        // leaves the surface as the owner; if it failed, the palette is freed here.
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
    // Without 3D hardware the textures share the display's palette, the one QvBuildSharedPalette
    // fills. With it, each texture gets a palette of its own.
    if (d3d->boHardware == 0) {
        if (d2d->lpDDPal != nullptr) {
            target->lpSurface->SetPalette(d2d->lpDDPal);
        }
        return;
    }
    AttachOwnPalette(target);
}

// The pixel block of a TIM whose colour table and pixels lie inside the image.
struct Tim {
    // 0 has four pixels in a 16-bit unit and 1 has two; ReadTim refuses 2 and 3.
    int mode;
    int units; // width in 16-bit units
    int height;
};

constexpr DWORD kTimHeader = 8;
// A block starts with its length, its position, and its width and height at offsets 8 and 10.
constexpr DWORD kTimBlockHeader = 12;
constexpr int kTimMaxSide = 512;

bool IsPowerOfTwoSide(int side)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. The
    // lower bound keeps out 0, which would pass the bit test.
    return side >= 1 && side <= kTimMaxSide && (side & (side - 1)) == 0;
}

// Checks each offset against size before reading there, so that a truncated image is refused. It
// fills tim along the way, so the contents count only when the result is true.
bool ReadTim(const BYTE* image, DWORD size, Tim* tim)
{
    if (size < kTimHeader) {
        return Refuse("QvTimToTexture() : TIM is shorter than its header says", __LINE__);
    }
    // The low two bits are the mode and bit 3 tells that a colour table comes before the pixels.
    const DWORD flags = ReadU32(image + 4);
    tim->mode = static_cast<int>(flags & 3);
    if (tim->mode == 3) {
        return Refuse("*** Error, 24 bit images unsupported!!!", __LINE__);
    }
    if (tim->mode == 2) {
        return Refuse("QvTimToSurface() : 16-bit TIMs not implemented", __LINE__);
    }
    // 64 bits wide, so the sums compared with size cannot wrap.
    std::uint64_t at = kTimHeader;
    if ((flags & 8) != 0) {
        // The table's length follows from the mode, not from the block's own length field: with 16
        // colours the pixel block starts at 8 + 12 + 32 = 52, with 256 at 532.
        at += kTimBlockHeader + 2u * (tim->mode == 0 ? 16 : 256);
    }
    if (at + kTimBlockHeader > size) {
        return Refuse("QvTimToTexture() : TIM is shorter than its header says", __LINE__);
    }
    tim->units = static_cast<int>(ReadU16(image + at + 8));
    tim->height = static_cast<int>(ReadU16(image + at + 10));
    // The test is on units, not pixels, so a 4-bit image may be up to 512 * 4 = 2048 pixels wide.
    if (!IsPowerOfTwoSide(tim->units) || !IsPowerOfTwoSide(tim->height)) {
        return Refuse("QvTIMToTexture() : Bitmap is not a power of 2", __LINE__);
    }
    // 64 units by 64 rows need 8192 bytes after the block header.
    if (at + kTimBlockHeader + 2u * tim->units * tim->height > size) {
        return Refuse("QvTimToTexture() : TIM is shorter than its header says", __LINE__);
    }
    return true;
}

void LoadFromSource(QV_TEXTURE* texture)
{
    // One interface is missing when the source itself serves as the texture or when a query
    // failed; there is then nothing to copy.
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
    // lpTexture is not set in this case, so no load takes place. Callers recognise it by pSurface
    // == source and must then keep the source.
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
    // The colour bytes come in BMP order, blue first.
    const DWORD blue = bgr[0], green = bgr[1], red = bgr[2];
    const auto bits = [&format](int r, int g, int b, int a) {
        return format.uRedBits == r && format.uGreenBits == g && format.uBlueBits == b && format.uAlphaBits == a;
    };
    // Each channel keeps its highest bits. Alpha 0xFF, red 0x80, green 0x40 and blue 0x20 pack to
    // 0xF842.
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
    // True tells only that the file was loaded; what ExtractPixels makes of it is not passed on.
    const void* image = QvMallocLoadFile(name, QV_PATH_CD);
    if (image == nullptr) {
        return false;
    }
    // The size is that of the latest load, so it must be read before another file is loaded.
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
        // Surface rows are lPitch bytes apart, while the two input buffers are packed without
        // gaps.
        BYTE* row = static_cast<BYTE*>(desc.lpSurface) + static_cast<std::size_t>(y) * desc.lPitch;
        for (int x = 0; x < width && packed; ++x) {
            // At width 64 the pixel x = 5, y = 2 has index 133, so its colour starts at byte 399
            // and its alpha is byte 133.
            const std::size_t pixel = static_cast<std::size_t>(y) * width + x;
            std::uint16_t texel = 0;
            packed = PackAlphaTexel(format, colours + 3 * pixel, alphas[pixel], &texel);
            std::memcpy(row + 2 * x, &texel, sizeof(texel));
        }
    }
    // An unsupported format stops both loops at the first pixel. The function still goes on to
    // unlock, and true means only that the lock worked.
    if (!packed) {
        QvTryBoolFailed("Wacky alpha texture format!", __LINE__, kSource);
    }
    const HRESULT unlocked = surface->lpSurface->Unlock(nullptr);
    if (unlocked != DD_OK) {
        QvTryDDFailed(unlocked, __LINE__, kSource);
    }
    return true;
}

// 16 levels for each of red, green and blue.
constexpr int kColourBins = 4096;

int ColourBin(const PALETTEENTRY& colour)
{
    // Keeps the top four bits of each channel: red 255, green 128, blue 16 gives 15 * 256 + 8 * 16
    // + 1 = 3969.
    return (colour.peRed >> 4) * 256 + (colour.peGreen >> 4) * 16 + (colour.peBlue >> 4);
}

bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b)
{
    // peFlags is left out, as it is no part of the colour.
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// A palette counts its entries up to its last one that differs from the one before it: the tail
// of repeats that pads a short colour table is left out.
void CountPalette(const PALETTEENTRY* palette, std::array<DWORD, kColourBins>& bins)
{
    // A 16-colour table padded with copies of its last colour gives 15, so 16 entries count. last
    // stays 0 when all entries are alike, as in a palette that was never filled, and nothing is
    // counted.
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

// The format comes from the flags, not from the data, and BMP wins if both are set. With neither
// set the result is null.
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
    const QV_TEXTURE_FORMAT* format = QvStandardTextureFormat("QvTimToTexture()");
    if (format == nullptr) {
        return nullptr;
    }
    QV_TEXTURE* texture = QvAllocateTexture();
    if (texture == nullptr) {
        QvTryBoolFailed("QvTimToTexture() : Unable to allocate memory for the Texture", __LINE__, kSource);
        return nullptr;
    }
    // 64 units make 256 pixels in mode 0 and 128 in mode 1.
    const int width = tim.units * (tim.mode == 0 ? 4 : 2);
    const int depth = format->boPalettised != 0 ? 8 : 16;
    QV_SURFACE* source = QvCreateNewSurface(width, tim.height, depth, QVCS_SOURCE_TEXTURE);
    if (source == nullptr) {
        return texture;
    }
    QvTimToSurface(source, image, size, ITS_TEXTURE_DATA);
    LoadIntoDestination(texture, source, width, tim.height, depth);
    if (depth == 8) {
        // The colours go into the record first because AttachOwnPalette reads them from there.
        std::memcpy(texture->pSurface->Palette, source->Palette, sizeof(source->Palette));
        AttachOwnPalette(texture->pSurface);
    }
    // Without a device surface the source's interface supplies the main handle as well.
    TakeHandle(texture->lpTexture != nullptr ? texture->lpTexture : texture->lpTexture2, &texture->hTexture);
    TakeHandle(texture->lpTexture2, &texture->hSourceTexture);
    // The source is kept on request, or because it is the texture. Otherwise its record is freed,
    // while lpTexture2 still holds a reference of its own.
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
    BMP_IMAGE bmp{};
    if (!QvReadBmp(image, size, "QvBmpToTexture()", "BMP is compressed !!!", &bmp)) {
        return nullptr;
    }
    if (bmp.nBitDepth != 4 && bmp.nBitDepth != 8) {
        QvTryBoolFailed("Can only handle 4-bit & 8-bit source data", __LINE__, kSource);
        return nullptr;
    }
    const QV_TEXTURE_FORMAT* format = QvStandardTextureFormat("QvBmpToTexture()");
    if (format == nullptr) {
        return nullptr;
    }
    QV_TEXTURE* texture = QvAllocateTexture();
    if (texture == nullptr) {
        QvTryBoolFailed("QvBmpToTexture() : Unable to allocate memory for the Texture", __LINE__, kSource);
        return nullptr;
    }
    const bool hardware = d3d->boHardware != 0;
    // Rounded up to a multiple of four, so 61 becomes 64.
    int width = (bmp.nWidth + 3) / 4 * 4;
    int height = bmp.nHeight;
    const int step = ReductionStep(width, height, flags);
    // Set on every call, FALSE included, so that the choice made for an earlier texture does not
    // carry over.
    QvSetTextureReduce(step != 1 ? TRUE : FALSE);
    width /= step;
    height /= step;
    int extraWidth = 0;
    int extraHeight = 0;
    // The width never stays below the height: 32 by 64 becomes 64 by 64 with extraWidth 33, the
    // added columns plus one. A zero extra means nothing was added.
    if (height > width) {
        extraWidth = height - width + 1;
        width = height;
    }
    // Wide images are squared only for software or a device that demands it: 64 by 32 becomes 64
    // by 64 with extraHeight 33. At most one of the two extras is nonzero.
    if ((!hardware || QvSquareOnlyTextures() != 0) && width > height) {
        extraHeight = width - height + 1;
        height = width;
    }
    const int depth = format->boPalettised != 0 ? 8 : 16;
    QV_SURFACE* source = QvCreateNewSurface(width, height, depth, QVCS_SOURCE_TEXTURE);
    if (source == nullptr) {
        return texture;
    }
    // Stored before the conversion, which is handed this record.
    source->ExtraWidth = extraWidth;
    source->ExtraHeight = extraHeight;
    QvImageToSurface(source, image, size, ITS_TEXTURE_DATA | SurfaceFlagsOf(flags));

    if (hardware) {
        LoadIntoDestination(texture, source, width, height, depth);
    } else {
        // Without 3D hardware the source is drawn from directly, so there is no device copy and
        // lpTexture is not set.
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
    // Destroying the source in the last two cases would take away the surface the texture uses.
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
    // Null without a report: the device simply has no alpha format.
    if (d3d->pAlphaTextureFormat == nullptr) {
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        QvTryBoolFailed("QvBmpToAlphaTexture() : Size out of range", __LINE__, kSource);
        return nullptr;
    }
    // The range check above has to come first, since it keeps this product and the threefold one
    // below from overflowing.
    const DWORD pixels = static_cast<DWORD>(width * height);
    auto* colours = static_cast<BYTE*>(QvHeapAlloc(pixels * 3));
    auto* alphas = static_cast<BYTE*>(QvHeapAlloc(pixels));
    // The two working blocks go back on every way out, a failed image included.
    const auto freeWorkingBlocks = [&] {
        QvHeapFree(colours);
        QvHeapFree(alphas);
    };
    // Colours are extracted at three bytes a pixel and alphas at one, matching the two block
    // sizes. The tests run left to right, so no file is read into a missing block.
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
    // Does nothing when there is no device surface; the branch below then takes the main handle
    // from the source.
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

// Counts the palette colours of all textures in 4096 bins and writes the 255 most frequent to the
// display palette. It belongs after the textures are loaded, since only their palettes at the time
// of the call count.
void QvBuildSharedPalette()
{
    const QV_TEXTURE_FORMAT* format = QvStandardTextureFormat("QvBuildSharedPalette()");
    if (format == nullptr) {
        return;
    }
    std::array<DWORD, kColourBins> bins{};
    DWORD seen = 0;
    for (const QV_TEXTURE* texture : d3d->Textures) {
        // Stops once all existing textures have been met, so the empty tail of the list is not
        // walked.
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
    // Bin 0, the nearly black colours, is left out of the order because entry 0 of the palette
    // stays black anyway.
    for (int bin = 1; bin < kColourBins; ++bin) {
        order[static_cast<std::size_t>(bin - 1)] = bin;
    }
    std::stable_sort(order.begin(), order.end(), [&bins](int a, int b) { return bins[a] > bins[b]; });
    PALETTEENTRY palette[kPaletteSize] = {};
    // Entry k takes the bin ranked k - 1. The loop ends at the first unused bin, and the entries
    // after it stay black.
    for (int k = 1; k < kPaletteSize && bins[static_cast<std::size_t>(order[k - 1])] > 0; ++k) {
        const int bin = order[static_cast<std::size_t>(k - 1)];
        // Undoes ColourBin at the lower end of each step: bin 3969 gives red 240, green 128, blue
        // 16.
        palette[k] = {BYTE((bin >> 8) * 16), BYTE(((bin >> 4) & 15) * 16), BYTE((bin & 15) * 16), 0};
    }
    // Only palettised textures drawn without 3D hardware use the shared palette.
    if (format->boPalettised == 0 || d3d->boHardware != 0) {
        return;
    }
    // A missing display palette is turned into an error code, so it goes through the same report
    // as a failed call.
    const HRESULT result = d2d->lpDDPal != nullptr ? d2d->lpDDPal->SetEntries(0, 0, kPaletteSize, palette)
                                                   : DDERR_INVALIDOBJECT;
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
}
