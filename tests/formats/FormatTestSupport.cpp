#include "formats/FormatTestSupport.h"

#include "containers/Errors.h"
#include "support/TestSupport.h"

#include <filesystem>

namespace quiver::test {

void WriteEntries(TContainerCreator& creator, const std::vector<TEntryData>& entries, const std::string& dir)
{
    std::vector<std::string> names;
    for (const TEntryData& entry : entries)
        names.push_back(entry.Name);
    creator.PrepareHeader(names);
    std::string source = (std::filesystem::path(dir) / "source.bin").string();
    for (const TEntryData& entry : entries) {
        WriteFile(source, entry.Data);
        std::unique_ptr<TFile> file = TDiskFile::Create(source);
        creator.AddFile(*file);
    }
    creator.Finish();
}

std::string ReadAll(TFile& file)
{
    std::string data(static_cast<std::size_t>(file.Fsize()), '\0');
    std::int64_t got = file.Fread(data.data(), file.Fsize());
    data.resize(static_cast<std::size_t>(got));
    return data;
}

std::string ReadEntry(TContainerFile& container, const std::string& name)
{
    std::unique_ptr<TFile> file = container.OpenFile(name);
    return ReadAll(*file);
}

std::vector<std::string> EntryNames(const TContainerFile& container)
{
    std::vector<std::string> names;
    for (const TFileEntry& entry : container.Files())
        names.push_back(entry.Name);
    return names;
}

std::vector<std::string> DirNames(const TContainerFile& container)
{
    return std::vector<std::string>(container.Dirs().begin(), container.Dirs().end());
}

std::int64_t TClaimedSizeFile::Fread(void*, std::int64_t)
{
    throw EQuiverError("claimed.bin holds no data");
}

}  // namespace quiver::test
