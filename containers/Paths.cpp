/*
 * Cuts and joins path text without touching the disk. The disk path helpers share one backward
 * scan for the last separator, which splits directory from name. For a nested path the first ">"
 * is turned into a backslash beforehand, so the same scan finds the entry's name. Entry names are
 * joined with a backslash on every host.
 */
#include "containers/Paths.h"

namespace quiver {

bool IsPathSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '\\' || c == '/';
#endif
}

namespace {

// The position just after the last separator, or 0.
std::size_t FileNameStart(std::string_view path)
{
    // i is one past the character looked at, so the unsigned count ends at 0 without wrapping.
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1]))
            return i;
    return 0;
}

std::string NestedAsPath(std::string path)
{
    std::size_t nest = path.find('>');
    if (nest != std::string::npos)
        path[nest] = '\\';
    return path;
}

}  // namespace

std::string_view FileNameView(std::string_view path)
{
    return path.substr(FileNameStart(path));
}

std::string FileNamePart(std::string_view path)
{
    return std::string(FileNameView(path));
}

std::string ExtensionOf(std::string_view path)
{
    // Cutting to the name first keeps a directory's dot out: "a.b/c" gives "", while ".cfg" is all
    // extension.
    std::string_view name = FileNameView(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string DirectoryPrefix(std::string_view path)
{
    return std::string(path.substr(0, FileNameStart(path)));
}

std::string JoinDiskPath(const std::string& directory, const std::string& name)
{
#ifdef _WIN32
    constexpr char separator = '\\';
#else
    constexpr char separator = '/';
#endif
    if (directory.empty() || IsPathSeparator(directory.back()))
        return directory + name;
    return directory + separator + name;
}

std::string PathName(const std::string& path)
{
    return FileNamePart(NestedAsPath(path));
}

std::string PathExt(const std::string& path)
{
    return ExtensionOf(NestedAsPath(path));
}

std::string_view EntryExtension(std::string_view name)
{
    // The last of the three decides: in "a.b\c" it is the backslash, so the result is empty.
    std::size_t dot = name.find_last_of(".\\:");
    return dot == std::string_view::npos || name[dot] != '.' ? std::string_view() : name.substr(dot);
}

std::string PathJoin(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    if (directory.back() == '\\')
        return directory + name;
    return directory + "\\" + name;
}

std::vector<std::string> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The rest after the last separator is added even when empty, so there is at least one part.
    parts.emplace_back(text.substr(start));
    return parts;
}

}  // namespace quiver
