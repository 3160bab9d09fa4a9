/*
 * Decides whether a container entry's name may become a path on disk, and builds that path. A name
 * is refused as a whole or cut into components unchanged; nothing is repaired. SafeExtractPath
 * runs the name through UnsafeEntryNameReason, which applies the component rules to each part, and
 * throws on the first reason found. Reasons travel as strings, with "" meaning acceptable.
 * JoinBelow then appends components to a directory without checking them again.
 */
#include "containers/SafePath.h"

#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Paths.h"

#include <array>

namespace quiver {

namespace {

// Windows opens these as devices whatever the extension, also with blanks before it.
bool IsWindowsDeviceName(std::string_view component)
{
    // Cuts at the first dot, not the last, so "NUL.tar.gz" gives "NUL"; blanks left before the dot
    // go too, so "CON .txt" gives "CON".
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> plain = {
        "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$",
    };
    for (std::string_view device : plain)
        if (SameText(base, device))
            return true;
    // The length test also keeps base[3] below in range.
    if (base.size() != 4 || !(StartsWithText(base, "COM") || StartsWithText(base, "LPT")))
        return false;
    auto last = static_cast<unsigned char>(base[3]);
    // The digits, and the superscripts one, two and three of the ANSI code page.
    return (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
}

// The component must not be empty, since back() is called on it; both calls below rule that out
// first.
std::string UnsafeComponentReason(std::string_view component, TPathRules rules)
{
    if (component == "." || component == "..")
        return "the name has a \"" + std::string(component) + "\" component";
    if (component.find('/') != std::string_view::npos)
        return "the name holds a \"/\"";
    if (rules == TPathRules::Windows) {
        if (component.find('\\') != std::string_view::npos)
            return "the name holds a \"\\\"";
        if (component.find(':') != std::string_view::npos)
            return "the name holds a \":\"";
        if (IsWindowsDeviceName(component))
            return "\"" + PrintableName(component) + "\" is a device name on Windows";
        // Windows drops these, so "..." or ". ." would name a parent or the directory itself.
        if (component.back() == '.' || component.back() == ' ')
            return "a component of the name ends in a dot or a blank";
    }
    return "";
}

}  // namespace

std::string UnsafeEntryNameReason(std::string_view name, bool hasDirs, TPathRules rules)
{
    if (name.empty())
        return "the name is empty";
    if (name.find('\0') != std::string_view::npos)
        return "the name holds a NUL byte";
    // Without directories a backslash is no separator: the whole name is one component, and only
    // the Windows rules refuse the backslash.
    if (!hasDirs)
        return UnsafeComponentReason(name, rules);
    if (name.front() == '\\')
        return "the name is absolute";
    std::size_t start = 0;
    // A trailing separator is refused too: for "a\" the second round starts at 2, the name's
    // length, where substr yields an empty component.
    while (true) {
        std::size_t end = name.find('\\', start);
        std::string_view component = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (component.empty())
            return "the name has an empty component";
        std::string reason = UnsafeComponentReason(component, rules);
        if (!reason.empty())
            return reason;
        if (end == std::string_view::npos)
            return "";
        start = end + 1;
    }
}

std::vector<std::string> SafeExtractPath(std::string_view name, bool hasDirs, TPathRules rules)
{
    std::string reason = UnsafeEntryNameReason(name, hasDirs, rules);
    if (!reason.empty())
        throw EQuiverError("Refused to extract \"" + PrintableName(name) + "\": " + reason);
    if (!hasDirs)
        return {std::string(name)};
    return SplitAt(name, '\\');
}

std::string PrintableName(std::string_view name)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(name.size());
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters without this cast. A line feed becomes "\x0A".
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

std::string JoinBelow(const std::string& dir, const std::vector<std::string>& components)
{
    std::string path = dir;
    for (const std::string& component : components) {
        // A root such as "/" gets no second separator, and an empty dir gets none, so the result
        // stays relative.
        bool separated = !path.empty() &&
                         (path.back() == '/' || (HostPathRules == TPathRules::Windows && path.back() == '\\'));
        if (!path.empty() && !separated)
            path += HostPathRules == TPathRules::Windows ? '\\' : '/';
        path += component;
    }
    return path;
}

}  // namespace quiver
