/*
 * Hands out and takes back runs of LargeBlockSize blocks. On Linux they are mapped directly,
 * aligned to their size and offered for huge pages; elsewhere they come from operator new. Either
 * way, failure throws std::bad_alloc.
 */
#include "containers/Platform.h"

#include <cstdint>
#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace quiver::platform {

#if defined(__linux__)

void* AllocateLargeBlocks(std::size_t count)
{
    // The 1 leaves room for the spare block, so span cannot wrap either.
    if (count > SIZE_MAX / LargeBlockSize - 1)
        throw std::bad_alloc();
    // Huge pages must be aligned to their size: map a block more and trim the ends.
    std::size_t size = count * LargeBlockSize;
    std::size_t span = size + LargeBlockSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // Rounds up, which needs a power of two: with 0x200000 blocks, 0x300000 becomes 0x400000,
    // leaving 0x100000 to trim at each end.
    std::uintptr_t aligned = (start + LargeBlockSize - 1) & ~(std::uintptr_t{LargeBlockSize} - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    std::uintptr_t end = start + span;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    auto* blocks = reinterpret_cast<void*>(aligned);
    // Only a hint: without huge pages the blocks are ordinary memory.
    madvise(blocks, size, MADV_HUGEPAGE);
    return blocks;
}

// The count must be the one allocated, since munmap is told the length.
void FreeLargeBlocks(void* blocks, std::size_t count) noexcept
{
    if (blocks != nullptr)
        munmap(blocks, count * LargeBlockSize);
}

#else

void* AllocateLargeBlocks(std::size_t count)
{
    if (count > SIZE_MAX / LargeBlockSize)
        throw std::bad_alloc();
    // Promises only operator new's usual alignment, not that of a block.
    return ::operator new(count* LargeBlockSize);
}

void FreeLargeBlocks(void* blocks, std::size_t) noexcept
{
    ::operator delete(blocks);
}

#endif

}  // namespace quiver::platform
