// WAD, the "Doom containers". All integers are 32-bit little-endian, signed.
//
// Header: (size=12)
//    0  char[4]  "IWAD" or "PWAD"          49 57 41 44 / 50 57 41 44
//    4  int32    N, the entry count
//    8  int32    D, the file offset of the directory
// Lump data, anywhere between the header and D.
// Directory: N records at D (size=16 each)
//    0  int32    data offset, from the start of the file
//    4  int32    data size, possibly 0 (map headers and namespace markers)
//    8  char[8]  name; a zero byte ends a shorter name, padded with zero bytes
// Names repeat (every map has its own THINGS) and their order is meaning (a map header
// is followed by its lumps, F_START .. F_END delimit the flats), so each record is its
// own entry, addressed by its position.
//
// This writer: "PWAD" for a new container, the signature read kept on a rebuild; the
// data from 12, back to back, in directory order, then the directory. A zero-size lump
// gets the current position as its offset, as the engines' own tools write it: the
// offsets then only grow, so a later rebuild still copies the kept lumps as one run,
// and no reader meets an offset that points at the header. Data is not padded to 4
// bytes: the engines copy lumps out byte for byte, the IWADs are not aligned either,
// and padding would make an unchanged lump move between two rebuilds.
//
// The empty WAD is 12 bytes: "PWAD", N = 0, D = 12.

#include "formats/Wad.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace quiver {

namespace {

constexpr std::int64_t HeaderSize = 12;
constexpr std::int64_t RecordSize = 16;
constexpr std::size_t NameLength = 8;
constexpr TRecordLayout Layout = {RecordSize, 0, 4, 8, NameLength};

bool IsLumpNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '[' || c == ']' || c == '-' || c == '_' ||
           c == '\\';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsMapHeader(std::string_view name)
{
    if (name.size() == 4 && name[0] == 'E' && IsDigit(name[1]) && name[2] == 'M' && IsDigit(name[3]))
        return true;
    return name.size() == 5 && name.substr(0, 3) == "MAP" && IsDigit(name[3]) && IsDigit(name[4]);
}

// The lumps of a map after its header, in the order the engines expect them: the
// Doom format's, Hexen's BEHAVIOR and SCRIPTS, and UDMF's, which ends with ENDMAP.
constexpr std::string_view MapLumps[] = {
    "TEXTMAP", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",   "SSECTORS", "NODES",
    "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS",  "ZNODES", "DIALOGUE", "ENDMAP",
};

}  // namespace

std::string WADNameRefusal(std::string_view name)
{
    if (name.empty())
        return "a WAD lump name cannot be empty";
    if (name.size() > NameLength)
        return "it is longer than the 8 characters a WAD lump name can hold";
    for (char c : name)
        if (!IsLumpNameCharacter(c))
            return "a WAD lump name holds only A-Z, 0-9 and [ ] - _ \\, not \"" + PrintableName(std::string(1, c)) +
                   "\"";
    return "";
}

std::string MakeWADName(const std::string& name)
{
    std::string upper = UpperCaseAscii(name);
    if (std::string reason = WADNameRefusal(upper); !reason.empty())
        throw EQuiverError("The name \"" + PrintableName(name) + "\" cannot be a WAD lump name: " + reason);
    return upper;
}

std::string WADLumpNameFor(const std::string& fileName)
{
    std::string_view ext = EntryExtension(fileName);
    return MakeWADName(fileName.substr(0, fileName.size() - ext.size()));
}

std::size_t WADAddedRank(const std::string& lumpName)
{
    if (IsMapHeader(lumpName))
        return 1;
    for (std::size_t i = 0; i < std::size(MapLumps); ++i)
        if (lumpName == MapLumps[i])
            return i + 2;
    return 0;
}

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

std::unique_ptr<TContainerCreator> TWADDirectory::GetContainerCreator(TFile& output)
{
    // An IWAD stays one: engines load it only as the main game data.
    const bool iwad = std::memcmp(FHeader.data(), "IWAD", 4) == 0;
    return std::make_unique<TWADCreator>(output, iwad ? "IWAD" : "PWAD");
}

bool TWADDirectory::RenameFiles(const std::vector<TRenameItem>& list)
{
    TInPlaceRename kind;
    kind.KindName = "WAD";
    kind.Layout = Layout;
    kind.HeaderSize = HeaderSize;
    kind.NameMayFillField = true;
    kind.NamesMayRepeat = true;
    kind.ListedName = [](const std::string& typed) { return UpperCaseAscii(typed); };
    kind.Refusal = [](const std::string& listed) { return WADNameRefusal(listed); };
    kind.StoredName = [](const std::string& listed) { return listed; };
    kind.NameOfField = [](const std::string& field) { return field; };
    // The directory may have moved since it was read: take D from the file each time.
    kind.RecordPosition = [this](TFile& file, std::size_t position) -> std::int64_t {
        file.Fseek(0);
        if (file.Fread(FHeader.data(), HeaderSize) != HeaderSize)
            return -1;
        return GetLE32(FHeader.data() + 8) + RecordSize * static_cast<std::int64_t>(position);
    };
    return RenameEntriesInPlace(*this, list, kind);
}

TWADCreator::TWADCreator(TFile& output, const char* signature)
    : TDirectoryCreator(output, "WAD", TWriterWording::Directory)
{
    std::memcpy(FSignature.data(), signature, 4);
    FNamesMayRepeat = true;
}

void TWADCreator::PrepareEntries(const TEntryNames& names)
{
    std::int64_t directoryBytes = RecordSize * static_cast<std::int64_t>(names.Count());
    // A kept name, lower case or not, is written back as it was read.
    StartEntries(
        names, [this](std::string& name) { name = ValidateName(name); }, NameLength, HeaderSize, directoryBytes,
        NameLength);
}

std::string TWADCreator::ValidateName(const std::string& name)
{
    return WADLumpNameFor(name);
}

void TWADCreator::WriteDirectory()
{
    std::int64_t directory = cf->Fpos();
    unsigned char header[HeaderSize];
    std::memcpy(header, FSignature.data(), 4);
    PutLE32(header + 4, static_cast<std::int32_t>(pes.size()));
    PutLE32(header + 8, static_cast<std::int32_t>(directory));
    cf->Fseek(0);
    cf->Fwrite(header, HeaderSize);

    cf->Fseek(directory);
    WriteRecords(Layout);
}

std::unique_ptr<TContainerFile> OpenWAD(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TWADDirectory>(path, std::move(source));
}

std::unique_ptr<TContainerCreator> CreateWAD(TFile& output)
{
    return std::make_unique<TWADCreator>(output, "PWAD");
}

}  // namespace quiver
