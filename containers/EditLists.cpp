#include "containers/EditLists.h"

#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Notices.h"
#include "containers/SafePath.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quiver {

void TAddList::AddListPair(const std::string& diskPath, const std::string& containerName)
{
    std::size_t position = FIndex.InsertFirst(FItems.size(), HashText(containerName),
                                              [&](std::size_t i) { return SameText(FItems[i].Name, containerName); });
    if (position == FItems.size())
        FItems.push_back({containerName, diskPath});
    else
        FItems[position].DiskPath = diskPath;
}

std::vector<TAddItem> TAddList::TakeSorted()
{
    // Names are unique under the folding, so no two compare equal and the order is total.
    std::sort(FItems.begin(), FItems.end(),
              [](const TAddItem& a, const TAddItem& b) { return CompareText(a.Name, b.Name) < 0; });
    FIndex.Clear();
    std::vector<TAddItem> sorted;
    sorted.swap(FItems);
    return sorted;
}

namespace {

struct TDirectoryEntry {
    std::string Name;
    platform::TPathType Type;
};

std::vector<TDirectoryEntry> ReadDirectory(const std::string& path)
{
    std::vector<TDirectoryEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(path), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        // Follows links, so a link to a directory is scanned like the directory. A
        // dangling link goes in as a file, whose opening then says what is missing.
        platform::TPathType type = platform::TPathType::File;
        switch (it->status(ignored).type()) {
        case std::filesystem::file_type::directory: type = platform::TPathType::Directory; break;
        case std::filesystem::file_type::regular:
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::none:
        case std::filesystem::file_type::symlink: break;
        default: type = platform::TPathType::Other;
        }
        entries.push_back({it->path().filename().string(), type});
    }
    if (error)
        throw EQuiverError("Cannot read the directory " + path + ": " + error.message());
    // The file system's own order varies between systems and runs; the name order
    // decides alike everywhere which disk file wins a name that is given twice.
    std::sort(entries.begin(), entries.end(),
              [](const TDirectoryEntry& a, const TDirectoryEntry& b) { return a.Name < b.Name; });
    return entries;
}

bool SameFile(const platform::TFileStamp& a, const platform::TFileStamp& b)
{
    return a.Found && b.Found && a.Device == b.Device && a.Identity == b.Identity;
}

}  // namespace

void TAddList::ScanAddDirectory(const std::string& base, const std::string& rel)
{
    std::string diskDir = base + rel;
    std::vector<platform::TFileStamp> ancestors{platform::StatFile(diskDir)};
    ScanDirectory(diskDir, rel, ancestors);
}

void TAddList::ScanDirectory(const std::string& diskDir, const std::string& containerDir,
                             std::vector<platform::TFileStamp>& ancestors)
{
    for (const TDirectoryEntry& entry : ReadDirectory(diskDir)) {
        std::string diskPath = JoinDiskPath(diskDir, entry.Name);
        std::string name = containerDir.empty() ? entry.Name : containerDir + "\\" + entry.Name;
        if (entry.Type == platform::TPathType::Other) {
            FSkipped.push_back(diskPath);
            continue;
        }
        if (entry.Type != platform::TPathType::Directory) {
            AddListPair(diskPath, name);
            continue;
        }
        platform::TFileStamp stamp = platform::StatFile(diskPath);
        // A link back to a directory being read would never end.
        if (std::any_of(ancestors.begin(), ancestors.end(),
                        [&](const platform::TFileStamp& a) { return SameFile(a, stamp); }))
            continue;
        ancestors.push_back(stamp);
        ScanDirectory(diskPath, name, ancestors);
        ancestors.pop_back();
    }
}

namespace {

struct TSubdirRule {
    const char* Extension;
    const char* Prefix;
};

constexpr TSubdirRule JKSubdirs[] = {
    {".JKL", "jkl\\"},       {".COG", "cog\\"},       {".3DO", "3do\\"},       {".MAT", "mat\\"},
    {".DAT", "misc\\"},      {".KEY", "3do\\key\\"},  {".AI", "misc\\ai\\"},   {".AI0", "misc\\ai\\"},
    {".AI2", "misc\\ai\\"},  {".CMP", "misc\\cmp\\"}, {".PAR", "misc\\par\\"}, {".PER", "misc\\per\\"},
    {".PUP", "misc\\pup\\"}, {".SND", "misc\\snd\\"}, {".SPR", "misc\\spr\\"}, {".WAV", "sound\\"},
    {".BM", "ui\\bm\\"},     {".SFT", "ui\\sft\\"},   {".SMK", "video\\"},     {".SAN", "video\\"},
};

constexpr TSubdirRule PAKSubdirs[] = {
    {".WAV", "sound\\misc\\"}, {".BSP", "maps\\"}, {".MDL", "progs\\"},    {".LMP", "gfx\\"},
    {".PCX", "env\\"},         {".TGA", "env\\"},  {".WAL", "textures\\"}, {".DM2", "demos\\"},
};

template <std::size_t N>
std::string PrefixFor(const TSubdirRule (&rules)[N], const std::string& fileName)
{
    std::string ext = UpperCaseAscii(ExtensionOf(fileName));
    for (const TSubdirRule& rule : rules)
        if (ext == rule.Extension)
            return rule.Prefix + fileName;
    return fileName;
}

}  // namespace

std::string JKSubdirFor(const std::string& fileName)
{
    if (UpperCaseAscii(ExtensionOf(fileName)) == ".UNI") {
        bool strings = SameText(fileName, "cogstrings.uni") || SameText(fileName, "sithstrings.uni");
        return (strings ? "misc\\" : "ui\\") + fileName;
    }
    return PrefixFor(JKSubdirs, fileName);
}

std::string PAKSubdirFor(const std::string& fileName)
{
    return PrefixFor(PAKSubdirs, fileName);
}

void TAddList::WarnSkipped() const
{
    if (FSkipped.empty())
        return;
    std::string text;
    for (const std::string& path : FSkipped)
        text += PrintableName(path) + " is neither a file nor a directory; it was skipped\r\n";
    Notices().ShowNotice(text, "Warning");
}

std::vector<TAddItem> ExpandAddList(const std::vector<std::string>& paths, ContainerKind kind)
{
    TAddList list;
    for (const std::string& path : paths) {
        // A FIFO, a socket or a device is no file to take data from: reading one could
        // wait for ever.
        if (platform::PathType(path) == platform::TPathType::Other) {
            list.Skip(path);
            continue;
        }
        if (DirectoryExists(path)) {
            // "dir/", "." and ".." name a directory too; its own name is the top of the entries.
            std::error_code error;
            std::filesystem::path directory = std::filesystem::absolute(std::filesystem::path(path), error);
            if (error)
                directory = std::filesystem::path(path);
            directory = directory.lexically_normal();
            if (!directory.has_filename() && directory.has_relative_path())
                directory = directory.parent_path();
            std::string text = directory.string();
            std::string name = directory.filename().string();
            list.ScanAddDirectory(text.substr(0, text.size() - name.size()), name);
            continue;
        }
        std::string name = PathName(path);
        if (const TContainerKindInfo* info = FindContainerKind(kind); info != nullptr && info->AddedFileName)
            name = info->AddedFileName(name);
        list.AddListPair(path, name);
    }
    list.WarnSkipped();
    return list.TakeSorted();
}

std::vector<TAddItem> ExpandAddListInto(const std::vector<std::string>& paths, const std::string& directory)
{
    std::vector<TAddItem> items = ExpandAddList(paths, ckNone);
    if (directory.empty())
        return items;
    // One prefix for all keeps the order by name.
    for (TAddItem& item : items)
        item.Name = directory + '\\' + item.Name;
    return items;
}

std::vector<TRebuildItem> MakeAddRebuildList(const TContainerFile& container, const std::vector<TAddItem>& added)
{
    // Each new name takes out the first entry of that name still in the list; counting
    // the names per key does the same in one pass over the entries.
    bool byFileName = !container.HasDirs();
    std::unordered_map<std::string_view, std::size_t, TTextHash, TSameText> toReplace;
    toReplace.reserve(added.size());
    for (const TAddItem& item : added)
        ++toReplace[byFileName ? FileNameView(item.Name) : std::string_view(item.Name)];

    const TFileList& files = container.Files();
    std::vector<TRebuildItem> list;
    list.reserve(files.Count() + added.size());
    for (const TFileEntry& entry : files) {
        auto match = toReplace.find(entry.Name);
        if (match != toReplace.end() && match->second > 0) {
            --match->second;
            continue;
        }
        list.push_back({std::string(entry.Name), entry.Info, {}});
    }
    for (const TAddItem& item : added)
        list.push_back({item.Name, nullptr, item.DiskPath});
    return list;
}

std::vector<TRebuildItem> MakeAddFilesRebuildList(const TContainerFile& container,
                                                  const std::vector<std::string>& paths)
{
    const TFileList& files = container.Files();
    std::vector<TRebuildItem> list;
    list.reserve(files.Count() + paths.size());
    for (const TFileEntry& entry : files)
        list.push_back({std::string(entry.Name), entry.Info, {}});
    for (const std::string& path : paths) {
        std::string name = PathName(path);
        std::size_t i = files.IndexOf(name);
        if (i == TFileList::npos)
            list.push_back({std::move(name), nullptr, path});
        else
            list[i] = {std::move(name), nullptr, path};
    }
    return list;
}

std::vector<TRebuildItem> MakeDeleteRebuildList(const TContainerFile& container,
                                                const std::vector<const TFileInfo*>& removed)
{
    std::unordered_set<const TFileInfo*> gone(removed.begin(), removed.end());
    const TFileList& files = container.Files();
    std::vector<TRebuildItem> list;
    list.reserve(files.Count());
    for (const TFileEntry& entry : files)
        if (gone.count(entry.Info) == 0)
            list.push_back({std::string(entry.Name), entry.Info, {}});
    return list;
}

std::vector<TRenameItem> MakeMoveRenameList(const std::string& directory, const std::vector<TListedFile>& selected)
{
    std::string prefix = directory;
    if (!prefix.empty() && prefix.back() != '\\')
        prefix += '\\';
    std::vector<TRenameItem> list;
    list.reserve(selected.size());
    for (const TListedFile& item : selected)
        list.push_back({prefix + item.Name, item.Info});
    return list;
}

}  // namespace quiver
