// LFD, one of the "DF containers": a chain of blocks, each a 16-byte header and its
// data. All integers are 32-bit little-endian, signed.
//
// Block header: (size=16)
//    0  char[4]  resource type; a zero byte ends a shorter type
//    4  char[8]  resource name; a zero byte ends a shorter name
//   12  int32    size of the block's data, header not counted
// File, as written here for N resources:
//    0            map block header: "RMAP", "resource" (no zero byte), 16 * N
//   16            map data: a copy of each resource's block header, in order
//   16 + 16 * N   the N resource blocks, each a block header and its data
// Readers walk the blocks and skip the map wherever it stands. A map at the start lists
// the blocks that follow: a count they do not match, like bytes too few for a header at
// the end, is damage, as a file cut at a block boundary leaves it.

#include "formats/Lfd.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"

#include <cstring>
#include <limits>

namespace quiver {

namespace {

constexpr std::int64_t BlockHeaderSize = 16;
constexpr std::size_t TypeLength = 4;
constexpr std::size_t NameLength = 8;

// The resource map's own name and type, as MakeLFDName would store a file of that name.
constexpr std::string_view MapName = "resource.RMAP";

struct TResource {
    std::string Name;  // at most 8 characters
    std::string Type;  // 4 characters
};

TResource ResourceFor(const std::string& name)
{
    const std::string extension = PathExt(name);
    std::string base = LowerCaseAscii(name.substr(0, name.size() - extension.size()));
    if (base.size() > NameLength)
        base.resize(NameLength);
    // ExtToType gives a dot and at least four characters; a block holds the first four.
    return {base, ExtToType(extension).substr(1, TypeLength)};
}

// Where the name of a resource listed as stored ends and its type begins: at the last dot
// that leaves at most 8 bytes of name and 4 of type. A name from MakeLFDName always has
// one, and so has a name the reader made of a block header; npos for any other.
std::size_t TypeDot(std::string_view stored)
{
    for (std::size_t dot = stored.rfind('.'); dot != std::string_view::npos; dot = stored.rfind('.', dot - 1)) {
        if (stored.size() - dot - 1 > TypeLength)
            return std::string_view::npos;
        if (dot <= NameLength)
            return dot;
        if (dot == 0)
            break;
    }
    return std::string_view::npos;
}

// The block header of a resource listed as stored: name, dot, type.
void PutBlockHeader(unsigned char* header, std::string_view stored, std::int64_t size)
{
    std::size_t dot = TypeDot(stored);
    std::string_view type = stored.substr(dot + 1);
    std::string_view name = stored.substr(0, dot);
    std::memset(header, 0, BlockHeaderSize);
    std::memcpy(header, type.data(), type.size());
    std::memcpy(header + TypeLength, name.data(), name.size());
    PutLE32(header + 12, static_cast<std::int32_t>(size));
}

// "1 resource", "3 resources".
std::string Plural(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string ExtToType(const std::string& extension)
{
    static const struct {
        const char* Extension;
        const char* Type;
    } types[] = {
        {".TXT", ".TEXT"}, {".DLT", ".DELT"}, {".ANM", ".ANIM"}, {".FON", ".FONT"},
        {".PLT", ".PLTT"}, {".GMD", ".GMID"}, {".VOC", ".VOIC"}, {".FLM", ".FILM"},
    };
    std::string upper = UpperCaseAscii(extension);
    if (upper.empty() || upper == ".")
        return ".DATA";
    for (const auto& entry : types)
        if (upper == entry.Extension)
            return entry.Type;
    if (upper.size() < 5)
        upper.resize(5, 'X');
    return upper;
}

std::string MakeLFDName(const std::string& name)
{
    TResource resource = ResourceFor(name);
    return resource.Name + "." + resource.Type;
}

std::unique_ptr<TContainerCreator> TFLDDirectory::GetContainerCreator(TFile& output)
{
    return std::make_unique<TLFDCreator>(output);
}

void TFLDDirectory::ReadDirectory(TFile& file)
{
    const std::int64_t fileSize = file.Fsize();
    if (fileSize == 0) {
        NoteDamage("the file is empty");
        return;
    }
    TForwardReader blocks(file, fileSize);
    std::string name;  // one buffer for every entry's name
    // The resource map at the start lists the blocks that follow; a file that does not
    // start with one has no count to keep to (-1).
    std::int64_t listed = -1;
    std::int64_t found = 0;
    // Every pass advances by at least a header and never past the end, so the walk ends.
    // Damage ends it too: the blocks before are still listed; what follows cannot be found.
    std::int64_t position = 0;
    while (position < fileSize) {
        if (fileSize - position < BlockHeaderSize) {
            NoteDamage("the file ends inside the block header at offset " + std::to_string(position) + " (" +
                       std::to_string(fileSize - position) + " of " + std::to_string(BlockHeaderSize) + " bytes)");
            return;
        }
        const unsigned char* header = blocks.At(position, BlockHeaderSize, "a block header");
        const std::int64_t dataStart = position + BlockHeaderSize;
        const std::int64_t size = GetLE32(header + 12);
        if (size < 0) {
            NoteDamage("the block at offset " + std::to_string(position) + " has the negative size " +
                       std::to_string(size));
            return;
        }
        if (size > fileSize - dataStart) {
            NoteDamage("the block at offset " + std::to_string(position) + " (" + std::to_string(size) +
                       " bytes of data) runs past the end of the " + std::to_string(fileSize) + "-byte file");
            return;
        }
        std::string_view type = NameField(header, TypeLength);
        std::string_view resource = NameField(header + TypeLength, NameLength);
        if (SameText(resource, "Resource") && SameText(type, "RMAP")) {
            if (position == 0)
                listed = size;
        } else {
            name.assign(resource);
            name += '.';
            name += type;
            AddEntry(name, size, dataStart);
            ++found;
        }
        position = dataStart + size;
    }
    if (listed < 0)
        return;
    if (listed % BlockHeaderSize != 0)
        NoteDamage("its resource map of " + std::to_string(listed) + " bytes is no whole number of " +
                   std::to_string(BlockHeaderSize) + "-byte block headers");
    else if (listed / BlockHeaderSize != found)
        NoteDamage("its resource map lists " + Plural(listed / BlockHeaderSize, "resource", "resources") + ", but " +
                   Plural(found, "block follows", "blocks follow"));
}

TLFDCreator::TLFDCreator(TFile& output) : TDirectoryCreator(output, "LFD", TWriterWording::List, BlockHeaderSize) {}

void TLFDCreator::PrepareEntries(const TEntryNames& names)
{
    const auto count = static_cast<std::int64_t>(names.Count());
    // The map and the blocks' own headers: two headers per resource.
    if (count > (MaxContainerBytes - BlockHeaderSize) / (2 * BlockHeaderSize))
        throw EQuiverError(ImagePath() + ": " + std::to_string(count) +
                           " resources are more than an LFD file can hold");
    StartEntries(
        names,
        [this](std::string& name) {
            std::string stored = ValidateName(PathName(name));
            // A block with the map's own name and type is skipped by every reader.
            if (stored == MapName)
                throw EQuiverError(ImagePath() + ": " + name +
                                   " would be stored as resource.RMAP, the name of the LFD's resource map, "
                                   "and could never be read back; rename it first");
            name = std::move(stored);
        },
        std::numeric_limits<std::size_t>::max(), BlockHeaderSize + BlockHeaderSize * count, 0,
        std::numeric_limits<std::size_t>::max(),
        [this](std::string& name) {
            // A kept resource goes back into the header fields it was read from.
            if (TypeDot(name) == std::string::npos)
                throw EQuiverError(ImagePath() + ": " + PrintableName(name) +
                                   " is not the name and type of an LFD resource");
        });
}

std::string TLFDCreator::ValidateName(const std::string& name)
{
    return MakeLFDName(name);
}

void TLFDCreator::WriteEntryHeader(std::size_t i)
{
    unsigned char header[BlockHeaderSize];
    std::string buffer;
    PutBlockHeader(header, EntryName(i, buffer), pes[i].Size);
    cf->Fwrite(header, BlockHeaderSize);
}

void TLFDCreator::WriteDirectory()
{
    unsigned char map[BlockHeaderSize];
    std::memcpy(map, "RMAPresource", 12);
    PutLE32(map + 12, static_cast<std::int32_t>(BlockHeaderSize * static_cast<std::int64_t>(pes.size())));
    cf->Fseek(0);
    cf->Fwrite(map, BlockHeaderSize);
    TRecordWriter headers(*cf, BlockHeaderSize);
    std::string buffer;
    for (std::size_t i = 0; i < pes.size(); ++i)
        PutBlockHeader(headers.Add(), EntryName(i, buffer), pes[i].Size);
    headers.Flush();
}

std::unique_ptr<TContainerFile> OpenLFD(const std::string& path, TStreamFactory source)
{
    return TContainerFile::Create<TFLDDirectory>(path, std::move(source));
}

std::unique_ptr<TContainerCreator> CreateLFD(TFile& output)
{
    return std::make_unique<TLFDCreator>(output);
}

}  // namespace quiver
