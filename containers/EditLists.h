#pragma once

// The lists behind the edit commands, shared by the window and the command-line tool:
// which disk files an add puts where, and the rebuild and rename lists of add, delete
// and move. Names are matched through hash indexes and sorted once, so the cost of an
// edit is the copying of its data.

#include "containers/Container.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/PositionIndex.h"
#include "containers/Rebuild.h"

#include <string>
#include <vector>

namespace quiver {

// A disk file and the name it gets in the container.
struct TAddItem {
    std::string Name;
    std::string DiskPath;
};

// The files of one add command, each container name once (case ignored).
class TAddList {
public:
    // A name given twice keeps its first spelling and takes the later disk file.
    void AddListPair(const std::string& diskPath, const std::string& containerName);
    // Adds every file under base + rel, to any depth, as rel\...\file: the directory's
    // own name becomes the top directory of its entries. Directories are read in name
    // order; a directory link leading back to one being read is not entered again.
    // What is neither a file nor a directory (a FIFO, a socket, a device) is skipped.
    void ScanAddDirectory(const std::string& base, const std::string& rel);
    // A disk path that is left out, to be named by WarnSkipped.
    void Skip(const std::string& diskPath) { FSkipped.push_back(diskPath); }
    // Names every skipped path in one "Warning" notice.
    void WarnSkipped() const;

    std::size_t Count() const { return FItems.size(); }
    // The pairs sorted by container name, case ignored; the list is left empty.
    std::vector<TAddItem> TakeSorted();
    // The pairs in the order they were first given; the list is left empty.
    std::vector<TAddItem> TakeInOrder();

private:
    void ScanDirectory(const std::string& diskDir, const std::string& containerDir,
                       std::vector<platform::TFileStamp>& ancestors);

    std::vector<TAddItem> FItems;
    TPositionIndex FIndex;
    std::vector<std::string> FSkipped;
};

// Turns the paths of an add command into container names: a directory brings all its
// files under its own name; a file gets its file name, with the kind's subdirectory in
// GOB 2.0 and PAK containers. Sorted by name, case ignored, each name once. Paths that
// are neither files nor directories are left out and named in a "Warning" notice.
//
// For a kind whose order is meaning (WAD) the files keep the order of paths instead,
// each folder's files in name order after its kind's AddedRank (a map's lumps in the
// order the engines read them), and every file is named by the kind's AddedFileName,
// which refuses a name the kind cannot hold before anything is written.
std::vector<TAddItem> ExpandAddList(const std::vector<std::string>& paths, ContainerKind kind);
// An add into one directory of a container: as ExpandAddList, every name below
// directory ("" is the root) and no subdirectory chosen by the file's type.
std::vector<TAddItem> ExpandAddListInto(const std::vector<std::string>& paths, const std::string& directory);

// The window's add: the container's entries in their order, less those the new files
// replace (matched on the file-name part when the container has no directories), then
// the new files in the order of added. In a kind whose order is meaning, no entry is
// replaced: the new files go to the end.
TRebuildList MakeAddRebuildList(const TContainerFile& container, const std::vector<TAddItem>& added);

// The edits of kinds whose entries are addressed by position (WAD), where names repeat.
// A position out of range is refused with a message that gives the count.

// The container's entries with added inserted before the entry at position (Count()
// appends); no entry is replaced, whatever its name.
TRebuildList MakeInsertRebuildList(const TContainerFile& container, std::size_t position,
                                   const std::vector<TAddItem>& added);
// The entry at position takes the data of diskPath; its name and place stay.
TRebuildList MakeReplaceRebuildList(const TContainerFile& container, std::size_t position, const std::string& diskPath);
// The entries at positions, taken out and put back together in their directory order,
// so that the first of them stands at position to of the new order.
TRebuildList MakeMoveToRebuildList(const TContainerFile& container, const std::vector<std::size_t>& positions,
                                   std::size_t to);
// Each entry at positions one place towards the start (up) or the end, past the next
// entry that does not move; a block that already stands at that end stays.
TRebuildList MakeMoveByOneRebuildList(const TContainerFile& container, const std::vector<std::size_t>& positions,
                                      bool up);
// The position an add into a namespace goes to: that of its end marker, the last entry
// named prefix + "_END" or prefix + prefix + "_END" ("F_END" or "FF_END" for "F", the
// flats). Refused when the container holds neither.
std::size_t NamespaceEndPosition(const TContainerFile& container, const std::string& prefix);
// The position of the one entry named name (case ignored); refused when there is none
// or more than one, which only a position tells apart.
std::size_t OnlyPositionOf(const TContainerFile& container, const std::string& name);
// The same for each of names, in their order, in one pass over the entries.
std::vector<std::size_t> OnlyPositionsOf(const TContainerFile& container, const std::vector<std::string>& names);

// AddFiles: each disk file takes the place of the first entry of its file name, or goes
// to the end (always, where order is meaning); the entry is named by the file name.
TRebuildList MakeAddFilesRebuildList(const TContainerFile& container, const std::vector<std::string>& paths);

// The container's entries less those whose records are listed (by identity).
TRebuildList MakeDeleteRebuildList(const TContainerFile& container, const std::vector<const TFileInfo*>& removed);

// name when no entry of the container has it (case ignored), else name numbered as
// extraction numbers repeats ("a~1.txt"), with the smallest number no entry has.
std::string UnusedEntryName(const TContainerFile& container, const std::string& name);

// Each listed entry renamed to directory\its listed name; "" is the root.
std::vector<TRenameItem> MakeMoveRenameList(const std::string& directory, const std::vector<TListedFile>& selected);

}  // namespace quiver
