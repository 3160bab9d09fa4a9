#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quiver {

// The one case-insensitive comparison of entry and directory names: ASCII letters
// fold, every other byte compares as itself, so names in any 8-bit code page keep
// their identity.
inline char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

// Three-way comparison under the same folding, for sorting names.
inline int CompareText(std::string_view a, std::string_view b)
{
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(FoldCase(a[i]));
        auto y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool StartsWithText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// FNV-1a over the folded bytes: equal names under SameText hash equally.
inline std::uint64_t HashText(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(FoldCase(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

// For hash containers keyed by names under the same comparison.
struct TTextHash {
    std::size_t operator()(std::string_view text) const { return static_cast<std::size_t>(HashText(text)); }
};

struct TSameText {
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

inline void LowerCaseAsciiInPlace(std::string& text)
{
    for (char& c : text)
        c = FoldCase(c);
}

inline std::string LowerCaseAscii(std::string text)
{
    LowerCaseAsciiInPlace(text);
    return text;
}

inline std::string UpperCaseAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace quiver
