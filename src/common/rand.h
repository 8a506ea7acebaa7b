// The game's own pseudo-random numbers: the classic linear-congruential runtime generator,
// 0 to QV_RAND_MAX. Each thread draws from its own stream, so a tick on the timer thread and
// the main thread never disturb each other's sequence.
#pragma once

constexpr int QV_RAND_MAX = 32767;

#include <cstdint>

int QvRand();
void QvSrand(unsigned int seed);
// The next value of the stream as a 16.16 fraction of QV_RAND_MAX: 0 to 1.0.
std::int32_t QvRandFraction();
