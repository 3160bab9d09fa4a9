#include "containers/Arena.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace quiver {

void* TArena::Allocate(std::size_t size, std::size_t alignment)
{
    std::size_t skip = (alignment - reinterpret_cast<std::uintptr_t>(FNext) % alignment) % alignment;
    if (FNext == nullptr || skip + size > FLeft) {
        // Blocks grow with the contents, so a million small objects cost a few dozen
        // allocations; an object larger than a block gets one of its own.
        std::size_t blockSize = std::max(FBlockSize, size);
        FBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize));
        FNext = FBlocks.back().get();
        FLeft = blockSize;
        skip = 0;
        FBlockSize = std::min(FBlockSize * 2, LargestBlockSize);
    }
    std::byte* place = FNext + skip;
    FNext = place + size;
    FLeft -= skip + size;
    return place;
}

std::string_view TArena::Store(std::string_view text)
{
    if (text.empty())
        return {};
    auto* place = static_cast<char*>(Allocate(text.size(), 1));
    std::memcpy(place, text.data(), text.size());
    return {place, text.size()};
}

void TArena::Clear()
{
    FBlocks.clear();
    FNext = nullptr;
    FLeft = 0;
    FBlockSize = FirstBlockSize;
}

}  // namespace quiver
