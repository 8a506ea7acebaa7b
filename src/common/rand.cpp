#include "common/rand.h"

#include <cstdint>

namespace {

// A stream that was never seeded starts as if seeded with 1, as the runtime library does.
thread_local std::uint32_t tRandState = 1;

}  // namespace

int QvRand()
{
    tRandState = tRandState * 214013u + 2531011u;
    return static_cast<int>((tRandState >> 16) & 0x7FFFu);
}

void QvSrand(unsigned int seed)
{
    tRandState = seed;
}

std::int32_t QvRandFraction()
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(QvRand()) << 16) / QV_RAND_MAX);
}
