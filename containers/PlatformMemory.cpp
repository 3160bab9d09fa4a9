#include "containers/Platform.h"

#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace quiver::platform {

#if defined(__linux__)

void* AllocateLargeBlock()
{
    // Huge pages must be aligned to their size: map twice the size and trim the ends.
    std::size_t span = 2 * LargeBlockSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t aligned = (start + LargeBlockSize - 1) & ~(std::uintptr_t{LargeBlockSize} - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    std::uintptr_t end = start + span;
    if (end > aligned + LargeBlockSize)
        munmap(reinterpret_cast<void*>(aligned + LargeBlockSize), end - aligned - LargeBlockSize);
    auto* block = reinterpret_cast<void*>(aligned);
    // Only a hint: without huge pages the block is ordinary memory.
    madvise(block, LargeBlockSize, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block) noexcept
{
    if (block != nullptr)
        munmap(block, LargeBlockSize);
}

#else

void* AllocateLargeBlock()
{
    return ::operator new(LargeBlockSize);
}

void FreeLargeBlock(void* block) noexcept
{
    ::operator delete(block);
}

#endif

}  // namespace quiver::platform
