// Doom pictures that neither a marker section nor a name makes pictures: the patches a
// PWAD without markers lists in its PNAMES, and lumps such as freedoom's PRBOOM.
//
// PNAMES: (size=4 + 8 * N)
//    0  int32      N, the names
//    4  char[8][N] patch names, NUL-padded, any letter case

#include "containers/NameCompare.h"
#include "decoders/DecodeSupport.h"
#include "decoders/EntryBytes.h"
#include "decoders/EntryTypes.h"
#include "decoders/Pictures.h"

#include <string>
#include <unordered_set>

namespace quiver {

namespace {

constexpr std::size_t NameSize = 8;
// The most of one lump read to look at: far beyond a 4096 x 4096 patch's table.
constexpr std::int64_t MostPatchBytes = 64 * 1024 * 1024;

using TNameSet = std::unordered_set<std::string_view, TTextHash, TSameText>;

// The names the PNAMES lumps list; names holds the text they point into.
TNameSet PatchNames(TContainerFile& wad, const std::vector<TEntryType>& types, std::vector<std::string>& names)
{
    const TFileList& files = wad.Files();
    for (std::size_t i = 0; i < files.Count(); ++i) {
        if (types[i] != etDoomPatchNames)
            continue;
        const TEntryBytes lump = ReadEntryBytes(wad, files.Info(i));
        const TBytes bytes = lump.View();
        if (bytes.size() < 4)
            continue;
        const std::uint64_t count = std::min<std::uint64_t>(decode::U32(bytes.data()), (bytes.size() - 4) / NameSize);
        for (std::uint64_t n = 0; n < count; ++n) {
            const auto* name = reinterpret_cast<const char*>(bytes.data() + 4 + n * NameSize);
            std::size_t length = 0;
            while (length < NameSize && name[length] != '\0')
                ++length;
            names.emplace_back(name, length);
        }
    }
    return TNameSet(names.begin(), names.end());
}

}  // namespace

void FindUnmarkedDoomPictures(TContainerFile& wad, std::vector<TEntryType>& types)
{
    std::vector<std::string> names;
    const TNameSet listed = PatchNames(wad, types, names);
    const TFileList& files = wad.Files();
    for (std::size_t i = 0; i < files.Count() && i < types.size(); ++i) {
        const TFileInfo* info = files.Info(i);
        if (types[i] != etUnknown || info->Size < 8 || info->Size > MostPatchBytes)
            continue;
        const TEntryBytes lump = ReadEntryBytes(wad, info);
        const bool named = listed.count(files.Name(i)) != 0;
        if (named ? LooksLikeDoomPatch(lump.View()) : IsStrictDoomPatch(lump.View()))
            types[i] = etDoomPatch;
    }
}

}  // namespace quiver
