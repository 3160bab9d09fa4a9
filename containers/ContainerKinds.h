#pragma once

#include "containers/Container.h"
#include "containers/Opener.h"

#include <memory>
#include <string>
#include <vector>

namespace quiver {

// source opens the container's bytes; when it is empty, path is opened by the opener.
using TReaderFactory = std::unique_ptr<TContainerFile> (*)(const std::string& path, TStreamFactory source);
using TCreatorFactory = std::unique_ptr<TContainerCreator> (*)(const std::string& path);

// Everything the program knows about one kind of container, as data, read by the
// opener, the window and the command-line tool alike.
struct TContainerKindInfo {
    ContainerKind Kind;
    const char* Name;          // "GOB", "GOB 2.0", ...
    const char* Family;        // "DF containers", ...
    const char* Extension;     // the extension that selects this kind, upper case with dot
    const char* Signature;     // the four bytes that identify it, or nullptr
    const char* AltSignature;  // a second accepted signature, or nullptr
    TReaderFactory Reader;
    TCreatorFactory Creator;   // nullptr for kinds that cannot be written
    bool HasDirs;
    bool CanRename;
    int NameFieldLength;       // bytes for a stored name, 0 when not fixed
};

// The kinds in ContainerKind order (ckGOB .. ckPAK).
const std::vector<TContainerKindInfo>& ContainerKinds();
// The row for a kind, or nullptr for ckNone and ckNotFound.
const TContainerKindInfo* FindContainerKind(ContainerKind kind);

// Replaces the reader of a kind; for tests and for embedding a reader of one's own.
// Returns the previous factory.
TReaderFactory SetContainerReader(ContainerKind kind, TReaderFactory reader);

}  // namespace quiver
