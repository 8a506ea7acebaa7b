#include "engine/sys/wipe.h"

#include "engine/sys/debug.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_wipe";

constexpr BYTE WIPE_LINEAR = 0;
constexpr BYTE WIPE_LINEAR_BOUNCE = 1;
constexpr BYTE WIPE_EASE_OUT = 2;
constexpr BYTE WIPE_EASE_IN = 3;
constexpr BYTE WIPE_EASE_OUT_BOUNCE = 4;
constexpr BYTE WIPE_FREE = 5;

// Rates are in 1/4096ths of a value unit per curve unit.
constexpr std::int64_t kRateUnit = 4096;
constexpr DWORD kHoldSteps = 3;
constexpr DWORD kBounceSteps = 17;

// The damped bounce that ends types 1 and 4, in the value's own units; the step after the
// sixteenth entry rests on the end value.
constexpr std::array<std::int8_t, kBounceSteps> kBounce = {3, 6, 6, 3, 0, 2, 4, 4, 2, 0, 1, 2, 2, 1, 0, 1, 0};

struct WipeCurve {
    // The curve's offset is added to the start value and runs toward the end; otherwise it is
    // added to the end value and shrinks to nothing.
    bool fromStart;
    // The rate is spread over the triangle number of the steps instead of the steps.
    bool eased;
    DWORD extraSteps;
};

constexpr std::array<WipeCurve, 5> kCurves = {{
    {true, false, 0},
    {false, false, kBounceSteps},
    {false, true, 0},
    {true, true, 0},
    {false, true, kBounceSteps},
}};

struct QV_WIPE {
    BYTE type = WIPE_FREE;
    std::int8_t sign = 1;
    DWORD steps = 0;
    int base = 0;
    int end = 0;
    int start = 0;
    BYTE hold = 0;
    // Wider than 32 bits, with 64-bit products, so that values any distance apart keep their
    // curve; inside 524,287 of each other the results are those of 32-bit arithmetic.
    std::int64_t rate = 0;
    const BYTE* owner = nullptr;
    DWORD delay = 0;
    DWORD counter = 0;
};

std::array<QV_WIPE, QV_NUM_WIPES> gWipes{};
std::atomic<bool> gboWipesInstant{false};

std::int64_t Triangle(std::int64_t n)
{
    return n * (n + 1) / 2;
}

// Truncates toward zero; a wipe of no steps has no rate.
std::int64_t Rate(std::int64_t difference, std::int64_t divisor)
{
    return divisor == 0 ? 0 : difference * kRateUnit / divisor;
}

// The handle's slot, when the handle names one and owns it.
QV_WIPE* OwnedSlot(const BYTE* handle)
{
    if (*handle >= QV_NUM_WIPES)
        return nullptr;
    QV_WIPE& wipe = gWipes[*handle];
    return wipe.owner == handle ? &wipe : nullptr;
}

// The bouncing types run their given steps, then the bounce table.
std::int64_t BounceUnit(const QV_WIPE& wipe, std::int64_t k, std::int64_t& rate)
{
    const std::int64_t given = wipe.steps - kBounceSteps;
    if (k <= given)
        return wipe.type == WIPE_LINEAR_BOUNCE ? given - k : Triangle(given - k);
    rate = kRateUnit;
    return wipe.sign * kBounce[k - given - 1];
}

}  // namespace

void QvStartWipe(BYTE* handle, int type, int steps, int delay, int start, int end, BYTE hold)
{
    if (gboWipesInstant) {
        delay = 0;
        start = end;
        hold = 0;
    }
    if (QV_WIPE* old = OwnedSlot(handle))
        old->type = WIPE_FREE;
    *handle = QV_NO_WIPE;
    if (type < 0 || type >= static_cast<int>(kCurves.size())) {
        QvLog(QvFormatString("Invalid wipe type = %d\n", type));
        return;
    }
    if (steps < 0) {
        QvTryBoolFailed(QvFormatString("Invalid wipe steps = %d", steps), __LINE__, kSource);
        return;
    }
    // With every slot in use the wipe takes slot 0, whose owner then reads its wipe as finished.
    const int slot = QvFindFreeWipeSlot();
    const WipeCurve& curve = kCurves[type];
    const std::int64_t difference = curve.fromStart ? std::int64_t{end} - start : std::int64_t{start} - end;
    const std::int64_t rate = Rate(difference, curve.eased ? Triangle(steps) : steps);
    QV_WIPE& wipe = gWipes[slot];
    wipe.type = static_cast<BYTE>(type);
    wipe.steps = static_cast<DWORD>(steps) + curve.extraSteps;
    wipe.sign = rate >= 0 ? 1 : -1;
    wipe.hold = hold;
    wipe.base = curve.fromStart ? start : end;
    wipe.start = start;
    wipe.end = end;
    wipe.rate = rate;
    wipe.delay = static_cast<DWORD>(delay);
    wipe.owner = handle;
    wipe.counter = 0;
    *handle = static_cast<BYTE>(slot);
}

int QvGetWipeValue(BYTE handle)
{
    if (handle >= QV_NUM_WIPES) {
        QvTryBoolFailed(QvFormatString("Invalid wipe handle = %d", handle), __LINE__, kSource);
        return 0;
    }
    QV_WIPE& wipe = gWipes[handle];
    if (wipe.delay > 0) {
        --wipe.delay;
        return wipe.start;
    }
    const std::int64_t k = std::min(wipe.counter, wipe.steps);
    std::int64_t rate = wipe.rate;
    std::int64_t v = 0;
    switch (wipe.type) {
    case WIPE_LINEAR:
        v = k;
        break;
    case WIPE_EASE_OUT:
        v = Triangle(wipe.steps - k);
        break;
    case WIPE_EASE_IN:
        v = Triangle(k);
        break;
    case WIPE_LINEAR_BOUNCE:
    case WIPE_EASE_OUT_BOUNCE:
        v = BounceUnit(wipe, k, rate);
        break;
    default:
        break;
    }
    if (wipe.counter < wipe.steps + kHoldSteps)
        ++wipe.counter;
    if (wipe.type == WIPE_FREE || (wipe.type != WIPE_LINEAR_BOUNCE && wipe.counter >= wipe.steps)) {
        wipe.type = WIPE_FREE;
        return wipe.end;
    }
    return static_cast<int>(v * rate / kRateUnit + wipe.base);
}

BOOL QvIsWipeFinished(const BYTE* handle)
{
    const QV_WIPE* wipe = OwnedSlot(handle);
    if (wipe == nullptr)
        return FALSE;
    const DWORD count = wipe->hold ? wipe->steps + kHoldSteps : wipe->steps;
    return wipe->counter < count ? TRUE : FALSE;
}

// Only the handle's own slot: a slot taken since by another handle keeps that handle's wipe.
void QvStopWipe(const BYTE* handle)
{
    if (QV_WIPE* wipe = OwnedSlot(handle))
        wipe->type = WIPE_FREE;
}

void QvResetWipes()
{
    for (QV_WIPE& wipe : gWipes)
        wipe.type = WIPE_FREE;
}

void QvSetWipesInstant(int flag)
{
    gboWipesInstant = flag != 0;
}

int QvFindFreeWipeSlot()
{
    for (int slot = 0; slot < QV_NUM_WIPES; ++slot) {
        if (gWipes[slot].type == WIPE_FREE)
            return slot;
    }
    return 0;
}
