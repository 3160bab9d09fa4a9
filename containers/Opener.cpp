#include "containers/Opener.h"

#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Platform.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace quiver {

namespace {

ContainerKind KindOfExtension(const std::string& extension)
{
    std::string ext = UpperCaseAscii(extension);
    for (const TContainerKindInfo& info : ContainerKinds())
        if (info.Extension != nullptr && ext == info.Extension)
            return info.Kind;
    return ckNone;
}

bool ListsExtension(const TContainerKindInfo& info, const std::string& extension)
{
    for (const char* candidate : info.Extensions)
        if (SameText(extension, candidate))
            return true;
    return false;
}

// Whether more than one kind is found in files of this extension (".wad"): the
// signature then tells them apart.
bool SharedExtension(const std::string& extension)
{
    std::size_t kinds = 0;
    for (const TContainerKindInfo& info : ContainerKinds())
        if (ListsExtension(info, extension))
            ++kinds;
    return kinds > 1;
}

// The kind whose signature the file starts with, among all kinds or, given an
// extension, among those found in files of it; else kind, what the extension said.
ContainerKind KindOfSignature(ContainerKind kind, TFile& file, const std::string& among = {})
{
    try {
        char signature[4];
        if (file.Fread(signature, 4) < 4)
            return kind;
        for (const TContainerKindInfo& info : ContainerKinds()) {
            if (!among.empty() && !ListsExtension(info, among))
                continue;
            for (const char* candidate : {info.Signature, info.AltSignature})
                if (candidate != nullptr && std::memcmp(signature, candidate, 4) == 0)
                    return info.Kind;
        }
    } catch (const std::exception&) {
        return ckNone;
    }
    return kind;
}

// The kind of a file with this extension, read from its first bytes when the extension
// does not decide: no kind's, a kind whose files hold any kind, or one shared by several
// kinds. open gives the file, or null when it cannot be read.
ContainerKind KindOfFile(const std::string& extension, const std::function<TFile*()>& open)
{
    const ContainerKind kind = KindOfExtension(extension);
    const TContainerKindInfo* info = FindContainerKind(kind);
    const bool anyKind = info == nullptr || info->HoldsAnyKind;
    if (!anyKind && !SharedExtension(extension))
        return kind;
    TFile* file = open();
    if (file == nullptr)
        return ckNone;
    return KindOfSignature(kind, *file, anyKind ? std::string() : extension);
}

}  // namespace

std::size_t NestPoint(const std::string& path)
{
    std::size_t first = path.find('>');
    if (first == std::string::npos || platform::FileExists(path))
        return std::string::npos;
    // A ">" may also be part of a directory's name on the way to the container.
    for (std::size_t at = first; at != std::string::npos; at = path.find('>', at + 1))
        if (platform::FileExists(path.substr(0, at)))
            return at;
    return first;
}

bool IsNestedPath(const std::string& path)
{
    return NestPoint(path) != std::string::npos;
}

ContainerKind GetContainerType(const std::string& path)
{
    // A nested path names an entry: it exists when the entry can be opened, and is judged
    // by the entry's name and first bytes like a disk file.
    bool nested = IsNestedPath(path);
    std::unique_ptr<TFile> file;
    if (nested) {
        try {
            file = OpenFileByPath(path);
        } catch (const std::exception&) {
            return ckNotFound;
        }
    } else if (!platform::FileExists(path)) {
        return ckNotFound;
    }

    const std::string extension = nested ? PathExt(path) : ExtensionOf(path);
    return KindOfFile(extension, [&]() -> TFile* {
        if (!file) {
            try {
                file = OpenFileByPath(path);
            } catch (const std::exception&) {
                return nullptr;
            }
        }
        return file.get();
    });
}

ContainerKind GetContainerType(const std::string& name, TFile& file)
{
    return KindOfFile(PathExt(name), [&file] { return &file; });
}

bool IsContainer(const std::string& path)
{
    return GetContainerType(path) != ckNone;
}

namespace {

TReaderFactory ReaderOf(ContainerKind kind, const std::string& path)
{
    const TContainerKindInfo* info = FindContainerKind(kind);
    if (info == nullptr || info->Reader == nullptr)
        throw EQuiverError(path + " is not a container");
    return info->Reader;
}

}  // namespace

std::unique_ptr<TContainerFile> CreateContainer(const std::string& path)
{
    ContainerKind kind = GetContainerType(path);
    if (kind == ckNotFound) {
        // Say why a nested entry could not be reached: a missing entry, a damaged container.
        if (IsNestedPath(path))
            OpenFileByPath(path);
        throw EQuiverError(path + " not found");
    }
    std::unique_ptr<TContainerFile> container = ReaderOf(kind, path)(path, nullptr);
    container->FKind = kind;
    return container;
}

std::unique_ptr<TContainerFile> VisitContainerEntries(const std::string& path, const TEntryVisitor& visit)
{
    // Only a disk file: opening a nested path makes the containers around it first, and
    // those keep their lists.
    if (IsNestedPath(path)) {
        std::unique_ptr<TContainerFile> container = CreateContainer(path);
        for (const TFileEntry& entry : container->Files())
            visit(entry.Name, *entry.Info);
        return container;
    }
    ContainerKind kind = GetContainerType(path);
    if (kind == ckNotFound)
        throw EQuiverError(path + " not found");
    TReaderFactory reader = ReaderOf(kind, path);
    struct TVisitorGiven {
        ~TVisitorGiven() { TContainerFile::FNextVisitor = nullptr; }
    } given;
    TContainerFile::FNextVisitor = &visit;
    std::unique_ptr<TContainerFile> container = reader(path, nullptr);
    container->FVisitor = nullptr;
    container->FKind = kind;
    return container;
}

std::unique_ptr<TContainerFile> CreateContainer(const std::string& name, std::string bytes)
{
    auto file = std::make_shared<TMemoryFile>(name, std::move(bytes));
    ContainerKind kind = GetContainerType(name, *file);
    std::unique_ptr<TContainerFile> container =
        ReaderOf(kind, name)(name, [file]() -> std::unique_ptr<TFile> { return file->Reopen(); });
    container->FKind = kind;
    return container;
}

namespace {

struct TCachedContainer {
    std::string Path;
    std::unique_ptr<TContainerFile> Container;
};

// Nested paths are opened from the window's thread and from a job's at once; the cache
// and the containers in it are used under this lock only. A nested container opens
// its own container through it again, hence recursive.
std::recursive_mutex OpenContainersLock;

std::vector<TCachedContainer>& OpenContainers()
{
    static std::vector<TCachedContainer> cache;
    return cache;
}

TContainerFile& CachedContainer(const std::string& containerPath)
{
    std::vector<TCachedContainer>& cache = OpenContainers();
    // Paths are told apart as the file system tells them: two spellings that name two
    // files must not share one container.
    for (TCachedContainer& entry : cache)
        if (platform::SamePathText(entry.Path, containerPath))
            return *entry.Container;
    if (cache.size() >= MaxOpenContainers)
        cache.erase(cache.begin());
    std::unique_ptr<TContainerFile> container = CreateContainer(containerPath);
    cache.push_back({containerPath, std::move(container)});
    return *cache.back().Container;
}

// An entry opened by a nested path is read as a file of its own: by GetContainerType,
// by the reader of a container stored in it, and under that container's own entries.
// Its reads end where the entry ends, as a disk file's end where the file ends; an entry
// stream alone would read on into the entries stored after it.
class TNestedEntryFile final : public TFile {
public:
    explicit TNestedEntryFile(std::unique_ptr<TFile> entry) : FEntry(std::move(entry)) {}

    std::string GetFullName() const override { return FEntry->GetFullName(); }
    std::string GetShortName() const override { return FEntry->GetShortName(); }
    std::int64_t Fread(void* buffer, std::int64_t count) override
    {
        std::int64_t remaining = std::max<std::int64_t>(0, FEntry->Fsize() - FEntry->Fpos());
        return FEntry->Fread(buffer, std::min(count, remaining));
    }
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override { return FEntry->Fwrite(buffer, count); }
    std::int64_t Fsize() override { return FEntry->Fsize(); }
    std::int64_t Fpos() override { return FEntry->Fpos(); }
    void Fseek(std::int64_t position) override { FEntry->Fseek(position); }

private:
    std::unique_ptr<TFile> FEntry;
};

}  // namespace

std::unique_ptr<TFile> OpenFileByPath(const std::string& path)
{
    std::size_t nest = NestPoint(path);
    if (nest == std::string::npos)
        return TDiskFile::Create(path);
    std::lock_guard<std::recursive_mutex> lock(OpenContainersLock);
    TContainerFile& container = CachedContainer(path.substr(0, nest));
    return std::make_unique<TNestedEntryFile>(container.OpenFile(FileNamePart(path.substr(nest + 1)), false));
}

std::unique_ptr<TDiskFile> CreateDiskFile(const std::string& path)
{
    return TDiskFile::CreateNew(path);
}

std::size_t OpenContainersCount()
{
    std::lock_guard<std::recursive_mutex> lock(OpenContainersLock);
    return OpenContainers().size();
}

std::vector<std::string> OpenContainersDamage()
{
    std::lock_guard<std::recursive_mutex> lock(OpenContainersLock);
    std::vector<std::string> damage;
    for (const TCachedContainer& entry : OpenContainers())
        if (!entry.Container->Damage().empty())
            damage.push_back(DamagedText(entry.Container->Path(), entry.Container->Damage()));
    return damage;
}

void ClearOpenContainers()
{
    std::lock_guard<std::recursive_mutex> lock(OpenContainersLock);
    OpenContainers().clear();
}

}  // namespace quiver
