#pragma once

#include "containers/Container.h"

#include <string>
#include <vector>

namespace quiver::cli {

// The name each entry is extracted under, in directory order. An entry keeps its own
// name unless an earlier entry has the same full name (ignoring case, as lookups do);
// then "~N" goes before the extension of its last component ("THINGS~1", "a~2.txt"),
// N being the smallest number from 1 up whose name no entry of the container and no
// earlier entry was given. Names depend on the whole container, not on which entries
// are extracted, so an entry always lands at the same place.
std::vector<std::string> DistinctExtractNames(const TFileList& files, bool hasDirs);

}  // namespace quiver::cli
