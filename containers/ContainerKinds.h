#pragma once

// The one table of container kinds. Everything the program knows about a kind stands in
// its row: reader, writer, names, extensions, signature, MIME type, description, menu
// caption, folder rule and limits. The opener, the containers themselves, the edit
// lists, the window, quiver-cli, the desktop entry, the MIME package and the shell
// completion all read it from here (KindTexts.h words what the front ends show): a new
// kind is its format file, one row and its tests.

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
    ckWAD2 = 8,
    ckWAD3 = 9,
    // Not a kind: what the opener says of a path that names nothing.
    ckNotFound = -1,
};

class TContainerFile;
class TContainerCreator;

// source opens the container's bytes; when it is empty, path is opened by the opener.
using TReaderFactory = std::unique_ptr<TContainerFile> (*)(const std::string& path, TStreamFactory source);
class TFile;

// Makes a kind's writer. A writer writes to the stream it is handed, as a reader reads
// one; given a path instead, it writes a disk file created there, which Finish pushes to
// the disk and closes.
class TCreatorFactory {
public:
    using TMake = std::unique_ptr<TContainerCreator> (*)(TFile& output);

    constexpr TCreatorFactory() = default;
    constexpr TCreatorFactory(std::nullptr_t) {}
    constexpr TCreatorFactory(TMake make) : FMake(make) {}

    std::unique_ptr<TContainerCreator> operator()(TFile& output) const;
    std::unique_ptr<TContainerCreator> operator()(const std::string& path) const;
    constexpr bool operator==(std::nullptr_t) const { return FMake == nullptr; }
    constexpr explicit operator bool() const { return FMake != nullptr; }

private:
    TMake FMake = nullptr;
};
// The name an added disk file gets from its file name, such as "cog\door.cog".
using TAddedNameRule = std::string (*)(const std::string& fileName);
// Where an entry goes among the files of one added folder: by rank, then by name.
using TAddedRankRule = std::size_t (*)(const std::string& entryName);

struct TContainerKindInfo {
    ContainerKind Kind = ckNone;
    const char* Name = nullptr;  // "GOB", "GOB 2.0", ...
    // The extension that selects this kind, upper case with dot: whatever the file holds
    // when no other row lists it among its Extensions, else when no signature of those
    // rows matches. None for a kind known by its signature alone.
    const char* Extension = nullptr;
    // Files of its extension may hold any kind (".gob"): their signature decides.
    bool HoldsAnyKind = false;
    const char* Signature = nullptr;     // the four bytes that identify it
    const char* AltSignature = nullptr;  // a second accepted signature
    TReaderFactory Reader = nullptr;
    TCreatorFactory Creator = nullptr;  // none for kinds that cannot be written
    bool HasDirs = false;               // entry names hold directory paths
    bool CanRename = false;             // entries are renamed in place
    // The longest name an entry stores, in bytes; a longer one is refused or cut. 0 for
    // no limit.
    std::size_t NameLength = 0;

    // How the desktop and the front ends name and find files of the kind.
    const char* Game = nullptr;                // "Dark Forces"
    const char* Family = nullptr;              // "DF containers": the open dialog's group
    std::vector<const char*> Extensions = {};  // the files it is found in, lower case with dot
    const char* MimeType = nullptr;            // rows of one type share its entry
    int GlobWeight = 0;                        // the MIME glob's weight; 0 for the default
    int MagicPriority = 0;                     // the MIME magic's priority; 0 for the default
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
    const char* NewCaption = nullptr;      // its caption with its mnemonic: "&JK GOB"
    int NewPlace = 0;                      // where the entry stands in that menu, from 1
    const char* DefaultExt = nullptr;      // the save dialog's default extension, no dot
    const char* DefaultFileName = nullptr;
    const char* SaveFilter = nullptr;  // "JK GOB files|*.gob"
};

// The kinds in ContainerKind order (ckGOB .. ckWAD3).
const std::vector<TContainerKindInfo>& ContainerKinds();
// The row for a kind, or nullptr for ckNone and ckNotFound.
const TContainerKindInfo* FindContainerKind(ContainerKind kind);

// Replaces the reader of a kind; for tests and for embedding a reader of one's own.
// Returns the previous factory.
TReaderFactory SetContainerReader(ContainerKind kind, TReaderFactory reader);

}  // namespace quiver
