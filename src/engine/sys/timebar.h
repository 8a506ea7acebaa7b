// Timing bars: up to 21 named bars whose lengths show how long a section of code took in the
// last frame, measured on the performance counter.
#pragma once

#include "host/win32/windef.h"

constexpr int QV_NUM_TIME_BARS = 21;
constexpr int QV_TIME_BAR_NAME_SIZE = 128;
constexpr LONG QV_TIME_BAR_FREE = -1;

struct QV_TIME_BAR {
    LONG colour;
    char name[QV_TIME_BAR_NAME_SIZE];
    // The counter at the start, then after the stop the counter units elapsed.
    DWORD counter;
    int peak;
    int hold;
};

int QvStartTimeBar(int bar, LONG colour, const char* name);
int QvStopTimeBar(int bar);
void QvResetTimeBars();
void QvClearTimeBars();
const QV_TIME_BAR* QvGetTimeBar(int bar);
