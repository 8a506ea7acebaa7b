// The game's own pseudo-random numbers: the classic linear-congruential runtime generator,
// 0 to QV_RAND_MAX. Each thread draws from its own stream, and the ticks from one stream of
// their own whichever thread runs them (a tick held back by the no-interrupt section runs on
// the main thread as it leaves): so the ticks and the main thread never disturb each other's
// sequence, and what a tick draws does not hang on the timing of the threads.
#pragma once

constexpr int QV_RAND_MAX = 32767;

#include <cstdint>

int QvRand();
void QvSrand(unsigned int seed);
// Seeds the calling stream with the current time in seconds, read from the host's calendar:
// the virtual one under the headless backend, so that a headless run draws the same each time.
void QvSrandFromClock();
// The next value of the stream as a 16.16 fraction of QV_RAND_MAX: 0 to 1.0.
std::int32_t QvRandFraction();

// While one lives, the calling thread draws from (and seeds) the ticks' stream. Ticks never
// run at the same time (each runs inside the no-interrupt section), so the stream needs no
// lock of its own.
class QvTickRandStream {
public:
    QvTickRandStream();
    ~QvTickRandStream();
    QvTickRandStream(const QvTickRandStream&) = delete;
    QvTickRandStream& operator=(const QvTickRandStream&) = delete;

private:
    bool wasInTick;
};
