// The engine's two heaps. The main heap is a stack of zeroed blocks that only grows until the
// next screen change wipes it; the temporary heap holds one scratch block at a time, the same
// address for every allocation.
#pragma once

#include "host/win32/windef.h"

constexpr DWORD MAX_HEAP_BLOCKS = 50000;

void QvInitialiseHeap(DWORD size);
void* QvHeapAlloc(DWORD size);
BOOL QvHeapFree(void* block);
BOOL QvHeapRealloc(void* block, DWORD size);
void QvResetHeap();
void QvResizeHeap(DWORD size);
void QvLogHeapUsage();
void QvCheckHeapEmpty();

void QvInitialiseTempHeap(DWORD size);
void* QvTempHeapAlloc(DWORD size);
void QvResetTempHeap();
