#pragma once

// The one table of container kinds. Everything the program knows about a kind as data
// stands in its row, and the opener, the containers themselves, the edit lists, the
// window, quiver-cli and the desktop association all read it from here: a new kind is
// its format file, one row and its tests.

#include "containers/Streams.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

enum ContainerKind : int {
    ckNone = 0,
    ckGOB = 1,
    ckGOB2 = 2,
    ckWAD = 3,
    ckLAB = 4,
    ckLFD = 5,
    ckGOO = 6,
    ckPAK = 7,
    ckNotFound = 8,
};

class TContainerFile;
class TContainerCreator;

// source opens the container's bytes; when it is empty, path is opened by the opener.
using TReaderFactory = std::unique_ptr<TContainerFile> (*)(const std::string& path, TStreamFactory source);
using TCreatorFactory = std::unique_ptr<TContainerCreator> (*)(const std::string& path);
// The name an added disk file gets from its file name, such as "cog\door.cog".
using TAddedNameRule = std::string (*)(const std::string& fileName);
// Where an entry goes among the files of one added folder: by rank, then by name.
using TAddedRankRule = std::size_t (*)(const std::string& entryName);

struct TContainerKindInfo {
    ContainerKind Kind = ckNone;
    const char* Name = nullptr;          // "GOB", "GOB 2.0", ...
    const char* Extension = nullptr;     // the extension that selects this kind, upper case with dot
    const char* Signature = nullptr;     // the four bytes that identify it
    const char* AltSignature = nullptr;  // a second accepted signature
    TReaderFactory Reader = nullptr;
    TCreatorFactory Creator = nullptr;  // none for kinds that cannot be written
    bool HasDirs = false;               // entry names hold directory paths
    bool CanRename = false;             // entries are renamed in place
    // Where added files go when no directory is given; none keeps the file name.
    TAddedNameRule AddedFileName = nullptr;
    // Order is meaning (WAD): entries are addressed by position, names repeat, an add
    // inserts its files in the order given and replaces no entry, every added file
    // (those of folders too) is named by AddedFileName, and AddedRank orders a folder's.
    bool OrderedEntries = false;
    TAddedRankRule AddedRank = nullptr;
    // The order of the entries is part of what the container holds (WAD, LFD): a
    // comparison tells the entries that moved.
    bool OrderCompared = false;

    // How the front ends offer a new container of this kind, for writable kinds.
    const char* CliName = nullptr;         // quiver-cli new KIND: "jkgob"
    const char* CliDescription = nullptr;  // its line in quiver-cli's help
    const char* NewAction = nullptr;       // the window's New Container entry: "JKGOB1"
    const char* DefaultExt = nullptr;      // the save dialog's default extension, no dot
    const char* DefaultFileName = nullptr;
    const char* SaveFilter = nullptr;  // "JK GOB files|*.gob"
};

// The kinds in ContainerKind order (ckGOB .. ckPAK).
const std::vector<TContainerKindInfo>& ContainerKinds();
// The row for a kind, or nullptr for ckNone and ckNotFound.
const TContainerKindInfo* FindContainerKind(ContainerKind kind);

// Replaces the reader of a kind; for tests and for embedding a reader of one's own.
// Returns the previous factory.
TReaderFactory SetContainerReader(ContainerKind kind, TReaderFactory reader);

}  // namespace quiver
