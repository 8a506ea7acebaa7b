/*
 * Counts displayed frames and, on each 51st call, works out the frame rate and the device's
 * triangles and vertices a frame over that stretch. QvCountFrame drives the work; the getters and
 * the overlay give the last figures, which are 0 until the first stretch ends. The device's totals
 * are kept between stretches so that the next one can take differences.
 */
#include "engine/sys/framecount.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/texmaker.h"
#include "host/win32/clock.h"

#include <cstdint>

namespace {

constexpr int kFramesBeforeComputing = 50;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

bool gStarted = false;
std::int64_t gStartMilliseconds = 0;
int gFrameCount = 0;
float gFramesPerSecond = 0.0f;
float gPolygonsPerFrame = 0.0f;
float gVerticesPerFrame = 0.0f;
// The device's totals at the last computation.
DWORD gLastTrianglesDrawn = 0;
DWORD gLastVerticesProcessed = 0;

constexpr DWORD kOverlayWhite = 0xFFFFFF;
constexpr int kOverlayX = 10;
constexpr int kOverlayLineYs[] = {5, 20, 35, 50};
constexpr const char* kFpsImage = "images\\fps2.bmp";

std::int64_t RuntimeMilliseconds()
{
    return HostClockNanoseconds() / kNanosecondsPerMillisecond;
}

// What the device drew since the last computation; a device made since then (each stage makes
// its own) counts from nothing.
DWORD DrawnSince(DWORD now, DWORD last)
{
    // A total below the last one means that the count restarted: 9000 then 1200 gives 1200, while
    // 9000 then 9600 gives 600.
    return now >= last ? now - last : now;
}

void CountDeviceWork(int frames)
{
    D3DSTATS stats{};
    // GetStats needs the size filled in beforehand. When it fails, or there is no device, the old
    // figures stay.
    stats.dwSize = sizeof stats;
    if (d3d->lpD3DDevice2 == nullptr || d3d->lpD3DDevice2->GetStats(&stats) != D3D_OK)
        return;
    gPolygonsPerFrame =
        static_cast<float>(DrawnSince(stats.dwTrianglesDrawn, gLastTrianglesDrawn)) / static_cast<float>(frames);
    gVerticesPerFrame = static_cast<float>(DrawnSince(stats.dwVerticesProcessed, gLastVerticesProcessed)) /
                        static_cast<float>(frames);
    gLastTrianglesDrawn = stats.dwTrianglesDrawn;
    gLastVerticesProcessed = stats.dwVerticesProcessed;
}

}  // namespace

void QvCountFrame()
{
    if (!gStarted) {
        gStartMilliseconds = RuntimeMilliseconds();
        gStarted = true;
    }
    // The test uses the count before adding: calls 1 to 50 return here and the 51st goes on with a
    // count of 51. If those took 850 ms, the rate is 60.
    if (gFrameCount++ < kFramesBeforeComputing)
        return;
    const std::int64_t now = RuntimeMilliseconds();
    const std::int64_t elapsed = now - gStartMilliseconds;
    // No time passed (a clock that stands still) leaves the last figure.
    if (elapsed > 0)
        gFramesPerSecond = static_cast<float>(gFrameCount) / (static_cast<float>(elapsed) / 1000.0f);
    // The same clock reading ends one stretch and starts the next, so no time falls between them.
    gStartMilliseconds = now;
    CountDeviceWork(gFrameCount);
    gFrameCount = 0;
}

float QvGetFps()
{
    return gFramesPerSecond;
}

float QvGetPolygonsPerFrame()
{
    return gPolygonsPerFrame;
}

float QvGetVerticesPerFrame()
{
    return gVerticesPerFrame;
}

void QvDrawFpsOverlay()
{
    QvDebugTextLarge(QvFormatString("FPS: %d", static_cast<int>(gFramesPerSecond)), kOverlayX, kOverlayLineYs[0],
                     kOverlayWhite);
    QvDebugTextLarge(QvFormatString("POLYS: %d", static_cast<int>(gPolygonsPerFrame)), kOverlayX, kOverlayLineYs[1],
                     kOverlayWhite);
    // The shift drops the low 16 bits: 0x00640000 shows as 100.
    QvDebugTextLarge(QvFormatString("TRACK CLIP DISTANCE: %d", gFarClipDistance >> 16), kOverlayX, kOverlayLineYs[2],
                     kOverlayWhite);
    QvDebugTextLarge(QvFormatString("OBJECT CLIP DISTANCE: %d", gnObjectClipDistance >> 16), kOverlayX,
                     kOverlayLineYs[3], kOverlayWhite);
}

QV_TEXTURE* QvLoadFpsImage()
{
    QvDebugOutput("loading the fps image");
    const void* image = QvMallocLoadFile(kFpsImage, QV_PATH_CD);
    if (image == nullptr)
        return nullptr;
    // The size must be read before another load replaces it. The .bmp data sits in the temporary
    // heap, so it too lasts only until the next such load.
    return QvImageToTexture(image, QvGetLastFileSize(), QVTF_BMP);
}
