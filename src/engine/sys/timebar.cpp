/*
 * Keeps a fixed table of named bars and draws the taken ones as horizontal strips at the foot of a
 * surface. Starting a bar stores the low half of the performance counter in its entry, stopping
 * replaces that with the elapsed units, and the two draw routines turn the units into pixels. An
 * entry's colour doubles as its in-use mark, so the table is freed by writing QV_TIME_BAR_FREE
 * there. A bar's length means something only once it has been started and then stopped.
 */
#include "engine/sys/timebar.h"

#include "engine/sys/debug.h"
#include "engine/sys/surf.h"
#include "host/win32/clock.h"

#include <array>
#include <cstdio>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/timebar";
constexpr DWORD kNarrowSurfaceWidth = 320;
constexpr LONG kBarHeight = 8;
constexpr LONG kBarSpacing = 10;
constexpr LONG kFirstBarFromBottom = 12;
constexpr LONG kBarLeft = 3;
constexpr DWORD kCounterUnitsPerPixel = 200;
// One more than kBarLeft, so a bar with no elapsed units is still one pixel wide.
constexpr LONG kBarEndOffset = 4;
constexpr int kPeakHoldFrames = 60;
constexpr LONG kScaleStep = 75;
constexpr LONG kScaleHeight = 4;
// Debug-text colour words: red in the lowest byte.
constexpr DWORD kNameWhite = 0xFFFFFF;
constexpr DWORD kNameRed = 0x0000FF;
constexpr LONG kNameRight = 2;
constexpr LONG kNameUp = 2;

std::array<QV_TIME_BAR, QV_NUM_TIME_BARS> MakeFreeBars()
{
    // Value-initialised entries have colour 0, which counts as taken, so each must be marked free
    // before first use.
    std::array<QV_TIME_BAR, QV_NUM_TIME_BARS> bars{};
    for (QV_TIME_BAR& bar : bars)
        bar.colour = QV_TIME_BAR_FREE;
    return bars;
}

std::array<QV_TIME_BAR, QV_NUM_TIME_BARS> gTimeBars = MakeFreeBars();

DWORD ReadCounterLow()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.LowPart;
}

bool IsBarNumber(int bar)
{
    return bar >= 0 && bar < QV_NUM_TIME_BARS;
}

}  // namespace

int QvStartTimeBar(int bar, LONG colour, const char* name)
{
    if (!IsBarNumber(bar))
        return 0;
    QV_TIME_BAR& entry = gTimeBars[bar];
    std::snprintf(entry.name, sizeof entry.name, "%s", name ? name : "");
    entry.colour = colour;
    // Read last, so that formatting the name isn't counted in the bar's time.
    entry.counter = ReadCounterLow();
    return 1;
}

int QvStopTimeBar(int bar)
{
    if (!IsBarNumber(bar))
        return 0;
    // Unsigned subtraction stays right across one wrap of the low 32 bits: a start at 0xFFFFFFF0
    // and a stop at 0x10 give 0x20.
    gTimeBars[bar].counter = ReadCounterLow() - gTimeBars[bar].counter;
    return 1;
}

void QvResetTimeBars()
{
    for (QV_TIME_BAR& bar : gTimeBars) {
        // Relies on bars being taken from 0 upwards without gaps, as the walk ends at the first
        // free entry.
        if (bar.colour == QV_TIME_BAR_FREE)
            break;
        bar.colour = QV_TIME_BAR_FREE;
        bar.peak = 0;
        bar.hold = 0;
    }
}

// Unlike QvResetTimeBars(), leaves peak and hold alone, so the peak markers carry over when the
// same bars are started again.
void QvClearTimeBars()
{
    for (QV_TIME_BAR& bar : gTimeBars) {
        if (bar.colour == QV_TIME_BAR_FREE)
            break;
        bar.colour = QV_TIME_BAR_FREE;
        bar.name[0] = '\0';
    }
}

const QV_TIME_BAR* QvGetTimeBar(int bar)
{
    return IsBarNumber(bar) ? &gTimeBars[bar] : nullptr;
}

namespace {

struct BarArea {
    IDirectDrawSurface* surface;
    LONG width;
    LONG height;
    // The scale's ticks are drawn in the brightest value of the surface's pixels.
    DWORD scaleColour;
};

// The surface's size, or false after a report when it can't be described.
bool DescribeSurface(QV_SURFACE* surface, BarArea& area)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    const HRESULT result = surface && surface->lpSurface ? surface->lpSurface->GetSurfaceDesc(&desc) : DDERR_INVALIDPARAMS;
    if (result != DD_OK) {
        QvTryDDFailed(result, __LINE__, kSource);
        return false;
    }
    const DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
    area = {surface->lpSurface, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight),
            bits >= 32 ? 0xFFFFFFFF : (DWORD{1} << bits) - 1};
    return true;
}

void Fill(const BarArea& area, LONG left, LONG top, LONG right, LONG bottom, DWORD colour)
{
    RECT rect = {left, top, right, bottom};
    DDBLTFX fill{};
    fill.dwSize = sizeof fill;
    fill.dwFillColor = colour;
    if (const HRESULT result = area.surface->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill);
        result != DD_OK)
        QvTryDDFailed(result, __LINE__, kSource);
}

LONG BarEnd(const QV_TIME_BAR& bar, LONG width)
{
    // 20000 units give 20000 / 200 + 4 = 104. The cap of width - 1 leaves the last column for the
    // peak marker, which is one pixel wide.
    const LONG end = static_cast<LONG>(bar.counter / kCounterUnitsPerPixel) + kBarEndOffset;
    return end < width - 1 ? end : width - 1;
}

LONG BarLeft(LONG width)
{
    return width <= kBarLeft ? width - 2 : kBarLeft;
}

LONG RowTop(const BarArea& area, int row)
{
    // On a 480-line surface row 0 starts at 468 and row 1 at 458; with bars 8 high, row 0 ends at
    // 476, where the scale's ticks begin.
    return area.height - kFirstBarFromBottom - kBarSpacing * row;
}

void DrawScale(const BarArea& area)
{
    for (LONG x = kBarLeft; x < area.width - 1; x += kScaleStep)
        Fill(area, x, area.height - kScaleHeight, x + 1, area.height, area.scaleColour);
}

}  // namespace

int QvDrawTimeBars(QV_SURFACE* surface)
{
    BarArea area{};
    if (!DescribeSurface(surface, area) || area.width == static_cast<LONG>(kNarrowSurfaceWidth))
        return 0;
    int row = 0;
    for (int index = QV_NUM_TIME_BARS - 1; index >= 0; --index) {
        QV_TIME_BAR& bar = gTimeBars[index];
        if (bar.colour == QV_TIME_BAR_FREE)
            continue;
        const LONG top = RowTop(area, row++);
        const LONG end = BarEnd(bar, area.width);
        if (end > bar.peak) {
            bar.peak = end;
            bar.hold = kPeakHoldFrames;
        }
        const auto colour = static_cast<DWORD>(bar.colour);
        const LONG left = BarLeft(area.width);
        Fill(area, left, top, end, top + kBarHeight, colour);
        QvDebugText(bar.name, left + kNameRight, top - kNameUp, kNameWhite);
        Fill(area, bar.peak, top, bar.peak + 1, top + kBarHeight, colour);
        // The hold counts down from 60 in each draw, the one that sets it included. At 0 the peak
        // is forgotten, and the next draw takes the length it finds as the new peak.
        if (--bar.hold == 0)
            bar.peak = 0;
    }
    if (row > 0)
        DrawScale(area);
    return 1;
}

int QvDrawTimeBarsPlain(QV_SURFACE* surface)
{
    BarArea area{};
    if (!DescribeSurface(surface, area) || area.width == static_cast<LONG>(kNarrowSurfaceWidth))
        return 0;
    int row = 0;
    // Walks upwards, so the lowest taken bar gets the bottom row, the reverse of QvDrawTimeBars();
    // peak and hold are left untouched.
    for (const QV_TIME_BAR& bar : gTimeBars) {
        if (bar.colour == QV_TIME_BAR_FREE)
            continue;
        const LONG top = RowTop(area, row++);
        const LONG left = BarLeft(area.width);
        const LONG end = BarEnd(bar, area.width);
        if (end <= left)
            QvTryBoolFailed(QvFormatString("QvDrawTimeBarsPlain() : Bar '%s' is empty", bar.name), __LINE__, kSource);
        else
            Fill(area, left, top, end, top + kBarHeight, static_cast<DWORD>(bar.colour));
        QvDebugText(bar.name, left + kNameRight, top - kNameUp, kNameRed);
    }
    if (row > 0)
        DrawScale(area);
    return 1;
}
