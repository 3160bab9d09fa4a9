// WAD2 (Quake) and WAD3 (Half-Life). All integers are 32-bit little-endian, signed.
//
// Header: (size=12)
//    0  char[4]  "WAD2" or "WAD3"            57 41 44 32 / 57 41 44 33
//    4  int32    N, the lump count
//    8  int32    D, the file offset of the directory
// Lump data, anywhere between the header and D.
// Directory: N records at D (size=32 each)
//    0  int32    data offset, from the start of the file
//    4  int32    data size in the file
//    8  int32    full size, once decompressed (equal to the data size when stored)
//   12  uint8    type: 0x40 palette (WAD3: decal), 0x42 picture (qpic),
//                0x43 WAD3 texture (miptex with its palette), 0x44 WAD2 texture
//   13  uint8    compression, 0 for none (the only value the games write)
//   14  uint8[2] padding
//   16  char[16] name, ended by a zero byte; the bytes after it are often left over
// Names are looked up ignoring case (Quake lower-cases them, Half-Life's tools upper-
// case them); each record is its own entry, as names may repeat.
//
// This writer: the data from 12, back to back, in directory order, then the directory.
// A kept lump keeps bytes 8 to 31 of its record as read (full size, type, compression,
// padding and the whole name field); a new one gets its type from its file name,
// compression 0 and its name with zero bytes after it.
//
// The empty WAD2 is 12 bytes: "WAD2", N = 0, D = 12.

#include "formats/Wad2.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"

#include <cstring>
#include <unordered_map>

namespace quiver {

namespace {

constexpr std::int64_t HeaderSize = 12;
constexpr std::int64_t RecordSize = 32;
constexpr std::size_t TailAt = 8;
constexpr std::size_t TypeAt = 12;
constexpr std::size_t NameAt = 16;
constexpr std::size_t NameLength = 16;
constexpr TRecordLayout Layout = {RecordSize, 0, 4, NameAt, NameLength};

const char* SignatureOf(bool wad3)
{
    return wad3 ? "WAD3" : "WAD2";
}

const char* KindNameOf(bool wad3)
{
    return wad3 ? "WAD3" : "WAD2";
}

std::string FoldedName(std::string name, bool wad3)
{
    return wad3 ? UpperCaseAscii(std::move(name)) : LowerCaseAscii(std::move(name));
}

std::string LumpNameFor(const std::string& name, bool wad3)
{
    // Either separator ends a directory: a name may come from an entry of a PAK.
    const std::size_t slash = name.find_last_of("\\/");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    base.resize(base.size() - EntryExtension(base).size());
    if (base.empty() || base.size() >= NameLength)
        throw EQuiverError("The name \"" + PrintableName(name) + "\" cannot be a " + KindNameOf(wad3) +
                           " lump name: it must have 1 to 15 characters before its extension");
    return FoldedName(base, wad3);
}

std::string RenameRefusal(const std::string& listed)
{
    if (listed.empty())
        return "a lump name cannot be empty";
    if (listed.size() >= NameLength)
        return "it is longer than the 15 characters a lump name can hold";
    if (listed.find_first_of("\\/") != std::string::npos)
        return "a lump name holds no directories";
    return "";
}

}  // namespace

std::string MakeWAD2Name(const std::string& name)
{
    return LumpNameFor(name, false);
}

std::string MakeWAD3Name(const std::string& name)
{
    return LumpNameFor(name, true);
}

unsigned char QuakeLumpTypeFor(const std::string& fileName, bool wad3)
{
    const std::size_t slash = fileName.find_last_of("\\/");
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::string_view ext = EntryExtension(base);
    if (!wad3 && (SameText(base, "palette.lmp") || SameText(ext, ".pal")))
        return QuakeLumpPalette;
    if (SameText(ext, ".lmp"))
        return QuakeLumpPicture;
    if (SameText(ext, ".mip"))
        return wad3 ? QuakeLumpWad3Miptex : QuakeLumpWad2Miptex;
    return QuakeLumpNone;
}

void TWAD2Directory::ReadDirectory(TFile& file)
{
    const std::int64_t fileSize = file.Fsize();
    unsigned char header[HeaderSize];
    ReadHeader(file, Path(), header, HeaderSize, {SignatureOf(FWad3)}, KindNameOf(FWad3));

    const std::int64_t count = GetLE32(header + 4);
    const std::int64_t directory = GetLE32(header + 8);
    if (count < 0)
        NoteDamage(NegativeCountDamage("lump count", count));
    if (count <= 0)
        return;
    CheckDirectory(Path(), count, directory, RecordSize, fileSize);

    file.Fseek(directory);
    ReserveEntries(static_cast<std::size_t>(count));
    TRecordReader records(file, count, RecordSize);
    for (std::int64_t i = 0; i < count; ++i) {
        const unsigned char* record = records.Next();
        AddEntry<TWAD2FileInfo>(NameField(record + NameAt, NameLength), GetLE32(record + 4), GetLE32(record),
                                record + TailAt);
    }
}

std::unique_ptr<TContainerCreator> TWAD2Directory::GetContainerCreator(TFile& output)
{
    std::vector<TWAD2Creator::TKeptTail> kept;
    kept.reserve(Files().Count());
    for (const TFileEntry& entry : Files())
        kept.push_back({std::string(entry.Name), static_cast<const TWAD2FileInfo*>(entry.Info)->Tail});
    return std::make_unique<TWAD2Creator>(output, FWad3, std::move(kept));
}

bool TWAD2Directory::RenameFiles(const std::vector<TRenameItem>& list)
{
    const bool wad3 = FWad3;
    TInPlaceRename kind;
    kind.KindName = KindNameOf(wad3);
    kind.Layout = Layout;
    kind.HeaderSize = HeaderSize;
    kind.NamesMayRepeat = true;
    kind.ListedName = [wad3](const std::string& typed) { return FoldedName(typed, wad3); };
    kind.Refusal = &RenameRefusal;
    kind.StoredName = [](const std::string& listed) { return listed; };
    kind.NameOfField = [](const std::string& field) { return field; };
    // The directory may have moved since it was read: take D from the file each time.
    kind.RecordPosition = [](TFile& file, std::size_t position) -> std::int64_t {
        unsigned char header[HeaderSize];
        file.Fseek(0);
        if (file.Fread(header, HeaderSize) != HeaderSize)
            return -1;
        return GetLE32(header + 8) + RecordSize * static_cast<std::int64_t>(position);
    };
    return RenameEntriesInPlace(*this, list, kind);
}

TWAD2Creator::TWAD2Creator(TFile& output, bool wad3, std::vector<TKeptTail> kept)
    : TDirectoryCreator(output, KindNameOf(wad3), TWriterWording::Directory), FWad3(wad3), FKept(std::move(kept))
{
    FNamesMayRepeat = true;
}

void TWAD2Creator::PrepareEntries(const TEntryNames& names)
{
    // Kept lumps by stored name, each name's in directory order: a repeated name takes
    // its records in turn.
    std::unordered_map<std::string, std::vector<std::size_t>> keptByName;
    for (std::size_t i = FKept.size(); i-- > 0;)
        keptByName[FKept[i].Name].push_back(i);
    FTails.assign(names.Count(), {});
    FFresh.assign(names.Count(), true);
    auto next = FNewEntries.begin();
    for (std::size_t i = 0; i < names.Count(); ++i) {
        std::array<unsigned char, TWAD2FileInfo::TailSize>& tail = FTails[i];
        const bool isNew = !FNewEntriesMarked || (next != FNewEntries.end() && next->Position == i);
        if (isNew) {
            const std::string from = FNewEntriesMarked ? (next++)->Source : std::string(names[i]);
            tail[TypeAt - TailAt] = QuakeLumpTypeFor(from, FWad3);
            continue;
        }
        auto found = keptByName.find(std::string(names[i]));
        if (found != keptByName.end() && !found->second.empty()) {
            tail = FKept[found->second.back()].Tail;
            found->second.pop_back();
            FFresh[i] = false;
        }
    }
    std::int64_t directoryBytes = RecordSize * static_cast<std::int64_t>(names.Count());
    StartEntries(
        names, [this](std::string& name) { name = ValidateName(name); }, NameLength - 1, HeaderSize, directoryBytes,
        NameLength);
}

std::string TWAD2Creator::ValidateName(const std::string& name)
{
    return LumpNameFor(name, FWad3);
}

void TWAD2Creator::WriteDirectory()
{
    std::int64_t directory = cf->Fpos();
    unsigned char header[HeaderSize];
    std::memcpy(header, SignatureOf(FWad3), 4);
    PutLE32(header + 4, static_cast<std::int32_t>(pes.size()));
    PutLE32(header + 8, static_cast<std::int32_t>(directory));
    cf->Fseek(0);
    cf->Fwrite(header, HeaderSize);

    cf->Fseek(directory);
    TRecordWriter records(*cf, RecordSize);
    std::string buffer;
    for (std::size_t i = 0; i < pes.size(); ++i) {
        const TEntryRecord& entry = pes[i];
        unsigned char* record = records.Add();
        PutLE32(record, static_cast<std::int32_t>(entry.Offset));
        PutLE32(record + 4, static_cast<std::int32_t>(entry.Size));
        std::copy(FTails[i].begin(), FTails[i].end(), record + TailAt);
        // A new lump's full size is its size; its name field is zero bytes but the name.
        if (FFresh[i])
            PutLE32(record + 8, static_cast<std::int32_t>(entry.Size));
        // A kept one's field may hold an older name, renamed in place since it was read.
        PutNameField(record + NameAt, NameLength, EntryName(i, buffer));
    }
    records.Flush();
}

std::unique_ptr<TContainerFile> OpenWAD2(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TWAD2Directory>(path, std::move(source), ckWAD2);
}

std::unique_ptr<TContainerFile> OpenWAD3(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TWAD2Directory>(path, std::move(source), ckWAD3);
}

std::unique_ptr<TContainerCreator> CreateWAD2(TFile& output)
{
    return std::make_unique<TWAD2Creator>(output, false);
}

std::unique_ptr<TContainerCreator> CreateWAD3(TFile& output)
{
    return std::make_unique<TWAD2Creator>(output, true);
}

}  // namespace quiver
