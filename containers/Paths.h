#pragma once

// Splitting and joining the two sorts of path the program meets: disk paths, whose
// separators are the host's (and "container>entry" paths, whose first ">" also parts
// them), and entry names inside a container, whose directories are parted by "\".

#include <string>
#include <string_view>
#include <vector>

namespace quiver {

// Separators between disk path components: "\" and "/" everywhere, ":" on Windows only.
bool IsPathSeparator(char c);

// The text after the last separator, or the whole string.
std::string_view FileNameView(std::string_view path);
std::string FileNamePart(std::string_view path);
// The text from the last "." that no separator follows, or "".
std::string ExtensionOf(std::string_view path);
// Everything up to and including the last separator; "" for a bare file name, which
// then lies in the current directory like the names built from it.
std::string DirectoryPrefix(std::string_view path);
// name inside directory, with the host's separator unless directory ends in one.
std::string JoinDiskPath(const std::string& directory, const std::string& name);

// File name of the last component (first ">" read as a separator).
std::string PathName(const std::string& path);
// Extension of the last component, dot included, or "" (first ">" read as a separator).
std::string PathExt(const std::string& path);

// The directory an entry name lies in: the text before its last "\", or "" at the root.
inline std::string_view EntryDirectory(std::string_view name)
{
    std::size_t last = name.rfind('\\');
    return last == std::string_view::npos ? std::string_view() : name.substr(0, last);
}
// The extension of an entry name: from its last "." that no "\" or ":" follows, or "".
// The same on every host, so a name is cut or typed alike wherever it is handled.
std::string_view EntryExtension(std::string_view name);
// A name inside a directory: "" + x is x, "a" + x and "a\" + x are a\x.
std::string PathJoin(const std::string& directory, const std::string& name);
// text cut at every separator: "a\b" at "\" is "a" and "b", "a\" is "a" and "", and a
// text without one is itself.
std::vector<std::string> SplitAt(std::string_view text, char separator);

}  // namespace quiver
