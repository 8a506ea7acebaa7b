// The heap's own tests read bytes that no block holds (a block's rounding, a block after the heap
// was wiped) on purpose; under the address sanitizer the heap marks such bytes unusable, and this
// lets a test read them.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_HEAP_POISONING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_HEAP_POISONING 1
#endif
#if defined(QV_TEST_HEAP_POISONING)
#include <sanitizer/asan_interface.h>
#endif

inline void LetTestReadHeap([[maybe_unused]] const void* from, [[maybe_unused]] std::size_t size)
{
#if defined(QV_TEST_HEAP_POISONING)
    ASAN_UNPOISON_MEMORY_REGION(from, size);
#endif
}
