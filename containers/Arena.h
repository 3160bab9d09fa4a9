#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quiver {

// Memory for many small objects that live and die together, such as the names and
// records of a container's entries: one allocation per block instead of one per
// object, and nothing freed before Clear. Objects placed here are not destroyed by it.
class TArena {
public:
    TArena() = default;
    ~TArena() { Clear(); }
    TArena(const TArena&) = delete;
    TArena& operator=(const TArena&) = delete;

    // size bytes aligned to alignment (a power of two no larger than a max_align_t's).
    void* Allocate(std::size_t size, std::size_t alignment);
    // A copy of text that lives until Clear.
    std::string_view Store(std::string_view text);
    void Clear();

private:
    static constexpr std::size_t FirstBlockSize = 16 * 1024;

    struct TBlock {
        std::byte* Data;
        bool Large;  // from platform::AllocateLargeBlock
    };

    std::vector<TBlock> FBlocks;
    std::byte* FNext = nullptr;
    std::size_t FLeft = 0;
    std::size_t FBlockSize = FirstBlockSize;
};

}  // namespace quiver
