#pragma once

// The window's paths and file names on disk. Paths reach the core as bytes in the
// encoding its file calls expect: UTF-8 on Windows, the file system's own elsewhere.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace quiver {

class TContainerFile;

std::string DiskPath(const QString& path);
std::vector<std::string> DiskPaths(const QStringList& paths);
QString FileSystemName(const std::string& path);
// The file name an entry gets on disk: the name as the list shows it, so that a name
// in the old code page becomes the same letters in the desktop's encoding.
std::string DiskName(std::string_view entryName);
// "NAME is no longer on disk" when the container's file has gone; empty while it is
// there, changed or not.
QString GoneFromDiskText(const TContainerFile& container);

}  // namespace quiver
