#include "decoders/EntryBytes.h"

#include "containers/ByteIO.h"

#include <algorithm>

namespace quiver {

TEntryBytes ReadEntryBytes(TFile& file, std::int64_t maxBytes)
{
    TEntryBytes result;
    result.FullSize = file.Fsize();
    // Entry streams are not clipped to the entry: never ask past its end.
    const std::int64_t count = std::max<std::int64_t>(0, std::min(result.FullSize, maxBytes));
    result.Bytes.resize(static_cast<std::size_t>(count));
    file.Fseek(0);
    ReadExact(file, result.Bytes.data(), count, "the entry's data");
    return result;
}

TEntryBytes ReadEntryBytes(TContainerFile& container, const TFileInfo* info, std::int64_t maxBytes)
{
    std::unique_ptr<TFile> file = container.OpenFilebyFI(info);
    return ReadEntryBytes(*file, maxBytes);
}

}  // namespace quiver
