#include "engine/sys/heap.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "host/win32/memory.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Common/qv_heap";
constexpr std::uint64_t kHeaderSize = 8;

struct HeapBlockHeader {
    std::uint32_t number;
    std::uint32_t size;
};
static_assert(sizeof(HeapBlockHeader) == kHeaderSize);

struct MainHeap {
    HGLOBAL memory;
    BYTE* base;
    BYTE* end;
    BOOL initialised;
    BYTE* blocks[MAX_HEAP_BLOCKS];
    DWORD numBlocks;
    DWORD used;
    DWORD peak;
    DWORD wavs;
};

struct TempHeap {
    HGLOBAL memory;
    BYTE* base;
    BYTE* end;
    BOOL initialised;
    DWORD peak;
};

MainHeap gHeap;
TempHeap gTempHeap;

std::uint64_t RoundUpToFour(DWORD size)
{
    return (static_cast<std::uint64_t>(size) + 3) & ~std::uint64_t{3};
}

std::uint64_t SpaceOf(const BYTE* from, const BYTE* to)
{
    return static_cast<std::uint64_t>(to - from);
}

// Takes a movable zero-filled block and locks it; none when the system has no memory.
BYTE* TakeSystemBlock(DWORD size, HGLOBAL* memory)
{
    *memory = GlobalAlloc(GHND, size);
    if (!*memory)
        return nullptr;
    auto* base = static_cast<BYTE*>(GlobalLock(*memory));
    if (!base) {
        GlobalFree(*memory);
        *memory = nullptr;
    }
    return base;
}

void GiveBackSystemBlock(HGLOBAL* memory)
{
    GlobalUnlock(*memory);
    GlobalFree(*memory);
    *memory = nullptr;
}

BYTE* NextBlockStart()
{
    if (gHeap.numBlocks == 0)
        return gHeap.base;
    BYTE* last = gHeap.blocks[gHeap.numBlocks - 1];
    HeapBlockHeader header;
    std::memcpy(&header, last, sizeof header);
    return last + kHeaderSize + header.size;
}

void ReportOutOfHeap(std::uint64_t rounded, BYTE* start, std::uint64_t freeSpace, std::uint64_t need)
{
    QvLog(QvFormatString("Allocating %lu bytes on the heap (%08X).", static_cast<unsigned long>(rounded),
                         static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(start + kHeaderSize))));
    QvLog(QvFormatString("*** %lu bytes of the heap have been used.", static_cast<unsigned long>(gHeap.used)));
    QvLog(QvFormatString("Free space: %lu bytes     Space needed: %lu bytes",
                         static_cast<unsigned long>(freeSpace), static_cast<unsigned long>(need)));
    QvTryBoolFailed(QvFormatString("Cannot allocate %lu bytes on the heap.", static_cast<unsigned long>(rounded)),
                    __LINE__, kSource);
}

int QvHeapDestroy()
{
    if (gHeap.initialised) {
        QvLog(QvFormatString("*** %lu KB RAM usage on the heap", static_cast<unsigned long>(gHeap.peak / 1024)));
        QvLog(QvFormatString("plus %lu KB RAM usage for wavs (not in the heap)",
                             static_cast<unsigned long>(gHeap.wavs / 1024)));
        GiveBackSystemBlock(&gHeap.memory);
    }
    gHeap.initialised = FALSE;
    gHeap.base = gHeap.end = nullptr;
    gHeap.numBlocks = gHeap.used = gHeap.peak = gHeap.wavs = 0;
    QvLog("Heap Destructor done");
    return TRUE;
}

int QvTempHeapDestroy()
{
    if (gTempHeap.initialised) {
        QvLog(QvFormatString("*** %lu KB RAM usage on the temporary heap",
                             static_cast<unsigned long>(gTempHeap.peak / 1024)));
        GiveBackSystemBlock(&gTempHeap.memory);
    }
    gTempHeap.initialised = FALSE;
    gTempHeap.base = gTempHeap.end = nullptr;
    gTempHeap.peak = 0;
    QvLog("Temporary Heap Destructor done");
    return TRUE;
}

}  // namespace

void QvInitialiseHeap(DWORD size)
{
    // A second heap would strand every block of the first one; the first one stays.
    if (gHeap.initialised) {
        QvTryBoolFailed("ERROR - HEAP ALREADY INITIALISED!", __LINE__, kSource);
        return;
    }
    gHeap.base = TakeSystemBlock(size, &gHeap.memory);
    if (!gHeap.base) {
        QvTryBoolFailed("ERROR - HEAP NOT INITIALISED!", __LINE__, kSource);
        return;
    }
    gHeap.end = gHeap.base + size;
    gHeap.numBlocks = gHeap.used = gHeap.peak = gHeap.wavs = 0;
    QvAddDestructor(QvHeapDestroy, "QvHeapDestroy");
    gHeap.initialised = TRUE;
}

void* QvHeapAlloc(DWORD size)
{
    // There is no memory to hand out before the set-up.
    if (!gHeap.initialised) {
        QvTryBoolFailed("ERROR - HEAP NOT INTIIALISED!", __LINE__, kSource);
        return nullptr;
    }
    std::uint64_t rounded = RoundUpToFour(size);
    std::uint64_t need = rounded + kHeaderSize;
    BYTE* start = NextBlockStart();
    std::uint64_t freeSpace = SpaceOf(start, gHeap.end);
    // The block table bounds a screen as the heap's size does: a block beyond it is refused alike.
    if (freeSpace < need || gHeap.numBlocks >= MAX_HEAP_BLOCKS) {
        ReportOutOfHeap(rounded, start, freeSpace, need);
        return nullptr;
    }
    HeapBlockHeader header{gHeap.numBlocks, static_cast<std::uint32_t>(rounded)};
    std::memcpy(start, &header, sizeof header);
    gHeap.blocks[gHeap.numBlocks] = start;
    gHeap.used += static_cast<DWORD>(need);
    if (gHeap.used > gHeap.peak)
        gHeap.peak = gHeap.used;
    std::memset(start + kHeaderSize, 0, rounded);
    ++gHeap.numBlocks;
    return start + kHeaderSize;
}

BOOL QvHeapFree(void*)
{
    if (!gHeap.initialised)
        QvTryBoolFailed("ERROR - HEAP NOT INTIIALISED!", __LINE__, kSource);
    return TRUE;
}

BOOL QvHeapRealloc(void* block, DWORD)
{
    if (!gHeap.initialised)
        QvTryBoolFailed("ERROR - HEAP NOT INTIIALISED!", __LINE__, kSource);
    if (!block)
        QvTryBoolFailed("QvHeapRealloc() : NULL pointer", __LINE__, kSource);
    return TRUE;
}

void QvResetHeap()
{
    if (!gHeap.initialised) {
        QvTryBoolFailed("ERROR - HEAP NOT INTIIALISED!", __LINE__, kSource);
        return;
    }
    std::memset(gHeap.base, 0, SpaceOf(gHeap.base, gHeap.end));
    gHeap.numBlocks = gHeap.used = gHeap.peak = gHeap.wavs = 0;
}

void QvResizeHeap(DWORD size)
{
    if (!gHeap.initialised) {
        QvTryBoolFailed("ERROR - HEAP NOT INITIALISED!", __LINE__, kSource);
        return;
    }
    GiveBackSystemBlock(&gHeap.memory);
    gHeap.numBlocks = gHeap.used = gHeap.peak = gHeap.wavs = 0;
    gHeap.base = TakeSystemBlock(size, &gHeap.memory);
    if (!gHeap.base) {
        // The old block is gone: the heap is no longer set up rather than pointing at nothing.
        gHeap.initialised = FALSE;
        gHeap.end = nullptr;
        QvTryBoolFailed("ERROR - HEAP NOT INITIALISED!", __LINE__, kSource);
        return;
    }
    gHeap.end = gHeap.base + size;
}

void QvLogHeapUsage()
{
    constexpr const char* kRule = "-------------------------------------------";
    QvLog(kRule);
    QvLog(QvFormatString("*** %lu bytes of the heap have been used.", static_cast<unsigned long>(gHeap.used)));
    QvLog(kRule);
}

void QvCheckHeapEmpty()
{
    if (gHeap.used != 0) {
        QvLog(QvFormatString("The heap is not empty -  MEMORY LEAK ALERT !!! There are %lu bytes in the heap",
                             static_cast<unsigned long>(gHeap.used)));
    }
}

void QvInitialiseTempHeap(DWORD size)
{
    if (gTempHeap.initialised) {
        QvTryBoolFailed("ERROR - TEMPORARY HEAP ALREADY INITIALISED!", __LINE__, kSource);
        return;
    }
    gTempHeap.base = TakeSystemBlock(size, &gTempHeap.memory);
    if (!gTempHeap.base) {
        QvTryBoolFailed("ERROR - TEMPHEAP NOT INITIALISED!", __LINE__, kSource);
        return;
    }
    gTempHeap.end = gTempHeap.base + size;
    gTempHeap.peak = 0;
    QvAddDestructor(QvTempHeapDestroy, "QvTempHeapDestroy");
    gTempHeap.initialised = TRUE;
}

void* QvTempHeapAlloc(DWORD size)
{
    if (!gTempHeap.initialised) {
        QvTryBoolFailed("ERROR - TEMP HEAP NOT INTIIALISED!", __LINE__, kSource);
        return nullptr;
    }
    std::uint64_t rounded = RoundUpToFour(size);
    std::uint64_t need = rounded + kHeaderSize;
    if (SpaceOf(gTempHeap.base, gTempHeap.end) <= need) {
        QvTryBoolFailed(QvFormatString("Cannot allocate %lu bytes on the temporary heap.",
                                       static_cast<unsigned long>(rounded)),
                        __LINE__, kSource);
        return nullptr;
    }
    if (need > gTempHeap.peak)
        gTempHeap.peak = static_cast<DWORD>(need);
    std::memset(gTempHeap.base + kHeaderSize, 0, rounded);
    return gTempHeap.base + kHeaderSize;
}

void QvResetTempHeap()
{
    if (!gTempHeap.initialised) {
        QvTryBoolFailed("ERROR - TEMPORARY HEAP NOT INTIIALISED!", __LINE__, kSource);
        return;
    }
    std::memset(gTempHeap.base, 0, SpaceOf(gTempHeap.base, gTempHeap.end));
    gTempHeap.peak = 0;
}
