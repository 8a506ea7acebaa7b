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
// The sample loader counts each loaded sample file's size in the peak figure that the heap's
// clean-up logs, though the file itself is an ordinary block.
void QvAddToHeapPeak(DWORD bytes);
void QvLogHeapUsage();
void QvCheckHeapEmpty();

void QvInitialiseTempHeap(DWORD size);
void* QvTempHeapAlloc(DWORD size);
void QvResetTempHeap();
