/*
 * Turns BMP and TIM images held in memory into DirectDraw surface pixels of 8 or 16 bits. For a
 * BMP, QvReadBmp checks the header and leaves pointers into the caller's buffer, QvImageToSurface
 * settles depth, packing and reduction step in one BMP_CONVERSION, PrepareTables fills its colour
 * tables, and ConvertPixels writes the rows through a LockedSurface. TIM images take a shorter
 * path that decodes the colour table and pixels in one function but shares the lock and the flag
 * checks. The stored palette and the two reduction flags are file-wide state read during a
 * conversion, so they have to be set before it starts.
 */
#include "engine/sys/image.h"

#include "engine/3d/3dcap.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_image";

constexpr int kPaletteSize = 256;
constexpr int kQuarter = 4;
constexpr int kHalf = 2;
// No display mode or texture is larger; a larger side in a header is a broken file.
constexpr int kMaxImageSide = 4096;
// Green level put in palette entry 0 of a TIM that carries no colour table.
constexpr BYTE kNoClutGreen = 200;
// Replaces palette entry 0 before the colours are packed, so it also becomes the source key. In
// 5-6-5 it packs to (6 << 11) | (13 << 5) | 0 = 12704.
constexpr PALETTEENTRY kKeyColour = {48, 55, 1, 0};

// All black until QvStorePalette is called; until then every search ties at entry 1 and returns 1.
PALETTEENTRY gStoredPalette[kPaletteSize];
BOOL gboImageConversion = FALSE;
BOOL gboTextureReduce = FALSE;

bool DeviceHas3DHardware()
{
    return d3d->boHardware != 0;
}

// Built byte by byte, so the offset needs no alignment and the value is little-endian whatever the
// host.
DWORD ReadU16(const BYTE* at)
{
    return static_cast<DWORD>(at[0] | (at[1] << 8));
}

DWORD ReadU32(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
           (static_cast<DWORD>(at[3]) << 24);
}

// Reports the message and returns false, so a check can report and refuse in a single return.
// Called as a plain statement it only reports, and the caller decides whether to go on. The line
// is the caller's, so the report points at the failed check.
bool Fail(const char* message, int line)
{
    QvTryBoolFailed(message, line, kSource);
    return false;
}

// Adding 3 and clearing the low two bits gives the next multiple of 4: 5 becomes 8, while 8 stays
// 8.
int RoundUpToFour(int width)
{
    return (width + 3) & ~3;
}

DWORD RowBytesFor(int width4, int bitDepth)
{
    return static_cast<DWORD>(width4) * static_cast<DWORD>(bitDepth) / 8u;
}

// Drops the low bits of each channel to fit 5-5-5 when greenBits is 5, and 5-6-5 for any other
// value. With 6 green bits, red 255, green 128 and blue 0 give (31 << 11) | (32 << 5) = 64512.
WORD Pack16(BYTE red, BYTE green, BYTE blue, int greenBits)
{
    if (greenBits == 5) {
        return static_cast<WORD>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
    }
    return static_cast<WORD>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// The first entry from 1 to 255 of the stored palette nearest to the colour; index 0, the
// transparent one, is never chosen.
BYTE NearestStoredColour(BYTE red, BYTE green, BYTE blue)
{
    int best = 1;
    // Starts above the largest possible distance, 3 * 255 = 765, so entry 1 always replaces it.
    int bestDistance = 3 * kPaletteSize;
    // Stops at an exact match, where no later entry could be nearer.
    for (int j = 1; j < kPaletteSize && bestDistance > 0; ++j) {
        const PALETTEENTRY& entry = gStoredPalette[j];
        const int distance =
            std::abs(red - entry.peRed) + std::abs(green - entry.peGreen) + std::abs(blue - entry.peBlue);
        // The strict comparison lets the lowest index win a tie.
        if (distance < bestDistance) {
            best = j;
            bestDistance = distance;
        }
    }
    return static_cast<BYTE>(best);
}

// The surface's pixels, locked for writing, with the checks that every conversion makes.
class LockedSurface {
public:
    // Locks the whole surface, waiting while it is busy. A failure is reported here and remembered
    // in locked_, which callers learn of through Holds; Row must not be used before Holds has
    // returned true.
    explicit LockedSurface(QV_SURFACE* surface) : surface_(surface)
    {
        // DirectDraw checks the structure's size, so it has to be set before Lock.
        desc_.dwSize = sizeof(desc_);
        const HRESULT result = surface_->lpSurface->Lock(nullptr, &desc_, DDLOCK_WAIT, nullptr);
        locked_ = result == DD_OK;
        if (!locked_) {
            QvTryDDFailed(result, __LINE__, kSource);
        }
    }
    // Unlocks on every way out of the scope, but only if the lock was obtained.
    ~LockedSurface()
    {
        if (locked_) {
            const HRESULT result = surface_->lpSurface->Unlock(nullptr);
            if (result != DD_OK) {
                QvTryDDFailed(result, __LINE__, kSource);
            }
        }
    }
    // A copy would unlock the same surface a second time.
    LockedSurface(const LockedSurface&) = delete;
    LockedSurface& operator=(const LockedSurface&) = delete;

    // Whether an image of this many pixels fits; the overlap is reported in the caller's name.
    bool Holds(int width, int height, const char* caller) const
    {
        // The constructor has already reported the failed lock, so nothing is added here.
        if (!locked_) {
            return false;
        }
        if (width > static_cast<int>(desc_.dwWidth)) {
            return Fail(QvFormatString("%s : *** WIDTH OVERLAP ***", caller), __LINE__);
        }
        if (height > static_cast<int>(desc_.dwHeight)) {
            return Fail(QvFormatString("%s : *** HEIGHT OVERLAP ***", caller), __LINE__);
        }
        return true;
    }
    // Steps by the pitch rather than the width, since a surface row may be followed by padding. y
    // is not checked here; Holds has to have accepted the height.
    BYTE* Row(int y) const { return static_cast<BYTE*>(desc_.lpSurface) + static_cast<std::ptrdiff_t>(y) * desc_.lPitch; }
    // x counts pixels, hence the two bytes for each; memcpy avoids relying on the alignment of the
    // row.
    static void Put16(BYTE* row, int x, WORD value) { std::memcpy(row + 2 * x, &value, sizeof value); }

private:
    QV_SURFACE* surface_;
    // Filled in by Lock; its pixel pointer is valid only until Unlock.
    DDSURFACEDESC desc_{};
    bool locked_ = false;
};

// The low and high ends of the key are the same value, so exactly one pixel value is transparent
// when the surface is the source of a blit. A failure is reported and the conversion goes on.
void SetSourceKey(QV_SURFACE* surface, DWORD value)
{
    DDCOLORKEY key = {value, value};
    const HRESULT result = surface->lpSurface->SetColorKey(DDCKEY_SRCBLT, &key);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
}

// Without a display the answer is 0, which PrepareTables refuses when it has to pack 16-bit
// display colours.
int DisplayGreenBits()
{
    return d2d != nullptr ? d2d->GreenBits : 0;
}

// The index of source pixel x of a stored row at 4 or 8 bits (4-bit: left pixel high).
BYTE BmpIndex(const BYTE* row, int x, int bitDepth)
{
    if (bitDepth == 8) {
        return row[x];
    }
    // For the byte 0x3A, even x gives 3 and odd x gives 10.
    const BYTE pair = row[x / 2];
    return static_cast<BYTE>((x & 1) == 0 ? pair >> 4 : pair & 0x0F);
}

// How a colour becomes a 16-bit pixel: for a display surface by the display's green count; for
// texture data by the standard texture format, or as alpha 4-4-4-4 when the device draws no
// colour keys.
enum class PACKING { DISPLAY, TEXTURE_FORMAT, TEXTURE_4444 };

// A conversion of one BMP: its target, its step (1, or 2 or 4 at a half or quarter size) and its
// tables.
struct BMP_CONVERSION {
    const BMP_IMAGE* pBmp;
    // Size on the target, after the width was rounded up to a multiple of 4 and both sides divided
    // by nStep.
    int nWidth;
    int nHeight;
    int nStep;
    int nTargetDepth;
    int nGreenBits;
    PACKING ePacking;
    // Used only when an 8-bit image goes to an 8-bit target; other pixels bypass it.
    BYTE aRemap[kPaletteSize];
    // Packed pixel for each index, used for 4-bit and 8-bit images going to a 16-bit target.
    WORD aColourTable[kPaletteSize];
};

// Writes nWidth x nHeight pixels, taking one source pixel for each step rather than averaging.
// Since both target sides were divided by the step, neither the source row nor the source column
// leaves the image. Holds must have accepted the size first.
void ConvertPixels(const BMP_CONVERSION& c, const LockedSurface& pixels)
{
    const BMP_IMAGE& bmp = *c.pBmp;
    for (int y = 0; y < c.nHeight; ++y) {
        // BMP rows are stored bottom-up, so target row 0 reads the last stored row. With 10 rows
        // and a step of 2, targets 0 to 4 read rows 9, 7, 5, 3 and 1.
        const BYTE* source = bmp.pPixels + static_cast<std::size_t>(bmp.nHeight - 1 - y * c.nStep) * bmp.uRowBytes;
        BYTE* target = pixels.Row(y);
        for (int x = 0; x < c.nWidth; ++x) {
            const int sx = x * c.nStep;
            if (bmp.nBitDepth == 24) {
                // BMP stores each 24-bit pixel as blue, green, red, so the channels are passed on
                // in reverse.
                const BYTE* bgr = source + 3 * sx;
                if (c.nTargetDepth == 16) {
                    LockedSurface::Put16(target, x, Pack16(bgr[2], bgr[1], bgr[0], c.nGreenBits));
                } else {
                    // Searches the stored palette afresh for each pixel, which makes this the
                    // slowest of the paths.
                    target[x] = NearestStoredColour(bgr[2], bgr[1], bgr[0]);
                }
                continue;
            }
            const BYTE index = BmpIndex(source, sx, bmp.nBitDepth);
            if (c.nTargetDepth == 16) {
                LockedSurface::Put16(target, x, c.aColourTable[index]);
            } else {
                target[x] = bmp.nBitDepth == 8 ? c.aRemap[index] : index;
            }
        }
    }
}

// Packs one palette colour in the way ePacking asks. The texture-format case reads the device's
// standard format without a test, which holds because ChooseTexturePacking sets that packing only
// after finding the format.
WORD PackColour(const PALETTEENTRY& colour, const BMP_CONVERSION& c)
{
    if (c.ePacking == PACKING::DISPLAY) {
        return Pack16(colour.peRed, colour.peGreen, colour.peBlue, c.nGreenBits);
    }
    if (c.ePacking == PACKING::TEXTURE_4444) {
        // With no colour keys to rely on, pure black carries transparency as alpha 0 and any other
        // colour is opaque.
        const DWORD alpha = colour.peRed == 0 && colour.peGreen == 0 && colour.peBlue == 0 ? 0 : 15;
        // Four bits a channel below the alpha: red 255, green 128, blue 0 gives 0xFF80.
        return static_cast<WORD>((alpha << 12) | ((colour.peRed >> 4u) << 8) | ((colour.peGreen >> 4u) << 4) |
                                 (colour.peBlue >> 4u));
    }
    const QV_TEXTURE_FORMAT& format = *d3d->pStandardTextureFormat;
    // Keeps the top bits of the value and moves them to the channel's place: 200 with 5 bits and a
    // shift of 10 becomes 25 << 10 = 25600.
    const auto channel = [](BYTE value, int bits, int shift) {
        return static_cast<DWORD>(value >> (8 - bits)) << shift;
    };
    return static_cast<WORD>(channel(colour.peRed, format.uRedBits, format.uRedShift) |
                             channel(colour.peGreen, format.uGreenBits, format.uGreenShift) |
                             channel(colour.peBlue, format.uBlueBits, format.uBlueShift));
}

// On 3D hardware palette entry 0 of an 8-bit image, its transparent colour, may be made the
// engine's key green first; an 8-bit target takes it only when asked for both.
bool TakesKeyColour(const BMP_CONVERSION& c, DWORD flags)
{
    // The test below compares against the whole mask, so for an 8-bit target one of the two flags
    // alone has no effect.
    const DWORD asked = c.nTargetDepth == 16 ? ITS_KEY_COLOUR : ITS_KEY_COLOUR | ITS_KEY_COLOUR_8BIT;
    return c.pBmp->nBitDepth == 8 && DeviceHas3DHardware() && (flags & asked) == asked;
}

// Fills the surface's palette, the remap and the 16-bit table, in an order that matters: the key
// colour must replace entry 0 before the colours are packed, because QvImageToSurface takes the
// surface's source key from the packed entry 0.
bool PrepareTables(BMP_CONVERSION& c, QV_SURFACE* surface, DWORD flags)
{
    const BMP_IMAGE& bmp = *c.pBmp;
    // Colour table entries take four bytes, blue first, and the fourth is ignored. A 24-bit image
    // has no colours here, so the surface keeps the palette it had.
    for (int i = 0; i < bmp.nColours; ++i) {
        const BYTE* bgr = bmp.pColourTable + 4 * i;
        surface->Palette[i].peRed = bgr[2];
        surface->Palette[i].peGreen = bgr[1];
        surface->Palette[i].peBlue = bgr[0];
    }
    if (TakesKeyColour(c, flags)) {
        surface->Palette[0] = {kKeyColour.peRed, kKeyColour.peGreen, kKeyColour.peBlue, surface->Palette[0].peFlags};
    }
    // Indices beyond the image's colour count turn into pixel value 0.
    for (WORD& value : c.aColourTable) {
        value = 0;
    }
    // Only an 8-bit target on the software device is remapped, and only if the caller has not
    // asked to keep the indices. In the other cases the count of 0 below yields an identity map.
    const bool remapped = c.nTargetDepth == 8 && !DeviceHas3DHardware() && (flags & ITS_KEEP_INDICES) == 0;
    QvMapToStoredPalette(surface->Palette, remapped ? bmp.nColours : 0, c.aRemap);
    if (c.nTargetDepth == 16) {
        // Pack16 treats any count other than 5 as 6, so an unexpected count has to be refused
        // before packing.
        if (c.ePacking == PACKING::DISPLAY && c.nGreenBits != 5 && c.nGreenBits != 6) {
            return Fail("Green BPP is not good", __LINE__);
        }
        for (int i = 0; i < bmp.nColours; ++i) {
            c.aColourTable[i] = PackColour(surface->Palette[i], c);
        }
    }
    return true;
}

// Texture data takes the depth and packing of the device's standard texture format, which the
// texture maker gave the surface.
bool ChooseTexturePacking(BMP_CONVERSION& c, const QV_SURFACE* surface)
{
    const QV_TEXTURE_FORMAT* format = QvStandardTextureFormat("QvImageToSurface()");
    if (format == nullptr) {
        return false;
    }
    c.nTargetDepth = format->boPalettised != 0 ? 8 : 16;
    // A device that can draw colour keys gets the standard format; otherwise transparency has to
    // travel in the alpha bits.
    c.ePacking = QvCanTextureTransparency() != 0 ? PACKING::TEXTURE_FORMAT : PACKING::TEXTURE_4444;
    const QV_TEXTURE_FORMAT* alpha = d3d->pAlphaTextureFormat;
    const bool alpha4444 = alpha != nullptr && alpha->uRedBits == 4 && alpha->uGreenBits == 4 &&
                           alpha->uBlueBits == 4 && alpha->uAlphaBits == 4;
    if (c.nTargetDepth == 16 && c.ePacking == PACKING::TEXTURE_4444 && !alpha4444) {
        Fail("No texture transparency, and alpha format is not 4:4:4:4", __LINE__);
    }
    // The surface was made earlier, so its depth may disagree; writing 16-bit pixels into 8-bit
    // rows would take twice the bytes a row has.
    if (surface->Depth != c.nTargetDepth) {
        return Fail("QvImageToSurface() : The surface is not in the texture format's depth", __LINE__);
    }
    return true;
}

// 4 at a quarter of the size, 2 at half: the model loader's flag, or a texture the maker has
// decided to shrink while the low texture detail is on.
int ReductionStep(DWORD flags)
{
    // Takes precedence over the flags and the detail setting.
    if (gboImageConversion) {
        return kQuarter;
    }
    const bool reduce = QvGetLowTextureDetail() != 0 && gboTextureReduce;
    // Tested before the half size, so a caller allowing both gets a quarter.
    if (reduce && (flags & ITS_MAY_QUARTER) != 0) {
        return kQuarter;
    }
    return reduce && (flags & ITS_MAY_HALVE) != 0 ? kHalf : 1;
}

// Once this returns true, the caller either creates a surface or was given a non-null one, and
// texture data always comes with a given surface. Later code dereferences the pointer on the
// strength of that.
bool CheckImageFlags(QV_SURFACE* surface, DWORD flags, const char* caller, const char* bothMessage)
{
    if ((flags & ITS_CREATE_SURFACE) == 0 && surface == nullptr) {
        return Fail(QvFormatString("%s : ITS_CREATE_SURFACE not set, but pqvsSurface is NULL", caller), __LINE__);
    }
    if ((flags & ITS_TEXTURE_DATA) != 0 && (flags & ITS_CREATE_SURFACE) != 0) {
        return Fail(bothMessage, __LINE__);
    }
    if ((flags & ITS_TEXTURE_DATA) != 0 && surface == nullptr) {
        return Fail(QvFormatString("%s : ITS_TEXTURE_DATA flag requires the pointer to the surface to be valid", caller),
                    __LINE__);
    }
    return true;
}

}  // namespace

// Copies nothing: the colour table and pixel pointers in bmp point into the given buffer, which
// must outlive them. After a refusal bmp may be partly filled and must not be used.
bool QvReadBmp(const void* file, DWORD size, const char* caller, const char* compressedReport, BMP_IMAGE* bmp)
{
    const auto* image = static_cast<const BYTE*>(file);
    // Comes first because all the header fields read below lie before offset 54.
    if (image == nullptr || size < BMP_COLOUR_TABLE_AT) {
        return Fail(QvFormatString("%s : BMP is too short", caller), __LINE__);
    }
    if (image[0] != 'B' || image[1] != 'M') {
        return Fail(QvFormatString("%s : Not a .BMP!", caller), __LINE__);
    }
    if (ReadU32(image + BMP_COMPRESSION_AT) != 0) {
        return Fail(compressedReport, __LINE__);
    }
    bmp->nWidth = static_cast<std::int32_t>(ReadU32(image + BMP_WIDTH_AT));
    bmp->nHeight = static_cast<std::int32_t>(ReadU32(image + BMP_HEIGHT_AT));
    bmp->nBitDepth = static_cast<int>(ReadU16(image + BMP_BIT_COUNT_AT));
    // Zero and negative sides are refused, which includes BMPs stored top-down, whose height is
    // negative. The upper limit also keeps width times height within an int: 4096 * 4096 =
    // 16777216.
    if (bmp->nWidth <= 0 || bmp->nHeight <= 0 || bmp->nWidth > kMaxImageSide || bmp->nHeight > kMaxImageSide) {
        return Fail(QvFormatString("%s : BMP size %dx%d is not supported", caller, bmp->nWidth, bmp->nHeight),
                    __LINE__);
    }
    if (bmp->nBitDepth != 4 && bmp->nBitDepth != 8 && bmp->nBitDepth != 24) {
        return Fail(QvFormatString("%s : nSourceBitDepth is wrong", caller), __LINE__);
    }
    const DWORD used = ReadU32(image + BMP_COLOURS_USED_AT);
    // A colour count of 0 in the header means the full table, 16 entries at 4 bits or 256 at 8. At
    // 24 bits the limit is 0, so a nonzero count is refused.
    const DWORD most = bmp->nBitDepth == 24 ? 0u : 1u << bmp->nBitDepth;
    const DWORD colours = used == 0 ? most : used;
    if (colours > most) {
        return Fail(QvFormatString("%s : BMP colour table is too large", caller), __LINE__);
    }
    bmp->nColours = static_cast<int>(colours);
    bmp->pColourTable = image + BMP_COLOUR_TABLE_AT;
    bmp->uRowBytes = RowBytesFor(RoundUpToFour(bmp->nWidth), bmp->nBitDepth);
    // The sums are made in 64 bits so that a huge offset cannot wrap round and pass. An 8-bit
    // image of 6 x 10 with 256 colours has rows of 8 bytes; with its pixels at 54 + 1024 = 1078 it
    // needs 1158 bytes.
    const std::uint64_t tableEnd = BMP_COLOUR_TABLE_AT + 4ull * colours;
    const std::uint64_t pixelOffset = ReadU32(image + BMP_PIXEL_OFFSET_AT);
    const std::uint64_t pixelEnd = pixelOffset + static_cast<std::uint64_t>(bmp->uRowBytes) * bmp->nHeight;
    if (tableEnd > size || pixelEnd > size) {
        return Fail(QvFormatString("%s : BMP is too short", caller), __LINE__);
    }
    bmp->pPixels = image + pixelOffset;
    return true;
}

const QV_TEXTURE_FORMAT* QvStandardTextureFormat(const char* caller)
{
    const QV_TEXTURE_FORMAT* format = d3d->pStandardTextureFormat;
    if (format == nullptr) {
        Fail(QvFormatString("%s : No texture format to convert to", caller), __LINE__);
    }
    return format;
}

// Reads 256 entries, so the array must hold that many. A null pointer leaves the stored palette as
// it was.
void QvStorePalette(const PALETTEENTRY* palette)
{
    if (palette != nullptr) {
        std::memcpy(gStoredPalette, palette, sizeof gStoredPalette);
    }
}

void QvMapToStoredPalette(const PALETTEENTRY* colours, int count, BYTE remap[256])
{
    // The identity map goes in first, so index 0 and the indices past the count need no further
    // handling.
    for (int i = 0; i < kPaletteSize; ++i) {
        remap[i] = static_cast<BYTE>(i);
    }
    for (int i = 1; i < count && i < kPaletteSize; ++i) {
        remap[i] = NearestStoredColour(colours[i].peRed, colours[i].peGreen, colours[i].peBlue);
    }
}

void QvSetImageConversion(BOOL raised)
{
    gboImageConversion = raised;
}

BOOL QvGetImageConversion()
{
    return gboImageConversion;
}

void QvSetTextureReduce(BOOL reduced)
{
    gboTextureReduce = reduced;
}

// Settles the target depth and size before touching a surface, then builds the tables, locks, sets
// the key and converts. Null means the image was refused.
QV_SURFACE* QvImageToSurface(QV_SURFACE* surface, const void* image, DWORD size, DWORD flags)
{
    constexpr const char* kCaller = "QvImageToSurface()";
    if (!CheckImageFlags(surface, flags, kCaller,
                         "QvImageToSurface() : ITS_CREATE_SURFACE and ITS_TEXTURE_DATA cannot be specified "
                         "simultaneously\n(i.e. You must create the surface previously) ")) {
        return nullptr;
    }
    // A surface passed along with the creation flag is ignored.
    if ((flags & ITS_CREATE_SURFACE) != 0) {
        surface = nullptr;
    }
    BMP_IMAGE bmp{};
    if (!QvReadBmp(image, size, kCaller, "QvImageToSurface() : BMP is compressed", &bmp)) {
        return nullptr;
    }
    BMP_CONVERSION c{};
    c.pBmp = &bmp;
    c.nGreenBits = DisplayGreenBits();
    if ((flags & ITS_TEXTURE_DATA) != 0) {
        if (!ChooseTexturePacking(c, surface)) {
            return nullptr;
        }
    } else {
        // Follows the given surface, or the display when one is to be created. Without a display
        // the depth is 0 and the next test refuses it.
        c.nTargetDepth = surface != nullptr ? surface->Depth : (d2d != nullptr ? static_cast<int>(d2d->Depth) : 0);
    }
    if (c.nTargetDepth != 8 && c.nTargetDepth != 16) {
        Fail("QvImageToSurface() : Target depth image is not 8 or 16", __LINE__);
        return nullptr;
    }
    c.nStep = ReductionStep(flags);
    // The width is rounded up before the division: 10 x 10 at a quarter becomes 12 / 4 = 3 wide
    // and 10 / 4 = 2 high.
    c.nWidth = RoundUpToFour(bmp.nWidth) / c.nStep;
    c.nHeight = bmp.nHeight / c.nStep;

    if ((flags & ITS_CREATE_SURFACE) != 0) {
        if ((flags & ITS_LOG_CREATION) != 0) {
            QvDebugOutput(QvFormatString("Creating Surface : %dx%d", c.nWidth, c.nHeight));
        }
        surface = QvCreateNewSurface(c.nWidth, c.nHeight, c.nTargetDepth,
                                     (flags & ITS_LOG_CREATION) != 0 ? QVCS_DUMP_LIST : 0);
    } else {
        // These two tests only report. The refusal comes from Holds, which measures the locked
        // surface itself.
        if (c.nWidth > surface->Rect.width) {
            Fail("QvImageToSurface() : BMP width is > surface width", __LINE__);
        }
        if (c.nHeight > surface->Rect.height) {
            Fail("QvImageToSurface() : BMP height is > surface height", __LINE__);
        }
    }
    if (surface == nullptr) {
        Fail("pqvsTemp is NULL", __LINE__);
        return nullptr;
    }
    if (surface->lpSurface == nullptr) {
        Fail("DD Surface is NULL!", __LINE__);
        return nullptr;
    }
    if (!PrepareTables(c, surface, flags)) {
        return nullptr;
    }
    LockedSurface pixels(surface);
    if (!pixels.Holds(c.nWidth, c.nHeight, kCaller)) {
        return nullptr;
    }
    if (bmp.nBitDepth == 8) {
        // Index 0 is the transparent one, so the key must equal what that index was converted to:
        // its packed colour at 16 bits, or 0 at 8 bits, where the remap also leaves 0 in place.
        SetSourceKey(surface, c.nTargetDepth == 16 ? c.aColourTable[0] : 0);
    }
    ConvertPixels(c, pixels);
    return surface;
}

// Handles 4-bit and 8-bit TIMs and only fills an existing surface. The palette may already have
// been changed when a later check fails, as the colour table is decoded before the pixel block is
// examined.
BOOL QvTimToSurface(QV_SURFACE* surface, const void* image, DWORD size, DWORD flags)
{
    constexpr const char* kCaller = "QvTimToSurface()";
    if ((flags & ITS_CREATE_SURFACE) != 0) {
        Fail("QvTimToSurface() : ITS_CREATE_SURFACE does not work", __LINE__);
        if (surface != nullptr) {
            Fail("QvTimToSurface() : ITS_CREATE_SURFACE set, but pqvsSurface is non-NULL", __LINE__);
        }
        return FALSE;
    }
    if (!CheckImageFlags(surface, flags, kCaller,
                         "QvTimToSurface() : ITS_CREATE_SURFACE and ITS_TEXTURE_DATA cannot be specified "
                         "simultaneously")) {
        return FALSE;
    }
    const auto* bytes = static_cast<const BYTE*>(image);
    if (bytes == nullptr || size < TIM_HEADER_SIZE) {
        return Fail("QvTimToSurface() : TIM is too short", __LINE__);
    }
    const DWORD timFlags = ReadU32(bytes + 4);
    const DWORD mode = timFlags & TIM_MODE_MASK;
    if (mode == TIM_MODE_24BIT) {
        return Fail("*** Error, 24 bit images unsupported!!!", __LINE__);
    }
    if (mode == TIM_MODE_16BIT) {
        return Fail("QvTimToSurface() : 16-bit TIMs not implemented", __LINE__);
    }
    // Texture data follows the device's standard texture format, which the texture maker gave
    // the surface.
    const bool textureData = (flags & ITS_TEXTURE_DATA) != 0;
    const QV_TEXTURE_FORMAT* format = textureData ? QvStandardTextureFormat("QvTimToSurface()") : nullptr;
    if (textureData && format == nullptr) {
        return FALSE;
    }
    // The surface cannot be null here: creation was refused above and CheckImageFlags rejects a
    // null surface without it.
    const int targetDepth = surface->Depth;
    if (textureData && targetDepth != (format->boPalettised != 0 ? 8 : 16)) {
        return Fail("QvTimToSurface() : The surface is not in the texture format's depth", __LINE__);
    }
    const int colours = mode == TIM_MODE_4BIT ? 16 : 256;
    // Texture data uses the texture format's green width, which may differ from the display's.
    const int greenBits = textureData ? format->uGreenBits : DisplayGreenBits();
    WORD colourTable[kPaletteSize] = {};
    DWORD at = TIM_HEADER_SIZE;
    if ((timFlags & TIM_HAS_CLUT) != 0) {
        // Tested before any entry is read. With 16 colours the file must hold at least 8 + 12 + 32
        // = 52 bytes, with 256 colours 532.
        if (at + TIM_BLOCK_HEADER_SIZE + 2u * colours > size) {
            return Fail("QvTimToSurface() : TIM is too short", __LINE__);
        }
        const BYTE* entries = bytes + at + TIM_BLOCK_HEADER_SIZE;
        for (int i = 0; i < colours; ++i) {
            const DWORD colour = ReadU16(entries + 2 * i);
            const DWORD red = colour & 0x1F;
            const DWORD green = (colour >> 5) & 0x1F;
            const DWORD blue = (colour >> 10) & 0x1F;
            // Widens 5 bits to 8 by multiplying, so full intensity 31 becomes 248, not 255.
            surface->Palette[i] = {static_cast<BYTE>(red * 8), static_cast<BYTE>(green * 8),
                                   static_cast<BYTE>(blue * 8), 0};
            // TIM keeps red in the low bits, so red and blue change places. With 6 green bits the
            // 5-bit value is shifted one further and its lowest bit stays 0. Pure red, 0x001F,
            // becomes 31 << 10 = 31744 or 31 << 11 = 63488.
            colourTable[i] = static_cast<WORD>(greenBits == 5 ? (red << 10) | (green << 5) | blue
                                                              : (red << 11) | (green << 6) | blue);
        }
        at += TIM_BLOCK_HEADER_SIZE + 2u * colours;
    } else {
        // Reported without stopping. The colour table is still all zero, so a 16-bit target is
        // filled with 0, while an 8-bit one still gets its indices.
        Fail("TIM has no CLUT??", __LINE__);
        surface->Palette[0] = {0, kNoClutGreen, 0, surface->Palette[0].peFlags};
    }
    if (at + TIM_BLOCK_HEADER_SIZE > size) {
        return Fail("QvTimToSurface() : TIM is too short", __LINE__);
    }
    // The width is stored in 16-bit units whatever the pixel depth, hence two bytes of row for
    // each.
    const int units = static_cast<int>(ReadU16(bytes + at + 8));
    const int height = static_cast<int>(ReadU16(bytes + at + 10));
    const DWORD rowBytes = 2u * units;
    const BYTE* rows = bytes + at + TIM_BLOCK_HEADER_SIZE;
    if (at + TIM_BLOCK_HEADER_SIZE + static_cast<std::uint64_t>(rowBytes) * height > size) {
        return Fail("QvTimToSurface() : TIM is too short", __LINE__);
    }
    // The overlap test counts pixels, not 16-bit units: a 4-bit row is four pixels a unit.
    const int width = mode == TIM_MODE_4BIT ? 4 * units : 2 * units;
    LockedSurface pixels(surface);
    if (!pixels.Holds(width, height, kCaller)) {
        return FALSE;
    }
    // TIM rows are stored top-down, so no flip is needed, unlike in ConvertPixels.
    for (int y = 0; y < height; ++y) {
        const BYTE* source = rows + static_cast<std::size_t>(y) * rowBytes;
        BYTE* target = pixels.Row(y);
        for (int x = 0; x < width; ++x) {
            // At 4 bits the left pixel is in the low half of the byte, the reverse of BMP: 0x3A
            // gives 10, then 3.
            const BYTE index = mode == TIM_MODE_8BIT ? source[x]
                                                     : static_cast<BYTE>((x & 1) == 0 ? source[x / 2] & 0x0F
                                                                                      : source[x / 2] >> 4);
            if (targetDepth == 16) {
                LockedSurface::Put16(target, x, colourTable[index]);
            } else {
                target[x] = index;
            }
        }
    }
    return TRUE;
}

// Accepts 8-bit and 24-bit images without scaling or colour conversion. Problems are reported and
// leave the destination untouched, since all checks come before the first copy.
void ExtractPixels(const void* image, DWORD size, BYTE* destination, int depth, int width, int height)
{
    constexpr const char* kCaller = "ExtractPixels()";
    if (depth != 8 && depth != 24) {
        Fail("ExtractPixels() : Only 8 or 24", __LINE__);
        return;
    }
    if (image == nullptr) {
        Fail("ExtractPixels() : NULL source", __LINE__);
        return;
    }
    if (destination == nullptr) {
        Fail("ExtractPixels() : NULL destination", __LINE__);
        return;
    }
    BMP_IMAGE bmp{};
    if (!QvReadBmp(image, size, kCaller, "ExtractPixels() : BMP is compressed", &bmp)) {
        return;
    }
    if (bmp.nWidth * bmp.nHeight != width * height) {
        Fail("ExtractPixels() : # of pixels in .bmp != nWidth*nHeight", __LINE__);
        return;
    }
    if (bmp.nBitDepth != depth) {
        Fail("ExtractPixels() : Bit depth of .BMP != the specified depth (wBitDepth)", __LINE__);
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (depth / 8);
    const BYTE* pixels = bmp.pPixels;
    // QvReadBmp measured the pixels with its rounded row length; the copy below steps by the
    // caller's width, so the end is checked again for that layout.
    if (static_cast<std::uint64_t>(pixels - static_cast<const BYTE*>(image)) + rowBytes * height > size) {
        Fail("ExtractPixels() : BMP is too short", __LINE__);
        return;
    }
    for (int y = 0; y < height; ++y) {
        // Turns the bottom-up rows over: with 4 rows, destination row 0 takes stored row 3.
        std::memcpy(destination + y * rowBytes, pixels + (height - 1 - y) * rowBytes, rowBytes);
    }
}
