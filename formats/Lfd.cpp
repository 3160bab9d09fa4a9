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
// Readers walk the blocks and skip the map wherever it stands.

#include "formats/Lfd.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"

#include <algorithm>
#include <cstring>

namespace quiver {

namespace {

constexpr std::int64_t BlockHeaderSize = 16;

struct TResource {
    std::string Name;  // at most 8 characters
    std::string Type;  // 4 characters
};

TResource ResourceFor(const std::string& name)
{
    const std::string extension = PathExt(name);
    std::string base = LowerCaseAscii(name.substr(0, name.size() - extension.size()));
    if (base.size() > 8)
        base.resize(8);
    // ExtToType gives a dot and at least four characters; a block holds the first four.
    return {base, ExtToType(extension).substr(1, 4)};
}

std::string FieldText(const unsigned char* field, std::size_t width)
{
    const char* start = reinterpret_cast<const char*>(field);
    return std::string(start, std::find(start, start + width, '\0'));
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

std::unique_ptr<TContainerCreator> TFLDDirectory::GetContainerCreator(const std::string& path)
{
    return std::make_unique<TLFDCreator>(path);
}

void TFLDDirectory::Refresh()
{
    ClearLists();
    std::unique_ptr<TFile> file = OpenFileByPath(Path());
    const std::int64_t fileSize = file->Fsize();
    // Every pass advances by at least a header and never past the end, so the walk ends.
    std::int64_t position = 0;
    while (fileSize - position >= BlockHeaderSize) {
        unsigned char header[BlockHeaderSize];
        file->Fseek(position);
        ReadExact(*file, header, BlockHeaderSize, "a block header");
        const std::int64_t dataStart = position + BlockHeaderSize;
        const std::int64_t size = GetLE32(header + 12);
        if (size < 0 || size > fileSize - dataStart)
            return;
        std::string type = FieldText(header, 4);
        std::string name = FieldText(header + 4, 8);
        if (!(SameText(name, "Resource") && SameText(type, "RMAP")))
            AddEntry(name + "." + type, size, dataStart);
        position = dataStart + size;
    }
}

void TLFDCreator::PrepareHeader(const std::vector<std::string>& names)
{
    const std::int64_t count = static_cast<std::int64_t>(names.size());
    // The map and the blocks' own headers: two headers per resource.
    if (count > (MaxContainerBytes - BlockHeaderSize) / (2 * BlockHeaderSize))
        throw EQuiverError(cf->GetFullName() + ": " + std::to_string(count) +
                           " resources are more than an LFD file can hold");
    pes.assign(static_cast<std::size_t>(count * BlockHeaderSize), 0);
    curpe = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TResource resource = ResourceFor(PathName(names[i]));
        // A block with the map's own name and type is skipped by every reader.
        if (resource.Name == "resource" && resource.Type == "RMAP")
            throw EQuiverError(cf->GetFullName() + ": " + names[i] +
                               " would be stored as resource.RMAP, the name of the LFD's resource map, "
                               "and could never be read back; rename it first");
        unsigned char* header = pes.data() + i * BlockHeaderSize;
        std::memcpy(header, resource.Type.data(), 4);
        std::memcpy(header + 4, resource.Name.data(), resource.Name.size());
    }
    cf->Fseek(BlockHeaderSize + BlockHeaderSize * count);
    FPrepared = true;
}

void TLFDCreator::AddFile(TFile& source)
{
    if (!FPrepared || curpe >= pes.size() / BlockHeaderSize)
        throw EQuiverError(cf->GetFullName() + ": more entries were added than PrepareHeader announced");
    const std::int64_t size = source.Fsize() - source.Fpos();
    const std::int64_t dataStart = cf->Fpos() + BlockHeaderSize;
    if (size > MaxContainerBytes - dataStart)
        throw EQuiverError(cf->GetFullName() + ": " + source.GetFullName() + " (" + std::to_string(size) +
                           " bytes) would make the LFD file larger than " + std::to_string(MaxContainerBytes) +
                           " bytes, the most its 32-bit fields address");
    unsigned char* header = pes.data() + curpe * BlockHeaderSize;
    PutLE32(header + 12, static_cast<std::int32_t>(size));
    cf->Fwrite(header, BlockHeaderSize);
    CopyFileData(source, *cf, size);
    ++curpe;
}

std::string TLFDCreator::ValidateName(const std::string& name)
{
    return MakeLFDName(name);
}

void TLFDCreator::Complete()
{
    if (!FPrepared)
        throw EQuiverError(cf->GetFullName() + ": the LFD file was never given its entry list");
    const std::size_t count = pes.size() / BlockHeaderSize;
    if (curpe != count)
        throw EQuiverError(cf->GetFullName() + ": the LFD file is incomplete: " + std::to_string(curpe) + " of " +
                           std::to_string(count) + " entries were added");
    unsigned char map[BlockHeaderSize];
    std::memcpy(map, "RMAPresource", 12);
    PutLE32(map + 12, static_cast<std::int32_t>(pes.size()));
    cf->Fseek(0);
    cf->Fwrite(map, BlockHeaderSize);
    cf->Fwrite(pes.data(), static_cast<std::int64_t>(pes.size()));
}

std::unique_ptr<TContainerFile> NewLFDDirectory(const std::string& path)
{
    return TContainerFile::Create<TFLDDirectory>(path);
}

std::unique_ptr<TContainerCreator> NewLFDCreator(const std::string& path)
{
    return std::make_unique<TLFDCreator>(path);
}

}  // namespace quiver
