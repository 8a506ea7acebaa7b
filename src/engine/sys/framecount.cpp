#include "engine/sys/framecount.h"

#include "host/win32/clock.h"

#include <cstdint>

namespace {

constexpr int kFramesBeforeComputing = 50;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

bool gStarted = false;
std::int64_t gStartMilliseconds = 0;
int gFrameCount = 0;
float gFramesPerSecond = 0.0f;

std::int64_t RuntimeMilliseconds()
{
    return HostClockNanoseconds() / kNanosecondsPerMillisecond;
}

}  // namespace

void QvCountFrame()
{
    if (!gStarted) {
        gStartMilliseconds = RuntimeMilliseconds();
        gStarted = true;
    }
    if (gFrameCount++ < kFramesBeforeComputing)
        return;
    const std::int64_t now = RuntimeMilliseconds();
    const std::int64_t elapsed = now - gStartMilliseconds;
    // No time passed (a clock that stands still) leaves the last figure.
    if (elapsed > 0)
        gFramesPerSecond = static_cast<float>(gFrameCount) / (static_cast<float>(elapsed) / 1000.0f);
    gStartMilliseconds = now;
    gFrameCount = 0;
}

float QvGetFps()
{
    return gFramesPerSecond;
}
