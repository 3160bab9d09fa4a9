/*
 * Builds an entry's bytes by appending to one vector, with each wider integer made from narrower
 * writes, low byte first, so the result does not depend on the host's byte order. A value known
 * only later can be appended as a placeholder and overwritten through PatchU32 at the offset
 * Size() gave before.
 */
#pragma once

// The little-endian byte writer every encoder shares.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace quiver::encode {

class TByteWriter {
public:
    // The cast keeps the low 8 bits, so U16 can pass its value unmasked: U16(0x1234) appends 0x34,
    // then 0x12.
    void U8(std::uint32_t value) { FBytes.push_back(static_cast<std::uint8_t>(value)); }
    void U16(std::uint32_t value)
    {
        U8(value);
        U8(value >> 8);
    }
    void U24(std::uint32_t value)
    {
        U16(value);
        U8(value >> 16);
    }
    void U32(std::uint32_t value)
    {
        U16(value);
        U16(value >> 16);
    }
    void S16(std::int32_t value) { U16(static_cast<std::uint32_t>(value)); }
    void S32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void Bytes(std::span<const std::uint8_t> bytes) { FBytes.insert(FBytes.end(), bytes.begin(), bytes.end()); }
    void Fill(std::uint8_t value, std::size_t count) { FBytes.insert(FBytes.end(), count, value); }

    std::size_t Size() const { return FBytes.size(); }
    // Writes value over the four bytes at offset, which were written before.
    void PatchU32(std::size_t offset, std::uint32_t value)
    {
        // Does not grow the vector: offset + 4 may be at most Size().
        for (int i = 0; i < 4; ++i)
            FBytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void Reserve(std::size_t size) { FBytes.reserve(size); }
    std::vector<std::uint8_t> Take() { return std::move(FBytes); }

private:
    std::vector<std::uint8_t> FBytes;
};

}  // namespace quiver::encode
