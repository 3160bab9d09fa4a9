#pragma once

// Entries can be large: a decoder is given at most a bounded number of their first bytes.

#include "containers/Container.h"
#include "containers/Streams.h"
#include "decoders/Decoded.h"

#include <cstdint>
#include <vector>

namespace quiver {

// Enough for every picture the decoders allow and for minutes of sound.
inline constexpr std::int64_t DefaultDecodeBytes = 64 * 1024 * 1024;

struct TEntryBytes {
    std::vector<std::uint8_t> Bytes;
    // The whole entry's size; more than Bytes holds when it was cut short.
    std::int64_t FullSize = 0;

    bool CutShort() const { return FullSize > static_cast<std::int64_t>(Bytes.size()); }
    TBytes View() const { return Bytes; }
};

// At most maxBytes of the stream, from its start.
TEntryBytes ReadEntryBytes(TFile& file, std::int64_t maxBytes = DefaultDecodeBytes);
// At most maxBytes of the entry with record info.
TEntryBytes ReadEntryBytes(TContainerFile& container, const TFileInfo* info,
                           std::int64_t maxBytes = DefaultDecodeBytes);

}  // namespace quiver
