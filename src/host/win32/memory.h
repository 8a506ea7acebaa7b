// Global memory over the C heap. Every block is movable: its handle is not its address, and
// GlobalLock gives the address while the block is in use.
#pragma once

#include "host/win32/windef.h"

#include <cstddef>

using HGLOBAL = HANDLE;

constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Returns the block's handle, or none when the memory is not there.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Returns the block's address and counts one more lock; none for a handle that is not a block.
LPVOID GlobalLock(HGLOBAL memory);
// Counts one lock less; TRUE while the block stays locked.
BOOL GlobalUnlock(HGLOBAL memory);
// Returns none when the block was given back, the handle itself when it is not a block.
HGLOBAL GlobalFree(HGLOBAL memory);
