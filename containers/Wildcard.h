#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

// Matches names against a ";"-separated list of masks: "*" is any run of characters,
// "?" one character, everything else itself with ASCII case ignored. There is no
// escape character.
//
// The matcher is deliberately simple and its quirks are part of how listings behave:
// after a "*" only the first occurrence of the following literal run is tried (no
// backtracking), and a "?" at the end of the name matches nothing instead of failing.
class TWildCardMask {
public:
    // Replaces the masks; must come before Matches.
    void SetMasks(const std::string& text);
    // True at the first mask that matches name.
    bool Matches(std::string_view name) const;

    const std::vector<std::string>& Masks() const { return FMasks; }

    // "a;b" gives A, B; "a;" gives A; ";a" gives "" and A; "" gives one empty mask.
    static std::vector<std::string> SplitMasks(std::string_view text);
    // The token at position ("*", "?" or a literal run) and the position after it;
    // at the end of the mask the token is empty and the position stays.
    static std::string_view NextMaskToken(std::string_view mask, std::size_t& position);
    // Both arguments already upper-cased.
    static bool MatchMask(std::string_view mask, std::string_view name);

private:
    std::vector<std::string> FMasks;
};

// The masks for what someone types to find names, for TWildCardMask: a mask without
// "*" or "?" finds the names that contain it, blanks around each mask are dropped, and
// nothing typed finds every name.
std::string FindMasks(std::string_view typed);

}  // namespace quiver
