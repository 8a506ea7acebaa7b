/*
 * Turns an 8-bit BMP glyph sheet, with a font header and glyph table stored after its pixel rows,
 * into a bitmap font, and prints strings with it. QvInitialiseFonts has to come first, since it
 * allocates the font table and the glyph pool that QvCreateFont fills. Printing runs from
 * QvPrintText, which aligns the block vertically and breaks it into lines, through
 * QvPrintTextLine, which aligns one line and places the pen, to QvDrawGlyph, which blits one
 * character and moves the pen. The pen, clip rectangle, blit order, line buffer and last widths
 * are globals shared by successive calls.
 */
#include "engine/sys/text.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/mats.h"
#include "engine/3d/pblt.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/image.h"
#include "engine/sys/texmaker.h"

#include <algorithm>
#include <cstring>

// In pixels, the widest single line of the last QvPrintText call, not the sum of its lines.
int gnLastTextWidth = 0;
// Read in QvDrawGlyph, where on a hardware device it turns the queued polygon blit off.
BOOL gboLoadingScreenUp = FALSE;
int gnLastTextWidthScaled = 0;

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_text";
constexpr int kGlyphsPerFont = 256;
// The low four bits of the print flags choose the horizontal alignment and the next four the
// vertical one. Each group is compared as a whole value, so alignments within a group can't be
// combined.
constexpr int kHorizontalMask = 0x0F;
constexpr int kVerticalMask = 0xF0;
constexpr int kScaledUnit = 65536;
// Shares its bit with QVTF_KEY_COLOUR_8BIT. With the 3D device up it selects a fixed set of
// texture flags in QvFontFileToFont, so there the bit isn't passed on to the texture maker.
constexpr int kFontTextureDataFlag = 128;
// A font's metrics are pixel counts, held to 16 bits as the glyph rectangles and the pen are.
constexpr std::int32_t kMetricLimit = 32767;
// Widths, heights and pen rows are worked out in 64 bits and held within this many pixels either
// way, far beyond any screen, so that a long text stays a plain number for its callers.
constexpr std::int64_t kTextExtent = std::int64_t{1} << 24;
// A plain textured quad on a hardware device; a straight blit from the texture's surface on the
// software device.
constexpr std::int32_t kHardwareTextBlit = 8;
constexpr std::int32_t kSoftwareTextBlit = 8 | QV_BLIT_SURFACE;

QV_FONT* paFont = nullptr;
QV_FONT_CHAR* paFontChar = nullptr;
std::uint16_t guNumFonts = 0;
std::uint16_t guMaxFonts = 0;
// Index of the next free entry in paFontChar. Each loaded font takes the run of entries starting
// here.
DWORD guNumFontChars = 0;

int gnTextBlitOrder = BLIT_TO_MIDDLE;
bool gboTextClip = false;
QV_RECT gTextClip{};

// The pen is set up by QvPrintTextLine and advanced by QvDrawGlyph, which takes its font from
// here, so a line has to be started before a glyph is drawn.
QV_FONT* gpPenFont = nullptr;
std::int16_t gnPenX = 0;
std::int16_t gnPenY = 0;
// Holds a terminated copy of one broken line. Text that fits on a single line is printed straight
// from the caller's string.
char gszLineBuffer[QV_FONT_LINE_BUFFER];

// Puts the value together from single bytes, lowest first, so `at` needs no alignment.
std::int32_t ReadI32(const BYTE* at)
{
    return static_cast<std::int32_t>(static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) |
                                     (static_cast<DWORD>(at[2]) << 16) | (static_cast<DWORD>(at[3]) << 24));
}

int ScreenWidth()
{
    return d2d != nullptr ? static_cast<int>(d2d->Width) : 0;
}

int ScreenHeight()
{
    return d2d != nullptr ? static_cast<int>(d2d->Height) : 0;
}

// Converts pixels to 65536ths of the screen: 320 pixels on a 640-pixel screen give 32768. The
// product is formed in 64 bits because 32768 * 65536 is already too large for an int. With no
// display the screen size is 0 and so is the result, which avoids dividing by zero.
int ScaledOf(int pixels, int screen)
{
    return screen > 0 ? static_cast<int>(static_cast<std::int64_t>(pixels) * kScaledUnit / screen) : 0;
}

// Reports the message and returns false, so a check can report and give up in one return
// statement. The line is passed in so that the report points at the check that failed.
bool Refuse(const char* message, int line)
{
    QvTryBoolFailed(message, line, kSource);
    return false;
}

bool IsSpaceLike(char c)
{
    return c == ' ' || c == '_' || c == '^';
}

int WithinTextExtent(std::int64_t pixels)
{
    return static_cast<int>(std::clamp(pixels, -kTextExtent, kTextExtent));
}

bool IsMetric(std::int32_t value)
{
    return value >= -kMetricLimit && value <= kMetricLimit;
}

// Width of the first count characters of the text.
int LengthOf(const char* text, std::size_t count, QV_FONT* font)
{
    std::int64_t width = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (IsSpaceLike(text[i])) {
            width += font->nSpaceWidth;
        } else if (const QV_FONT_CHAR* glyph = QvGetFontGlyph(font, static_cast<unsigned char>(text[i]))) {
            width += glyph->width + font->nHSpacing;
        }
    }
    return WithinTextExtent(width);
}

// A glyph's rectangle is cut to the part of it inside the sheet.
void ClipToSheet(QV_FONT_CHAR& glyph, int sheetWidth, int sheetHeight)
{
    auto clip = [](std::int16_t& start, std::int16_t& size, int limit) {
        int from = std::clamp<int>(start, 0, limit);
        int to = std::clamp<int>(start + size, from, limit);
        start = static_cast<std::int16_t>(from);
        size = static_cast<std::int16_t>(to - from);
    };
    clip(glyph.x, glyph.width, sheetWidth);
    clip(glyph.y, glyph.height, sheetHeight);
}

// Where a broken line ends in rest: after the words that stay narrower than the screen, or
// after a '^'. A first word as wide as the screen goes on a line of its own; a line never
// holds more than the line buffer does.
const char* LineEnd(const char* rest, QV_FONT* font, int screenWidth)
{
    const char* taken = nullptr;
    for (const char* word = rest;;) {
        const char* end = word + std::strcspn(word, " ^");
        // Measures from the start of the line each time, so the spaces between words count. If
        // "ONE TWO" fits and "ONE TWO THREE" doesn't, `taken` still points at the space after TWO.
        if (LengthOf(rest, static_cast<std::size_t>(end - rest), font) >= screenWidth) {
            if (taken == nullptr) {
                taken = end;
            }
            break;
        }
        taken = end;
        if (*end != ' ') {
            break;
        }
        word = end + 1;
    }
    // One byte of the buffer is kept for the terminator. The cut can fall inside a word, and the
    // caller then carries on from that very character.
    return std::min(taken, rest + (QV_FONT_LINE_BUFFER - 1));
}

}  // namespace

int QvFontDestructor()
{
    qvFreeFont();
    guMaxFonts = 0;
    return TRUE;
}

// Fonts from an earlier call are freed first, so pointers to them go stale. The glyph pool is
// sized at 256 entries per font but is shared by all fonts in loading order.
int QvInitialiseFonts(int fonts)
{
    if (paFont != nullptr) {
        qvFreeFont();
    }
    if (fonts < 1) {
        QvTryBoolFailed("QvInitialiseFonts() : Must be >=1 font", __LINE__, kSource);
    } else {
        paFont = static_cast<QV_FONT*>(QvHeapAlloc(static_cast<DWORD>(fonts) * sizeof(QV_FONT)));
        paFontChar = static_cast<QV_FONT_CHAR*>(
            QvHeapAlloc(static_cast<DWORD>(fonts) * kGlyphsPerFont * sizeof(QV_FONT_CHAR)));
        if (paFont == nullptr || paFontChar == nullptr) {
            QvTryBoolFailed("QvInitialiseFonts() : heap allocation failed", __LINE__, kSource);
            paFont = nullptr;
            paFontChar = nullptr;
        } else {
            // Raised only once both tables exist. Until then it is 0, and QvCreateFont refuses
            // before it touches paFont.
            guMaxFonts = static_cast<std::uint16_t>(fonts);
        }
    }
    guNumFonts = 0;
    guNumFontChars = 0;
    return QvAddDestructor(QvFontDestructor, "Font destructor");
}

// The slot is counted only after the load succeeds, so a failed load leaves it free for the next
// font.
QV_FONT* QvCreateFont(const void* data, DWORD size, int flags)
{
    if (guNumFonts >= guMaxFonts) {
        QvTryBoolFailed("QvCreateFont() failed - Too many fonts created", __LINE__, kSource);
        return nullptr;
    }
    QV_FONT* font = &paFont[guNumFonts];
    if (!QvFontFileToFont(font, data, size, flags)) {
        QvTryBoolFailed("QvFontFileToFont() failed", __LINE__, kSource);
        return nullptr;
    }
    ++guNumFonts;
    return font;
}

// When the file can't be loaded, *font is left as it was.
BOOL QvCreateAndLoadFont(QV_FONT** font, const char* path)
{
    if (font == nullptr) {
        QvTryBoolFailed("QvCreateAndLoadFont() : NULL pointer to pointer", __LINE__, kSource);
        return FALSE;
    }
    void* data = QvMallocLoadFile(path, QV_PATH_CD);
    if (data == nullptr) {
        return FALSE;
    }
    *font = QvCreateFont(data, QvGetLastFileSize(), 0);
    if (*font == nullptr) {
        QvTryBoolFailed(QvFormatString("Error creating font, from file %s", path), __LINE__, kSource);
    }
    QvHeapFree(data);
    return TRUE;
}

void qvFreeFont()
{
    if (paFont == nullptr) {
        QvTryBoolFailed("qvFreeFont(), paFont NULL pointer", __LINE__, kSource);
    } else {
        for (int i = 0; i < guNumFonts; ++i) {
            QvHeapFree(paFont[i].pChars);
        }
        QvHeapFree(paFont);
        paFont = nullptr;
    }
    if (paFontChar == nullptr) {
        QvTryBoolFailed("qvFreeFont(), paFontChar NULL pointer", __LINE__, kSource);
    } else {
        QvHeapFree(paFontChar);
        paFontChar = nullptr;
    }
    // Has to run before the counts are cleared below.
    if (guNumFonts < guMaxFonts) {
        QvLog(QvFormatString("*** ONLY ALLOCATED %d OUT OF %d FONTS - WHAT A WASTE OF MEMORY!!!",
                             static_cast<int>(guNumFonts), static_cast<int>(guMaxFonts)));
    }
    guNumFonts = 0;
    guMaxFonts = 0;
    guNumFontChars = 0;
}

BOOL QvFontFileToFont(QV_FONT* font, const void* data, DWORD size, int flags)
{
    if (font == nullptr) {
        return Refuse("QvFontFileToFont() : Pointer to QV_FONT is NULL", __LINE__);
    }
    const auto* bytes = static_cast<const BYTE*>(data);
    if (bytes == nullptr || size < QV_FONT_SHEET_ROWS_AT) {
        return Refuse("QvFontFileToFont() : Pointer to file data is invalid", __LINE__);
    }
    // The whole file is checked before anything is made from it.
    if (ReadI32(bytes + BMP_COMPRESSION_AT) != 0) {
        return Refuse(".BMP is compressed", __LINE__);
    }
    if ((bytes[BMP_BIT_COUNT_AT] | (bytes[BMP_BIT_COUNT_AT + 1] << 8)) != 8) {
        return Refuse(".BMP is not 256 cols", __LINE__);
    }
    const std::int32_t width = ReadI32(bytes + BMP_WIDTH_AT);
    const std::int32_t height = ReadI32(bytes + BMP_HEIGHT_AT);
    if (width <= 0 || height <= 0) {
        return Refuse("QvFontFileToFont() : The glyph sheet has no size", __LINE__);
    }
    // BMP rows are padded to a multiple of 4 bytes, so a sheet 130 wide and 64 high takes 132 * 64
    // = 8448 bytes, and the font header follows directly. The sum is done in 64 bits so that huge
    // sizes in a damaged file can't wrap round and pass the check.
    const std::uint64_t headerAt =
        QV_FONT_SHEET_ROWS_AT + ((static_cast<std::uint64_t>(width) + 3) & ~std::uint64_t{3}) * height;
    if (headerAt + sizeof(QV_FONT_HEADER) > size) {
        return Refuse("QvFontFileToFont() : The font header lies past the end of the file", __LINE__);
    }
    QV_FONT_HEADER header;
    // Copied out rather than read in place, because the header's position in the file need not
    // suit the struct's alignment.
    std::memcpy(&header, bytes + headerAt, sizeof header);
    // Must come before the table size is worked out, where a negative count would turn into a huge
    // unsigned number.
    if (header.nNumChars < 0) {
        return Refuse("QvFontFileToFont() : The glyph count is negative", __LINE__);
    }
    if (!IsMetric(header.nHeight) || !IsMetric(header.nSpaceWidth) || !IsMetric(header.nHSpacing) ||
        !IsMetric(header.nVSpacing)) {
        return Refuse("QvFontFileToFont() : A font metric lies beyond 16 bits", __LINE__);
    }
    const std::uint64_t glyphsAt = headerAt + sizeof header;
    if (glyphsAt + sizeof(QV_FONT_CHAR) * static_cast<std::uint64_t>(header.nNumChars) > size) {
        return Refuse("QvFontFileToFont() : The glyph table lies past the end of the file", __LINE__);
    }

    // With the 3D device up the sheet becomes a texture, so that printed glyphs are queued with
    // the polygon blits and drawn over the scene; only a font made without it has a surface of
    // its own to blit from.
    QV_SURFACE* sheet = nullptr;
    font->pTexture = nullptr;
    if (gbo3DInitialised) {
        const DWORD imageFlags =
            (flags & kFontTextureDataFlag) ? QVTF_BMP | QVTF_KEEP_INDICES : static_cast<DWORD>(flags) | QVTF_BMP;
        font->pTexture = QvImageToTexture(data, size, imageFlags);
        // The texture maker can refuse, for instance while there is no standard texture format.
        // The sheet then stays null and the load fails before any glyph entries are taken.
        if (font->pTexture != nullptr) {
            sheet = font->pTexture->pSurface;
        }
    } else {
        sheet = QvImageToSurface(nullptr, data, size, static_cast<DWORD>(flags) | ITS_CREATE_SURFACE);
    }
    if (sheet == nullptr) {
        return FALSE;
    }
    // Makes colour value 0 the transparent one for source-keyed blits, so the background of a
    // glyph isn't copied. A failure here is reported but doesn't stop the load.
    DDCOLORKEY key = {0, 0};
    const HRESULT result = sheet->lpSurface->SetColorKey(DDCKEY_SRCBLT, &key);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    // Just one of pTexture and pSurface is set, and QvDrawGlyph looks at pTexture when it picks
    // its way of drawing.
    font->pSurface = font->pTexture == nullptr ? sheet : nullptr;

    QvDebugOutput("Loading font header");
    font->uVersion = header.uVersion;
    font->nNumChars = header.nNumChars;
    font->nHeight = header.nHeight;
    font->nSpaceWidth = header.nSpaceWidth;
    font->nHSpacing = header.nHSpacing;
    font->nVSpacing = header.nVSpacing;
    QvDebugOutput("Read header:\n");
    QvDebugOutput(QvFormatString("\tFont Height: %d\n\tSpace Width: %d\n\tH Spacing: %d\n\tV Spacing: %d\n\tNum "
                                 "Entries: %d\n",
                                 font->nHeight, font->nSpaceWidth, font->nHSpacing, font->nVSpacing,
                                 static_cast<int>(font->nNumChars)));
    if (font->uVersion != QV_FONT_VERSION) {
        QvTryBoolFailed(QvFormatString("QvFontFileToFont: Wrong font version!\nYou tried to load a font with version "
                                       "no. %d\nbut we want fonts of version no. %d!",
                                       static_cast<int>(font->uVersion), static_cast<int>(QV_FONT_VERSION)),
                        __LINE__, kSource);
    }

    font->pChars = paFontChar + guNumFontChars;
    guNumFontChars += static_cast<DWORD>(font->nNumChars);
    std::memcpy(font->pChars, bytes + glyphsAt, sizeof(QV_FONT_CHAR) * font->nNumChars);
    // Every character starts without a glyph, then the table fills in those it has: a glyph with
    // uCode 65 at index 3 sets aCharMap[65] to 3. If two glyphs share a code, the later one wins.
    std::memset(font->aCharMap, QV_FONT_NO_GLYPH, sizeof font->aCharMap);
    for (int i = 0; i < font->nNumChars; ++i) {
        ClipToSheet(font->pChars[i], width, height);
        font->aCharMap[font->pChars[i].uCode] = static_cast<BYTE>(i);
    }
    return TRUE;
}

// The mask keeps the index inside the 256 character codes, so a sign-extended char such as -1
// looks up 255. Callers have to handle null for a character the font lacks.
QV_FONT_CHAR* QvGetFontGlyph(QV_FONT* font, int character)
{
    const BYTE index = font->aCharMap[character & 0xFF];
    return index == QV_FONT_NO_GLYPH ? nullptr : &font->pChars[index];
}

int QvStringLength(const char* text, QV_FONT* font)
{
    if (text == nullptr) {
        QvTryBoolFailed("QvStringLength got a NULL string", __LINE__, kSource);
        return 0;
    }
    if (font == nullptr) {
        QvTryBoolFailed("QvStringLength got a NULL font", __LINE__, kSource);
        return 0;
    }
    return LengthOf(text, std::strlen(text), font);
}

int QvStringLengthScaled(const char* text, QV_FONT* font)
{
    return ScaledOf(QvStringLength(text, font), ScreenWidth());
}

// Counts only the '^' breaks, not lines broken to fit the screen. With height 16 and vertical
// spacing 2, "A^B" gives 16 + 18 = 34.
int QvStringHeight(const char* text, QV_FONT* font)
{
    if (text == nullptr || font == nullptr) {
        return 0;
    }
    const std::int64_t breaks = std::count(text, text + std::strlen(text), '^');
    return WithinTextExtent(font->nHeight + breaks * (font->nHeight + font->nVSpacing));
}

int QvStringHeightScaled(const char* text, QV_FONT* font)
{
    return ScaledOf(QvStringHeight(text, font), ScreenHeight());
}

// Returns the y for the line after the text, so calls can be chained down the screen. With a null
// text, font or destination it returns y unchanged and leaves the last widths alone.
int QvPrintText(int x, int y, const char* text, QV_FONT* font, QV_SURFACE* destination, const BYTE* colour,
                int flags)
{
    if (text == nullptr || font == nullptr || destination == nullptr) {
        return y;
    }
    // The vertical shift is made once for the whole block: a height of 34 centred on y = 100
    // starts at 83. Horizontal alignment is left to QvPrintTextLine, so each line is aligned by
    // its own width.
    if ((flags & kVerticalMask) == TEXT_ALIGN_MIDDLE) {
        y -= QvStringHeight(text, font) / 2;
    } else if ((flags & kVerticalMask) == TEXT_ALIGN_BOTTOM) {
        y -= QvStringHeight(text, font);
    }
    static constexpr BYTE kWhite[4] = {255, 255, 255, 255};
    if (colour == nullptr) {
        colour = kWhite;
    }
    gnLastTextWidth = 0;
    gnLastTextWidthScaled = 0;
    const int screenWidth = ScreenWidth();
    const char* rest = text;
    for (;;) {
        const int restWidth = QvStringLength(rest, font);
        // The comparison is strict, so text exactly as wide as the screen goes through LineEnd, as
        // does any text with a '^' in it.
        if (restWidth < screenWidth && std::strchr(rest, '^') == nullptr) {
            gnLastTextWidth = std::max(gnLastTextWidth, restWidth);
            return QvPrintTextLine(x, y, rest, font, destination, colour, flags);
        }
        const char* end = LineEnd(rest, font, screenWidth);
        const std::size_t length = static_cast<std::size_t>(end - rest);
        std::memcpy(gszLineBuffer, rest, length);
        gszLineBuffer[length] = '\0';
        gnLastTextWidth = std::max(gnLastTextWidth, QvStringLength(gszLineBuffer, font));
        y = QvPrintTextLine(x, y, gszLineBuffer, font, destination, colour, flags);
        if (*end == '\0') {
            return y;
        }
        // The space or '^' that ended the line is dropped, so the next line doesn't start with it.
        // After a cut inside a word nothing is skipped, or a character would be lost.
        rest = *end == ' ' || *end == '^' ? end + 1 : end;
    }
}

int QvPrintTextLine(int x, int y, const char* line, QV_FONT* font, QV_SURFACE* destination, const BYTE* colour,
                    int flags)
{
    const int width = QvStringLength(line, font);
    if ((flags & kHorizontalMask) == TEXT_ALIGN_CENTRE) {
        x -= width / 2;
    } else if ((flags & kHorizontalMask) == TEXT_ALIGN_RIGHT) {
        x -= width;
    }
    gpPenFont = font;
    gnPenX = static_cast<std::int16_t>(x);
    gnPenY = static_cast<std::int16_t>(y);
    bool failed = false;
    for (const char* c = line; *c != '\0'; ++c) {
        // The |= doesn't short-circuit, so the remaining characters are still drawn after one
        // fails, and the line is reported once at the end.
        failed |= !QvDrawGlyph(*c, destination, colour);
    }
    if (failed) {
        QvDebugOutput(QvFormatString("Error printing string '%s' at (%d,%d)\n", line, x, y));
    }
    return WithinTextExtent(std::int64_t{y} + font->nHeight + font->nVSpacing);
}

// A '^' neither draws nor moves the pen. A space or underscore uses its glyph if the font has one
// and otherwise just advances by the space width. Any other character without a glyph returns
// FALSE and leaves the pen where it is.
BOOL QvDrawGlyph(char character, QV_SURFACE* destination, const BYTE* colour)
{
    QV_FONT* font = gpPenFont;
    if (character == '^') {
        return TRUE;
    }
    const QV_FONT_CHAR* glyph = QvGetFontGlyph(font, static_cast<unsigned char>(character));
    if (glyph == nullptr) {
        if (character == ' ' || character == '_') {
            gnPenX = static_cast<std::int16_t>(gnPenX + font->nSpaceWidth);
            return TRUE;
        }
        return FALSE;
    }
    if (glyph->width > 0 && glyph->height > 0) {
        QV_RECT source = {glyph->x, glyph->y, glyph->width, glyph->height};
        QV_RECT target = {gnPenX, gnPenY, glyph->width, glyph->height};
        const bool hardware = d3d != nullptr && d3d->boHardware;
        // On this path the glyph goes to the polygon blitter and `destination` isn't used.
        if (gbo3DInitialised && font->pTexture != nullptr && !(hardware && gboLoadingScreenUp)) {
            const QV_BLIT_RECT from = {source.x, source.y, source.width, source.height};
            const QV_BLIT_RECT to = {target.x, target.y, target.width, target.height};
            const QV_BLIT_RECT clip = {gTextClip.x, gTextClip.y, gTextClip.width, gTextClip.height};
            QvPolyAlphaBlit(&from, &to, font->pTexture, colour, static_cast<std::int8_t>(gnTextBlitOrder), 0, 0, 0, 0,
                            gboTextClip ? &clip : nullptr, hardware ? kHardwareTextBlit : kSoftwareTextBlit);
        } else {
            QvBlitPC(font->pSurface, &source, destination, &target, 0, 0, TRUE, 0);
        }
    }
    // Moves on even when the glyph had no area to blit, by the same width plus spacing that
    // LengthOf counts.
    gnPenX = static_cast<std::int16_t>(gnPenX + glyph->width + font->nHSpacing);
    return TRUE;
}

// Takes and returns positions in 65536ths of the screen: x = 32768 on a 640-pixel screen is pixel
// 320. The scaled width has to be set after QvPrintText, which clears it.
int QvPrintTextScaled(int x, int y, const char* text, QV_FONT* font, QV_SURFACE* destination,
                      const BYTE* colour, int flags)
{
    const int width = ScreenWidth();
    const int height = ScreenHeight();
    const int pixelX = x == -1 ? -1 : static_cast<int>((static_cast<std::int64_t>(x) * width) >> 16);
    const int pixelY = static_cast<int>((static_cast<std::int64_t>(y) * height) >> 16);
    const int next = QvPrintText(pixelX, pixelY, text, font, destination, colour, flags);
    gnLastTextWidthScaled = ScaledOf(gnLastTextWidth, width);
    return ScaledOf(next, height);
}

void QvSetTextBlitOrder(int order)
{
    // Keeps the low byte, which QvDrawGlyph reads as a signed 8-bit order, so 255 is passed to the
    // blit as -1.
    gnTextBlitOrder = order & 0xFF;
}

// The rectangle is copied, so the caller needn't keep it. Null turns clipping off for later text,
// and the setting holds until the next call.
void QvSetTextOffset(const QV_RECT* clip)
{
    gboTextClip = clip != nullptr;
    if (clip != nullptr) {
        gTextClip = *clip;
    }
}
