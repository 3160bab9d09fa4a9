#pragma once

#include "containers/ContainerKinds.h"
#include "containers/Rebuild.h"

#include <string>
#include <vector>

namespace quiver {

// Writes a container of kind at path holding the new entries of list (none: an empty
// container). Like a rebuild it is written beside path under the edit lock and swapped
// in: path holds what it held, or the new container, complete, at every moment, and a
// failure leaves it as it was. A file at path is replaced only when replace is set, and
// is then kept as the backup; a symbolic link is followed as edits follow it, and one
// that leads nowhere is refused. Returns the backup's path, or "" when nothing was kept.
std::string CreateContainerFile(ContainerKind kind, const std::string& path, std::vector<TRebuildItem> list,
                                bool replace, const TRebuildProgress& progress = {});

// An empty container of kind at path, replacing what is there (see CreateContainerFile).
void CreateEmptyContainer(ContainerKind kind, const std::string& path);
// The same through a creator of one's own, such as a test's.
void CreateEmptyContainer(TCreatorFactory creator, const std::string& path);

}  // namespace quiver
