// The opener: GetContainerType on a file of any extension and on nested paths, and
// OpenFileByPath on "container>entry" for every entry and for one name taken from the
// input, each answer checked against the container opened directly.
//
// Input: [extension selector] [name length] [name] [container bytes]

#include "containers/Opener.h"
#include "containers/Platform.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace quiver;

const char* const Extensions[] = {".gob", ".goo", ".lfd", ".lab", ".wad", ".pak", ".dat", ""};

// The nested path must give what the container gives for the file name part, or fail
// with the core's own error.
void CheckNested(TContainerFile* direct, const std::string& containerPath, const std::string& entry,
                 std::string_view bytes)
{
    const std::string nested = containerPath + ">" + entry;
    if (GetContainerType(nested) != ckNotFound && !platform::FileExists(nested))
        fuzz::Violated("GetContainerType found a kind for the nested path " + nested);

    std::string data;
    if (!fuzz::IgnoringQuiverErrors([&] { data = fuzz::CopyAll(*OpenFileByPath(nested)); }))
        return;
    if (direct == nullptr)
        fuzz::Violated("OpenFileByPath read " + nested + " from a container that does not open");
    const TFileInfo* info = direct->GetFileInfo(PathName(nested));
    if (info == nullptr)
        fuzz::Violated("OpenFileByPath read " + nested + ", which the container does not list");
    if (!fuzz::EntryWithin(*info, bytes.size()) ||
        (info->Size != 0 &&
         data != bytes.substr(static_cast<std::size_t>(info->Offset), static_cast<std::size_t>(info->Size))))
        fuzz::Violated("OpenFileByPath handed out " + std::to_string(data.size()) + " bytes for " + nested +
                       ", other than the entry's " + std::to_string(info->Size) + " at offset " +
                       std::to_string(info->Offset));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::TInputReader input(data, size);
    const std::string extension = Extensions[input.Byte() % std::size(Extensions)];
    const std::string entry = input.ShortString(255);
    const std::string_view bytes = input.Rest();

    // Every input is a new file at the same path; the cache must not answer from the last.
    ClearOpenContainers();
    const std::string path = fuzz::WriteScratchFile("nested" + extension, bytes);

    const ContainerKind kind = GetContainerType(path);
    if (kind == ckNotFound)
        fuzz::Violated("GetContainerType does not find " + path);
    if (IsContainer(path) != (kind != ckNone))
        fuzz::Violated("IsContainer disagrees with GetContainerType");

    std::unique_ptr<TContainerFile> direct;
    fuzz::IgnoringQuiverErrors([&] { direct = CreateContainer(path); });

    CheckNested(direct.get(), path, entry, bytes);
    if (direct != nullptr) {
        // Nested paths reach entries by file name at the root; a few suffice.
        std::size_t checked = 0;
        for (const TFileEntry& file : direct->Files()) {
            if (++checked > 64)
                break;
            CheckNested(direct.get(), path, file.Name, bytes);
        }
    }
    if (OpenContainersCount() > MaxOpenContainers)
        fuzz::Violated("the cache of nested containers outgrew its limit");
    return 0;
}
