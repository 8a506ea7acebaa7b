#include "engine/sys/timebar.h"

#include "host/win32/clock.h"

#include <array>
#include <cstdio>

namespace {

std::array<QV_TIME_BAR, QV_NUM_TIME_BARS> MakeFreeBars()
{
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
    entry.counter = ReadCounterLow();
    return 1;
}

int QvStopTimeBar(int bar)
{
    if (!IsBarNumber(bar))
        return 0;
    gTimeBars[bar].counter = ReadCounterLow() - gTimeBars[bar].counter;
    return 1;
}

void QvResetTimeBars()
{
    for (QV_TIME_BAR& bar : gTimeBars) {
        if (bar.colour == QV_TIME_BAR_FREE)
            break;
        bar.colour = QV_TIME_BAR_FREE;
        bar.peak = 0;
        bar.hold = 0;
    }
}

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
