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

namespace {

// The small letter of a capital beyond ASCII, in the alphabets names of these games are
// written in (Latin, Greek, Cyrillic, Armenian, full-width Latin); any other code point
// is itself. Letters whose other case is an ASCII letter (the dotless i, the long s) stay
// apart, as exFAT and NTFS keep them. The finals and signs that share a capital (final
// sigma, micro) become its small letter.
char32_t SmallLetter(char32_t c)
{
    auto evenCapital = [c] { return c % 2 == 0 ? c + 1 : c; };
    auto oddCapital = [c] { return c % 2 == 1 ? c + 1 : c; };
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c == 0xB5)
        return 0x3BC;
    if (c == 0x178)
        return 0xFF;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return evenCapital();
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return oddCapital();
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
        return c + 0x20;
    if (c == 0x3C2)
        return 0x3C3;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return evenCapital();
    if (c == 0x4C0)
        return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE)
        return oddCapital();
    if (c >= 0x531 && c <= 0x556)
        return c + 0x30;
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF))
        return evenCapital();
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c + 0x20;
    return c;
}

void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// text with the capitals beyond ASCII of its well-formed two- and three-byte UTF-8
// sequences made small; every other byte is kept as it is.
std::string SmallLetters(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    auto follows = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < text.size();) {
        unsigned lead = byte(i);
        if (lead >= 0xC2 && lead <= 0xDF && follows(i + 1)) {
            AppendUtf8(result, SmallLetter(((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F)));
            i += 2;
            continue;
        }
        // Neither overlong (E0 below A0) nor a surrogate (ED from A0).
        if (lead >= 0xE0 && lead <= 0xEF && follows(i + 1) && follows(i + 2) && !(lead == 0xE0 && byte(i + 1) < 0xA0) &&
            !(lead == 0xED && byte(i + 1) >= 0xA0)) {
            AppendUtf8(result, SmallLetter(((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F)));
            i += 3;
            continue;
        }
        result += text[i];
        ++i;
    }
    return result;
}

bool HasNonAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

}  // namespace

void TExtractedPaths::Claim(std::vector<std::string>& components)
{
    if (components.empty() || !(FTrack || FFoldLetters))
        return;
    // '/' joins: no component holds it, so two paths join alike only when they are alike.
    std::string parent;
    for (std::size_t i = 0; i + 1 < components.size(); ++i)
        parent += components[i] + '/';
    const std::string own = components.back();
    std::string path = parent + own;
    if (!FTrack && !HasNonAscii(path))
        return;
    auto key = [this](const std::string& text) { return FFoldLetters ? SmallLetters(text) : text; };
    std::string given = key(path);
    for (std::size_t number = 1; FGiven.count(given) != 0; ++number) {
        components.back() = NumberedName(own, false, number);
        given = key(parent + components.back());
    }
    FGiven.insert(std::move(given));
}

std::string_view TExtractNames::Name(std::size_t index) const
{
    auto renamed = FRenamed.find(index);
    return renamed != FRenamed.end() ? std::string_view(renamed->second) : FFiles.Name(index);
}

}  // namespace quiver
