// Wipes: values that move from a start to an end value over a number of steps, after an optional
// delay, along one of five curves; the front end's slides, menu items and panels ride on them. A
// caller owns a one-byte handle naming its slot of 32 and takes one step a tick.
#pragma once

#include "host/win32/windef.h"

constexpr int QV_NUM_WIPES = 32;
// What a handle holds after a start that was refused: it names no slot, so reads as finished.
constexpr BYTE QV_NO_WIPE = 0xFF;

// Types: 0 linear; 1 linear, then a damped bounce; 2 ease-out (fast first); 3 ease-in (slow
// first); 4 ease-out, then the bounce. The bouncing types take 17 steps more than given. With
// hold the wipe is reported running for 3 steps past its count.
void QvStartWipe(BYTE* handle, int type, int steps, int delay, int start, int end, BYTE hold);
// One step of the wipe in the slot; the start value while the delay runs, the end value once
// the wipe is over.
int QvGetWipeValue(BYTE handle);
// TRUE while the handle's wipe still runs; FALSE once it has ended or its slot has been taken by
// another handle.
BOOL QvIsWipeFinished(const BYTE* handle);
void QvStopWipe(const BYTE* handle);
void QvResetWipes();
// While set, new wipes start at their end value; their steps still run.
void QvSetWipesInstant(int flag);
// The lowest free slot, or 0 when all are in use.
int QvFindFreeWipeSlot();
