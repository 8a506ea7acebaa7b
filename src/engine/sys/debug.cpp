/*
 * Reports failed checks and keeps the log file, together with a stopwatch, an event trace and text
 * drawn on the back buffer for debugging. The QvTry...Failed functions put their message into a
 * frame and pass it to QvReportError, which writes one block to the log and to the debug output
 * and returns, so the caller carries on and must cope with the failure itself. QvOpenLog has to
 * run before QvLog or QvLogAppendBlock can write; the three share the log's state under gLogMutex.
 * QvCopyLogFile adds a heading to the log and copies it under the first free number.
 */
#include "engine/sys/debug.h"

#include "engine/sys/display2d.h"
#include "engine/sys/timer.h"
#include "host/d3d/d3derror.h"
#include "host/ddraw/ddraw.h"
#include "host/gdi/gdi.h"
#include "host/win32/clock.h"
#include "host/win32/output.h"
#include "host/win32/path.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_debug";
// Size of the formatting buffers: text beyond 511 characters is cut.
constexpr int kFormatBufferSize = 512;
constexpr int kPathSize = 260;
constexpr const char* kBang = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
constexpr const char* kLogFileName = "c:\\error.txt";
constexpr const char* kSetupLogName = "c:\\setuplog.txt";
constexpr const char* kNetworkLogFolder = "n:\\rally\\logs\\";
constexpr int kMaxLogCopies = 99;
constexpr int kUserNameLineSize = 500;
constexpr int kDebugFontHeight = 12;
constexpr int kLargeDebugFontHeight = 24;
constexpr int kLargeDebugFontWidthStep = 480;

struct ResultText {
    HRESULT result;
    const char* text;
};

// Searched in order by FindResultText. The order has no meaning as long as each code appears once,
// since the first match wins.
constexpr ResultText kD3DErrorTexts[] = {
    {D3D_OK, "No error."},
    {D3DERR_BADMAJORVERSION, "Bad Major Version."},
    {D3DERR_BADMINORVERSION, "Bad Minor Version."},
    {D3DERR_EXECUTE_CREATE_FAILED, "Execute Create Failed."},
    {D3DERR_EXECUTE_DESTROY_FAILED, "Execute Destroy Failed."},
    {D3DERR_EXECUTE_LOCK_FAILED, "Execute Lock failed."},
    {D3DERR_EXECUTE_UNLOCK_FAILED, "Execute Unlock Failed."},
    {D3DERR_EXECUTE_LOCKED, "Execute Locked."},
    {D3DERR_EXECUTE_NOT_LOCKED, "Execute Not Locked."},
    {D3DERR_EXECUTE_FAILED, "Execute Failed."},
    {D3DERR_EXECUTE_CLIPPED_FAILED, "Execute Clipped Failed."},
    {D3DERR_TEXTURE_NO_SUPPORT, "Texture No Support."},
    {D3DERR_TEXTURE_CREATE_FAILED, "Texture Create Failed."},
    {D3DERR_TEXTURE_DESTROY_FAILED, "Texture Destroy Failed."},
    {D3DERR_TEXTURE_LOCK_FAILED, "Texture Lock Failed."},
    {D3DERR_TEXTURE_UNLOCK_FAILED, "Texture Unlock Failed."},
    {D3DERR_TEXTURE_LOAD_FAILED, "Texture Load Failed."},
    {D3DERR_TEXTURE_SWAP_FAILED, "Texture Swap Failed."},
    {D3DERR_TEXTURE_LOCKED, "Texture Locked."},
    {D3DERR_TEXTURE_NOT_LOCKED, "Texture Not Locked."},
    {D3DERR_TEXTURE_GETSURF_FAILED, "Texture Get Surface Failed."},
    {D3DERR_MATRIX_CREATE_FAILED, "Matrix Create Failed."},
    {D3DERR_MATRIX_DESTROY_FAILED, "Matrix Destroy Failed."},
    {D3DERR_MATRIX_SETDATA_FAILED, "Matrix SetData Failed."},
    {D3DERR_MATRIX_GETDATA_FAILED, "Matrix GetData Failed."},
    {D3DERR_SETVIEWPORTDATA_FAILED, "Set ViewPort Data Failed."},
    {D3DERR_MATERIAL_CREATE_FAILED, "Material Create Failed."},
    {D3DERR_MATERIAL_DESTROY_FAILED, "Material Destroy Failed."},
    {D3DERR_MATERIAL_SETDATA_FAILED, "Material SetData Failed."},
    {D3DERR_MATERIAL_GETDATA_FAILED, "Material GetData Failed."},
    {D3DERR_LIGHT_SET_FAILED, "Light Set Failed."},
    {D3DERR_SCENE_IN_SCENE, "Scene in Scene."},
    {D3DERR_SCENE_NOT_IN_SCENE, "Scene Not In Scene."},
    {D3DERR_SCENE_BEGIN_FAILED, "Scene Begin Failed."},
    {D3DERR_SCENE_END_FAILED, "Scene End Failed."},
};

// Two codes, DDERR_OUTOFMEMORY and DDERR_OUTOFVIDEOMEMORY, share one text, so a logged message
// does not always tell which code was returned.
constexpr ResultText kDDErrorTexts[] = {
    {DD_OK, "No error."},
    {DDERR_ALREADYINITIALIZED, "This object is already initialized."},
    {DDERR_BLTFASTCANTCLIP, "A clipper object is attached to the source surface passed into a BltFast call."},
    {DDERR_CANNOTATTACHSURFACE, "This surface can not be attached to the requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "This surface can not be detached from the requested surface."},
    {DDERR_CANTCREATEDC, "Windows can not create any more DCs."},
    {DDERR_CANTDUPLICATE, "Can't duplicate primary & 3D surfaces, or surfaces that are implicitly created."},
    {DDERR_CLIPPERISUSINGHWND, "An attempt was made to set a cliplist for a clipper object that is already monitoring an hwnd."},
    {DDERR_COLORKEYNOTSET, "No src color key specified for this operation."},
    {DDERR_CURRENTLYNOTAVAIL, "Support is currently not available."},
    {DDERR_DIRECTDRAWALREADYCREATED, "A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_EXCEPTION, "An exception was encountered while performing the requested operation."},
    {DDERR_EXCLUSIVEMODEALREADYSET, "An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DDERR_GENERIC, "Generic failure."},
    {DDERR_HEIGHTALIGN, "Height of rectangle provided is not a multiple of reqd alignment."},
    {DDERR_HWNDALREADYSET, "The CooperativeLevel HWND has already been set. It can not be reset while the process has surfaces or palettes created."},
    {DDERR_HWNDSUBCLASSED, "HWND used by DirectDraw CooperativeLevel has been subclassed, this prevents DirectDraw from restoring state."},
    {DDERR_IMPLICITLYCREATED, "This surface can not be restored because it is an implicitly created surface."},
    {DDERR_INCOMPATIBLEPRIMARY, "Unable to match primary surface creation request with existing primary surface."},
    {DDERR_INVALIDCAPS, "One or more of the caps bits passed to the callback are incorrect."},
    {DDERR_INVALIDCLIPLIST, "DirectDraw does not support the provided cliplist."},
    {DDERR_INVALIDDIRECTDRAWGUID, "The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode."},
    {DDERR_INVALIDOBJECT, "DirectDraw received a pointer that was an invalid DIRECTDRAW object."},
    {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the function are incorrect."},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format was invalid as specified."},
    {DDERR_INVALIDPOSITION, "The position of the overlay on the destination is no longer legal for that destination."},
    {DDERR_INVALIDRECT, "Rectangle provided was invalid."},
    {DDERR_LOCKEDSURFACES, "Operation could not be carried out because one or more surfaces are locked."},
    {DDERR_NO3D, "There is no 3D present."},
    {DDERR_NOALPHAHW, "Operation could not be carried out because there is no alpha acceleration hardware present or available."},
    {DDERR_NOBLTHW, "No blitter hardware present."},
    {DDERR_NOCLIPLIST, "No cliplist available."},
    {DDERR_NOCLIPPERATTACHED, "No clipper object attached to surface object."},
    {DDERR_NOCOLORCONVHW, "Operation could not be carried out because there is no color conversion hardware present or available."},
    {DDERR_NOCOLORKEY, "Surface doesn't currently have a color key."},
    {DDERR_NOCOLORKEYHW, "Operation could not be carried out because there is no hardware support of the destination color key."},
    {DDERR_NOCOOPERATIVELEVELSET, "Create function called without DirectDraw object method SetCooperativeLevel being called."},
    {DDERR_NODC, "No DC was ever created for this surface."},
    {DDERR_NODDROPSHW, "No DirectDraw ROP hardware."},
    {DDERR_NODIRECTDRAWHW, "A hardware only DirectDraw object creation was attempted but the driver did not support any hardware."},
    {DDERR_NOEMULATION, "Software emulation not available."},
    {DDERR_NOEXCLUSIVEMODE, "Operation requires the application to have exclusive mode but the application does not have exclusive mode."},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, "There is no GDI present."},
    {DDERR_NOHWND, "Clipper notification requires an HWND or no HWND has previously been set as the CooperativeLevel HWND."},
    {DDERR_NOMIRRORHW, "Operation could not be carried out because there is no hardware present or available."},
    {DDERR_NOOVERLAYDEST, "GetOverlayPosition was called on an overlay that UpdateOverlay has never been called on to establish a destination."},
    {DDERR_NOOVERLAYHW, "Operation could not be carried out because there is no overlay hardware present or available."},
    {DDERR_NOPALETTEATTACHED, "No palette object attached to this surface."},
    {DDERR_NOPALETTEHW, "No hardware support for 16 or 256 color palettes."},
    {DDERR_NORASTEROPHW, "Operation could not be carried out because there is no appropriate raster op hardware present or available."},
    {DDERR_NOROTATIONHW, "Operation could not be carried out because there is no rotation hardware present or available."},
    {DDERR_NOSTRETCHHW, "Operation could not be carried out because there is no hardware support for stretching."},
    {DDERR_NOT4BITCOLOR, "DirectDrawSurface is not in 4 bit color palette and the requested operation requires 4 bit color palette."},
    {DDERR_NOT4BITCOLORINDEX, "DirectDrawSurface is not in 4 bit color index palette and the requested operation requires 4 bit color index palette."},
    {DDERR_NOT8BITCOLOR, "DirectDrawSurface is not in 8 bit color mode and the requested operation requires 8 bit color."},
    {DDERR_NOTAOVERLAYSURFACE, "An overlay component was called for a non-overlay surface."},
    {DDERR_NOTEXTUREHW, "Operation could not be carried out because there is no texture mapping hardware present or available."},
    {DDERR_NOTFLIPPABLE, "An attempt has been made to flip a surface that is not flippable."},
    {DDERR_NOTFOUND, "Requested item was not found."},
    {DDERR_NOTLOCKED, "Surface was not locked. An attempt to unlock a surface that was not locked at all, or by this process, has been attempted."},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface."},
    {DDERR_NOVSYNCHW, "Operation could not be carried out because there is no hardware support for vertical blank synchronized operations."},
    {DDERR_NOZBUFFERHW, "Operation could not be carried out because there is no hardware support for zbuffer blitting."},
    {DDERR_NOZOVERLAYHW, "Overlay surfaces could not be z layered based on their BltOrder because the hardware does not support z layering of overlays."},
    {DDERR_OUTOFCAPS, "The hardware needed for the requested operation has already been allocated."},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OVERLAYCANTCLIP, "The hardware does not support clipped overlays."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "Can only have one color key active at one time for overlays."},
    {DDERR_OVERLAYNOTVISIBLE, "GetOverlayPosition was called on a hidden overlay."},
    {DDERR_PALETTEBUSY, "Access to this palette is being refused because the palette is already locked by another thread."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "This process already has created a primary surface."},
    {DDERR_REGIONTOOSMALL, "The region passed to Clipper::GetClipList is too small."},
    {DDERR_SURFACEALREADYATTACHED, "This surface is already attached to the surface it is being attached to."},
    {DDERR_SURFACEALREADYDEPENDENT, "This surface is already a dependency of the surface it is being made a dependency of."},
    {DDERR_SURFACEBUSY, "Access to this surface is being refused because the surface is already locked by another thread."},
    {DDERR_SURFACEISOBSCURED, "Access to surface refused because the surface is obscured."},
    {DDERR_SURFACELOST, "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object representing this surface should have Restore called on it."},
    {DDERR_SURFACENOTATTACHED, "The requested surface is not attached."},
    {DDERR_TOOBIGHEIGHT, "Height requested by DirectDraw is too large."},
    {DDERR_TOOBIGSIZE, "Size requested by DirectDraw is too large. The individual height and width are OK."},
    {DDERR_TOOBIGWIDTH, "Width requested by DirectDraw is too large."},
    {DDERR_UNSUPPORTED, "Action not supported."},
    {DDERR_UNSUPPORTEDFORMAT, "FOURCC format requested is unsupported by DirectDraw."},
    {DDERR_UNSUPPORTEDMASK, "Bitmask in the pixel format requested is unsupported by DirectDraw."},
    {DDERR_VERTICALBLANKINPROGRESS, "Vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING, "The previous Blt which is transferring information to or from this surface is incomplete."},
    {DDERR_WRONGMODE, "This surface can not be restored because it was created in a different mode."},
    {DDERR_XALIGN, "Rectangle provided was not horizontally aligned on the required boundary."},
};
// Stops the build when an entry is added or lost by accident; the number has to change together
// with the table.
static_assert(sizeof kDDErrorTexts / sizeof kDDErrorTexts[0] == 91);

// One traced moment. The name and text are copies, cut to 19 and 51 characters, so callers may
// pass temporary strings. The stamp is the low 32 bits of the time-stamp counter.
struct TraceEventRecord {
    char name[20];
    char text[52];
    DWORD stamp;
};

// The timer thread's ticks log while the main thread does: the lock keeps each line whole and the
// file open while it is written.
std::mutex gLogMutex;
// This, gLogPath, gLogOpened and gLogAppendBytes are touched only with gLogMutex held.
FILE* gLogFile = nullptr;
// The path is kept whole so that an appended block reaches the same file.
char gLogPath[kPathSize];
int gLogOpened = 0;
// Where the next block of QvLogAppendBlock goes: the bytes that it has written since the log was
// opened. Lines written by QvLog do not move it.
long gLogAppendBytes = 0;
// Nonzero makes QvLog drop its text unless gLogForcedOn is set. QvLog reads it before taking the
// lock, which is why it and the two switches below are atomic.
std::atomic<int> gLogOff{1};
std::atomic<int> gLogFlush{1};
// QV_LOG=1 at the log's opening: the developer's switch that keeps the log on.
std::atomic<bool> gLogForcedOn{false};

// Counter ticks per second; 0 means that QvStartStopwatch has not run yet, and QvStopwatchText
// tests for that before dividing.
DWORD gStopwatchFrequency = 0;
DWORD gStopwatchStart = 0;

TraceEventRecord gaTraceEvents[MAX_TRACE_EVENTS];
// Number of filled entries, which are always the first ones of gaTraceEvents in the order of the
// calls.
int gnTraceEvents = 0;

char gLogCopyPath[kPathSize];
// The number that the search for a free copy tries next; it is kept between calls.
int gnLogCopyProbe = 1;
// Holds the two name words at full length: 499 characters, a space, 499 more and the terminator
// make exactly 1000.
char gUserName[2 * kUserNameLineSize];

// The debug texts' fonts, each made on its first use and kept for the rest of the run.
HFONT gDebugFont = nullptr;
HFONT gLargeDebugFont = nullptr;

// One per thread, so that a tick and the main thread cannot overwrite each other's text.
thread_local char tFormatBuffer[kFormatBufferSize];

// The performance counter and the time-stamp counter of the one host clock, which the headless
// runs keep virtual.
std::uint64_t ReadPerformanceCounter()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<std::uint64_t>(count.QuadPart);
}

// Keeps the low 32 bits only, so stamps wrap; differences between two stamps must be taken in
// unsigned arithmetic.
DWORD ReadTimeStampCounter()
{
    return static_cast<DWORD>(HostReadTimeStampCounter());
}

std::string MapWindowsPath(const char* path)
{
    return HostMapPath(path);
}

// Any failure of stat counts as a missing file, including a folder that cannot be reached.
bool FileExists(const char* windowsPath)
{
    struct stat info;
    return stat(MapWindowsPath(windowsPath).c_str(), &info) == 0;
}

// Copies in chunks of 4096 bytes and returns true only when everything was read, written and
// closed without an error.
bool CopyWithoutOverwrite(const char* from, const char* to)
{
    FILE* source = std::fopen(MapWindowsPath(from).c_str(), "rb");
    if (!source)
        return false;
    // The x mode makes fopen fail when the target already exists. Opening and testing are one
    // step, so a file created since the search for a free number is not overwritten.
    FILE* target = std::fopen(MapWindowsPath(to).c_str(), "wbx");
    if (!target) {
        std::fclose(source);
        return false;
    }
    char chunk[4096];
    bool ok = true;
    std::size_t got;
    while (ok && (got = std::fread(chunk, 1, sizeof chunk, source)) > 0)
        ok = std::fwrite(chunk, 1, got, target) == got;
    // fread returns 0 both at the end of the file and on an error; only ferror tells a complete
    // copy from a broken one.
    ok = ok && !std::ferror(source);
    std::fclose(source);
    // Closing writes out the last buffered bytes and can fail too, so its result counts. It stands
    // on the left of the && so that the target is closed even when ok is already false.
    return std::fclose(target) == 0 && ok;
}

// Returns the text of the first entry with this code, or the caller's fallback, so the result is
// not null as long as the fallback isn't.
const char* FindResultText(const ResultText* table, std::size_t count, HRESULT result, const char* otherwise)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].result == result)
            return table[i].text;
    }
    return otherwise;
}

// Writes the same report to the log and to the debug output and returns 0. The text must not lie
// in QvFormatString's buffer, because the line below that formats the place would overwrite it
// before it is logged. Don't call it with gLogMutex held: QvLog takes that lock for each line, and
// a std::mutex can't be locked twice by one thread.
int QvReportError(const char* text, const char* title, int line, const char* file)
{
    (void)title;
    // No tick may run in the middle of the block; a report made inside a tick or inside the
    // section is already there.
    QvEnterCriticalSection();
    QvLog("");
    QvLog(kBang);
    QvLog("ASSERT() failed!");
    QvLog(QvFormatString("Line %d, in %s", line, file));
    QvLog(text);
    QvLog(kBang);
    QvLog("");

    QvDebugOutput("\n");
    QvDebugOutput(kBang);
    QvDebugOutput("\nASSERT() failed!\n");
    QvDebugOutput(QvFormatString("Line %d, in %s\n", line, file));
    QvDebugOutput(text);
    QvDebugOutput("\n");
    QvDebugOutput(kBang);
    QvDebugOutput("\n\n");
    QvExitCriticalSection();
    return 0;
}

// frame takes the line, the file and, when it has a third field, the message.
int ReportInFrame(const char* frame, const char* title, const char* message, int line, const char* file)
{
    char copy[kFormatBufferSize];
    // A missing message becomes an empty text. Frames with only two fields ignore the extra
    // argument.
    std::snprintf(copy, sizeof copy, "%s", message ? message : "");
    char text[kFormatBufferSize];
    // Formatted into a local array, so a message that the caller built with QvFormatString
    // survives the formatting in QvReportError. The whole is cut at 511 characters, and a long
    // message therefore loses the end of the frame first.
    std::snprintf(text, sizeof text, frame, line, file, copy);
    return QvReportError(text, title, line, file);
}

// Made on the first call and kept; a font that can't be made is reported, and the text is then
// drawn in the device context's own font.
HFONT DebugFont(HFONT& font, int height, int weight, const char* face)
{
    // A failure leaves the handle null, so the next call tries again and reports again if it fails
    // once more.
    if (font == nullptr) {
        font = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
        if (font == nullptr)
            QvTryBoolFailed("QvDebugText() : Failed to create font", __LINE__, kSource);
    }
    return font;
}

HFONT SmallDebugFont()
{
    return DebugFont(gDebugFont, kDebugFontHeight, FW_THIN, "Arial");
}

// Sized by the display of its first use.
HFONT LargeDebugFont()
{
    // The integer division comes first, so the height grows in whole steps of 24: a width of 640
    // gives 1 * 24 = 24, 1024 and 1280 both give 48, and 1440 gives 72. Below 480 the result is 0,
    // for which CreateFont picks its default height.
    const int height = static_cast<int>(d2d->Width) / kLargeDebugFontWidthStep * kLargeDebugFontHeight;
    return DebugFont(gLargeDebugFont, height, FW_BOLD, "Comic Sans MS");
}

// Draws directly on the back buffer through a GDI device context, and draws nothing when there is
// no text, no back buffer or no context. The font comes as a function rather than a handle so that
// it is made only after these tests; LargeDebugFont reads d2d and relies on that.
void DrawDebugText(const char* text, int x, int y, DWORD colour, HFONT (*fontOf)())
{
    IDirectDrawSurface* back = d2d != nullptr ? d2d->BackSurface.lpSurface : nullptr;
    HDC dc = nullptr;
    if (text == nullptr || back == nullptr || back->GetDC(&dc) != DD_OK)
        return;
    if (HFONT font = fontOf(); font != nullptr)
        SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // The colour holds red in its lowest byte, then blue, then green: 0x00112233 is drawn with red
    // 0x33, green 0x11 and blue 0x22.
    SetTextColor(dc, RGB(static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8)));
    TextOut(dc, x, y, text, static_cast<int>(std::strlen(text)));
    // Each successful GetDC needs this call, since DirectDraw keeps the surface locked while the
    // context is out and later blits or flips would fail.
    if (const HRESULT result = back->ReleaseDC(dc); result != DD_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

// For callers that already hold gLogMutex; locking it here again would hang them. Calling it with
// no open file is harmless.
void CloseLogLocked()
{
    if (gLogFile)
        std::fclose(gLogFile);
    gLogFile = nullptr;
    gLogOpened = 0;
}

}  // namespace

// Starts a new log and returns 1, or 0 when the file can't be created. A null path only closes the
// current log. An existing file is emptied, and the environment switch is read again at each
// opening.
int QvOpenLog(const char* path)
{
    std::lock_guard lock(gLogMutex);
    CloseLogLocked();
    if (!path)
        return 0;
    // Kept in its Windows form; QvLogAppendBlock maps it again when it opens the file.
    std::snprintf(gLogPath, sizeof gLogPath, "%s", path);
    gLogAppendBytes = 0;
    const char* developerSwitch = std::getenv("QV_LOG");
    gLogForcedOn = developerSwitch && std::strcmp(developerSwitch, "1") == 0;
    gLogFile = std::fopen(MapWindowsPath(path).c_str(), "wb");
    gLogOpened = gLogFile != nullptr;
    return gLogOpened;
}

// Writes one line and returns 1. A line dropped because the log is switched off also returns 1; 0
// means that the log is on but no file is open.
int QvLog(const char* text)
{
    if (gLogOff && !gLogForcedOn)
        return 1;
    std::lock_guard lock(gLogMutex);
    // Tested under the lock, because another thread may close the log between the test and the
    // write.
    if (!gLogOpened)
        return 0;
    std::fputs(text, gLogFile);
    // The file is opened in binary mode, so the Windows line end has to be written by hand.
    std::fputc('\r', gLogFile);
    std::fputc('\n', gLogFile);
    // Hands the line to the system at once; without it the last lines would be lost if the program
    // crashed, and QvCopyLogFile would copy a file that lacks them.
    if (gLogFlush)
        std::fflush(gLogFile);
    return 1;
}

int QvLogDebugOnly(const char*)
{
    return 1;
}

// Leaves the file open, so blocks can still be appended, and has no effect on QvLog while QV_LOG=1
// is in force.
void QvDisableLog()
{
    gLogOff = 1;
}

// Nonzero flushes after each write, 0 leaves lines in the buffer until it fills or the log is
// closed.
void QvSetLogFlush(int value)
{
    gLogFlush = value;
}

void QvCloseLog()
{
    std::lock_guard lock(gLogMutex);
    CloseLogLocked();
}

// Writes raw bytes through a second handle at the offset in gLogAppendBytes, so blocks follow one
// another: after blocks of 100 and 50 bytes the next starts at 150. Returns 1 only when the whole
// block was written. The switch set by QvDisableLog is not consulted here.
int QvLogAppendBlock(const void* bytes, int count)
{
    std::lock_guard lock(gLogMutex);
    if (count <= 0 || !bytes || !gLogOpened)
        return 0;
    // The r+b mode opens the existing file for writing without emptying it, and fails when the
    // file is gone.
    FILE* log = std::fopen(MapWindowsPath(gLogPath).c_str(), "r+b");
    if (!log)
        return 0;
    if (std::fseek(log, gLogAppendBytes, SEEK_SET) != 0) {
        std::fclose(log);
        return 0;
    }
    std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), log);
    if (gLogFlush)
        std::fflush(log);
    std::fclose(log);
    // Advanced by what was really written, so after a short write the next block starts right
    // behind the part that got through.
    gLogAppendBytes += static_cast<long>(written);
    return written == static_cast<std::size_t>(count);
}

// The result lies in the calling thread's buffer and lasts until that thread's next call, so it
// must be used or copied before then. It must not be passed back in as an argument either, since
// source and target would overlap.
char* QvFormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(tFormatBuffer, sizeof tFormatBuffer, format, args);
    va_end(args);
    return tFormatBuffer;
}

void QvDebugOutput(const char* text)
{
    OutputDebugString(text);
}

// Called once a check has already failed. It returns 0 through QvReportError and does not stop the
// program. Without a message it uses a shorter frame, which has no field for one.
int QvTryBoolFailed(const char* message, int line, const char* file)
{
    if (!message) {
        return ReportInFrame(
            "TRYBOOL failed on line %d, in file %s\n\n\nClick ABORT to terminate this process,any other button to continue program execution",
            "TRYBOOL error", nullptr, line, file);
    }
    return ReportInFrame(
        "TRYBOOL failed on line %d, in file %s\n\n%s\n\n\nClick ABORT to terminate this process,any other button to continue program execution",
        "TRYBOOL error", message, line, file);
}

int QvTryFuncBoolFailed(const char* message, int line, const char* file)
{
    if (!message) {
        return ReportInFrame(
            "TRYFUNCBOOL failed on line %d, in file %s\n\nClick ABORT to terminate this process,any other button to continue program execution",
            "TRYFUNCBOOL error", nullptr, line, file);
    }
    return ReportInFrame(
        "TRYFUNCBOOL failed on line %d, in file %s\n\n%s\n\n\nClick ABORT to terminate this process,any other button to continue program execution",
        "TRYFUNCBOOL error", message, line, file);
}

// Looks up the text for the DirectDraw code and passes it as the frame's message; a code that
// isn't in the table still gets a report, with the fallback text.
int QvTryDDFailed(HRESULT result, int line, const char* file)
{
    return ReportInFrame(
        "TRYDD failed on line %d, in file %s\n\nDirectDraw error : %s\n\nClick ABORT to terminate this process, any other button to continue program execution",
        "TRYDD error", QvDDErrorText(result), line, file);
}

int QvTryD3DFailed(HRESULT result, int line, const char* file)
{
    return ReportInFrame(
        "TRYD3D failed on line %d, in file %s\n\nDirect3D error : %s\n\nClick ABORT to terminate this process,any other button to continue program execution",
        "Direct3D error", QvD3DErrorText(result), line, file);
}

const char* QvDDErrorText(HRESULT result)
{
    return FindResultText(kDDErrorTexts, std::size(kDDErrorTexts), result, "Unrecognized Direct Draw error value.");
}

const char* QvD3DErrorText(HRESULT result)
{
    return FindResultText(kD3DErrorTexts, std::size(kD3DErrorTexts), result, "Unrecognized Direct 3D error value.");
}

// Sets the start to now; calling it again restarts the measurement. Only the low 32 bits of the
// counter are kept, so a stretch longer than one wrap of them comes out too short.
void QvStartStopwatch()
{
    if (gStopwatchFrequency == 0)
        gStopwatchFrequency = static_cast<DWORD>(kHostPerformanceFrequency);
    gStopwatchStart = static_cast<DWORD>(ReadPerformanceCounter());
}

// Writes the time since QvStartStopwatch into the buffer, which must hold 32 bytes, without
// stopping the measurement. At a frequency of 1000, for instance, 2500 ticks give 2 whole seconds
// and a rest of 500, which becomes 500000 microseconds and the text 2.500000s.
void QvStopwatchText(char* buffer)
{
    // Unsigned subtraction of the low words also spans one wrap of the counter.
    DWORD elapsed = static_cast<DWORD>(ReadPerformanceCounter()) - gStopwatchStart;
    DWORD frequency = gStopwatchFrequency;
    if (frequency == 0) {
        QvTryBoolFailed("QvStopwatchText() : The stopwatch has not been started", __LINE__, kSource);
        // With these values the division below works and the text reads 0.000000s.
        elapsed = 0;
        frequency = 1;
    }
    unsigned long seconds = elapsed / frequency;
    // The product needs 64 bits: a rest of 4295 ticks times 1000000 already exceeds what 32 bits
    // can hold.
    unsigned long microseconds =
        static_cast<unsigned long>(static_cast<std::uint64_t>(elapsed % frequency) * 1000000u / frequency);
    std::snprintf(buffer, 32, "%lu.%.6lus", seconds, microseconds);
}

void QvTraceEvent(const char* name, const char* text)
{
    // Read before anything else, so the copying below does not count towards this event's time.
    DWORD stamp = ReadTimeStampCounter();
    // Once the array is full, later events are dropped and the earliest ones stay.
    if (gnTraceEvents >= MAX_TRACE_EVENTS)
        return;
    TraceEventRecord& event = gaTraceEvents[gnTraceEvents];
    std::snprintf(event.name, sizeof event.name, "%s", name ? name : "");
    std::snprintf(event.text, sizeof event.text, "%s", text ? text : "");
    event.stamp = stamp;
    ++gnTraceEvents;
}

// Logs each event from the second on, with its distance from the event before and from the last
// earlier one of the same name. For B, A and B at stamps 150, 180 and 240 after a first event at
// 100, the last line shows 60 from last and 90 from last ID. The events stay stored, so a second
// dump prints them again.
void QvDumpTrace()
{
    for (int i = 1; i < gnTraceEvents; ++i) {
        const TraceEventRecord& event = gaTraceEvents[i];
        int fromLast = static_cast<int>(event.stamp - gaTraceEvents[i - 1].stamp);
        // Stays 0 when no earlier event of that name is found.
        int fromLastId = 0;
        // The first event is never a same-name partner: the search stops at the second.
        for (int j = i - 1; j >= 1; --j) {
            if (std::strcmp(gaTraceEvents[j].name, event.name) == 0) {
                fromLastId = static_cast<int>(event.stamp - gaTraceEvents[j].stamp);
                break;
            }
        }
        QvLog(QvFormatString("%15s: %20s at %10u (%10i from last)*(%10i from last ID)", event.name, event.text,
                             static_cast<unsigned>(event.stamp), fromLast, fromLastId));
    }
}

void QvLogFreeDiskSpace(const char* drive)
{
    // Only the first character of the argument is used, so "c", "c:" and a full path all give c:\.
    // A null or empty argument shows a question mark in the error text.
    char root[4] = {drive && drive[0] ? drive[0] : '?', ':', '\\', '\0'};
    struct statvfs disk;
    // The argument is tested first, so statvfs never sees the made-up root.
    if (!drive || !drive[0] || statvfs(MapWindowsPath(root).c_str(), &disk) != 0) {
        QvTryBoolFailed(QvFormatString("=== Error! Cannot determine available space on %s drive ===", root), __LINE__,
                        kSource);
        return;
    }
    // The time in the log line is UTC and its parts are not padded: five past nine and three
    // seconds is written as 9:5:3.
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // Counted in 64 bits: today's drives hold more than a 32-bit count of bytes.
    unsigned long long freeBytes = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    QvLog(QvFormatString("=== Free space on %s drive at %d:%d:%d : %llu bytes ===", root, utc.tm_hour, utc.tm_min,
                         utc.tm_sec, freeBytes));
}

// Builds the path of copy number 1 to 99 with two digits: 7 gives error07.txt and 42 gives
// error42.txt in the network folder. Any other number is reported and returns null. The path lies
// in a static buffer that the next call overwrites.
const char* GetMessageFileCopyPath(int number)
{
    if (number < 1 || number > kMaxLogCopies) {
        QvTryBoolFailed("GetMessageFileCopyPath got a bad number", __LINE__, kSource);
        return nullptr;
    }
    std::snprintf(gLogCopyPath, sizeof gLogCopyPath, "%s%s%d%d.%s", kNetworkLogFolder, "error", number / 10,
                  number % 10, "txt");
    return gLogCopyPath;
}

// Returns the lowest number whose file does not exist, or -1 when none is free. A successful
// search sets the probe back to 1, so the next one starts from the beginning and skips a number
// only if its file is there by then. The number is not reserved; the copy itself refuses to
// overwrite.
int QvFindFreeLogCopyNumber()
{
    while (gnLogCopyProbe <= kMaxLogCopies) {
        if (!FileExists(GetMessageFileCopyPath(gnLogCopyProbe))) {
            int found = gnLogCopyProbe;
            gnLogCopyProbe = 1;
            return found;
        }
        ++gnLogCopyProbe;
    }
    return -1;
}

const char* QvGetUserName()
{
    // Emptied first, so a missing file or one without a matching line returns an empty text rather
    // than the name of an earlier call.
    gUserName[0] = '\0';
    FILE* setupLog = std::fopen(MapWindowsPath(kSetupLogName).c_str(), "r");
    if (!setupLog) {
        QvLog(QvFormatString("Couldn't open file '%s' to find user name", kSetupLogName));
        return gUserName;
    }
    char line[kUserNameLineSize];
    while (std::fgets(line, sizeof line, setupLog)) {
        char first[kUserNameLineSize];
        // Starts empty because sscanf leaves it untouched when the line holds only one word; a
        // single name is accepted and ends up with a space behind it.
        char second[kUserNameLineSize] = "";
        // The field width of 499 leaves room for the terminator in the 500-byte arrays. The line
        // must begin with Name= exactly, and the first one that fits ends the search.
        if (std::sscanf(line, "Name=%499s %499s", first, second) >= 1) {
            std::snprintf(gUserName, sizeof gUserName, "%s %s", first, second);
            break;
        }
    }
    std::fclose(setupLog);
    return gUserName;
}

// Writes date, user and target path to the log and then copies the log file. These lines come
// before the copy so that the copy contains them, which also needs the flush in QvLog. The source
// is the fixed path in kLogFileName, whatever path QvOpenLog was given.
void QvCopyLogFile()
{
    constexpr const char* kRule = "-------------------------------------------------------------";
    QvLog("");
    QvLog("");
    std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    // ctime_r ends its text with a line feed, which would split the log line.
    if (ctime_r(&now, stamp))
        stamp[std::strcspn(stamp, "\n")] = '\0';
    QvLog(QvFormatString("Error.txt generated on %s", stamp));
    const char* user = QvGetUserName();
    if (user[0]) {
        QvLog(QvFormatString("User: %s", user));
    } else {
        QvLog("User: unknown");
        QvLog("To have your name shown here, put a line such as");
        QvLog("Name=Firstname Lastname");
        QvLog(QvFormatString("in the file %s", kSetupLogName));
    }
    int number = QvFindFreeLogCopyNumber();
    if (number < 0) {
        QvLog(QvFormatString("***** Error - cannot make a copy of %s.", kLogFileName));
        QvLog(QvFormatString("***** There may already be %d files there.", kMaxLogCopies));
        return;
    }
    char copy[kPathSize];
    // Copied out of the static buffer, which a later call would overwrite. The number is between 1
    // and 99 here, so the path is not null.
    std::snprintf(copy, sizeof copy, "%s", GetMessageFileCopyPath(number));
    QvLog(kRule);
    QvLog(QvFormatString("This file is copied in %s", copy));
    QvLog(kRule);
    // These two lines are written after the attempt, so they appear only in the local log.
    if (!CopyWithoutOverwrite(kLogFileName, copy)) {
        QvLog("******** Error - could not copy this file!");
        QvLog(QvFormatString("(%s -> %s)", kLogFileName, copy));
    }
}

void QvAskCopyLogFile()
{
    // The second button is the default, so pressing Enter without reading answers No and copies
    // nothing.
    const int answer =
        MessageBox(nullptr, "Copy the error file c:\\error.txt to the network folder?", "Copy c:\\error.txt?",
                   MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TASKMODAL | MB_TOPMOST);
    if (answer == IDYES)
        QvCopyLogFile();
}

// The position is in pixels of the back buffer, so the text shows once that buffer is presented
// and must be drawn again for each frame.
void QvDebugText(const char* text, int x, int y, DWORD colour)
{
    DrawDebugText(text, x, y, colour, SmallDebugFont);
}

void QvDebugTextLarge(const char* text, int x, int y, DWORD colour)
{
    DrawDebugText(text, x, y, colour, LargeDebugFont);
}
