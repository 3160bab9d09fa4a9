#include "containers/Arena.h"

#include "containers/Platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace quiver {

void* TArena::Allocate(std::size_t size, std::size_t alignment)
{
    std::size_t skip = (alignment - reinterpret_cast<std::uintptr_t>(FNext) % alignment) % alignment;
    if (FNext == nullptr || skip + size > FLeft) {
        // Blocks grow with the contents up to the large block, so a million small
        // objects cost a few dozen allocations; an object larger than a block gets one
        // of its own.
        std::size_t blockSize = std::max(FBlockSize, size);
        bool large = blockSize == platform::LargeBlockSize;
        if (FBlocks.size() == FBlocks.capacity())
            FBlocks.reserve(2 * FBlocks.size() + 8);  // so the push below cannot fail
        auto* data = static_cast<std::byte*>(large ? platform::AllocateLargeBlock() : ::operator new(blockSize));
        FBlocks.push_back({data, large});
        FNext = data;
        FLeft = blockSize;
        skip = 0;
        FBlockSize = std::min(FBlockSize * 2, platform::LargeBlockSize);
    }
    std::byte* place = FNext + skip;
    FNext = place + size;
    FLeft -= skip + size;
    return place;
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

}  // namespace quiver
