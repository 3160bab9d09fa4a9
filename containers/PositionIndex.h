#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quiver {

// An open-addressing hash set of positions into a list the caller owns. The caller
// supplies how to compare the item at a position, so the index keeps no copy of the
// keys. Each slot also keeps 32 bits of its key's hash: a probe compares an item only
// when those match, and growing never looks at the items, so a lookup in a list of a
// million entries touches the list about once.
class TPositionIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void Clear()
    {
        FSlots.clear();
        FCount = 0;
    }

    // Makes room for count positions in all, so adding them never rehashes.
    void Reserve(std::size_t count)
    {
        std::size_t size = FSlots.empty() ? 16 : FSlots.size();
        while (count * 2 > size)
            size *= 2;
        if (size > FSlots.size())
            Rehash(size);
    }

    // Finds the position whose item matches; hash is the key's hash, matches(pos) compares.
    template <class Matches>
    std::size_t Find(std::uint64_t hash, Matches matches) const
    {
        if (FSlots.empty())
            return npos;
        std::uint32_t tag = TagOf(hash);
        std::size_t mask = FSlots.size() - 1;
        for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
            const TSlot& slot = FSlots[i];
            if (slot.Position == 0)
                return npos;
            if (slot.Tag == tag && matches(slot.Position - 1))
                return slot.Position - 1;
        }
    }

    // Adds position unless a matching position is there already; returns the position
    // now indexed for the key, so the first one added wins.
    template <class Matches>
    std::size_t InsertFirst(std::size_t position, std::uint64_t hash, Matches matches)
    {
        if ((FCount + 1) * 2 > FSlots.size())
            Rehash(FSlots.empty() ? 16 : FSlots.size() * 2);
        std::uint32_t tag = TagOf(hash);
        std::size_t mask = FSlots.size() - 1;
        for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
            TSlot& slot = FSlots[i];
            if (slot.Position == 0) {
                slot = {static_cast<std::uint32_t>(position + 1), tag};
                ++FCount;
                return position;
            }
            if (slot.Tag == tag && matches(slot.Position - 1))
                return slot.Position - 1;
        }
    }

    // Removes the position indexed for the key whose item matches; false when none is.
    template <class Matches>
    bool Erase(std::uint64_t hash, Matches matches)
    {
        if (FSlots.empty())
            return false;
        std::uint32_t tag = TagOf(hash);
        std::size_t mask = FSlots.size() - 1;
        std::size_t hole = tag & mask;
        for (;; hole = (hole + 1) & mask) {
            const TSlot& slot = FSlots[hole];
            if (slot.Position == 0)
                return false;
            if (slot.Tag == tag && matches(slot.Position - 1))
                break;
        }
        // Later slots of the probe sequence move back into the hole, so no lookup ever
        // stops early at it.
        for (std::size_t next = (hole + 1) & mask; FSlots[next].Position != 0; next = (next + 1) & mask) {
            std::size_t home = FSlots[next].Tag & mask;
            bool reachable = hole <= next ? hole < home && home <= next : hole < home || home <= next;
            if (!reachable) {
                FSlots[hole] = FSlots[next];
                hole = next;
            }
        }
        FSlots[hole] = TSlot{0, 0};
        --FCount;
        return true;
    }

private:
    struct TSlot {
        std::uint32_t Position;  // position + 1; 0 marks an empty slot
        std::uint32_t Tag;       // TagOf the key's hash
    };

    // The high half of a multiplicative mix: every bit of the hash reaches the slot
    // number, so hashes that differ only in their high bits (or, like addresses, not in
    // their low bits) still spread.
    static std::uint32_t TagOf(std::uint64_t hash)
    {
        return static_cast<std::uint32_t>((hash * 0x9E3779B97F4A7C15ull) >> 32);
    }

    // The tag is the slot number's source, so the slots move without their keys.
    void Rehash(std::size_t size)
    {
        std::vector<TSlot> old;
        old.swap(FSlots);
        FSlots.assign(size, TSlot{0, 0});
        std::size_t mask = size - 1;
        for (const TSlot& slot : old) {
            if (slot.Position == 0)
                continue;
            std::size_t i = slot.Tag & mask;
            while (FSlots[i].Position != 0)
                i = (i + 1) & mask;
            FSlots[i] = slot;
        }
    }

    std::vector<TSlot> FSlots;
    std::size_t FCount = 0;
};

}  // namespace quiver
