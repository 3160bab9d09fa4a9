// GOB 2.0 ("JK containers", ".gob" and ".goo"). Integers are 32-bit little-endian, signed.
//
// Header (size=16):
//   0  char[4]   signature "GOB "           47 4F 42 20
//   4  int32     format word, written as 20; not read
//   8  int32     directory offset, written as 12; not read (the count is always at 12)
//  12  int32     entry count N
// Directory at 16: record[N]
// Record (size=136):
//   0  int32     data offset
//   4  int32     data size
//   8  char[128] name with "\" between directories, zero-terminated unless it fills
//                all 128 bytes
// Entry data follows the directory (this writer: from 16 + 136 * N, back to back).
//
// The empty GOB 2.0 is 16 bytes: "GOB ", 20, 12, N = 0.

#include "formats/Gob2.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Paths.h"

#include <cstring>

namespace quiver {

namespace {

constexpr char Signature[4] = {'G', 'O', 'B', ' '};
constexpr std::int64_t HeaderSize = 16;
constexpr std::int64_t RecordSize = 136;
constexpr std::size_t NameLength = 128;
constexpr std::size_t NameAt = 8;
constexpr TRecordLayout Layout = {RecordSize, 0, 4, NameAt, NameLength};
constexpr std::int32_t FormatWord = 20;
constexpr std::int32_t DirectoryOffset = 12;

constexpr TSubdirRule JKSubdirs[] = {
    {".JKL", "jkl\\"},       {".COG", "cog\\"},       {".3DO", "3do\\"},       {".MAT", "mat\\"},
    {".DAT", "misc\\"},      {".KEY", "3do\\key\\"},  {".AI", "misc\\ai\\"},   {".AI0", "misc\\ai\\"},
    {".AI2", "misc\\ai\\"},  {".CMP", "misc\\cmp\\"}, {".PAR", "misc\\par\\"}, {".PER", "misc\\per\\"},
    {".PUP", "misc\\pup\\"}, {".SND", "misc\\snd\\"}, {".SPR", "misc\\spr\\"}, {".WAV", "sound\\"},
    {".BM", "ui\\bm\\"},     {".SFT", "ui\\sft\\"},   {".SMK", "video\\"},     {".SAN", "video\\"},
};

}  // namespace

std::string JKSubdirFor(const std::string& fileName)
{
    if (UpperCaseAscii(ExtensionOf(fileName)) == ".UNI") {
        bool strings = SameText(fileName, "cogstrings.uni") || SameText(fileName, "sithstrings.uni");
        return (strings ? "misc\\" : "ui\\") + fileName;
    }
    return SubdirFor(JKSubdirs, fileName);
}

std::string MakeGOB2Name(const std::string& name)
{
    return LowerCaseAscii(name);
}

void TGOB2Directory::ReadDirectory(TFile& file)
{
    ReadHeader(file, Path(), Header.data(), HeaderSize, {Signature}, "GOB 2.0");

    std::int32_t count = GetLE32(Header.data() + 12);
    if (count < 0)
        NoteDamage(NegativeCountDamage("entry count", count));
    if (count <= 0)
        return;
    CheckDirectory(Path(), count, HeaderSize, RecordSize, file.Fsize());

    ReserveEntries(static_cast<std::size_t>(count));
    TRecordReader records(file, count, RecordSize);
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char* record = records.Next();
        std::string_view name = NameField(record + NameAt, NameLength);
        AddParentDirs(name);
        AddEntry(name, GetLE32(record + 4), GetLE32(record));
    }
}

bool TGOB2Directory::RenameFiles(const std::vector<TRenameItem>& list)
{
    TInPlaceRename kind;
    // The game's own tools call these files GOBs too; the clash line is the program's
    // own text, which says GOB for both kinds.
    kind.KindName = "GOB";
    kind.Layout = Layout;
    kind.HeaderSize = HeaderSize;
    kind.ListedName = [](const std::string& typed) { return MakeGOB2Name(typed); };
    kind.StoredName = [](const std::string& listed) { return listed; };
    kind.NameOfField = [](const std::string& field) { return field; };
    kind.RecordPosition = [](TFile&, std::size_t position) {
        return HeaderSize + RecordSize * static_cast<std::int64_t>(position);
    };
    return RenameEntriesInPlace(*this, list, kind);
}

std::unique_ptr<TContainerCreator> TGOB2Directory::GetContainerCreator(TFile& output)
{
    return std::make_unique<TGOB2Creator>(output);
}

TGOB2Creator::TGOB2Creator(TFile& output) : TDirectoryCreator(output, "GOB 2.0", TWriterWording::Directory) {}

void TGOB2Creator::PrepareEntries(const TEntryNames& names)
{
    std::int64_t dataStart = HeaderSize + RecordSize * static_cast<std::int64_t>(names.Count());
    // A new name leaves room for the zero byte that the game's own reader looks for.
    StartEntries(names, LowerCaseAsciiInPlace, NameLength - 1, dataStart, 0, NameLength);
}

std::string TGOB2Creator::ValidateName(const std::string& name)
{
    return MakeGOB2Name(name);
}

void TGOB2Creator::WriteDirectory()
{
    unsigned char header[HeaderSize];
    std::memcpy(header, Signature, 4);
    PutLE32(header + 4, FormatWord);
    PutLE32(header + 8, DirectoryOffset);
    PutLE32(header + 12, static_cast<std::int32_t>(pes.size()));
    cf->Fseek(0);
    cf->Fwrite(header, HeaderSize);
    WriteRecords(Layout);
}

std::unique_ptr<TContainerFile> OpenGOB2(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TGOB2Directory>(path, std::move(source));
}

std::unique_ptr<TContainerCreator> CreateGOB2(TFile& output)
{
    return std::make_unique<TGOB2Creator>(output);
}

}  // namespace quiver
