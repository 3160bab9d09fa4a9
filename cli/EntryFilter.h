#pragma once

#include "containers/Wildcard.h"

#include <string>
#include <string_view>
#include <vector>

namespace quiver::cli {

// The MASK operands of list and extract, matched against full entry names. No masks
// select every entry; several select an entry when any of them matches.
class TEntryFilter {
public:
    explicit TEntryFilter(const std::vector<std::string>& masks);

    bool Matches(std::string_view name) { return FMasks.empty() || MatchesAny(name); }
    // The masks that have matched no name so far.
    std::vector<std::string> Unmatched() const;

private:
    bool MatchesAny(std::string_view name);

    struct TMask {
        std::string Text;
        TWildCardMask Mask;
        bool Matched = false;
    };
    std::vector<TMask> FMasks;
};

}  // namespace quiver::cli
