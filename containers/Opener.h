#pragma once

#include "containers/Container.h"
#include "containers/ContainerKinds.h"
#include "containers/Paths.h"
#include "containers/Streams.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

// Where a path that names an entry of a container ("container>entry") divides: at the
// first ">" after which the text before names a file, or else the first ">". npos for a
// path with no ">" and for one that names an existing file itself, which is that file.
std::size_t NestPoint(const std::string& path);
bool IsNestedPath(const std::string& path);

// Decides the kind from the extension and, for ".gob" and unknown extensions, the
// first four bytes. A nested "container>entry" path is judged by the entry's name and
// first bytes, and is ckNotFound when the entry cannot be opened. Never fails.
ContainerKind GetContainerType(const std::string& path);
// The same for the stream file, whose name is name: never ckNotFound.
ContainerKind GetContainerType(const std::string& name, TFile& file);
bool IsContainer(const std::string& path);
// A new container of the right kind with its directory read; the caller owns it.
std::unique_ptr<TContainerFile> CreateContainer(const std::string& path);
// A container over bytes held in memory, of the kind a file named name holding them
// would be, and named name in its messages. Its entries are read from the same bytes,
// a rename in place writes into them, and it never reports a change.
std::unique_ptr<TContainerFile> CreateContainer(const std::string& name, std::string bytes);
// Reads the directory of the container at path once, handing each entry to visit in
// directory order instead of keeping it: a listing of every entry then costs no memory
// per entry. The container returned has empty lists and tells Damage like any other.
// A nested path is read as CreateContainer reads it, then its entries are visited.
std::unique_ptr<TContainerFile> VisitContainerEntries(const std::string& path, const TEntryVisitor& visit);

// A read stream on a disk path or on a "container>entry" path. For the nested form the
// entry is looked up by the file name of the last component, at the container's root,
// and the stream ends where the entry ends, as a disk file's does.
std::unique_ptr<TFile> OpenFileByPath(const std::string& path);
// A disk file created or truncated, open for writing.
std::unique_ptr<TDiskFile> CreateDiskFile(const std::string& path);

// The cache of containers opened for nested paths, at most this many.
inline constexpr std::size_t MaxOpenContainers = 11;
std::size_t OpenContainersCount();
// What is wrong with each of them that was read in part, as DamagedText words it: an
// entry read through a damaged container may be all that was found of it.
std::vector<std::string> OpenContainersDamage();
// Destroys every cached container; called at program end.
void ClearOpenContainers();

}  // namespace quiver
