#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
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
    void* Allocate(std::size_t size, std::size_t alignment)
    {
        // Called once or twice per entry of a directory: the common case stays inline.
        std::size_t skip = (alignment - 1) & (0 - reinterpret_cast<std::uintptr_t>(FNext));
        if (FNext == nullptr || skip + size > FLeft)
            return AllocateInNewBlock(size);
        std::byte* place = FNext + skip;
        FNext = place + size;
        FLeft -= skip + size;
        return place;
    }
    // A copy of text that lives until Clear.
    std::string_view Store(std::string_view text);
    void Clear();

private:
    static constexpr std::size_t FirstBlockSize = 16 * 1024;

    void* AllocateInNewBlock(std::size_t size);

    struct TBlock {
        std::byte* Data;
        bool Large;  // from platform::AllocateLargeBlock
    };

    std::vector<TBlock> FBlocks;
    std::byte* FNext = nullptr;
    std::size_t FLeft = 0;
    std::size_t FBlockSize = FirstBlockSize;
};

// Memory for an array that may grow large, such as a container's list of entries: from
// one large block up it takes whole large blocks, so filling a million entries costs a
// few page faults rather than thousands.
void* AllocateArray(std::size_t bytes);
void FreeArray(void* array, std::size_t bytes) noexcept;

template <class T>
struct TLargeArrayAllocator {
    using value_type = T;

    TLargeArrayAllocator() = default;
    template <class U>
    TLargeArrayAllocator(const TLargeArrayAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateArray(count * sizeof(T)));
    }
    void deallocate(T* array, std::size_t count) noexcept { FreeArray(array, count * sizeof(T)); }
    template <class U>
    bool operator==(const TLargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace quiver
