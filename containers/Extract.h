#pragma once

// Writing entries to disk, for every front end alike: the window's Extract and Open,
// its drag and copy, and quiver-cli extract. The names the files get, the safety of
// their paths and the clean-up after a failure are decided here; what to do about a
// file in the way and how problems are shown is the front end's, through a handler.

#include "containers/Container.h"
#include "containers/Errors.h"
#include "containers/ExtractNames.h"
#include "containers/Platform.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

// Where below the target directory an entry is written.
enum TExtractPlacement {
    // Its directories recreated below the target (quiver-cli).
    epFullPath,
    // The file name of its last component, in the target itself: for entries taken from
    // one directory of the container (the window).
    epFileName,
};

// The bytes of a file name on disk for one component of an entry's name.
using TDiskNameMapping = std::function<std::string(std::string_view component)>;
// What is appended to the file name of the entry at a position: ".png" for an entry
// converted to a picture. Appending keeps the names apart that numbering made unique.
using TFileNameSuffix = std::function<std::string(std::size_t position)>;

// The path below the target directory that each entry of one container is written to.
// Repeated names are numbered over the whole container (TExtractNames), so an entry
// lands at the same place whichever entries are extracted with it.
class TExtractLayout {
public:
    // The container's entries must stay unchanged while the layout is in use. Without a
    // mapping the bytes of a name are its file name.
    TExtractLayout(const TContainerFile& container, TExtractPlacement placement, TDiskNameMapping diskName = {},
                   TFileNameSuffix suffix = {});

    // With epFullPath: entries are placed by their path below parent, a directory of the
    // container, whose own part of their names is left out. For extracting one
    // directory with everything below it; entries outside parent keep their full path.
    // Directories are then spelled as the container's directory list spells them, as
    // a tree of them groups them: letter case ignored, so "Sound\a.wav" and
    // "sound\b.wav" land in one folder, also on a file system that tells case apart.
    void PlaceBelow(std::string parent);

    // The entry's name as it lands below the target, numbered, before the mapping.
    std::string_view Name(std::size_t position) const;
    // The components of the entry's path below the target. Fails with "Refused to
    // extract ..." when the entry's own name cannot be a path: a repeat of an unsafe name
    // is refused like the first.
    std::vector<std::string> Components(std::size_t position) const;
    // Whether two entries' paths may still meet after the numbering of repeats: a name
    // alone taken from several directories, or a mapping or suffix that may make two
    // names one.
    bool PathsMayMeet() const { return (FPlacement == epFileName && FHasDirs) || FDiskName || FSuffix; }

private:
    // The part of name that becomes the path: all of it, or its last component.
    std::string_view Placed(std::string_view name) const;

    // name with its directory part as Dirs spells it.
    std::string AsDirsSpellIt(std::string_view name) const;

    const TFileList& FFiles;
    const TDirList& FDirs;
    bool FHasDirs;
    TExtractPlacement FPlacement;
    TDiskNameMapping FDiskName;
    TFileNameSuffix FSuffix;
    TExtractNames FNames;
    std::string FParent;  // with its trailing "\\", or empty
    bool FDirsSpelling = false;
};

// What becomes of an entry whose path is taken.
enum TExistingFileAnswer { efOverwrite, efSkip, efStop };

// An entry on its way to disk.
struct TExtractTarget {
    std::size_t Position;                 // in the container's Files
    std::vector<std::string> Components;  // below the target directory
    std::string Path;                     // the target directory and the components joined
};

// The front end's part in an extraction. The defaults suit a private directory that
// is filled all or nothing: a file in the way is replaced, and the first entry that
// cannot be written ends the extraction with its error.
class TExtractHandler {
public:
    virtual ~TExtractHandler() = default;

    // Before each entry, and after each entry the extraction goes on from, whatever
    // became of it.
    virtual void EntryStarting(std::size_t /*position*/) {}
    virtual void EntryDone(std::size_t /*position*/) {}
    // A file holds the entry's path already. It is replaced by a new file only once the
    // entry is complete, and never written into. Anything else in the way (a link, a
    // directory, a FIFO) is never replaced: the entry fails without a question.
    virtual TExistingFileAnswer Existing(const TExtractTarget& /*target*/) { return efOverwrite; }
    // The entry's name cannot be a path; nothing was written. Returning goes on with the
    // next entry.
    virtual void Refused(std::size_t /*position*/, const EQuiverError& error) { throw error; }
    // The entry could not be written; no partial file of it is left. true goes on with
    // the next entry, false ends the extraction with this error.
    virtual bool Failed(const TExtractTarget& /*target*/, const std::exception& /*error*/) { return false; }
    // Fills the entry's new file: with the entry's bytes unchanged, unless the front end
    // converts them. An error leaves no file, as for any entry that could not be written.
    virtual void WriteData(TFile& entry, TFile& file, const TExtractTarget& target);
    // The entry's file is complete and closed.
    virtual void Written(const TExtractTarget& /*target*/) {}
    // The container's file changed while its entries were read, so the files written
    // may not hold the entries listed.
    virtual void ChangedWhileRead(const EQuiverError& error) { throw error; }
};

// The calls an extraction makes in its target directory that a test may need to answer
// as a file system this machine lacks would, or to act between.
class TExtractFileSystem {
public:
    virtual ~TExtractFileSystem() = default;
    // Asked once per extraction, before its first entry.
    virtual platform::TNameCase NameCase(const std::string& directory) { return platform::NameCaseIn(directory); }
    virtual platform::TExclusiveRename RenameExclusive(const platform::TPlacementDirectory& directory,
                                                       const std::string& from, const std::string& to)
    {
        return platform::RenameExclusiveIn(directory, from, to);
    }
    virtual void Rename(const platform::TPlacementDirectory& directory, const std::string& from, const std::string& to)
    {
        platform::RenameIn(directory, from, to);
    }
    // A file without a name in the directory, which LinkUnnamed names once it is
    // complete; null where the file system has no such files.
    virtual std::unique_ptr<TDiskFile> CreateUnnamed(const platform::TPlacementDirectory& directory,
                                                     const std::string& shownPath)
    {
        return TDiskFile::CreateUnnamedIn(directory, shownPath);
    }
    virtual platform::TExclusiveRename LinkUnnamed(const platform::TPlacementDirectory& directory, TDiskFile& file,
                                                   const std::string& to)
    {
        return platform::LinkUnnamedIn(directory, file.Handle(), to);
    }
};

// Writes the entries at positions of the container's Files, in that order, below
// directory, which must exist. Paths come from layout; each file's directory is opened
// by platform::OpenDirectoryBelow, so nothing is written outside directory or through a
// link. The file is written there without a name and linked under its own name once
// complete, where the file system allows; elsewhere, and where it replaces a file, it is
// written under a temporary name and renamed over its own name once complete. Either
// way a failure leaves what held the name untouched. A
// container on disk is read through one buffered handle and checked for changes once
// before ("File has be changed! reload.") and once after the entries are read. The
// target's calls go through fileSystem where one is given.
void ExtractEntries(TContainerFile& container, const std::vector<std::size_t>& positions, const std::string& directory,
                    const TExtractLayout& layout, TExtractHandler& handler);
void ExtractEntries(TContainerFile& container, const std::vector<std::size_t>& positions, const std::string& directory,
                    const TExtractLayout& layout, TExtractHandler& handler, TExtractFileSystem& fileSystem);

}  // namespace quiver
