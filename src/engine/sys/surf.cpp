/*
 * Keeps DirectDraw surfaces in a fixed list and does the 2D layer's copies, fills and pixel edits
 * on them. A new surface takes the first free entry of d2d->SurfaceList and the static record with
 * the same index; release clears the entry, so the list alone tells which records are live. Blits
 * are clipped here against the destination and then go to BltFast or Blt. Fills turn into a
 * blitter colour fill or two queued triangles, as the hardware class and the stage hook decide.
 * The pixel routines lock a surface, change its bytes in place and unlock it. d2d and d3d must
 * both be set up before a surface is created.
 */
#include "engine/sys/surf.h"

#include "engine/3d/2dtri.h"
#include "engine/3d/3dinit.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/displaycaps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/Qv_surf";
// The QvGetHardwareClass value for which FillsByBlitter may pick the blitter.
constexpr int kSoftwareHardwareClass = 6;
constexpr float kFrontFillDepth = 0.0f;
constexpr float kFillDepth = 0.5f;
// A released record reads as 0x66 in every byte, so its lpSurface is not null and a null check
// does not notice it. Only a search of the list tells whether the record is live.
constexpr BYTE kReleasedRecordFill = 0x66;
constexpr int kPaletteSize = 256;

// One record per list entry. A destroyed record keeps its 0x66 fill until its entry is taken
// again.
QV_SURFACE gSurfaceRecords[MAX_2D_SURFACES];
// Nothing sets this back to false, so the log line about missing textures appears once a run
// however many textures fail.
bool gReportedOutOfVideoMemory = false;
// Null until QvSetStageDrawingHook is called, and null counts as not being in a stage.
bool (*gDrawingStage)() = nullptr;

// The developer's lines on surfaces reach the debugger output, one a line.
void DebugLine(const char* text)
{
    QvDebugOutput(text);
    QvDebugOutput("\n");
}

bool DeviceHas3DHardware()
{
    // d3d is read without a null check and CreationCaps comes here for every new surface, so d3d
    // has to exist before the first one is made.
    return d3d->boHardware != 0;
}

// The device's texture format for texture surfaces; null (the display's format) before the
// device is set up or when it offers no usable format.
const DDPIXELFORMAT* DeviceTextureFormat(DWORD flags)
{
    if (gbo3DInitialised == 0) {
        return nullptr;
    }
    const QV_TEXTURE_FORMAT* format = d3d->pStandardTextureFormat;
    // An alpha request falls back to the standard format when the device has no alpha format.
    if ((flags & QVCS_ALPHA_TEXTURE) != 0 && d3d->pAlphaTextureFormat != nullptr) {
        format = d3d->pAlphaTextureFormat;
    }
    // A dwSize of 0 marks a description that was not filled in. Returning null makes
    // CreateWithCaps leave the pixel format out rather than pass an empty one to DirectDraw.
    if (format == nullptr || format->Desc.ddpfPixelFormat.dwSize == 0) {
        return nullptr;
    }
    return &format->Desc.ddpfPixelFormat;
}

// Takes the pointer by value, unlike QvReleaseLogged, so the caller's copy is not cleared.
// QvReleaseSurface overwrites the whole record straight afterwards.
void ReleaseLogged(IDirectDrawSurface* surface, const char* name)
{
    const ULONG remaining = surface->Release();
    if (remaining == 0) {
        QvLogDebugOnly(QvFormatString("RELEASE(%s) Ref = 0, set to NULL", name));
    } else {
        QvLogDebugOnly(QvFormatString("RELEASE(%s) Ref = %d", name, static_cast<int>(remaining)));
    }
}

// The depths a surface may be asked for: 1 to 8 bits palette-indexed, 16 bits 5-6-5, 24 bits
// with red in the highest byte.
struct SurfaceDepth {
    int depth;
    DWORD flags;
    // The three masks are zero for the palette-indexed depths, where a pixel holds an index and no
    // colour bits.
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
};

// Serves two purposes: it supplies the format for QVCS_PIXEL_FORMAT, and it is the list of depths
// QvCreateNewSurface accepts at all. A depth of 15 or 32 is not here, so it is refused even when
// it comes from the display.
constexpr SurfaceDepth kSurfaceDepths[] = {
    {1, DDPF_RGB | DDPF_PALETTEINDEXED1, 0, 0, 0},
    {2, DDPF_RGB | DDPF_PALETTEINDEXED2, 0, 0, 0},
    {4, DDPF_RGB | DDPF_PALETTEINDEXED4, 0, 0, 0},
    {8, DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 0, 0},
    {16, DDPF_RGB, 0xF800, 0x07E0, 0x001F},
    {24, DDPF_RGB, 0xFF0000, 0x00FF00, 0x0000FF},
};

const SurfaceDepth* FindSurfaceDepth(int depth)
{
    // Exact match only; the null for an unlisted depth is what the callers turn into a refusal.
    for (const SurfaceDepth& entry : kSurfaceDepths) {
        if (entry.depth == depth) {
            return &entry;
        }
    }
    return nullptr;
}

DDPIXELFORMAT PixelFormatOf(const SurfaceDepth& entry)
{
    // Zeroed first so that fields not set below hold no stray values; dwSize must be filled in
    // because DirectDraw uses it to recognise the structure.
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = entry.flags;
    format.dwRGBBitCount = static_cast<DWORD>(entry.depth);
    format.dwRBitMask = entry.redMask;
    format.dwGBitMask = entry.greenMask;
    format.dwBBitMask = entry.blueMask;
    return format;
}

// The order of the tests is the order of precedence. QVCS_FORCE_VIDEO is not tested, since video
// memory is already the last default, and without 3D hardware it has no effect here.
DWORD CreationCaps(DWORD flags)
{
    // Without 3D hardware every surface becomes a system memory texture. A source texture is one
    // on all devices, as it is filled by the processor and then loaded into the device's copy.
    if (!DeviceHas3DHardware() || (flags & QVCS_SOURCE_TEXTURE) != 0) {
        return DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    }
    if ((flags & QVCS_DEST_TEXTURE) != 0) {
        // DDSCAPS_ALLOCONLOAD puts off the allocation of the texture's memory until a source
        // texture is loaded into it.
        return DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
    }
    if ((flags & QVCS_FORCE_SYSTEM) != 0) {
        return DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    }
    return DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
}

// The creation failures that get no second attempt, with their log lines.
const char* NoSecondAttempt(DWORD flags)
{
    // A caller that forces one kind of memory must not silently get the other, so the two force
    // flags end the matter here.
    if ((flags & QVCS_FORCE_SYSTEM) != 0) {
        return "QvCreateNewSurface() failed : QVCS_FORCE_SYSTEM";
    }
    if ((flags & QVCS_FORCE_VIDEO) != 0) {
        return "QvCreateNewSurface() failed : QVCS_FORCE_VIDEO";
    }
    // A source texture was already asked for in system memory, so a second attempt would only
    // repeat the first. The same holds below for a destination texture without 3D hardware.
    if ((flags & QVCS_SOURCE_TEXTURE) != 0) {
        return "QvCreateNewSurface() failed : QVCS_SOURCE_TEXTURE";
    }
    if ((flags & QVCS_DEST_TEXTURE) != 0 && !DeviceHas3DHardware()) {
        return "QvCreateNewSurface() failed : QVCS_DEST_TEXTURE";
    }
    return nullptr;
}

// The lowest free index wins, and it also selects the record in gSurfaceRecords. The result is -1
// when all 2048 entries are taken.
int FirstFreeListEntry()
{
    for (int i = 0; i < MAX_2D_SURFACES; ++i) {
        if (d2d->SurfaceList[i] == nullptr) {
            return i;
        }
    }
    return -1;
}

// Compares addresses and never reads through the pointer, so a stale or foreign pointer can be
// looked up. A null argument would match the first free entry, so callers must rule it out
// beforehand.
int ListEntryOf(const QV_SURFACE* surface)
{
    for (int i = 0; i < MAX_2D_SURFACES; ++i) {
        if (d2d->SurfaceList[i] == surface) {
            return i;
        }
    }
    return -1;
}

// Index of the display palette entry nearest to the colour (sum of channel differences; the
// first of equals wins).
BYTE NearestDisplayColour(BYTE red, BYTE green, BYTE blue)
{
    const PALETTEENTRY* palette = d2d->PrimarySurface.Palette;
    int best = 0;
    // 768 is above the largest possible distance, 3 * 255 = 765, so the first entry examined
    // always replaces it and best never rests on its starting value by accident.
    int bestDistance = 3 * 256;
    for (int i = 0; i < kPaletteSize; ++i) {
        const int distance =
            std::abs(red - palette[i].peRed) + std::abs(green - palette[i].peGreen) + std::abs(blue - palette[i].peBlue);
        // The strict comparison is what keeps the first of equal entries.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<BYTE>(best);
}

RECT ToRect(const QV_RECT& rect)
{
    // RECT excludes its right and bottom edges: x = 10 with width 5 gives right = 15 and covers 10
    // to 14. The sums are made as int, so they do not wrap at 16 bits.
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

// One axis of the source rectangle against the source surface; a failure is reported and the
// blit goes on.
void CheckSourceAxis(int start, int size, int limit, const char* startFormat, const char* endFormat)
{
    // Both tests can report for one axis: a start of 70 with size 10 against a limit of 64 fails
    // here and, with an end of 80, again below. A start of 60 fails only the second, with an end
    // of 70.
    if (start >= limit) {
        QvTryBoolFailed(QvFormatString(startFormat, start, limit), __LINE__, kSource);
    }
    if (start + size > limit) {
        QvTryBoolFailed(QvFormatString(endFormat, start, size, limit), __LINE__, kSource);
    }
}

void CheckSourceRect(const QV_RECT& rect, const QV_RECT& surface)
{
    // The limits come from the record's Rect, not from the DirectDraw description, so the record
    // must hold the true size for the reports to mean anything.
    CheckSourceAxis(rect.x, rect.width, surface.width,
                    "QvBlitPC() : source-x >= h-size of src-surface\n(src-x = %d, src-surf.w = %d)",
                    "QvBlitPC() : source-x+source-width > h-size of src-surface\n(src-x = %d, src-width = %d, "
                    "src-surf.w = %d)");
    CheckSourceAxis(rect.y, rect.height, surface.height,
                    "QvBlitPC() : source-y >= v-size of src-surface\n(src-y = %d, src-surf.h = %d)",
                    "QvBlitPC() : source-y+source-height > v-size of src-surface\n(src-y = %d, src-height = %d, "
                    "src-surf.h = %d)");
}

void LogBlitFailure(bool fast, const RECT& source, const RECT& dest)
{
    // The rectangles arrive already clipped, so the logged numbers can differ from those the
    // caller passed. The fast form leaves out the destination size because it equals the source
    // size.
    if (fast) {
        DebugLine(QvFormatString("*** qvBlit() [FAST] failure!\nSrc (x,y) = %d, %d  width = %d, height = %d\n"
                                 "Dest (x,y) = %d, %d",
                                 source.left, source.top, source.right - source.left,
                                 source.bottom - source.top, dest.left, dest.top));
    } else {
        DebugLine(QvFormatString("*** qvBlit() [STRETCH] failure!\nSrc (x,y) = %d, %d  width = %d, height = "
                                 "%d\nDest (x,y) = %d, %d  width = %d, height = %d",
                                 source.left, source.top, source.right - source.left,
                                 source.bottom - source.top, dest.left, dest.top, dest.right - dest.left,
                                 dest.bottom - dest.top));
    }
}

HRESULT CreateWithCaps(int width, int height, DWORD caps, const DDPIXELFORMAT* format, IDirectDrawSurface** surface)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = caps;
    // dwFlags tells DirectDraw which fields count. Without DDSD_PIXELFORMAT an offscreen or
    // texture surface takes the display's format, which is what a null format stands for
    // throughout.
    if (format != nullptr) {
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = *format;
    }
    return d2d->lpDD2->CreateSurface(&desc, surface, nullptr);
}

// Makes the DirectDraw surface, with a second attempt in system memory for surfaces that may
// live there.
IDirectDrawSurface* CreateDirectDrawSurface(int width, int height, DWORD flags, const DDPIXELFORMAT* format)
{
    DWORD caps = CreationCaps(flags);
    IDirectDrawSurface* surface = nullptr;
    HRESULT result = CreateWithCaps(width, height, caps, format, &surface);
    if (result == DD_OK) {
        return surface;
    }
    // Surfaces that may not move to system memory leave here, with the reason logged before the
    // DirectDraw error.
    if (const char* line = NoSecondAttempt(flags)) {
        QvLog(line);
        QvTryDDFailed(result, __LINE__, kSource);
        return nullptr;
    }
    if ((flags & QVCS_DEST_TEXTURE) != 0 && !gReportedOutOfVideoMemory) {
        gReportedOutOfVideoMemory = true;
        QvLog("Ran out of VRAM - Some textures will be missing");
    }
    DebugLine("QvCreateNewSurface() : Failed to allocate videomemory, trying system RAM");
    // A plain surface on a device without 3D hardware can get this far having already asked for
    // system memory. It is reported, and the attempt below then uses the same caps again.
    if ((caps & DDSCAPS_VIDEOMEMORY) == 0) {
        QvTryBoolFailed("Only VRAM gets a second chance", __LINE__, kSource);
    }
    // Only the memory kind changes. A destination texture keeps DDSCAPS_TEXTURE and
    // DDSCAPS_ALLOCONLOAD and merely moves from video to system memory.
    caps = (caps & ~DDSCAPS_VIDEOMEMORY) | DDSCAPS_SYSTEMMEMORY;
    result = CreateWithCaps(width, height, caps, format, &surface);
    if (result == DD_OK) {
        return surface;
    }
    DebugLine("QvCreateNewSurface() : 2nd attempt failed!");
    if ((flags & QVCS_DUMP_LIST) != 0) {
        QvDumpSurfaceList();
    }
    QvTryDDFailed(result, __LINE__, kSource);
    return nullptr;
}

using QueueTriangle = void (*)(const std::int32_t*, const std::int32_t*, const std::int32_t*, const std::uint8_t*,
                               float);

// The software class draws the 2D screens with the blitter; its stages, like every other class,
// draw fills as two flat triangles.
bool FillsByBlitter()
{
    // The hook is asked anew for each fill, so one and the same call can blit on a menu screen and
    // queue triangles in a stage.
    const bool drawingStage = gDrawingStage && gDrawingStage();
    return QvGetHardwareClass() == kSoftwareHardwareClass && !drawingStage;
}

// A screen coordinate as 16.16; the far edge of a rectangle at the end of the 16-bit range is
// held at its end rather than wrapped.
std::int32_t ScreenFixed(int pixels)
{
    // Both ends fit in 32 bits: -32768 gives -2147483648 and 32767 gives 2147418112, while 32768
    // would overflow. A coordinate of 640 becomes 41943040.
    return std::clamp(pixels, -32768, 32767) * 65536;
}

// Both fills, the layer their triangles go to aside.
BOOL FillRectangle(QV_SURFACE* surface, QV_RECT* rect, const BYTE* rgbaColour, QueueTriangle queue, float depth)
{
    if (rect == nullptr) {
        QvTryBoolFailed("QvFillPolyRect(): Passed rectangle is NULL", __LINE__, kSource);
        return FALSE;
    }
    if (rgbaColour == nullptr) {
        QvTryBoolFailed("QvFillPolyRect(): Passed rgbaColour is NULL", __LINE__, kSource);
        return FALSE;
    }
    // The blitter draws at once on the given surface. The triangle path below does not look at the
    // surface at all.
    if (FillsByBlitter()) {
        return QvFillRectBlt(surface, rect, rgbaColour);
    }
    const std::int32_t left = ScreenFixed(rect->x);
    const std::int32_t top = ScreenFixed(rect->y);
    // The edges are added as int before they are clamped, so x = 32000 with width 1000 makes 33000
    // and is then held at 32767.
    const std::int32_t right = ScreenFixed(rect->x + rect->width);
    const std::int32_t bottom = ScreenFixed(rect->y + rect->height);
    const std::int32_t topLeft[2] = {left, top};
    const std::int32_t topRight[2] = {right, top};
    const std::int32_t bottomLeft[2] = {left, bottom};
    const std::int32_t bottomRight[2] = {right, bottom};
    // The two triangles share the diagonal from top right to bottom left and both run clockwise on
    // the screen. Keep the corner orders in step, so that the halves meet and face the same way.
    queue(topLeft, topRight, bottomLeft, rgbaColour, depth);
    queue(topRight, bottomRight, bottomLeft, rgbaColour, depth);
    return TRUE;
}

} // namespace

// Finds a list entry, settles the pixel format, makes the DirectDraw surface and only then fills
// the record and lists it. A failure at any step therefore returns null with the list unchanged.
// The caller gives the result back through QvDestroySurface or QvReleaseSurface, or leaves it for
// DestroyAllCreated2DSurfaces.
QV_SURFACE* QvCreateNewSurface(int width, int height, int depth, DWORD flags)
{
    // The alpha flag only chooses between the device's texture formats, so it means nothing
    // without a texture flag. The mismatch is reported and creation goes on.
    if ((flags & QVCS_ALPHA_TEXTURE) != 0 && (flags & (QVCS_SOURCE_TEXTURE | QVCS_DEST_TEXTURE)) == 0) {
        QvTryBoolFailed("QvCreateNewSurface() : If you specify QVCS_ALPHA_TEXTURE, thenyou must also specify "
                        "whether it is a source or dest texture",
                        __LINE__, kSource);
    }
    if (d2d == nullptr || d2d->lpDD2 == nullptr) {
        QvTryBoolFailed("QvCreateNewSurface() : DirectDraw is not set up", __LINE__, kSource);
        return nullptr;
    }
    // Depth 0 asks for the display's depth.
    if (depth == 0) {
        depth = static_cast<int>(d2d->Depth);
    }
    // Looked up before DirectDraw is called, so a full list does not leave behind a surface with
    // nowhere to go.
    const int entry = FirstFreeListEntry();
    if (entry < 0) {
        QvTryBoolFailed("NO MORE SPACE IN SURFACE LIST!", __LINE__, kSource);
        return nullptr;
    }

    DDPIXELFORMAT explicitFormat{};
    const DDPIXELFORMAT* format = nullptr;
    if ((flags & QVCS_PIXEL_FORMAT) != 0) {
        // Inside this block entry is a row of the depth table and hides the list index of the same
        // name.
        const SurfaceDepth* entry = FindSurfaceDepth(depth);
        if (entry == nullptr) {
            QvTryBoolFailed("QvCreateSurface() : Invalid bit-depth requested", __LINE__, kSource);
            QvTryBoolFailed("You have requested an invalid surface depth", __LINE__, kSource);
            return nullptr;
        }
        explicitFormat = PixelFormatOf(*entry);
        // explicitFormat is declared outside the block because this pointer is used after the
        // block ends.
        format = &explicitFormat;
    } else if ((flags & (QVCS_SOURCE_TEXTURE | QVCS_DEST_TEXTURE)) != 0) {
        // Other surfaces keep the null format and so follow the display.
        format = DeviceTextureFormat(flags);
    }

    IDirectDrawSurface* created = CreateDirectDrawSurface(width, height, flags, format);
    if (created == nullptr) {
        return nullptr;
    }
    // Catches a depth that did not come through the explicit format, such as a display depth of
    // 32. The DirectDraw surface exists by now and no record owns it, so it has to be released
    // here.
    if (FindSurfaceDepth(depth) == nullptr) {
        QvTryBoolFailed(QvFormatString("%d is an invalid surface depth", depth), __LINE__, kSource);
        created->Release();
        return nullptr;
    }

    QV_SURFACE* record = &gSurfaceRecords[entry];
    // Wipes the 0x66 fill of an earlier surface and leaves the palette and the extra sizes at zero
    // for callers that set them later.
    std::memset(record, 0, sizeof(*record));
    record->lpSurface = created;
    // Rect and Depth are 16-bit fields, so a side must not exceed 32767.
    record->Rect = {0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    record->Depth = static_cast<std::int16_t>(depth);
    // The dump runs before the entry is set, so it lists the surfaces that existed before this
    // one.
    if ((flags & QVCS_DUMP_LIST) != 0) {
        QvDumpSurfaceList();
    }
    d2d->SurfaceList[entry] = record;
    return record;
}

// The quiet form of QvDestroySurface: an unknown pointer gives FALSE and no report. Releasing
// twice finds no entry the second time, unless a new surface has taken the entry meanwhile, as
// that surface has the same record address.
BOOL QvReleaseSurface(QV_SURFACE* surface)
{
    if (surface == nullptr || d2d == nullptr) {
        return FALSE;
    }
    // The search comes before the first read through the pointer, so a record that is not listed
    // is never touched.
    const int entry = ListEntryOf(surface);
    if (entry < 0) {
        return FALSE;
    }
    if (surface->lpSurface != nullptr) {
        ReleaseLogged(surface->lpSurface, "pqvsSurface->lpSurface");
    }
    // Must follow the release, since it destroys lpSurface. A caller's leftover pointer sees the
    // fill from here on.
    std::memset(surface, kReleasedRecordFill, sizeof(*surface));
    d2d->SurfaceList[entry] = nullptr;
    return TRUE;
}

// Adds a report to QvReleaseSurface. The file and line are those of the caller and serve only the
// message.
BOOL QvDestroySurface(QV_SURFACE* surface, const char* file, int line)
{
    if (!QvReleaseSurface(surface)) {
        QvTryBoolFailed(QvFormatString("QvDestroySurface() : Surface not in list!\nCall made in %s, line %d", file, line),
                        __LINE__, kSource);
        return FALSE;
    }
    return TRUE;
}

BOOL DestroyAllCreated2DSurfaces()
{
    if (d2d != nullptr) {
        // Each destruction sets its own entry to null and moves no other, so the list can be
        // walked while it is being emptied. Records still held elsewhere are dead afterwards.
        for (QV_SURFACE* surface : d2d->SurfaceList) {
            if (surface != nullptr) {
                QvDestroySurface(surface, kSource, __LINE__);
            }
        }
    }
    DebugLine("DestroyAllCreated2DSurfaces() Done");
    return TRUE;
}

// Asks DirectDraw for each surface's description instead of relying on the record, so a surface
// that fell back to system memory is counted where it really is.
void QvDumpSurfaceList()
{
    constexpr struct {
        DWORD cap;
        const char* name;
    } kCapNames[] = {
        {DDSCAPS_BACKBUFFER, "DDSCAPS_BACKBUFFER"},         {DDSCAPS_FLIP, "DDSCAPS_FLIP"},
        {DDSCAPS_MIPMAP, "DDSCAPS_MIPMAP"},                 {DDSCAPS_OFFSCREENPLAIN, "DDSCAPS_OFFSCREENPLAIN"},
        {DDSCAPS_PALETTE, "DDSCAPS_PALETTE"},               {DDSCAPS_PRIMARYSURFACE, "DDSCAPS_PRIMARYSURFACE"},
        {DDSCAPS_TEXTURE, "DDSCAPS_TEXTURE"},
    };
    if (d2d == nullptr) {
        return;
    }
    DebugLine("========= Surface list : Debug dump =========");
    int videoBytes = 0;
    int systemBytes = 0;
    for (int i = 0; i < MAX_2D_SURFACES; ++i) {
        const QV_SURFACE* surface = d2d->SurfaceList[i];
        if (surface == nullptr || surface->lpSurface == nullptr) {
            continue;
        }
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        surface->lpSurface->GetSurfaceDesc(&desc);
        // Counts width times height and not the pitch, so padding at the end of the rows is
        // missing from the totals.
        const int pixels = static_cast<int>(desc.dwWidth * desc.dwHeight);
        int bytes = 0;
        int depth = 0;
        // Tested before DDPF_RGB because a palette-indexed format normally carries both flags, as
        // in kSurfaceDepths, and would otherwise be counted at two bytes a pixel.
        if ((desc.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
            bytes = pixels;
            depth = 8;
        } else if ((desc.ddpfPixelFormat.dwFlags & DDPF_RGB) != 0) {
            // Another RGB depth is reported but still counted as 16 bits: 640 by 480 adds 614400
            // bytes.
            if (desc.ddpfPixelFormat.dwRGBBitCount != 16) {
                QvTryBoolFailed("Error, RGB surface is not 16bit", __LINE__, kSource);
            }
            bytes = pixels * 2;
            depth = 16;
        } else {
            // The size stays 0 for such a surface, so it is listed without adding to a total.
            QvTryBoolFailed("Eras! Bonkers surface format (could be 4-bit?)", __LINE__, kSource);
        }
        DebugLine(QvFormatString("*** Surface #%d :- ", i));
        // Whatever lacks the system memory flag is counted as video memory.
        const bool system = (desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0;
        DebugLine(QvFormatString(system ? "SYSTEMMEMORY Surface : %dx%dx%d = %d bytes"
                                             : "VIDEOMEMORY Surface : %dx%dx%d = %d bytes",
                                      static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), depth, bytes));
        (system ? systemBytes : videoBytes) += bytes;
        for (const auto& cap : kCapNames) {
            if ((desc.ddsCaps.dwCaps & cap.cap) != 0) {
                DebugLine(cap.name);
            }
        }
    }
    DebugLine(QvFormatString("Total VRAM used by surfaces : %d bytes", videoBytes));
    DebugLine(QvFormatString("Total System RAM used by surfaces : %d bytes", systemBytes));
}

// Copies a rectangle, stretching it when the sizes differ, and trims it to the destination first.
// keyLow to keyHigh is the range of source values left out when useKey is set. A rectangle wholly
// outside the destination counts as success; FALSE means a missing argument or a failed blit.
BOOL QvBlitPC(QV_SURFACE* source, QV_RECT* sourceRect, QV_SURFACE* dest, QV_RECT* destRect, DWORD keyLow,
              DWORD keyHigh, BOOL useKey, int unused)
{
    if (source == nullptr || source->lpSurface == nullptr) {
        QvTryBoolFailed("QvBlitPC() : No source surface specified", __LINE__, kSource);
        return FALSE;
    }
    if (dest == nullptr || dest->lpSurface == nullptr) {
        QvTryBoolFailed("QvBlitPC() : No destination surface specified", __LINE__, kSource);
        return FALSE;
    }
    if (sourceRect == nullptr || destRect == nullptr) {
        QvTryBoolFailed("QvBlitPC() : No rectangle specified", __LINE__, kSource);
        return FALSE;
    }
    CheckSourceRect(*sourceRect, source->Rect);

    RECT from = ToRect(*sourceRect);
    RECT to = ToRect(*destRect);
    // Decided on the unclipped sizes. Clipping takes the same number of pixels off both
    // rectangles, so equal sizes stay equal.
    const bool fast = sourceRect->width == destRect->width && sourceRect->height == destRect->height;
    const LONG width = dest->Rect.width;
    const LONG height = dest->Rect.height;
    // Leaving here guarantees that some part is visible, so the trimming below cannot turn the
    // destination inside out.
    if (to.left >= width || to.right <= 0 || to.top >= height || to.bottom <= 0) {
        return TRUE;
    }
    // With equal sizes, a destination left of -10 moves the source's left edge from 0 to 10 and
    // starts drawing at column 0.
    if (to.left < 0) {
        from.left -= to.left;
        to.left = 0;
    }
    // On a 640 wide destination a right edge of 650 becomes 640, and the source gives up its last
    // 10 columns.
    if (to.right > width) {
        from.right -= to.right - width;
        to.right = width;
    }
    if (to.top < 0) {
        from.top -= to.top;
        to.top = 0;
    }
    if (to.bottom > height) {
        from.bottom -= to.bottom - height;
        to.bottom = height;
    }

    if (useKey) {
        DDCOLORKEY key = {keyLow, keyHigh};
        // DDCKEY_COLORSPACE is needed when the key is a range and not a single value. The key
        // stays set on the source surface after the blit, but a blit without the key flag ignores
        // it.
        source->lpSurface->SetColorKey(DDCKEY_SRCBLT | (keyLow != keyHigh ? DDCKEY_COLORSPACE : 0), &key);
    }
    HRESULT result;
    if (fast) {
        // BltFast takes a position and no destination size, so it cannot stretch; the size comes
        // from the source rectangle. The wait flags make either call hold on while the blitter is
        // busy instead of failing.
        result = dest->lpSurface->BltFast(static_cast<DWORD>(to.left), static_cast<DWORD>(to.top), source->lpSurface,
                                          &from, DDBLTFAST_WAIT | (useKey ? DDBLTFAST_SRCCOLORKEY : 0));
    } else {
        result = dest->lpSurface->Blt(&to, source->lpSurface, &from, DDBLT_WAIT | (useKey ? DDBLT_KEYSRC : 0), nullptr);
    }
    if (result != DD_OK) {
        LogBlitFailure(fast, from, to);
        return FALSE;
    }
    return TRUE;
}

// Copies the whole surface at its own size with colour key 0 to 0, so pixels of value 0 are left
// out. x and y are narrowed to 16 bits, and a back surface without a DirectDraw surface is caught
// by QvBlitPC.
BOOL QvBlitToBackSurface(QV_SURFACE* surface, int x, int y, int unused1, int unused2)
{
    if (d2d == nullptr) {
        QvTryBoolFailed("d2d is NULL", __LINE__, kSource);
        return FALSE;
    }
    if (surface == nullptr) {
        QvTryBoolFailed("QvBlitPC() : No source surface specified", __LINE__, kSource);
        return FALSE;
    }
    QV_RECT sourceRect = surface->Rect;
    QV_RECT destRect = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), sourceRect.width,
                        sourceRect.height};
    return QvBlitPC(surface, &sourceRect, &d2d->BackSurface, &destRect, 0, 0, TRUE, 0);
}

// Fills at once with the display palette entry nearest to the colour; the fourth byte, alpha, is
// not read. A failed blit is reported and still gives TRUE, so FALSE means only that an argument
// or the surface was missing.
BOOL QvFillRectBlt(QV_SURFACE* surface, QV_RECT* rect, const BYTE* rgbaColour)
{
    if (rect == nullptr) {
        QvTryBoolFailed("QvFillRectBlt(): Passed rectangle is NULL", __LINE__, kSource);
        return FALSE;
    }
    if (rgbaColour == nullptr) {
        QvTryBoolFailed("QvFillRectBlt(): Passed rgbaColour is NULL", __LINE__, kSource);
        return FALSE;
    }
    if (d2d == nullptr) {
        QvTryBoolFailed("d2d is NULL", __LINE__, kSource);
        return FALSE;
    }
    QV_SURFACE* target = surface != nullptr ? surface : &d2d->PrimarySurface;
    if (target->lpSurface == nullptr) {
        QvTryBoolFailed("QvFillRectBlt(): DD Surface is NULL", __LINE__, kSource);
        return FALSE;
    }
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    // The fill value is an index into the primary surface's palette, so the nearest colour is
    // right only if that palette matches what is on screen.
    fx.dwFillColor = NearestDisplayColour(rgbaColour[0], rgbaColour[1], rgbaColour[2]);
    RECT area = ToRect(*rect);
    const HRESULT result =
        target->lpSurface->Blt(&area, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL | DDBLT_ALPHAEDGEBLEND, &fx);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    return TRUE;
}

// Shares FillRectangle with QvFillRect and differs only in the queue and the depth it passes. When
// the blitter does the fill, both of those are ignored and the two calls do the same thing.
BOOL QvFillPolyRect(QV_SURFACE* surface, QV_RECT* rect, const BYTE* rgbaColour)
{
    return FillRectangle(surface, rect, rgbaColour, QvDraw2DTriangleOnTop, kFrontFillDepth);
}

BOOL QvFillRect(QV_SURFACE* surface, QV_RECT* rect, const BYTE* rgbaColour)
{
    return FillRectangle(surface, rect, rgbaColour, QvDraw2DTriangle, kFillDepth);
}

// Fills the whole surface with value 0. FALSE means that there was no surface; DirectDraw errors
// are reported and still give TRUE.
BOOL QvClearSurface(QV_SURFACE* surface)
{
    if (surface == nullptr) {
        QvTryBoolFailed("QvClearSurface() : qv_surface is NULL", __LINE__, kSource);
        return FALSE;
    }
    if (surface->lpSurface == nullptr) {
        QvTryBoolFailed("QvClearSurface() : DD Surface is NULL", __LINE__, kSource);
        return FALSE;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    HRESULT result = surface->lpSurface->GetSurfaceDesc(&desc);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
        return TRUE;
    }
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    // In Mode X the clearing goes to the attached back buffer, which is then flipped to the front,
    // rather than to the surface itself.
    if ((desc.ddsCaps.dwCaps & DDSCAPS_MODEX) != 0) {
        DDSCAPS backCaps = {DDSCAPS_BACKBUFFER};
        IDirectDrawSurface* back = nullptr;
        result = surface->lpSurface->GetAttachedSurface(&backCaps, &back);
        if (result != DD_OK) {
            QvTryDDFailed(result, __LINE__, kSource);
            return TRUE;
        }
        result = back->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
        // GetAttachedSurface added a reference, which is given back before the result is tested so
        // that a failed blit does not leak it. The flip below needs only the front surface.
        back->Release();
        if (result != DD_OK) {
            QvTryDDFailed(result, __LINE__, kSource);
        }
        result = surface->lpSurface->Flip(nullptr, DDFLIP_WAIT);
    } else {
        result = surface->lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
    }
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
    }
    return TRUE;
}

// Adds value to the bytes of a box on the back surface, which shifts palette indices rather than
// blending colours. The offsets assume one byte a pixel.
void QvDrawTransparentBoxPC(QV_RECT* rect, BYTE value)
{
    if (d2d == nullptr || d2d->BackSurface.lpSurface == nullptr) {
        QvTryBoolFailed("QvDrawTransparentBoxPC() : ARGH - no back surface????", __LINE__, kSource);
        return;
    }
    if (rect == nullptr) {
        QvTryBoolFailed("QvDrawTransparentBoxPC() : no box", __LINE__, kSource);
        return;
    }
    IDirectDrawSurface* back = d2d->BackSurface.lpSurface;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    const HRESULT result = back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
        return;
    }
    // Exclusive edges, added as int. A box that does not lie wholly inside the surface is not
    // drawn at all, but the surface is still locked and unlocked.
    const int right = rect->x + rect->width;
    const int bottom = rect->y + rect->height;
    if (rect->x >= 0 && rect->y >= 0 && right <= static_cast<int>(desc.dwWidth) &&
        bottom <= static_cast<int>(desc.dwHeight)) {
        // Four pixels at a time as one 32-bit sum, so a carry runs on into the next pixel.
        const std::uint32_t add = value * 0x01010101u;
        for (int y = rect->y; y < bottom; ++y) {
            // Rows are lPitch bytes apart, which can be more than the width.
            BYTE* group = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + rect->x;
            // The division drops the remainder, so a width of 10 changes 8 pixels and leaves the
            // last 2 alone.
            for (int g = 0; g < rect->width / 4; ++g, group += 4) {
                std::uint32_t pixels;
                // memcpy is used because the group may start at an address that is not a multiple
                // of four. With value 0x10, a pixel of 0xF8 becomes 0x08 and its right neighbour
                // 0x20 becomes 0x31, one more than its own sum.
                std::memcpy(&pixels, group, 4);
                pixels += add;
                std::memcpy(group, &pixels, 4);
            }
        }
    }
    // Reached whether or not the box was drawn; a surface left locked could not be blitted or
    // flipped.
    back->Unlock(nullptr);
}

// Replaces each byte of the rectangle by its entry in table, which must cover every index the
// pixels hold, up to 256 entries. The record comes by value, but the pixels changed are those of
// the surface it points to.
BOOL QvRemapSurfaceRect(QV_SURFACE surface, QV_RECT rect, const BYTE* table)
{
    if (surface.lpSurface == nullptr || table == nullptr || rect.width <= 0 || rect.height <= 0 || rect.x < 0 ||
        rect.y < 0) {
        QvTryBoolFailed(nullptr, __LINE__, kSource);
        return FALSE;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    const HRESULT result = surface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
        return FALSE;
    }
    // The far edges are held to the real size: x = 600 with width 100 on a 640 wide surface stops
    // at 640. A rectangle that starts beyond the edge runs no loop and still gives TRUE.
    const int right = std::min<int>(rect.x + rect.width, static_cast<int>(desc.dwWidth));
    const int bottom = std::min<int>(rect.y + rect.height, static_cast<int>(desc.dwHeight));
    for (int y = rect.y; y < bottom; ++y) {
        BYTE* row = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch;
        for (int x = rect.x; x < right; ++x) {
            row[x] = table[row[x]];
        }
    }
    surface.lpSurface->Unlock(nullptr);
    return TRUE;
}

// Builds the whole TIM in memory and writes it in one go. The pixels are one byte each, rows
// without padding, so width * height bytes must be readable.
BOOL QvWriteTim(const char* fileName, const BYTE* pixels, int width, int height)
{
    if (fileName == nullptr || pixels == nullptr || width <= 0 || height <= 0) {
        QvTryBoolFailed("QvWriteTim() : nothing to write", __LINE__, kSource);
        return FALSE;
    }
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) {
        QvTryBoolFailed("QvWriteTim() : Unable to create file", __LINE__, kSource);
        return FALSE;
    }
    std::vector<BYTE> bytes;
    // Low byte first, whatever the machine's own order.
    auto put32 = [&bytes](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
        }
    };
    auto put16 = [&bytes](std::uint32_t value) {
        bytes.push_back(static_cast<BYTE>(value));
        bytes.push_back(static_cast<BYTE>(value >> 8));
    };
    constexpr std::uint32_t kTimIdentifier = 0x10;
    constexpr std::uint32_t kEightBitWithColourTable = 9;
    // A block's length includes its own 12-byte header, so the table of 256 two-byte colours makes
    // 12 + 512 = 524.
    constexpr std::uint32_t kColourTableBlockBytes = 12 + 2 * kPaletteSize;
    constexpr std::uint32_t kPixelBlockHeaderBytes = 12;
    put32(kTimIdentifier);
    put32(kEightBitWithColourTable);
    put32(kColourTableBlockBytes);
    put32(0);
    // The table is 256 colours wide and one row high; the zero before it is its position.
    put16(kPaletteSize);
    put16(1);
    // Nothing gives this call a palette: the colour table is written black.
    for (int i = 0; i < kPaletteSize; ++i) {
        put16(0);
    }
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    // For 64 by 32 pixels this is 12 + 2048 = 2060.
    put32(kPixelBlockHeaderBytes + pixelBytes);
    put32(0);
    // The width is stored in 16-bit units of two pixels, so 64 is written as 32. An even width is
    // needed for the header and the pixel count to agree.
    put16(static_cast<std::uint32_t>(width / 2));
    put16(static_cast<std::uint32_t>(height));
    bytes.insert(bytes.end(), pixels, pixels + pixelBytes);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing writes out what is still buffered, so an error here also means an incomplete file.
    // The file is closed before either result is looked at, so a failed write does not leave it
    // open.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        QvTryBoolFailed("QvWriteTim() : Unable to write file", __LINE__, kSource);
        return FALSE;
    }
    return TRUE;
}

void QvPrepareTexture(QV_TEXTURE* texture)
{
}

void QvSetStageDrawingHook(bool (*drawingStage)())
{
    // The pointer is kept and called at later fills, so the function must stay loaded as long as
    // fills are made.
    gDrawingStage = drawingStage;
}
