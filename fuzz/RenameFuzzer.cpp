// In-place rename on a fuzzed GOB, GOB 2.0 or PAK held in memory: RenameFiles may change
// nothing but the name fields of the directory records it read, and when it reports
// success the container reads back with the same records under the new names.
//
// Input: [kind selector] [item count] ([entry index] [name length] [name])... [container bytes]

#include "containers/ByteIO.h"
#include "containers/Notices.h"
#include "containers/Opener.h"
#include "formats/Gob.h"
#include "formats/Gob2.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quiver;

struct TRenameKind {
    ContainerKind Kind;
    // Where the name field of record i lies in the file as it was read.
    std::int64_t (*NameFieldAt)(std::string_view bytes, std::size_t i);
    std::size_t NameLength;
    // The name an entry is listed under after a rename to typed.
    std::string (*ListedName)(const std::string& typed);
};

std::int64_t Le32At(std::string_view bytes, std::size_t at)
{
    return GetLE32(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

std::string PakListedName(const std::string& typed)
{
    std::string name = typed;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

const TRenameKind Kinds[] = {
    {ckGOB, [](std::string_view bytes, std::size_t i) { return Le32At(bytes, 4) + 4 + 21 * std::int64_t(i) + 8; }, 13,
     &MakeGOBName},
    {ckGOB2, [](std::string_view, std::size_t i) { return 16 + 136 * std::int64_t(i) + 8; }, 128, &MakeGOB2Name},
    {ckGOO, [](std::string_view, std::size_t i) { return 16 + 136 * std::int64_t(i) + 8; }, 128, &MakeGOB2Name},
    {ckPAK, [](std::string_view bytes, std::size_t i) { return Le32At(bytes, 4) + 64 * std::int64_t(i); }, 56,
     &PakListedName},
};

// ".gob" holds either GOB kind, told apart by the signature.
const char* const FileNames[] = {"rename.gob", "rename.goo", "rename.pak"};

class TSilentNotices final : public TNoticeSink {
public:
    void ShowNotice(const std::string&, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TSilentNotices silent;
    SetNoticeSink(&silent);

    fuzz::TInputReader input(data, size);
    const std::string fileName = FileNames[input.Byte() % std::size(FileNames)];
    struct TItem {
        std::size_t Index;
        std::string Name;
    };
    std::vector<TItem> items(input.Byte() % 8);
    for (TItem& item : items) {
        item.Index = input.Byte();
        item.Name = input.ShortString(160);
    }
    const std::string bytes(input.Rest());

    std::unique_ptr<TContainerFile> container;
    if (!fuzz::IgnoringQuiverErrors([&] { container = CreateContainer(fileName, bytes); }))
        return 0;
    const auto found = std::find_if(std::begin(Kinds), std::end(Kinds),
                                    [&](const TRenameKind& k) { return k.Kind == container->Kind(); });
    if (found == std::end(Kinds))
        return 0;
    const TRenameKind& kind = *found;
    const std::size_t count = container->Files().Count();
    std::vector<TFileInfo> records;
    for (const TFileEntry& entry : container->Files())
        records.push_back(*entry.Info);

    std::vector<TRenameItem> list;
    std::map<std::size_t, std::string> expected;  // position -> listed name, the last rename wins
    for (const TItem& item : items) {
        // An index past the entries gives a record the container does not hold.
        static TFileInfo stranger(0, 0);
        TFileInfo* info = count == 0 ? &stranger : container->Files().Info(item.Index % count);
        list.push_back({item.Name, info});
        if (count != 0)
            expected[item.Index % count] = kind.ListedName(item.Name);
    }

    bool renamed = false;
    const bool returned = fuzz::IgnoringQuiverErrors([&] { renamed = container->RenameFiles(list); });

    const std::string after = fuzz::CopyAll(*container->OpenSource());
    if (after.size() != bytes.size())
        fuzz::Violated("RenameFiles changed the file's size from " + std::to_string(bytes.size()) + " to " +
                       std::to_string(after.size()));
    std::vector<bool> nameByte(bytes.size(), false);
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t at = kind.NameFieldAt(bytes, i);
        for (std::size_t k = 0; k < kind.NameLength; ++k)
            if (at >= 0 && static_cast<std::size_t>(at) + k < nameByte.size())
                nameByte[static_cast<std::size_t>(at) + k] = true;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (after[i] != bytes[i] && !nameByte[i])
            fuzz::Violated("RenameFiles changed byte " + std::to_string(i) + ", outside every name field");

    if (!returned || !renamed)
        return 0;
    const TFileList& files = container->Files();
    if (files.Count() != count)
        fuzz::Violated("after a successful rename the container lists " + std::to_string(files.Count()) +
                       " entries, not " + std::to_string(count));
    for (std::size_t i = 0; i < count; ++i) {
        if (files.Info(i)->Offset != records[i].Offset || files.Info(i)->Size != records[i].Size)
            fuzz::Violated("after a successful rename entry " + std::to_string(i) + " points elsewhere");
        auto wanted = expected.find(i);
        if (wanted != expected.end() && wanted->second.find('\0') == std::string::npos &&
            files.Name(i) != wanted->second)
            fuzz::Violated("entry " + std::to_string(i) + " is listed as \"" + std::string(files.Name(i)) +
                           "\", not \"" + wanted->second + "\"");
    }
    return 0;
}
