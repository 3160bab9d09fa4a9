/*
 * Tries a name against every mask and keeps a flag per mask, so that once the caller has passed
 * its names through, the masks that matched none can be listed in the order they were given.
 */
#include "cli/EntryFilter.h"

namespace quiver::cli {

TEntryFilter::TEntryFilter(const std::vector<std::string>& masks)
{
    FMasks.reserve(masks.size());
    for (const std::string& text : masks) {
        FMasks.push_back({text, {}, false});
        FMasks.back().Mask.SetMasks(text);
    }
}

bool TEntryFilter::MatchesAny(std::string_view name)
{
    bool any = false;
    // Every mask is tried, so Unmatched knows which never applied.
    for (TMask& mask : FMasks)
        if (mask.Mask.Matches(name)) {
            mask.Matched = true;
            any = true;
        }
    return any;
}

std::vector<std::string> TEntryFilter::Unmatched() const
{
    // Empty as well when no masks were given, since there is then nothing to leave unmatched.
    std::vector<std::string> unmatched;
    for (const TMask& mask : FMasks)
        if (!mask.Matched)
            unmatched.push_back(mask.Text);
    return unmatched;
}

}  // namespace quiver::cli
