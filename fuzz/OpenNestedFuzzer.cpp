// The opener: GetContainerType on a file of any extension and on nested paths, and
// OpenFileByPath on "container>entry" for every entry and for one name taken from the
// input, each answer checked against the container opened directly. An entry that is
// itself a container is opened in place and must behave as its bytes alone do. The
// container is a file, as a nested path names one; the rest is read from memory.
//
// Input: [extension selector] [name length] [name] [container bytes]

#include "containers/Opener.h"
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

std::string WithoutPath(std::string text, const std::string& path)
{
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
        text.replace(at, path.size(), "<path>");
    return text;
}

struct TOpened {
    std::unique_ptr<TContainerFile> Container;
    std::string Error;
};

// open() gives a container named path, or fails.
template <class F>
TOpened OpenAsContainer(const std::string& path, F&& open)
{
    TOpened opened;
    try {
        opened.Container = open();
    } catch (const EQuiverError& error) {
        opened.Error = WithoutPath(error.what(), path);
    } catch (const std::exception& error) {
        fuzz::Violated(std::string("an exception other than EQuiverError escaped: ") + error.what());
    }
    return opened;
}

// An entry is judged, and opened as a container, as its bytes alone are: nothing from
// the entries after it may take part.
void CheckAsItsBytesAlone(const std::string& nested, std::string_view entryBytes)
{
    const std::string extension = PathExt(nested);
    if (extension.size() > 32 || extension.find_first_of(std::string("\0>", 2) + "/") != std::string::npos)
        return;
    // A name no message holds but where it names the file.
    const std::string alone = "entry-alone" + extension;
    TMemoryFile aloneFile(alone, std::string(entryBytes));
    const ContainerKind aloneKind = GetContainerType(alone, aloneFile);
    if (GetContainerType(nested) != aloneKind)
        fuzz::Violated("GetContainerType judges " + nested + " other than its bytes alone");
    if (aloneKind == ckNone)
        return;

    TOpened inner = OpenAsContainer(nested, [&] { return CreateContainer(nested); });
    TOpened single = OpenAsContainer(alone, [&] { return CreateContainer(alone, std::string(entryBytes)); });
    if ((inner.Container == nullptr) != (single.Container == nullptr) || inner.Error != single.Error)
        fuzz::Violated("the container in " + nested + " opens other than its bytes alone: \"" + inner.Error +
                       "\" and \"" + single.Error + "\"");
    if (inner.Container == nullptr)
        return;
    const TFileList& a = inner.Container->Files();
    const TFileList& b = single.Container->Files();
    if (a.Count() != b.Count())
        fuzz::Violated("the container in " + nested + " lists another number of entries than its bytes alone");
    for (std::size_t i = 0; i < a.Count(); ++i)
        if (a.Name(i) != b.Name(i) || a.Info(i)->Offset != b.Info(i)->Offset || a.Info(i)->Size != b.Info(i)->Size)
            fuzz::Violated("entry " + std::to_string(i) + " of the container in " + nested + " differs");
    fuzz::ReadEverything(*inner.Container, entryBytes);
}

// The nested path must give what the container gives for the file name part, or fail
// with the core's own error.
void CheckNested(TContainerFile* direct, const std::string& containerPath, const std::string& entry,
                 std::string_view bytes)
{
    const std::string nested = containerPath + ">" + entry;
    std::string data;
    const bool read = fuzz::IgnoringQuiverErrors([&] { data = fuzz::CopyAll(*OpenFileByPath(nested)); });
    const bool found = GetContainerType(nested) != ckNotFound;
    if (direct == nullptr) {
        if (read || found)
            fuzz::Violated("OpenFileByPath or GetContainerType found " + nested + " in a container that does not open");
        return;
    }
    const TFileInfo* info = direct->GetFileInfo(PathName(nested));
    // An entry with a negative offset or size cannot be opened at all.
    const bool openable = info != nullptr && info->Offset >= 0 && info->Size >= 0;
    if (found != openable)
        fuzz::Violated("GetContainerType says " + nested + (found ? " exists" : " does not exist"));
    if (!read)
        return;
    if (info == nullptr)
        fuzz::Violated("OpenFileByPath read " + nested + ", which the container does not list");
    if (!fuzz::EntryWithin(*info, bytes.size()))
        fuzz::Violated("OpenFileByPath read all of " + nested + ", which runs outside its container");
    const std::string_view entryBytes = info->Size == 0 ? std::string_view()
                                                        : bytes.substr(static_cast<std::size_t>(info->Offset),
                                                                       static_cast<std::size_t>(info->Size));
    if (data != entryBytes)
        fuzz::Violated("OpenFileByPath handed out " + std::to_string(data.size()) + " bytes for " + nested +
                       ", other than the entry's " + std::to_string(info->Size) + " at offset " +
                       std::to_string(info->Offset));
    CheckAsItsBytesAlone(nested, entryBytes);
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
            CheckNested(direct.get(), path, std::string(file.Name), bytes);
        }
    }
    if (OpenContainersCount() > MaxOpenContainers)
        fuzz::Violated("the cache of nested containers outgrew its limit");
    return 0;
}
