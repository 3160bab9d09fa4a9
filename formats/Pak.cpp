// PAK ("Quake containers"). Integers are 32-bit little-endian, signed.
//
// Header (size=12):
//   0  char[4]  signature "PACK"             50 41 43 4B
//   4  int32    directory offset D
//   8  int32    directory length L = 64 * N; a partial last record is ignored
// Entry data, anywhere between the header and D (this writer: from 12, back to back).
// Directory at D: record[N]
// Record (size=64):
//   0  char[56] name with "/" between directories, zero-terminated unless it fills
//               all 56 bytes
//  56  int32    data offset
//  60  int32    data size
//
// The empty PAK is 12 bytes: "PACK", D = 12, L = 0.

#include "formats/Pak.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"

#include <algorithm>
#include <cstring>

namespace quiver {

namespace {

constexpr char Signature[4] = {'P', 'A', 'C', 'K'};
constexpr std::int64_t HeaderSize = 12;
constexpr std::int64_t RecordSize = 64;
constexpr std::size_t NameLength = 56;
constexpr std::size_t OffsetAt = 56;
constexpr std::size_t SizeAt = 60;
constexpr TRecordLayout Layout = {RecordSize, OffsetAt, SizeAt, 0, NameLength};

std::string WithSeparator(std::string name, char from, char to)
{
    std::replace(name.begin(), name.end(), from, to);
    return name;
}

// Quake looks entries up by lower-case "/" paths.
void StoredPAKName(std::string& name)
{
    for (char& c : name) {
        if (c == '\\')
            c = '/';
        else
            c = FoldCase(c);
    }
}

constexpr TSubdirRule PAKSubdirs[] = {
    {".WAV", "sound\\misc\\"}, {".BSP", "maps\\"}, {".MDL", "progs\\"},    {".LMP", "gfx\\"},
    {".PCX", "env\\"},         {".TGA", "env\\"},  {".WAL", "textures\\"}, {".DM2", "demos\\"},
};

}  // namespace

std::string PAKSubdirFor(const std::string& fileName)
{
    return SubdirFor(PAKSubdirs, fileName);
}

void TPAKDirectory::ReadDirectory(TFile& file)
{
    ReadHeader(file, Path(), Header.data(), HeaderSize, {Signature}, "PAK");

    std::int32_t directory = GetLE32(Header.data() + 4);
    std::int32_t length = GetLE32(Header.data() + 8);
    if (length < 0)
        NoteDamage(NegativeCountDamage("directory length", length));
    std::int32_t count = length / static_cast<std::int32_t>(RecordSize);
    if (count <= 0)
        return;
    CheckDirectory(Path(), count, directory, RecordSize, file.Fsize());
    file.Fseek(directory);
    ReserveEntries(static_cast<std::size_t>(count));

    TRecordReader records(file, count, RecordSize);
    char listed[NameLength];  // one buffer for every entry's listed name
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char* record = records.Next();
        std::string_view field = NameField(record, NameLength);
        std::replace_copy(field.begin(), field.end(), listed, '/', '\\');
        std::string_view name(listed, field.size());
        AddParentDirs(name);
        AddEntry(name, GetLE32(record + SizeAt), GetLE32(record + OffsetAt));
    }
}

bool TPAKDirectory::RenameFiles(const std::vector<TRenameItem>& list)
{
    TInPlaceRename kind;
    kind.KindName = "PAK";
    kind.Layout = Layout;
    kind.HeaderSize = HeaderSize;
    // The typed case is kept; either separator means a directory.
    kind.ListedName = [](const std::string& typed) { return WithSeparator(typed, '/', '\\'); };
    // Quake looks entries up by "/" paths: a "\" on disk would hide the entry from the game.
    kind.StoredName = [](const std::string& listed) { return WithSeparator(listed, '\\', '/'); };
    kind.NameOfField = [](const std::string& field) { return WithSeparator(field, '/', '\\'); };
    // The directory may have moved since it was read: take D from the file each time.
    kind.RecordPosition = [this](TFile& file, std::size_t position) -> std::int64_t {
        file.Fseek(0);
        if (file.Fread(Header.data(), HeaderSize) != HeaderSize)
            return -1;
        return GetLE32(Header.data() + 4) + RecordSize * static_cast<std::int64_t>(position);
    };
    return RenameEntriesInPlace(*this, list, kind);
}

std::unique_ptr<TContainerCreator> TPAKDirectory::GetContainerCreator(TFile& output)
{
    return std::make_unique<TPAKCreator>(output);
}

TPAKCreator::TPAKCreator(TFile& output) : TDirectoryCreator(output, "PAK", TWriterWording::Directory) {}

void TPAKCreator::PrepareEntries(const TEntryNames& names)
{
    std::int64_t directoryBytes = RecordSize * static_cast<std::int64_t>(names.Count());
    // A new name leaves room for the zero byte: Quake engines cut a full field short.
    StartEntries(names, StoredPAKName, NameLength - 1, HeaderSize, directoryBytes, NameLength,
                 [](std::string& name) { std::replace(name.begin(), name.end(), '\\', '/'); });
}

std::string TPAKCreator::ValidateName(const std::string& name)
{
    std::string result = name;
    StoredPAKName(result);
    return result;
}

void TPAKCreator::WriteDirectory()
{
    std::int64_t directory = cf->Fpos();
    unsigned char header[HeaderSize];
    std::memcpy(header, Signature, 4);
    PutLE32(header + 4, static_cast<std::int32_t>(directory));
    PutLE32(header + 8, static_cast<std::int32_t>(RecordSize * static_cast<std::int64_t>(pes.size())));
    cf->Fseek(0);
    cf->Fwrite(header, HeaderSize);

    cf->Fseek(directory);
    WriteRecords(Layout);
}

std::unique_ptr<TContainerFile> OpenPAK(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TPAKDirectory>(path, std::move(source));
}

std::unique_ptr<TContainerCreator> CreatePAK(TFile& output)
{
    return std::make_unique<TPAKCreator>(output);
}

}  // namespace quiver
