#pragma once

#include "containers/Container.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace quiver {

// The name each entry is extracted under. An entry keeps its own name unless an earlier
// entry has the same full name (ignoring case, as lookups do); then "~N" goes before
// the extension of its last component ("THINGS~1", "a~2.txt"), N being the smallest
// number from 1 up whose name no entry of the container and no earlier entry was
// given. Names depend on the whole container, not on which entries are extracted, so
// an entry always lands at the same place. Only the repeats cost memory.
class TExtractNames {
public:
    // files must outlive this object and stay unchanged.
    TExtractNames(const TFileList& files, bool hasDirs);

    std::string_view Name(std::size_t index) const;

private:
    const TFileList& FFiles;
    std::unordered_map<std::size_t, std::string> FRenamed;
};

}  // namespace quiver
