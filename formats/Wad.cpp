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
#include "containers/Opener.h"

#include <algorithm>
#include <cstring>

namespace quiver {

namespace {

constexpr std::int64_t HeaderSize = 12;
constexpr std::int64_t RecordSize = 16;
constexpr std::int64_t RecordsPerRead = 4096;

[[noreturn]] void Damaged(const std::string& path, const std::string& what)
{
    throw EQuiverError(path + " is damaged: " + what);
}

}  // namespace

void TWADDirectory::Refresh()
{
    ClearLists();
    std::unique_ptr<TFile> file = OpenFileByPath(Path());
    const std::int64_t fileSize = file->Fsize();

    FHeader.fill(0);
    std::int64_t got = file->Fread(FHeader.data(), HeaderSize);
    if (got < 4 || (std::memcmp(FHeader.data(), "IWAD", 4) != 0 && std::memcmp(FHeader.data(), "PWAD", 4) != 0))
        throw EQuiverError(Path() + " is not a WAD file");
    if (got < HeaderSize)
        Damaged(Path(), "the file ends inside the 12-byte header, after " + std::to_string(got) + " bytes");

    const std::int64_t count = GetLE32(FHeader.data() + 4);
    const std::int64_t directory = GetLE32(FHeader.data() + 8);
    if (count <= 0)
        return;
    if (directory < 0 || directory > fileSize)
        Damaged(Path(), "its directory offset " + std::to_string(directory) + " lies outside the " +
                            std::to_string(fileSize) + "-byte file");
    if (count > (fileSize - directory) / RecordSize)
        Damaged(Path(), "its directory of " + std::to_string(count) + " records at offset " +
                            std::to_string(directory) + " runs past the end of the " + std::to_string(fileSize) +
                            "-byte file");

    file->Fseek(directory);
    ReserveEntries(static_cast<std::size_t>(count));
    std::vector<unsigned char> records;
    for (std::int64_t first = 0; first < count; first += RecordsPerRead) {
        const std::int64_t batch = std::min(RecordsPerRead, count - first);
        records.resize(static_cast<std::size_t>(batch * RecordSize));
        ReadExact(*file, records.data(), batch * RecordSize, "the directory");
        for (std::int64_t i = 0; i < batch; ++i) {
            const unsigned char* record = records.data() + i * RecordSize;
            const char* name = reinterpret_cast<const char*>(record + 8);
            AddEntry(std::string_view(name, static_cast<std::size_t>(std::find(name, name + 8, '\0') - name)),
                     GetLE32(record + 4), GetLE32(record));
        }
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

std::unique_ptr<TContainerFile> NewWADDirectory(const std::string& path)
{
    return TContainerFile::Create<TWADDirectory>(path);
}

}  // namespace quiver
