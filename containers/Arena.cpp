#include "containers/Arena.h"

#include "containers/Platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace quiver {

void* TArena::AllocateInNewBlock(std::size_t size)
{
    // Blocks grow with the contents up to the large block, so a million small objects
    // cost a few dozen allocations; an object larger than a block gets one of its own.
    // A block is aligned for anything, so the object goes at its start.
    std::size_t blockSize = std::max(FBlockSize, size);
    bool large = blockSize == platform::LargeBlockSize;
    if (FBlocks.size() == FBlocks.capacity())
        FBlocks.reserve(2 * FBlocks.size() + 8);  // so the push below cannot fail
    auto* data = static_cast<std::byte*>(large ? platform::AllocateLargeBlock() : ::operator new(blockSize));
    FBlocks.push_back({data, large});
    FNext = data + size;
    FLeft = blockSize - size;
    FBlockSize = std::min(FBlockSize * 2, platform::LargeBlockSize);
    return data;
}

std::string_view TArena::Store(std::string_view text)
{
    if (text.empty())
        return std::string_view("", 0);  // a view's data is never null, so any caller may copy from it
    auto* place = static_cast<char*>(Allocate(text.size(), 1));
    std::memcpy(place, text.data(), text.size());
    return {place, text.size()};
}

void TArena::Clear()
{
    for (const TBlock& block : FBlocks) {
        if (block.Large)
            platform::FreeLargeBlock(block.Data);
        else
            ::operator delete(block.Data);
    }
    FBlocks.clear();
    FNext = nullptr;
    FLeft = 0;
    FBlockSize = FirstBlockSize;
}

void* AllocateArray(std::size_t bytes)
{
    // alignof(std::max_align_t) is all operator new promises, and all a block gives.
    if (bytes < platform::LargeBlockSize)
        return ::operator new(bytes);
    return platform::AllocateLargeBlocks((bytes + platform::LargeBlockSize - 1) / platform::LargeBlockSize);
}

void FreeArray(void* array, std::size_t bytes) noexcept
{
    if (bytes < platform::LargeBlockSize)
        ::operator delete(array);
    else
        platform::FreeLargeBlocks(array, (bytes + platform::LargeBlockSize - 1) / platform::LargeBlockSize);
}

}  // namespace quiver
