// LAB, the "Outlaws containers": a flat archive whose names have no fixed length.
// All integers are 32-bit little-endian, signed.
//
// Header: (size=16)
//    0  char[4]  "LABN"
//    4  int32    format word, written as 0x10000, never read
//    8  int32    N, the entry count
//   12  int32    S, the size of the names table
// Directory: N records at 16 (size=16 each)
//    0  int32    name offset, counted from the first byte of the names table
//    4  int32    data offset, from the start of the file
//    8  int32    data size
//   12  char[4]  type tag from the extension (LABTypeOf), zero bytes when there is none
// Names table: S bytes at 16 + 16 * N, each name followed by a zero byte
// Data: from 16 + 16 * N + S, in directory order without gaps (as written here)

#include "formats/Lab.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"

#include <algorithm>
#include <cstring>

namespace quiver {

namespace {

constexpr std::int64_t HeaderSize = 16;
constexpr std::int64_t RecordSize = 16;
constexpr std::int64_t RecordsPerRead = 4096;
constexpr std::size_t NamesPerWrite = 65536;

[[noreturn]] void Damaged(const std::string& path, const std::string& what)
{
    throw EQuiverError(path + " is damaged: " + what);
}

[[noreturn]] void TooLarge(const std::string& path, const std::string& what)
{
    throw EQuiverError(path + ": " + what + " would make the LAB file larger than " +
                       std::to_string(MaxContainerBytes) + " bytes, the most its 32-bit fields address");
}

std::uint32_t TagOf(const char* bytes)
{
    return static_cast<std::uint32_t>(GetLE32(reinterpret_cast<const unsigned char*>(bytes)));
}

}  // namespace

std::uint32_t LABTypeOf(const std::string& name)
{
    static const struct {
        const char* Extension;
        const char* Tag;
    } tags[] = {
        {".PCX", "MTXT"}, {".ITM", "METI"}, {".ATX", "FXTA"}, {".NWX", "FXAW"},
        {".WAV", "DVAW"}, {".PHY", "SYHP"}, {".RCS", "BPCR"}, {".MSC", "BCSM"},
        {".LAF", "TNFN"}, {".LVT", "FTVL"}, {".OBT", "FTBO"}, {".INF", "FFNI"},
    };
    std::string extension = UpperCaseAscii(PathExt(name));
    for (const auto& entry : tags)
        if (extension == entry.Extension)
            return TagOf(entry.Tag);
    return 0;
}

std::unique_ptr<TContainerCreator> TLABDirectory::GetContainerCreator(const std::string& path)
{
    return std::make_unique<TLABCreator>(path);
}

void TLABDirectory::Refresh()
{
    ClearLists();
    std::unique_ptr<TFile> file = OpenFileByPath(Path());
    const std::int64_t fileSize = file->Fsize();

    unsigned char header[HeaderSize] = {};
    std::int64_t got = file->Fread(header, HeaderSize);
    if (got < 4 || std::memcmp(header, "LABN", 4) != 0)
        throw EQuiverError(Path() + " is not a LAB file");
    if (got < HeaderSize)
        Damaged(Path(), "the file ends inside the 16-byte header, after " + std::to_string(got) + " bytes");

    const std::int64_t count = GetLE32(header + 8);
    const std::int64_t namesSize = GetLE32(header + 12);
    if (count <= 0)
        return;
    if (count > (fileSize - HeaderSize) / RecordSize)
        Damaged(Path(), "its directory of " + std::to_string(count) + " records does not fit in the " +
                            std::to_string(fileSize) + "-byte file");
    const std::int64_t namesStart = HeaderSize + RecordSize * count;
    if (namesSize < 0 || namesSize > fileSize - namesStart)
        Damaged(Path(), "its names table of " + std::to_string(namesSize) + " bytes at offset " +
                            std::to_string(namesStart) + " does not fit in the " + std::to_string(fileSize) +
                            "-byte file");

    // Bounded by the file's size above, so the table is never larger than the file.
    std::vector<char> names(static_cast<std::size_t>(namesSize));
    file->Fseek(namesStart);
    ReadExact(*file, names.data(), namesSize, "the names table");

    file->Fseek(HeaderSize);
    ReserveEntries(static_cast<std::size_t>(count));
    std::vector<unsigned char> records;
    for (std::int64_t first = 0; first < count; first += RecordsPerRead) {
        const std::int64_t batch = std::min(RecordsPerRead, count - first);
        records.resize(static_cast<std::size_t>(batch * RecordSize));
        ReadExact(*file, records.data(), batch * RecordSize, "the directory");
        for (std::int64_t i = 0; i < batch; ++i) {
            const unsigned char* record = records.data() + i * RecordSize;
            const std::int64_t nameOffset = GetLE32(record);
            if (nameOffset < 0 || nameOffset >= namesSize)
                Damaged(Path(), "record " + std::to_string(first + i) + " places its name at offset " +
                                    std::to_string(nameOffset) + ", outside the " + std::to_string(namesSize) +
                                    "-byte names table");
            const char* start = names.data() + nameOffset;
            const char* end = names.data() + namesSize;
            const char* zero = std::find(start, end, '\0');
            if (zero == end)
                Damaged(Path(), "the name at offset " + std::to_string(nameOffset) +
                                    " of the names table runs to the table's end without a zero byte");
            AddEntry<TLABFileInfo>(std::string_view(start, static_cast<std::size_t>(zero - start)),
                                   GetLE32(record + 8), GetLE32(record + 4),
                                   static_cast<std::uint32_t>(GetLE32(record + 12)));
        }
    }
}

void TLABCreator::PrepareHeader(const std::vector<std::string>& names)
{
    const std::int64_t count = static_cast<std::int64_t>(names.size());
    if (count > (MaxContainerBytes - HeaderSize) / RecordSize)
        TooLarge(cf->GetFullName(), "a directory of " + std::to_string(count) + " records");
    const std::int64_t namesStart = HeaderSize + RecordSize * count;

    pes.assign(static_cast<std::size_t>(count * RecordSize), 0);
    curpe = 0;
    std::int64_t namesSize = 0;
    cf->Fseek(namesStart);
    std::string pending;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = PathName(names[i]);
        const std::int64_t stored = static_cast<std::int64_t>(name.size()) + 1;
        if (stored > MaxContainerBytes - namesStart - namesSize)
            TooLarge(cf->GetFullName(), "the names table");
        unsigned char* record = pes.data() + i * RecordSize;
        PutLE32(record, static_cast<std::int32_t>(namesSize));
        PutLE32(record + 12, static_cast<std::int32_t>(LABTypeOf(name)));
        pending += name;
        pending += '\0';
        namesSize += stored;
        if (pending.size() >= NamesPerWrite) {
            cf->Fwrite(pending.data(), static_cast<std::int64_t>(pending.size()));
            pending.clear();
        }
    }
    cf->Fwrite(pending.data(), static_cast<std::int64_t>(pending.size()));

    std::memcpy(hdr.data(), "LABN", 4);
    PutLE32(hdr.data() + 4, 0x10000);
    PutLE32(hdr.data() + 8, static_cast<std::int32_t>(count));
    PutLE32(hdr.data() + 12, static_cast<std::int32_t>(namesSize));
    FPrepared = true;
}

void TLABCreator::CheckRoomFor(std::size_t count) const
{
    if (!FPrepared || count > pes.size() / RecordSize - curpe)
        throw EQuiverError(cf->GetFullName() + ": more entries were added than PrepareHeader announced");
}

bool TLABCreator::Fits(std::int64_t offset, std::int64_t size)
{
    return size <= MaxContainerBytes - offset;
}

void TLABCreator::FailTooLarge(const std::string& sourceName, std::int64_t size) const
{
    TooLarge(cf->GetFullName(), sourceName + " (" + std::to_string(size) + " bytes)");
}

void TLABCreator::SetRecord(std::size_t index, std::int64_t offset, std::int64_t size)
{
    unsigned char* record = pes.data() + index * RecordSize;
    PutLE32(record + 4, static_cast<std::int32_t>(offset));
    PutLE32(record + 8, static_cast<std::int32_t>(size));
}

void TLABCreator::AddFile(TFile& source)
{
    CheckRoomFor(1);
    const std::int64_t size = source.Fsize() - source.Fpos();
    const std::int64_t offset = cf->Fpos();
    if (!Fits(offset, size))
        FailTooLarge(source.GetFullName(), size);
    SetRecord(curpe, offset, size);
    CopyFileData(source, *cf, size);
    ++curpe;
}

void TLABCreator::AddRun(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries)
{
    const std::int64_t bytes = RunBytes(source, offset, entries);
    if (bytes < 0) {
        TContainerCreator::AddRun(source, offset, entries);
        return;
    }
    CheckRoomFor(entries.size());
    const std::string sourcePath = source.GetFullName();
    std::int64_t at = cf->Fpos();
    for (const TRunEntry& entry : entries) {
        // Named as the entry's own window would be, so the message is AddFile's.
        if (!Fits(at, entry.Size))
            FailTooLarge(sourcePath + ">" + std::string(entry.Name), entry.Size);
        at += entry.Size;
    }
    at = cf->Fpos();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SetRecord(curpe + i, at, entries[i].Size);
        at += entries[i].Size;
    }
    CopyRun(source, offset, bytes, entries);
    curpe += entries.size();
}

std::string TLABCreator::ValidateName(const std::string& name)
{
    return name;
}

void TLABCreator::Complete()
{
    if (!FPrepared)
        throw EQuiverError(cf->GetFullName() + ": the LAB file was never given its entry list");
    const std::size_t count = pes.size() / RecordSize;
    if (curpe != count)
        throw EQuiverError(cf->GetFullName() + ": the LAB file is incomplete: " + std::to_string(curpe) + " of " +
                           std::to_string(count) + " entries were added");
    cf->Fseek(0);
    cf->Fwrite(hdr.data(), HeaderSize);
    cf->Fwrite(pes.data(), static_cast<std::int64_t>(pes.size()));
}

std::unique_ptr<TContainerFile> NewLABDirectory(const std::string& path)
{
    return TContainerFile::Create<TLABDirectory>(path);
}

std::unique_ptr<TContainerCreator> NewLABCreator(const std::string& path)
{
    return std::make_unique<TLABCreator>(path);
}

}  // namespace quiver
