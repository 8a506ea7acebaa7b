/*
 * Each block is one C heap allocation with a header in front: the handle is the header's address,
 * and GlobalLock returns the address just past it. GlobalAlloc marks the header, and lock, unlock
 * and free look for that mark before they use the block.
 */
#include "host/win32/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kBlockMagic = 0x4D4C4247;  // "GBLM"

// The header keeps the caller's bytes as aligned as the C heap's own.
struct alignas(std::max_align_t) GlobalBlock {
    std::uint32_t magic;
    std::uint32_t locks;
    std::size_t bytes;
};

GlobalBlock* BlockOf(HGLOBAL memory)
{
    auto* block = static_cast<GlobalBlock*>(memory);
    if (!block || block->magic != kBlockMagic)
        return nullptr;
    return block;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    // Near SIZE_MAX the sum with the header would wrap around and allocate too little.
    if (bytes > SIZE_MAX - sizeof(GlobalBlock))
        return nullptr;
    void* memory = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(GlobalBlock) + bytes)
                                           : std::malloc(sizeof(GlobalBlock) + bytes);
    if (!memory)
        return nullptr;
    auto* block = new (memory) GlobalBlock{kBlockMagic, 0, bytes};
    return block;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    GlobalBlock* block = BlockOf(memory);
    if (!block)
        return nullptr;
    ++block->locks;
    return block + 1;
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    GlobalBlock* block = BlockOf(memory);
    if (!block || block->locks == 0)
        return FALSE;
    --block->locks;
    // After two locks the first unlock gives TRUE and the second FALSE.
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    if (!memory)
        return nullptr;
    GlobalBlock* block = BlockOf(memory);
    if (!block)
        return memory;
    // The lock count is not consulted, so addresses from GlobalLock end here too.
    std::free(block);
    return nullptr;
}
