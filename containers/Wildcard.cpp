/*
 * Tests names against a list of masks by walking each mask token by token. The list is split at
 * semicolons and upper-cased once when it is set, and a name once per query, so the comparison
 * itself is exact. A separate helper turns typed search text into such a list and leaves its case
 * for the splitting step to fold.
 */
#include "containers/Wildcard.h"

#include "containers/NameCompare.h"

namespace quiver {

void TWildCardMask::SetMasks(const std::string& text)
{
    FMasks = SplitMasks(text);
}

bool TWildCardMask::Matches(std::string_view name) const
{
    std::string upper = UpperCaseAscii(std::string(name));
    for (const std::string& mask : FMasks)
        if (MatchMask(mask, upper))
            return true;
    return false;
}

std::vector<std::string> TWildCardMask::SplitMasks(std::string_view text)
{
    std::vector<std::string> masks;
    if (text.empty()) {
        masks.emplace_back();
        return masks;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        masks.push_back(UpperCaseAscii(std::string(text.substr(start, end - start))));
        start = end < text.size() ? end + 1 : end;
    }
    return masks;
}

namespace {

bool IsWild(char c)
{
    return c == '*' || c == '?';
}

}  // namespace

std::string_view TWildCardMask::NextMaskToken(std::string_view mask, std::size_t& position)
{
    if (position >= mask.size())
        return {};
    std::size_t start = position;
    if (IsWild(mask[position])) {
        ++position;
    } else {
        while (position < mask.size() && !IsWild(mask[position]))
            ++position;
    }
    return mask.substr(start, position - start);
}

bool TWildCardMask::MatchMask(std::string_view mask, std::string_view name)
{
    std::size_t m = 0;
    std::size_t t = 0;
    while (m < mask.size()) {
        std::string_view token = NextMaskToken(mask, m);
        if (token == "*") {
            std::size_t after = m;
            // Looks ahead with a position of its own; m moves past next only when that is a
            // literal run, so a following wildcard is read again by the loop.
            std::string_view next = NextMaskToken(mask, after);
            if (next == "*" || next == "?")
                continue;  // the star is dropped; the following wildcard decides
            if (next.empty()) {
                t = name.size();
                continue;
            }
            m = after;
            // With mask *AB and name ABAB the run is found at 0 and t becomes 2, so the final
            // check fails against a length of 4.
            std::size_t found = name.find(next, t);
            if (found == std::string_view::npos)
                return false;
            t = found + next.size();
        } else if (token == "?") {
            if (t < name.size())
                ++t;
        } else {
            // t stays at or below name.size() throughout, so substr cannot throw; a name that is
            // too short yields a shorter piece, which differs from the token.
            if (name.substr(t, token.size()) != token)
                return false;
            t += token.size();
        }
    }
    return t == name.size();
}

std::string FindMasks(std::string_view typed)
{
    std::string masks;
    std::size_t start = 0;
    while (start <= typed.size()) {
        std::size_t end = typed.find(';', start);
        if (end == std::string_view::npos)
            end = typed.size();
        std::string_view mask = typed.substr(start, end - start);
        const std::size_t first = mask.find_first_not_of(" \t");
        mask = first == std::string_view::npos ? std::string_view() : mask.substr(first);
        // For an empty mask find_last_not_of gives npos, and npos + 1 wraps to 0, so the piece
        // stays empty.
        mask = mask.substr(0, mask.find_last_not_of(" \t") + 1);
        // " foo ; *.txt;" becomes "*foo*;*.txt": the empty last piece is dropped, since an empty
        // mask would match only an empty name.
        if (!mask.empty()) {
            if (!masks.empty())
                masks += ';';
            const bool wild = mask.find_first_of("*?") != std::string_view::npos;
            if (!wild)
                masks += '*';
            masks += mask;
            if (!wild)
                masks += '*';
        }
        start = end + 1;
    }
    return masks.empty() ? std::string("*") : masks;
}

}  // namespace quiver
