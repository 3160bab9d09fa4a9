#include "containers/ExtractNames.h"

#include "containers/NameCompare.h"

#include <string_view>
#include <unordered_set>

namespace quiver {

std::string NumberedName(std::string_view name, bool hasDirs, std::size_t number)
{
    std::size_t component = hasDirs ? name.rfind('\\') : std::string_view::npos;
    component = component == std::string_view::npos ? 0 : component + 1;
    std::size_t dot = name.rfind('.');
    std::size_t at = dot != std::string_view::npos && dot > component ? dot : name.size();
    return std::string(name.substr(0, at)) + "~" + std::to_string(number) + std::string(name.substr(at));
}

TExtractNames::TExtractNames(const TFileList& files, bool hasDirs) : FFiles(files)
{
    // The container's own name index tells a repeat (its first holder is an earlier
    // entry) and whether a candidate is taken; only the names given out are kept here.
    std::unordered_set<std::string, TTextHash, TSameText> given;
    std::unordered_map<std::string_view, std::size_t, TTextHash, TSameText> nextNumber;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        std::string_view name = files.Name(i);
        if (files.IndexOf(name) == i)
            continue;
        std::size_t& number = nextNumber.try_emplace(name, 1).first->second;
        std::string candidate = NumberedName(name, hasDirs, number);
        while (files.IndexOf(candidate) != TFileList::npos || given.count(candidate) != 0)
            candidate = NumberedName(name, hasDirs, ++number);
        ++number;
        given.insert(candidate);
        FRenamed.emplace(i, std::move(candidate));
    }
}

void TExtractedPaths::Claim(std::vector<std::string>& components)
{
    if (!FTrack || components.empty())
        return;
    // '/' joins: no component holds it, so two paths join alike only when they are alike.
    std::string parent;
    for (std::size_t i = 0; i + 1 < components.size(); ++i)
        parent += components[i] + '/';
    const std::string own = components.back();
    std::string path = parent + own;
    for (std::size_t number = 1; FGiven.count(path) != 0; ++number) {
        components.back() = NumberedName(own, false, number);
        path = parent + components.back();
    }
    FGiven.insert(std::move(path));
}

std::string_view TExtractNames::Name(std::size_t index) const
{
    auto renamed = FRenamed.find(index);
    return renamed != FRenamed.end() ? std::string_view(renamed->second) : FFiles.Name(index);
}

}  // namespace quiver
