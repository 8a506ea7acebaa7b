/*
 * Steps a 32-bit state and hands out 15 of its upper bits. Drawing and seeding both reach the
 * state through State(), so a living QvTickRandStream redirects both.
 */
#include "engine/sys/rand.h"

#include "host/win32/clock.h"

#include <cstdint>

namespace {

// A stream that was never seeded starts as if seeded with 1, as the runtime library does.
thread_local std::uint32_t tOwnState = 1;
std::uint32_t gTickState = 1;
thread_local bool tInTick = false;

std::uint32_t& State()
{
    return tInTick ? gTickState : tOwnState;
}

}  // namespace

int QvRand()
{
    std::uint32_t& state = State();
    // Relies on unsigned wrap-around; state 1 becomes 2745024, which returns 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

void QvSrand(unsigned int seed)
{
    State() = seed;
}

void QvSrandFromClock()
{
    std::int64_t seconds = 0;
    int milliseconds = 0;
    HostWallClock(&seconds, &milliseconds);
    QvSrand(static_cast<unsigned int>(seconds));
}

std::int32_t QvRandFraction()
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(QvRand()) << 16) / QV_RAND_MAX);
}

QvTickRandStream::QvTickRandStream() : wasInTick(tInTick)
{
    tInTick = true;
}

QvTickRandStream::~QvTickRandStream()
{
    // Restoring the earlier value, not false, lets these objects nest.
    tInTick = wasInTick;
}
