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

private:
    void ScanDirectory(const std::string& diskDir, const std::string& containerDir,
                       std::vector<platform::TFileStamp>& ancestors);

    std::vector<TAddItem> FItems;
    TPositionIndex FIndex;
    std::vector<std::string> FSkipped;
};

// The prefix a JK (GOB 2.0) container gives a file by its extension, put before the
// name: "cog\door.cog"; a name with no listed extension is returned as it is.
std::string JKSubdirFor(const std::string& fileName);
// The same for a Quake (PAK) container: "progs\grunt.mdl".
std::string PAKSubdirFor(const std::string& fileName);

// Turns the paths of an add command into container names: a directory brings all its
// files under its own name; a file gets its file name, with the kind's subdirectory in
// GOB 2.0 and PAK containers. Sorted by name, case ignored, each name once. Paths that
// are neither files nor directories are left out and named in a "Warning" notice.
std::vector<TAddItem> ExpandAddList(const std::vector<std::string>& paths, ContainerKind kind);
// An add into one directory of a container: as ExpandAddList, every name below
// directory ("" is the root) and no subdirectory chosen by the file's type.
std::vector<TAddItem> ExpandAddListInto(const std::vector<std::string>& paths, const std::string& directory);

// The window's add: the container's entries in their order, less those the new files
// replace (matched on the file-name part when the container has no directories), then
// the new files in the order of added.
std::vector<TRebuildItem> MakeAddRebuildList(const TContainerFile& container, const std::vector<TAddItem>& added);

// AddFiles: each disk file takes the place of the first entry of its file name, or goes
// to the end; the entry is named by the file name.
std::vector<TRebuildItem> MakeAddFilesRebuildList(const TContainerFile& container,
                                                  const std::vector<std::string>& paths);

// The container's entries less those whose records are listed (by identity).
std::vector<TRebuildItem> MakeDeleteRebuildList(const TContainerFile& container,
                                                const std::vector<const TFileInfo*>& removed);

// Each listed entry renamed to directory\its listed name; "" is the root.
std::vector<TRenameItem> MakeMoveRenameList(const std::string& directory, const std::vector<TListedFile>& selected);

}  // namespace quiver
