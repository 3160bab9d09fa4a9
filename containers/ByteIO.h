#pragma once

// Little-endian fields, read and written explicitly so no layout depends on the
// host's byte order or alignment.

#include "containers/Streams.h"

#include <cstdint>
#include <string>

namespace quiver {

inline std::int32_t GetLE32(const unsigned char* p)
{
    std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

inline std::int16_t GetLE16(const unsigned char* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline void PutLE32(unsigned char* p, std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline void PutLE16(unsigned char* p, std::int16_t value)
{
    auto v = static_cast<std::uint16_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Reads exactly count bytes or fails with a message naming the file and what was read.
void ReadExact(TFile& file, void* buffer, std::int64_t count, const std::string& what);

// The largest offset or size a 32-bit container field holds.
inline constexpr std::int64_t MaxContainerBytes = 0x7FFFFFFF;

}  // namespace quiver
