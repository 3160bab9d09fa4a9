#pragma once

// Entry names come from the container file, which anyone may have written. Every
// command that writes entries to disk turns a name into a path only through
// SafeExtractPath and creates the file in a directory opened by
// platform::OpenDirectoryBelow (or with TDiskFile::CreateBelow), so no name can
// reach outside the directory it is extracted into.

#include <string>
#include <string_view>
#include <vector>

namespace quiver {

enum class TPathRules { Posix, Windows };

#ifdef _WIN32
inline constexpr TPathRules HostPathRules = TPathRules::Windows;
#else
inline constexpr TPathRules HostPathRules = TPathRules::Posix;
#endif

// Why an entry name cannot be used as a path below a directory, or "" when it can.
// With directories, "\" separates components; without, the whole name is one file name.
std::string UnsafeEntryNameReason(std::string_view name, bool hasDirs, TPathRules rules = HostPathRules);

// The components of the relative path an entry is extracted to. Fails with
// "Refused to extract ..." and the reason when the name is unsafe.
std::vector<std::string> SafeExtractPath(std::string_view name, bool hasDirs, TPathRules rules = HostPathRules);

// The name as it may be shown in a message: control bytes, NUL included, as \xNN.
std::string PrintableName(std::string_view name);

// dir and components joined with the host's separator, for messages and clean-up.
std::string JoinBelow(const std::string& dir, const std::vector<std::string>& components);

}  // namespace quiver
