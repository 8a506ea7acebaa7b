/*
 * Hands out zero-filled memory from two large system blocks. The main heap lays blocks end to end,
 * each behind an 8-byte header, and gives space back only when it is emptied as a whole; the
 * temporary heap holds one block at a time, which restarts at the base. Each heap must be set up
 * before it allocates, and the set-up registers the function that later releases it. Resetting or
 * resizing a heap ends the life of the pointers taken from it.
 */
#include "engine/sys/heap.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "host/win32/memory.h"

#include <cstdint>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Some compilers announce the sanitizer through __has_feature, others through
// __SANITIZE_ADDRESS__; both lead to the same switch.
#define QV_HEAP_POISONING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_HEAP_POISONING 1
#endif
#if defined(QV_HEAP_POISONING)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr const char* kSource = "Lowlevel/Common/qv_heap";
constexpr std::uint64_t kHeaderSize = 8;

struct HeapBlockHeader {
    std::uint32_t number;
    // The rounded size without the header, which NextBlockStart adds to find where the block ends.
    std::uint32_t size;
};
static_assert(sizeof(HeapBlockHeader) == kHeaderSize);

// One large block taken from the system for a heap's whole life.
struct SystemBlock {
    HGLOBAL memory;
    BYTE* base;
    BYTE* end;
    BOOL initialised;
};

struct MainHeap {
    SystemBlock block;
    // Addresses of the headers, not the pointers handed out, which lie 8 bytes further on.
    BYTE* blocks[MAX_HEAP_BLOCKS];
    DWORD numBlocks;
    // Headers and rounding included, so a 13-byte request adds 24.
    DWORD used;
    DWORD peak;
    DWORD wavs;
};

struct TempHeap {
    SystemBlock block;
    DWORD peak;
};

MainHeap gHeap;
TempHeap gTempHeap;

// Sizes were rounded to four bytes, the pointer size of the machine the game was made for.
// In-memory records here hold 8-byte pointers, so blocks keep 8-byte alignment instead.
constexpr std::uint64_t kBlockAlignment = 8;
static_assert(kBlockAlignment >= alignof(void*) && kHeaderSize % kBlockAlignment == 0);

// 13 becomes 16, 16 stays 16 and 0 stays 0. The sum is made in 64 bits, so a size near 4 GB does
// not wrap to a small one.
std::uint64_t RoundUpToBlockAlignment(DWORD size)
{
    return (static_cast<std::uint64_t>(size) + kBlockAlignment - 1) & ~(kBlockAlignment - 1);
}

std::uint64_t SpaceOf(const BYTE* from, const BYTE* to)
{
    return static_cast<std::uint64_t>(to - from);
}

// Under the address sanitizer the bytes of a heap that no block holds are marked unusable, so
// that reading past the end of a block is caught as it is past the end of a separate allocation.
void MarkUnused([[maybe_unused]] const BYTE* from, [[maybe_unused]] std::uint64_t size)
{
#if defined(QV_HEAP_POISONING)
    ASAN_POISON_MEMORY_REGION(from, size);
#endif
}

void MarkUsed([[maybe_unused]] const BYTE* from, [[maybe_unused]] std::uint64_t size)
{
#if defined(QV_HEAP_POISONING)
    ASAN_UNPOISON_MEMORY_REGION(from, size);
#endif
}

// Takes a movable zero-filled block and locks it; false when the system has no memory.
bool TakeSystemBlock(SystemBlock& heap, DWORD size)
{
    heap.memory = GlobalAlloc(GHND, size);
    heap.base = heap.memory ? static_cast<BYTE*>(GlobalLock(heap.memory)) : nullptr;
    if (!heap.base) {
        GlobalFree(heap.memory);
        heap.memory = nullptr;
        heap.end = nullptr;
        return false;
    }
    heap.end = heap.base + size;
    MarkUnused(heap.base, size);
    return true;
}

void GiveBackSystemBlock(SystemBlock& heap)
{
    if (heap.initialised) {
        // The marks are lifted first, since the system may hand the same addresses to other code.
        MarkUsed(heap.base, SpaceOf(heap.base, heap.end));
        GlobalUnlock(heap.memory);
        GlobalFree(heap.memory);
    }
    heap = SystemBlock{};
}

// A second set-up would strand everything in the first block: the first block stays.
bool SetUpHeap(SystemBlock& heap, DWORD size, const char* already, const char* failed, QvDestructor destroy,
               const char* name)
{
    if (heap.initialised) {
        QvTryBoolFailed(already, __LINE__, kSource);
        return false;
    }
    if (!TakeSystemBlock(heap, size)) {
        QvTryBoolFailed(failed, __LINE__, kSource);
        return false;
    }
    // Registered only after success. QvResizeHeap calls TakeSystemBlock directly, so a resize adds
    // no second entry.
    QvAddDestructor(destroy, name);
    heap.initialised = TRUE;
    return true;
}

void WipeHeap(SystemBlock& heap)
{
    // The clearing itself touches bytes marked unusable, so the marks come off for it and go back
    // on after.
    MarkUsed(heap.base, SpaceOf(heap.base, heap.end));
    std::memset(heap.base, 0, SpaceOf(heap.base, heap.end));
    MarkUnused(heap.base, SpaceOf(heap.base, heap.end));
}

// A block's header and zero-filled bytes; the rounding after its size stays unusable.
BYTE* TakeBlock(BYTE* start, std::uint64_t size, std::uint64_t rounded)
{
    // For 13 bytes rounded to 16, 24 bytes are opened, 16 cleared and the last 3 closed again. The
    // header's 8 are opened too, because QvHeapAlloc writes them.
    MarkUsed(start, kHeaderSize + rounded);
    std::memset(start + kHeaderSize, 0, rounded);
    MarkUnused(start + kHeaderSize + size, rounded - size);
    return start + kHeaderSize;
}

void ForgetMainHeapBlocks()
{
    // The peak goes as well, so it is measured afresh after each reset.
    gHeap.numBlocks = gHeap.used = gHeap.peak = gHeap.wavs = 0;
}

// Finds the first free byte from the last block alone: its start plus 8 plus its stored size. A
// first block of 16 bytes at the base puts the next one at base + 24.
BYTE* NextBlockStart()
{
    if (gHeap.numBlocks == 0)
        return gHeap.block.base;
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
    // The figures are logged before ForgetMainHeapBlocks clears them, and skipped when the heap is
    // not set up.
    if (gHeap.block.initialised) {
        QvLog(QvFormatString("*** %lu KB RAM usage on the heap", static_cast<unsigned long>(gHeap.peak / 1024)));
        QvLog(QvFormatString("plus %lu KB RAM usage for wavs (not in the heap)",
                             static_cast<unsigned long>(gHeap.wavs / 1024)));
    }
    GiveBackSystemBlock(gHeap.block);
    ForgetMainHeapBlocks();
    QvLog("Heap Destructor done");
    return TRUE;
}

int QvTempHeapDestroy()
{
    if (gTempHeap.block.initialised) {
        QvLog(QvFormatString("*** %lu KB RAM usage on the temporary heap",
                             static_cast<unsigned long>(gTempHeap.peak / 1024)));
    }
    GiveBackSystemBlock(gTempHeap.block);
    gTempHeap.peak = 0;
    QvLog("Temporary Heap Destructor done");
    return TRUE;
}

}  // namespace

void QvInitialiseHeap(DWORD size)
{
    // The counts are cleared only after a successful set-up; a refused second one must not lose
    // track of blocks in use.
    if (SetUpHeap(gHeap.block, size, "ERROR - HEAP ALREADY INITIALISED!", "ERROR - HEAP NOT INITIALISED!",
                  QvHeapDestroy, "QvHeapDestroy"))
        ForgetMainHeapBlocks();
}

// Puts the block straight after the last one. The checks come before any change, so a refusal
// leaves the heap and its counts as they were.
void* QvHeapAlloc(DWORD size)
{
    // There is no memory to hand out before the set-up.
    if (!gHeap.block.initialised) {
        QvTryBoolFailed("ERROR - HEAP NOT INTIIALISED!", __LINE__, kSource);
        return nullptr;
    }
    std::uint64_t rounded = RoundUpToBlockAlignment(size);
    std::uint64_t need = rounded + kHeaderSize;
    BYTE* start = NextBlockStart();
    std::uint64_t freeSpace = SpaceOf(start, gHeap.block.end);
    // The block table bounds a screen as the heap's size does: a block beyond it is refused alike.
    if (freeSpace < need || gHeap.numBlocks >= MAX_HEAP_BLOCKS) {
        ReportOutOfHeap(rounded, start, freeSpace, need);
        return nullptr;
    }
    BYTE* block = TakeBlock(start, size, rounded);
    HeapBlockHeader header{gHeap.numBlocks, static_cast<std::uint32_t>(rounded)};
    std::memcpy(start, &header, sizeof header);
    gHeap.blocks[gHeap.numBlocks] = start;
    gHeap.used += static_cast<DWORD>(need);
    if (gHeap.used > gHeap.peak)
        gHeap.peak = gHeap.used;
    ++gHeap.numBlocks;
    return block;
}

// Frees nothing: blocks lie end to end, and their space comes back when the whole heap is reset,
// resized or destroyed.
BOOL QvHeapFree(void*)
{
    if (!gHeap.block.initialised)
        QvTryBoolFailed("ERROR - HEAP NOT INTIIALISED!", __LINE__, kSource);
    return TRUE;
}

// Leaves the block as it is, and returns TRUE even after reporting an error.
BOOL QvHeapRealloc(void* block, DWORD)
{
    if (!gHeap.block.initialised)
        QvTryBoolFailed("ERROR - HEAP NOT INTIIALISED!", __LINE__, kSource);
    if (!block)
        QvTryBoolFailed("QvHeapRealloc() : NULL pointer", __LINE__, kSource);
    return TRUE;
}

// Pointers from QvHeapAlloc are stale afterwards: the next block starts at the base again, over
// zeroed bytes.
void QvResetHeap()
{
    if (!gHeap.block.initialised) {
        QvTryBoolFailed("ERROR - HEAP NOT INTIIALISED!", __LINE__, kSource);
        return;
    }
    WipeHeap(gHeap.block);
    ForgetMainHeapBlocks();
}

void QvResizeHeap(DWORD size)
{
    if (!gHeap.block.initialised) {
        QvTryBoolFailed("ERROR - HEAP NOT INITIALISED!", __LINE__, kSource);
        return;
    }
    // The old block goes before the new one is taken, so the two are not held at once. Nothing is
    // copied across, and earlier pointers are dead.
    GiveBackSystemBlock(gHeap.block);
    ForgetMainHeapBlocks();
    // On failure the old block is already gone: the heap counts as not set up.
    if (!TakeSystemBlock(gHeap.block, size)) {
        QvTryBoolFailed("ERROR - HEAP NOT INITIALISED!", __LINE__, kSource);
        return;
    }
    gHeap.block.initialised = TRUE;
}

// Raises the peak alone: the bytes show in the closing report but take no room in the heap and do
// not count as used.
void QvAddToHeapPeak(DWORD bytes)
{
    gHeap.peak += bytes;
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
    if (SetUpHeap(gTempHeap.block, size, "ERROR - TEMPORARY HEAP ALREADY INITIALISED!",
                  "ERROR - TEMPHEAP NOT INITIALISED!", QvTempHeapDestroy, "QvTempHeapDestroy"))
        gTempHeap.peak = 0;
}

// Each successful call reuses the base, so it overwrites the previous block and ends its life. The
// 8 bytes in front are set aside as in the main heap, but no header is written there.
void* QvTempHeapAlloc(DWORD size)
{
    if (!gTempHeap.block.initialised) {
        QvTryBoolFailed("ERROR - TEMP HEAP NOT INTIIALISED!", __LINE__, kSource);
        return nullptr;
    }
    std::uint64_t rounded = RoundUpToBlockAlignment(size);
    std::uint64_t need = rounded + kHeaderSize;
    // An exact fit is refused: a heap of 1024 bytes takes at most 1008, as 1016 plus 8 would fill
    // it.
    if (SpaceOf(gTempHeap.block.base, gTempHeap.block.end) <= need) {
        QvTryBoolFailed(QvFormatString("Cannot allocate %lu bytes on the temporary heap.",
                                       static_cast<unsigned long>(rounded)),
                        __LINE__, kSource);
        return nullptr;
    }
    // The largest single block with its 8 bytes, not a sum, since one block exists at a time.
    if (need > gTempHeap.peak)
        gTempHeap.peak = static_cast<DWORD>(need);
    // The one block starts again at the base: whatever the last one held beyond it is unusable.
    MarkUnused(gTempHeap.block.base, SpaceOf(gTempHeap.block.base, gTempHeap.block.end));
    return TakeBlock(gTempHeap.block.base, size, rounded);
}

void QvResetTempHeap()
{
    if (!gTempHeap.block.initialised) {
        QvTryBoolFailed("ERROR - TEMPORARY HEAP NOT INTIIALISED!", __LINE__, kSource);
        return;
    }
    WipeHeap(gTempHeap.block);
    gTempHeap.peak = 0;
}
