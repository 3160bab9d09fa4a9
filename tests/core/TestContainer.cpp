#include "core/TestContainer.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "support/TestSupport.h"

namespace quiver::test {

void TTestDirectory::Refresh()
{
    ++RefreshCount;
    ClearLists();
    std::unique_ptr<TFile> file = OpenFileByPath(Path());
    unsigned char header[8];
    ReadExact(*file, header, 8, "the header");
    std::string signature(reinterpret_cast<char*>(header), 4);
    if (signature != "TEST" && signature != "TSTD")
        throw EQuiverError(Path() + " is not a TEST file");
    bool withDirs = signature == "TSTD";
    std::int32_t count = GetLE32(header + 4);
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char field[4];
        ReadExact(*file, field, 4, "a name length");
        std::string name(static_cast<std::size_t>(GetLE32(field)), '\0');
        ReadExact(*file, name.data(), static_cast<std::int64_t>(name.size()), "a name");
        unsigned char place[8];
        ReadExact(*file, place, 8, "a record");
        if (withDirs)
            AddParentDirs(name);
        AddEntry(std::move(name), std::make_unique<TFileInfo>(GetLE32(place + 4), GetLE32(place)));
    }
    FHasDirs = withDirs;
}

std::string BuildTestContainer(const std::vector<TTestEntry>& entries, bool withDirs)
{
    std::size_t directorySize = 8;
    for (const TTestEntry& entry : entries)
        directorySize += 12 + entry.Name.size();
    TByteBuilder bytes;
    bytes.Str(withDirs ? "TSTD" : "TEST").LE32(static_cast<std::int32_t>(entries.size()));
    std::size_t offset = directorySize;
    for (const TTestEntry& entry : entries) {
        bytes.LE32(static_cast<std::int32_t>(entry.Name.size())).Str(entry.Name);
        bytes.LE32(static_cast<std::int32_t>(offset)).LE32(static_cast<std::int32_t>(entry.Data.size()));
        offset += entry.Data.size();
    }
    for (const TTestEntry& entry : entries)
        bytes.Str(entry.Data);
    return bytes.Text();
}

std::unique_ptr<TContainerFile> OpenTestContainer(const std::string& path)
{
    return TContainerFile::Create<TTestDirectory>(path);
}

}  // namespace quiver::test
