#include "containers/EditLists.h"

#include "containers/Cancel.h"
#include "containers/Errors.h"
#include "containers/ExtractNames.h"
#include "containers/NameCompare.h"
#include "containers/Notices.h"
#include "containers/SafePath.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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

std::vector<TAddItem> TAddList::TakeInOrder()
{
    FIndex.Clear();
    std::vector<TAddItem> items;
    items.swap(FItems);
    return items;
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
    // A folder of many thousands of files takes a while to walk.
    ThrowIfCancelled();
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

void TAddList::WarnSkipped() const
{
    if (FSkipped.empty())
        return;
    std::string text;
    for (const std::string& path : FSkipped)
        text += PrintableName(path) + " is neither a file nor a directory; it was skipped\r\n";
    Notices().ShowNotice(text, "Warning");
}

namespace {

// The files of one path of an add, as ExpandAddList finds them. An ordered add keys
// them by their disk paths, as the same name may come from several files, and names
// them afterwards.
void AddPath(TAddList& list, const std::string& path, const TContainerKindInfo* info, bool ordered)
{
    // A FIFO, a socket or a device is no file to take data from: reading one could
    // wait for ever.
    if (platform::PathType(path) == platform::TPathType::Other) {
        list.Skip(path);
        return;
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
        if (ordered)
            list.ScanAddDirectory("", text);
        else
            list.ScanAddDirectory(text.substr(0, text.size() - name.size()), name);
        return;
    }
    if (ordered) {
        list.AddListPair(path, path);
        return;
    }
    std::string name = PathName(path);
    if (info != nullptr && info->AddedFileName)
        name = info->AddedFileName(name);
    list.AddListPair(path, name);
}

std::string DiskFileName(const std::string& diskPath)
{
    return std::filesystem::path(diskPath).filename().string();
}

// The files of an add into a kind whose order is meaning: in the order given, a
// folder's files ranked, each named from its disk file's own name, which may hold a
// "\" as lump names do.
std::vector<TAddItem> ExpandOrderedAddList(const std::vector<std::string>& paths, const TContainerKindInfo& info)
{
    TAddList list;
    std::vector<std::pair<std::size_t, std::size_t>> folders;  // item ranges of folders
    for (const std::string& path : paths) {
        std::size_t before = list.Count();
        AddPath(list, path, &info, true);
        if (DirectoryExists(path))
            folders.emplace_back(before, list.Count());
    }
    list.WarnSkipped();
    std::vector<TAddItem> items = list.TakeInOrder();
    for (TAddItem& item : items)
        item.Name = info.AddedFileName ? info.AddedFileName(DiskFileName(item.DiskPath)) : DiskFileName(item.DiskPath);
    if (info.AddedRank == nullptr)
        return items;
    // A folder's own files come before those of its subfolders, each folder's by rank;
    // the scan gave them in name order, which the stable sort keeps among equals.
    for (auto [first, last] : folders) {
        std::vector<std::pair<std::filesystem::path, std::size_t>> keys;
        for (std::size_t i = first; i < last; ++i)
            keys.emplace_back(std::filesystem::path(items[i].DiskPath).parent_path(), info.AddedRank(items[i].Name));
        std::vector<std::size_t> order(last - first);
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<TAddItem> sorted;
        sorted.reserve(order.size());
        for (std::size_t i : order)
            sorted.push_back(std::move(items[first + i]));
        std::move(sorted.begin(), sorted.end(), items.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return items;
}

bool OrderIsMeaning(const TContainerFile& container)
{
    const TContainerKindInfo* info = FindContainerKind(container.Kind());
    return info != nullptr && info->OrderedEntries;
}

void CheckPosition(const TContainerFile& container, std::size_t position, std::size_t limit)
{
    if (position >= limit)
        throw EQuiverError("Index " + std::to_string(position) + " is out of range: " + container.Path() + " holds " +
                           std::to_string(container.Files().Count()) + " entries (0 to " +
                           std::to_string(limit == 0 ? 0 : limit - 1) + ")");
}

// Which entries are at positions, each position checked.
std::vector<bool> MarkedPositions(const TContainerFile& container, const std::vector<std::size_t>& positions)
{
    std::vector<bool> marked(container.Files().Count(), false);
    for (std::size_t position : positions) {
        CheckPosition(container, position, marked.size());
        marked[position] = true;
    }
    return marked;
}

}  // namespace

std::vector<TAddItem> ExpandAddList(const std::vector<std::string>& paths, ContainerKind kind)
{
    const TContainerKindInfo* info = FindContainerKind(kind);
    if (info != nullptr && info->OrderedEntries)
        return ExpandOrderedAddList(paths, *info);
    TAddList list;
    for (const std::string& path : paths)
        AddPath(list, path, info, false);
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

TRebuildList MakeAddRebuildList(const TContainerFile& container, const std::vector<TAddItem>& added)
{
    if (OrderIsMeaning(container))
        return MakeInsertRebuildList(container, container.Files().Count(), added);
    // Each new name takes out the first entry of that name still in the list; counting
    // the names per key does the same in one pass over the entries.
    bool byFileName = !container.HasDirs();
    std::unordered_map<std::string_view, std::size_t, TTextHash, TSameText> toReplace;
    toReplace.reserve(added.size());
    for (const TAddItem& item : added)
        ++toReplace[byFileName ? FileNameView(item.Name) : std::string_view(item.Name)];

    const TFileList& files = container.Files();
    TRebuildList list(files);
    list.Reserve(files.Count() + added.size());
    for (std::size_t i = 0; i < files.Count(); ++i) {
        auto match = toReplace.find(files.Name(i));
        if (match != toReplace.end() && match->second > 0) {
            --match->second;
            continue;
        }
        list.Keep(i);
    }
    for (const TAddItem& item : added)
        list.Add({item.Name, nullptr, item.DiskPath});
    return list;
}

TRebuildList MakeAddFilesRebuildList(const TContainerFile& container, const std::vector<std::string>& paths)
{
    const TFileList& files = container.Files();
    TRebuildList list(files);
    list.Reserve(files.Count() + paths.size());
    for (std::size_t i = 0; i < files.Count(); ++i)
        list.Keep(i);
    if (OrderIsMeaning(container)) {
        for (const std::string& path : paths)
            list.Add({PathName(path), nullptr, path});
        return list;
    }
    for (const std::string& path : paths) {
        std::string name = PathName(path);
        std::size_t i = files.IndexOf(name);
        if (i == TFileList::npos)
            list.Add({std::move(name), nullptr, path});
        else
            list.Set(i, {std::move(name), nullptr, path});
    }
    return list;
}

TRebuildList MakeDeleteRebuildList(const TContainerFile& container, const std::vector<const TFileInfo*>& removed)
{
    std::unordered_set<const TFileInfo*> gone(removed.begin(), removed.end());
    const TFileList& files = container.Files();
    TRebuildList list(files);
    list.Reserve(files.Count());
    for (std::size_t i = 0; i < files.Count(); ++i)
        if (gone.count(files.Info(i)) == 0)
            list.Keep(i);
    return list;
}

TRebuildList MakeInsertRebuildList(const TContainerFile& container, std::size_t position,
                                   const std::vector<TAddItem>& added)
{
    const TFileList& files = container.Files();
    CheckPosition(container, position, files.Count() + 1);
    TRebuildList list(files);
    list.Reserve(files.Count() + added.size());
    for (std::size_t i = 0; i < position; ++i)
        list.Keep(i);
    for (const TAddItem& item : added)
        list.Add({item.Name, nullptr, item.DiskPath});
    for (std::size_t i = position; i < files.Count(); ++i)
        list.Keep(i);
    return list;
}

TRebuildList MakeReplaceRebuildList(const TContainerFile& container, std::size_t position, const std::string& diskPath)
{
    const TFileList& files = container.Files();
    CheckPosition(container, position, files.Count());
    TRebuildList list(files);
    list.Reserve(files.Count());
    for (std::size_t i = 0; i < files.Count(); ++i)
        list.Keep(i);
    // A new entry under the stored name: the writer's name rule leaves a valid name as
    // it is, and refuses what it could not have written.
    list.Set(position, {std::string(files.Name(position)), nullptr, diskPath});
    return list;
}

TRebuildList MakeMoveToRebuildList(const TContainerFile& container, const std::vector<std::size_t>& positions,
                                   std::size_t to)
{
    const TFileList& files = container.Files();
    std::vector<bool> marked = MarkedPositions(container, positions);
    std::size_t moved = static_cast<std::size_t>(std::count(marked.begin(), marked.end(), true));
    if (to > files.Count() - moved)
        throw EQuiverError("Index " + std::to_string(to) + " is out of range: after the move " + container.Path() +
                           " holds " + std::to_string(files.Count()) + " entries, and the " + std::to_string(moved) +
                           " moved ones start at most at " + std::to_string(files.Count() - moved));
    // The still entries before to, the moved ones, then the rest of the still ones.
    TRebuildList list(files);
    list.Reserve(files.Count());
    std::size_t still = 0;
    std::size_t i = 0;
    for (; i < files.Count() && still < to; ++i)
        if (!marked[i]) {
            list.Keep(i);
            ++still;
        }
    for (std::size_t k = 0; k < files.Count(); ++k)
        if (marked[k])
            list.Keep(k);
    for (; i < files.Count(); ++i)
        if (!marked[i])
            list.Keep(i);
    return list;
}

TRebuildList MakeMoveByOneRebuildList(const TContainerFile& container, const std::vector<std::size_t>& positions,
                                      bool up)
{
    const TFileList& files = container.Files();
    std::vector<bool> marked = MarkedPositions(container, positions);
    std::vector<std::size_t> order(files.Count());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Each moving entry trades places with the still one before it (after it, walking
    // back, for down), so a block moves as one and one at the edge stays.
    const std::size_t n = order.size();
    for (std::size_t step = 1; step < n; ++step) {
        std::size_t at = up ? step : n - 1 - step;
        std::size_t neighbour = up ? at - 1 : at + 1;
        if (marked[order[at]] && !marked[order[neighbour]])
            std::swap(order[at], order[neighbour]);
    }
    TRebuildList list(files);
    list.Reserve(n);
    for (std::size_t i : order)
        list.Keep(i);
    return list;
}

std::size_t NamespaceEndPosition(const TContainerFile& container, const std::string& prefix)
{
    const std::string single = prefix + "_END";
    const std::string doubled = prefix + prefix + "_END";
    const TFileList& files = container.Files();
    for (std::size_t i = files.Count(); i-- > 0;)
        if (SameText(files.Name(i), single) || SameText(files.Name(i), doubled))
            return i;
    throw EQuiverError(container.Path() + " has no " + UpperCaseAscii(single) + " or " + UpperCaseAscii(doubled) +
                       " marker to add before");
}

std::vector<std::size_t> OnlyPositionsOf(const TContainerFile& container, const std::vector<std::string>& names)
{
    // One pass over the entries, however many names: each name's count and first place.
    struct TFound {
        std::size_t Count = 0;
        std::size_t Position = TFileList::npos;
    };
    std::unordered_map<std::string_view, TFound, TTextHash, TSameText> found;
    for (const std::string& name : names)
        found.emplace(name, TFound{});
    const TFileList& files = container.Files();
    for (std::size_t i = 0; i < files.Count(); ++i) {
        auto match = found.find(files.Name(i));
        if (match != found.end() && match->second.Count++ == 0)
            match->second.Position = i;
    }
    std::vector<std::size_t> positions;
    positions.reserve(names.size());
    for (const std::string& name : names) {
        const TFound& entry = found[name];
        if (entry.Count == 0)
            throw EQuiverError("File not found: " + name);
        if (entry.Count > 1)
            throw EQuiverError(container.Path() + " holds " + std::to_string(entry.Count) + " entries named " + name +
                               "; give the one meant by its index");
        positions.push_back(entry.Position);
    }
    return positions;
}

std::size_t OnlyPositionOf(const TContainerFile& container, const std::string& name)
{
    return OnlyPositionsOf(container, {name}).front();
}

std::string UnusedEntryName(const TContainerFile& container, const std::string& name)
{
    std::string candidate = name;
    for (std::size_t number = 1; container.Files().IndexOf(candidate) != TFileList::npos; ++number)
        candidate = NumberedName(name, container.HasDirs(), number);
    return candidate;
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
