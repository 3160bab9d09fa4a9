#pragma once

#include "containers/ContainerKinds.h"

#include <string>

namespace quiver {

// Writes an empty container of kind at path, creating the file or replacing what is
// there. On failure no half-written file is left at path.
void CreateEmptyContainer(ContainerKind kind, const std::string& path);
// The same through a creator of one's own, such as a test's.
void CreateEmptyContainer(TCreatorFactory creator, const std::string& path);

}  // namespace quiver
