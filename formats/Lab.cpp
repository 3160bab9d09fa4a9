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
#include "containers/Paths.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quiver {

namespace {

constexpr std::int64_t HeaderSize = 16;
constexpr std::int64_t RecordSize = 16;
constexpr std::size_t NamesPerWrite = 65536;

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
        {".PCX", "MTXT"}, {".ITM", "METI"}, {".ATX", "FXTA"}, {".NWX", "FXAW"}, {".WAV", "DVAW"}, {".PHY", "SYHP"},
        {".RCS", "BPCR"}, {".MSC", "BCSM"}, {".LAF", "TNFN"}, {".LVT", "FTVL"}, {".OBT", "FTBO"}, {".INF", "FFNI"},
    };
    std::string extension = UpperCaseAscii(PathExt(name));
    for (const auto& entry : tags)
        if (extension == entry.Extension)
            return TagOf(entry.Tag);
    return 0;
}

std::unique_ptr<TContainerCreator> TLABDirectory::GetContainerCreator(TFile& output)
{
    return std::make_unique<TLABCreator>(output);
}

void TLABDirectory::ReadDirectory(TFile& file)
{
    const std::int64_t fileSize = file.Fsize();
    unsigned char header[HeaderSize] = {};
    ReadHeader(file, Path(), header, HeaderSize, {"LABN"}, "LAB");

    const std::int64_t count = GetLE32(header + 8);
    const std::int64_t namesSize = GetLE32(header + 12);
    if (count < 0)
        NoteDamage(NegativeCountDamage("entry count", count));
    if (count <= 0)
        return;
    CheckDirectory(Path(), count, HeaderSize, RecordSize, fileSize);
    const std::int64_t namesStart = HeaderSize + RecordSize * count;
    CheckWithinFile(Path(), "its names table", namesStart, namesSize, fileSize);

    // Bounded by the file's size above, so the table is never larger than the file.
    std::vector<char> names(static_cast<std::size_t>(namesSize));
    file.Fseek(namesStart);
    ReadExact(file, names.data(), namesSize, "the names table");

    file.Fseek(HeaderSize);
    ReserveEntries(static_cast<std::size_t>(count));
    TRecordReader records(file, count, RecordSize);
    for (std::int64_t i = 0; i < count; ++i) {
        const unsigned char* record = records.Next();
        const std::int64_t nameOffset = GetLE32(record);
        if (nameOffset < 0 || nameOffset >= namesSize)
            FailDamaged(Path(), "record " + std::to_string(i) + " places its name at offset " +
                                    std::to_string(nameOffset) + ", outside the " + std::to_string(namesSize) +
                                    "-byte names table");
        const char* start = names.data() + nameOffset;
        const char* end = names.data() + namesSize;
        const char* zero = std::find(start, end, '\0');
        if (zero == end)
            FailDamaged(Path(), "the name at offset " + std::to_string(nameOffset) +
                                    " of the names table runs to the table's end without a zero byte");
        AddEntry<TLABFileInfo>(std::string_view(start, static_cast<std::size_t>(zero - start)), GetLE32(record + 8),
                               GetLE32(record + 4), static_cast<std::uint32_t>(GetLE32(record + 12)));
    }
}

TLABCreator::TLABCreator(TFile& output) : TDirectoryCreator(output, "LAB", TWriterWording::List) {}

void TLABCreator::PrepareEntries(const TEntryNames& names)
{
    const auto count = static_cast<std::int64_t>(names.Count());
    if (count > (MaxContainerBytes - HeaderSize) / RecordSize)
        FailDirectoryTooLarge(names.Count());
    const std::int64_t namesStart = HeaderSize + RecordSize * count;
    // Names are stored as PathName gives them, not through ValidateName.
    StartEntries(
        names, [](std::string& name) { name = PathName(name); }, std::numeric_limits<std::size_t>::max(), namesStart,
        0);

    // The names table goes between the directory and the data, which follow it at once.
    std::int64_t namesSize = 0;
    std::string pending;
    std::string buffer;
    for (std::size_t i = 0; i < pes.size(); ++i) {
        const std::string_view name = EntryName(i, buffer);
        const std::int64_t stored = static_cast<std::int64_t>(name.size()) + 1;
        if (stored > MaxContainerBytes - namesStart - namesSize)
            FailTooLarge("the names table");
        pending += name;
        pending += '\0';
        namesSize += stored;
        if (pending.size() >= NamesPerWrite) {
            cf->Fwrite(pending.data(), static_cast<std::int64_t>(pending.size()));
            pending.clear();
        }
    }
    cf->Fwrite(pending.data(), static_cast<std::int64_t>(pending.size()));
    FNamesSize = namesSize;
}

std::string TLABCreator::ValidateName(const std::string& name)
{
    return name;
}

void TLABCreator::WriteDirectory()
{
    unsigned char header[HeaderSize];
    std::memcpy(header, "LABN", 4);
    PutLE32(header + 4, 0x10000);
    PutLE32(header + 8, static_cast<std::int32_t>(pes.size()));
    PutLE32(header + 12, static_cast<std::int32_t>(FNamesSize));
    cf->Fseek(0);
    cf->Fwrite(header, HeaderSize);

    TRecordWriter records(*cf, RecordSize);
    std::int64_t nameOffset = 0;
    std::string buffer;
    for (std::size_t i = 0; i < pes.size(); ++i) {
        const std::string_view name = EntryName(i, buffer);
        unsigned char* record = records.Add();
        PutLE32(record, static_cast<std::int32_t>(nameOffset));
        PutLE32(record + 4, pes[i].Offset);
        PutLE32(record + 8, pes[i].Size);
        PutLE32(record + 12, static_cast<std::int32_t>(LABTypeOf(std::string(name))));
        nameOffset += static_cast<std::int64_t>(name.size()) + 1;
    }
    records.Flush();
}

std::unique_ptr<TContainerFile> OpenLAB(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TLABDirectory>(path, std::move(source));
}

std::unique_ptr<TContainerCreator> CreateLAB(TFile& output)
{
    return std::make_unique<TLABCreator>(output);
}

}  // namespace quiver
