#pragma once

#include "containers/Container.h"

#include "containers/NameCompare.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quiver {

// name with "~N" before the extension of its last component: "THINGS~1", "a~2.txt".
std::string NumberedName(std::string_view name, bool hasDirs, std::size_t number);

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

// The paths below the target that one extraction has given out, where two entries may
// still meet on one file name after TExtractNames: a file name alone taken from several
// directories, or names mapped for the disk (two code pages' spellings of one letter),
// or a target that ignores the case of letters beyond ASCII. A later entry is numbered
// apart as a repeat is, never dropped. The case of ASCII letters is ignored, as a file
// system may ignore it.
class TExtractedPaths {
public:
    // Without tracking, Claim leaves every path as it is and keeps nothing, unless
    // foldLetters says that the target ignores the case of other letters too (in UTF-8,
    // as names are written there): then paths that hold such letters are kept, and those
    // alone, since only they can meet after TExtractNames.
    explicit TExtractedPaths(bool track, bool foldLetters = false) : FTrack(track), FFoldLetters(foldLetters) {}

    // Numbers the last of components when an earlier entry of this extraction holds
    // the path.
    void Claim(std::vector<std::string>& components);

private:
    bool FTrack;
    bool FFoldLetters;
    std::unordered_set<std::string, TTextHash, TSameText> FGiven;
};

}  // namespace quiver
