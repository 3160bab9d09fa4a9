// GOB ("DF containers"). Integers are 32-bit little-endian, signed.
//
// Header (size=8):
//   0  char[4]  signature "GOB\n"            47 4F 42 0A
//   4  int32    directory offset D
// Entry data, anywhere between the header and D (this writer: from 8, back to back).
// Directory at D:
//   0  int32    entry count N
//   4  record[N]
// Record (size=21):
//   0  int32    data offset
//   4  int32    data size
//   8  char[13] name, zero-terminated unless it fills all 13 bytes
//
// The empty GOB is 12 bytes: "GOB\n", D = 8, N = 0.

#include "formats/Gob.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Paths.h"

#include <cstring>

namespace quiver {

namespace {

constexpr char Signature[4] = {'G', 'O', 'B', '\n'};
constexpr std::int64_t HeaderSize = 8;
constexpr std::int64_t RecordSize = 21;
constexpr std::size_t NameLength = 13;
constexpr std::size_t NameAt = 8;
constexpr TRecordLayout Layout = {RecordSize, 0, 4, NameAt, NameLength};

}  // namespace

std::string MakeGOBName(const std::string& name)
{
    std::string_view ext = EntryExtension(name);
    std::string_view base = std::string_view(name).substr(0, name.size() - ext.size());
    return std::string(base.substr(0, 8)) + std::string(ext.substr(0, 4));
}

void TGOBDirectory::ReadDirectory(TFile& file)
{
    ReadHeader(file, Path(), Header.data(), HeaderSize, {Signature}, "GOB");

    std::int64_t fileSize = file.Fsize();
    std::int64_t directory = GetLE32(Header.data() + 4);
    CheckWithinFile(Path(), "its directory", directory, 4, fileSize);
    file.Fseek(directory);
    unsigned char field[4];
    ReadExact(file, field, 4, "the entry count");
    std::int32_t count = GetLE32(field);
    if (count < 0)
        NoteDamage(NegativeCountDamage("entry count", count));
    if (count <= 0)
        return;
    CheckDirectory(Path(), count, directory + 4, RecordSize, fileSize);

    ReserveEntries(static_cast<std::size_t>(count));
    TRecordReader records(file, count, RecordSize);
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char* record = records.Next();
        AddEntry(NameField(record + NameAt, NameLength), GetLE32(record + 4), GetLE32(record));
    }
}

bool TGOBDirectory::RenameFiles(const std::vector<TRenameItem>& list)
{
    TInPlaceRename kind;
    kind.KindName = "GOB";
    kind.Layout = Layout;
    kind.HeaderSize = HeaderSize;
    kind.ListedName = [](const std::string& typed) { return MakeGOBName(typed); };
    kind.StoredName = [](const std::string& listed) { return listed; };
    kind.NameOfField = [](const std::string& field) { return field; };
    // The directory may have moved since it was read: take D from the file each time.
    kind.RecordPosition = [this](TFile& file, std::size_t position) -> std::int64_t {
        file.Fseek(0);
        if (file.Fread(Header.data(), HeaderSize) != HeaderSize)
            return -1;
        return GetLE32(Header.data() + 4) + 4 + RecordSize * static_cast<std::int64_t>(position);
    };
    return RenameEntriesInPlace(*this, list, kind);
}

std::unique_ptr<TContainerCreator> TGOBDirectory::GetContainerCreator(TFile& output)
{
    return std::make_unique<TGOBCreator>(output);
}

TGOBCreator::TGOBCreator(TFile& output) : TDirectoryCreator(output, "GOB", TWriterWording::Directory) {}

void TGOBCreator::PrepareEntries(const TEntryNames& names)
{
    std::int64_t directoryBytes = 4 + RecordSize * static_cast<std::int64_t>(names.Count());
    // MakeGOBName keeps new names to 12 characters, so their name fields end with a zero.
    StartEntries(
        names, [this](std::string& name) { name = ValidateName(PathName(name)); }, NameLength - 1, HeaderSize,
        directoryBytes, NameLength);
}

std::string TGOBCreator::ValidateName(const std::string& name)
{
    return MakeGOBName(name);
}

void TGOBCreator::WriteDirectory()
{
    std::int64_t directory = cf->Fpos();
    unsigned char header[HeaderSize];
    std::memcpy(header, Signature, 4);
    PutLE32(header + 4, static_cast<std::int32_t>(directory));
    cf->Fseek(0);
    cf->Fwrite(header, HeaderSize);

    cf->Fseek(directory);
    unsigned char count[4];
    PutLE32(count, static_cast<std::int32_t>(pes.size()));
    cf->Fwrite(count, 4);
    WriteRecords(Layout);
}

std::unique_ptr<TContainerFile> OpenGOB(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TGOBDirectory>(path, std::move(source));
}

std::unique_ptr<TContainerCreator> CreateGOB(TFile& output)
{
    return std::make_unique<TGOBCreator>(output);
}

}  // namespace quiver
