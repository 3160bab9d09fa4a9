/*
 * Reads and writes the small container layout used by the tests. Reading checks the signature,
 * then walks the variable-length entries in sequence and registers each one. Writing has a fixed
 * order: PrepareEntries reserves a zeroed directory, AddFile appends data and records where it
 * landed, and Complete goes back to fill the directory in. FNames and FPlaces are parallel lists,
 * so files must be added in the order of the prepared names.
 */
#include "core/TestContainer.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "support/TestSupport.h"

namespace quiver::test {

void TTestDirectory::ReadDirectory(TFile& file)
{
    // Counted before the checks below, so a refresh that fails on a bad signature counts too.
    ++RefreshCount;
    unsigned char header[8];
    ReadExact(file, header, 8, "the header");
    std::string signature(reinterpret_cast<char*>(header), 4);
    if (signature != "TEST" && signature != "TSTD")
        throw EQuiverError(Path() + " is not a TEST file");
    bool withDirs = signature == "TSTD";
    ReadTestEntries(file, GetLE32(header + 4), withDirs);
    FHasDirs = withDirs;
}

void TTestLayoutDirectory::ReadTestEntries(TFile& file, std::int32_t count, bool withDirs)
{
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char field[4];
        ReadExact(file, field, 4, "a name length");
        std::string name(static_cast<std::size_t>(GetLE32(field)), '\0');
        ReadExact(file, name.data(), static_cast<std::int64_t>(name.size()), "a name");
        unsigned char place[8];
        ReadExact(file, place, 8, "a record");
        if (withDirs)
            AddParentDirs(name);
        // The record stores offset then size, while AddEntry takes the size first.
        AddEntry(name, GetLE32(place + 4), GetLE32(place));
    }
}

std::unique_ptr<TContainerCreator> TTestDirectory::GetContainerCreator(TFile& output)
{
    if (!Writable)
        return TContainerFile::GetContainerCreator(output);
    // Faults is copied here, so changing it later does not affect a creator already handed out.
    return std::make_unique<TTestCreator>(output, HasDirs(), Faults);
}

TTestCreator::TTestCreator(TFile& output, bool withDirs, TCreatorFaults faults)
    : TContainerCreator(output), FWithDirs(withDirs), FFaults(faults)
{
}

std::string TTestCreator::ValidateName(const std::string& name)
{
    if (!FWithDirs)
        return FileNamePart(name);
    std::string stored = name;
    for (char& c : stored)
        if (c == '/')
            c = '\\';
    return stored;
}

void TTestCreator::PrepareEntries(const TEntryNames& names)
{
    std::int64_t directorySize = 8;
    for (std::size_t i = 0; i < names.Count(); ++i) {
        FNames.push_back(ValidateName(std::string(names[i])));
        // 12 is three 32-bit fields: name length, offset and size. The validated name is measured
        // because Complete writes that one; a mismatch would leave a gap or overwrite the first
        // file's data.
        directorySize += 12 + static_cast<std::int64_t>(FNames.back().size());
    }
    // Room for the directory, written once the data's places are known.
    std::string zeros(static_cast<std::size_t>(directorySize), '\0');
    cf->Fwrite(zeros.data(), directorySize);
}

void TTestCreator::AddFile(TFile& source)
{
    // FPlaces holds one item per finished file, so its size is this call's index: 1 lets one file
    // through and fails the second, and -1 never matches.
    if (static_cast<int>(FPlaces.size()) == FFaults.FailAtFile)
        throw EInOutError(ioDiskFull, cf->GetFullName());
    std::int64_t offset = cf->Fpos();
    std::int64_t size = source.Fsize() - source.Fpos();
    CopyFileData(source, *cf, size);
    FPlaces.emplace_back(offset, size);
}

void TTestCreator::Complete()
{
    if (FPlaces.size() != FNames.size())
        throw EQuiverError("the writer got " + std::to_string(FPlaces.size()) + " of " + std::to_string(FNames.size()) +
                           " entries");
    // By now the file data is written but the directory is still zeros, so this fault leaves an
    // incomplete output.
    if (FFaults.FailOnComplete)
        throw EInOutError(ioDiskFull, cf->GetFullName());
    TByteBuilder bytes;
    bytes.Str(FWithDirs ? "TSTD" : "TEST").LE32(static_cast<std::int32_t>(FNames.size()));
    for (std::size_t i = 0; i < FNames.size(); ++i) {
        bytes.LE32(static_cast<std::int32_t>(FNames[i].size())).Str(FNames[i]);
        bytes.LE32(static_cast<std::int32_t>(FPlaces[i].first)).LE32(static_cast<std::int32_t>(FPlaces[i].second));
    }
    cf->Fseek(0);
    cf->Fwrite(bytes.Data().data(), static_cast<std::int64_t>(bytes.Size()));
}

// Entries "A" with 3 bytes and "BC" with 1 need a directory of 8 + 13 + 14 = 35 bytes, so their
// data starts at 35 and 38 and the result is 39 bytes long. Names are stored as given, without the
// changes ValidateName makes.
std::string BuildTestContainer(const std::vector<TTestEntry>& entries, bool withDirs)
{
    std::size_t directorySize = 8;
    for (const TTestEntry& entry : entries)
        directorySize += 12 + std::string(entry.Name).size();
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

std::unique_ptr<TContainerFile> OpenTestContainer(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TTestDirectory>(path, std::move(source));
}

std::vector<TTestEntry> ReadTestContainer(const std::string& path)
{
    std::unique_ptr<TContainerFile> container = OpenTestContainer(path);
    std::vector<TTestEntry> entries;
    for (const TFileEntry& entry : container->Files()) {
        std::unique_ptr<TFile> file = container->OpenFilebyFI(entry.Info);
        std::string data(static_cast<std::size_t>(file->Fsize()), '\0');
        ReadExact(*file, data.data(), file->Fsize(), "an entry");
        entries.push_back({std::string(entry.Name), std::move(data)});
    }
    return entries;
}

}  // namespace quiver::test
