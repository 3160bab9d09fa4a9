// WAD, the "Doom containers", read only. All integers are 32-bit little-endian, signed.
//
// Header: (size=12)
//    0  char[4]  "IWAD" or "PWAD"
//    4  int32    N, the entry count
//    8  int32    D, the file offset of the directory
// Directory: N records at D (size=16 each)
//    0  int32    data offset, from the start of the file
//    4  int32    data size, possibly 0 (map and section markers)
//    8  char[8]  name; a zero byte ends a shorter name
// The data may lie anywhere; names repeat (every map has its own THINGS), so each
// record is its own entry.

#include "formats/Wad.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "formats/DirectoryRecords.h"

namespace quiver {

namespace {

constexpr std::int64_t HeaderSize = 12;
constexpr std::int64_t RecordSize = 16;
constexpr std::size_t NameLength = 8;

}  // namespace

void TWADDirectory::ReadDirectory(TFile& file)
{
    const std::int64_t fileSize = file.Fsize();
    FHeader.fill(0);
    ReadHeader(file, Path(), FHeader.data(), HeaderSize, {"IWAD", "PWAD"}, "WAD");

    const std::int64_t count = GetLE32(FHeader.data() + 4);
    const std::int64_t directory = GetLE32(FHeader.data() + 8);
    if (count < 0)
        NoteDamage(NegativeCountDamage("entry count", count));
    if (count <= 0)
        return;
    CheckDirectory(Path(), count, directory, RecordSize, fileSize);

    file.Fseek(directory);
    ReserveEntries(static_cast<std::size_t>(count));
    TRecordReader records(file, count, RecordSize);
    for (std::int64_t i = 0; i < count; ++i) {
        const unsigned char* record = records.Next();
        AddEntry(NameField(record + 8, NameLength), GetLE32(record + 4), GetLE32(record));
    }
}

std::unique_ptr<TContainerCreator> TWADDirectory::GetContainerCreator(const std::string&)
{
    ReadOnly();
}

bool TWADDirectory::RenameFiles(const std::vector<TRenameItem>&)
{
    ReadOnly();
}

void TWADDirectory::ReadOnly() const
{
    throw EQuiverError(Path() + " cannot be changed: WAD containers are read only");
}

std::unique_ptr<TContainerFile> NewWADDirectory(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TWADDirectory>(path, std::move(source));
}

}  // namespace quiver
