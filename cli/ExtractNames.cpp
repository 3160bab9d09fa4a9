/*
 * Gives every entry of a container its own extraction name in two passes. The first collects all
 * the names in use, and the second keeps the first holder of each name and numbers the later ones
 * around everything collected so far. Both passes compare names through the same case-folding hash
 * and equality.
 */
#include "cli/ExtractNames.h"

#include "containers/NameCompare.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quiver::cli {

namespace {

// Names that SameText calls equal must hash alike here, or the sets would miss a repeat that
// differs only in case.
struct TFoldedHash {
    std::size_t operator()(std::string_view text) const { return static_cast<std::size_t>(HashText(text)); }
};

struct TFoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

using TNameSet = std::unordered_set<std::string, TFoldedHash, TFoldedEqual>;

// Only a dot inside the last component, and not at its start, begins an extension. With
// directories, "a.b\c" becomes "a.b\c~1", and ".txt" becomes ".txt~1".
std::string WithNumber(const std::string& name, bool hasDirs, std::size_t number)
{
    std::size_t component = hasDirs ? name.rfind('\\') : std::string::npos;
    component = component == std::string::npos ? 0 : component + 1;
    std::size_t dot = name.rfind('.');
    std::size_t at = dot != std::string::npos && dot > component ? dot : name.size();
    return name.substr(0, at) + "~" + std::to_string(number) + name.substr(at);
}

}  // namespace

std::vector<std::string> DistinctExtractNames(const TFileList& files, bool hasDirs)
{
    // Filled with all names beforehand, so a number never takes a name that a later entry owns:
    // for A, A, A~1 the second entry becomes A~2 and the third keeps A~1.
    TNameSet taken;
    taken.reserve(files.Count());
    for (const TFileEntry& entry : files)
        taken.insert(entry.Name);

    std::vector<std::string> names;
    names.reserve(files.Count());
    TNameSet seen;
    seen.reserve(files.Count());
    // The next number to try per repeated name, so many repeats of one name stay linear.
    std::unordered_map<std::string, std::size_t, TFoldedHash, TFoldedEqual> nextNumber;
    for (const TFileEntry& entry : files) {
        if (seen.insert(entry.Name).second) {
            names.push_back(entry.Name);
            continue;
        }
        std::size_t& number = nextNumber.try_emplace(entry.Name, 1).first->second;
        std::string candidate = WithNumber(entry.Name, hasDirs, number);
        while (taken.count(candidate) != 0)
            candidate = WithNumber(entry.Name, hasDirs, ++number);
        // The reference points into the map, so the next repeat of this name starts after the
        // number just used.
        ++number;
        taken.insert(candidate);
        names.push_back(std::move(candidate));
    }
    return names;
}

}  // namespace quiver::cli
