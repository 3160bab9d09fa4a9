#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quiver {

// An open-addressing hash set of positions into a list the caller owns. The caller
// supplies how to hash and compare the item at a position, so the index stores four
// bytes a slot and no copy of the keys.
class TPositionIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void Clear()
    {
        FSlots.clear();
        FCount = 0;
    }

    // Finds the position whose item matches; hash is the key's hash, matches(pos) compares.
    template <class Matches>
    std::size_t Find(std::uint64_t hash, Matches matches) const
    {
        if (FSlots.empty())
            return npos;
        std::size_t mask = FSlots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            std::uint32_t slot = FSlots[i];
            if (slot == 0)
                return npos;
            if (matches(slot - 1))
                return slot - 1;
        }
    }

    // Adds position unless a matching position is there already; returns the position
    // now indexed for the key, so the first one added wins.
    template <class Matches, class HashOf>
    std::size_t InsertFirst(std::size_t position, std::uint64_t hash, Matches matches, HashOf hashOf)
    {
        if ((FCount + 1) * 2 > FSlots.size())
            Grow(hashOf);
        std::size_t mask = FSlots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            std::uint32_t slot = FSlots[i];
            if (slot == 0) {
                FSlots[i] = static_cast<std::uint32_t>(position + 1);
                ++FCount;
                return position;
            }
            if (matches(slot - 1))
                return slot - 1;
        }
    }

private:
    template <class HashOf>
    void Grow(HashOf hashOf)
    {
        std::vector<std::uint32_t> old;
        old.swap(FSlots);
        FSlots.assign(old.empty() ? 16 : old.size() * 2, 0);
        std::size_t mask = FSlots.size() - 1;
        for (std::uint32_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t i = hashOf(slot - 1) & mask;
            while (FSlots[i] != 0)
                i = (i + 1) & mask;
            FSlots[i] = slot;
        }
    }

    std::vector<std::uint32_t> FSlots;
    std::size_t FCount = 0;
};

}  // namespace quiver
