/*
 * Turns the window's QString paths into the byte strings the core works with, and back. DiskPath
 * and FileSystemName choose the encoding by the same _WIN32 test and must change together, or a
 * path would not survive the round trip.
 */
#include "DiskNames.h"

#include "NameCodec.h"
#include "containers/Container.h"

#include <QFile>
#include <QFileInfo>

namespace quiver {

std::string DiskPath(const QString& path)
{
#ifdef _WIN32
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

std::vector<std::string> DiskPaths(const QStringList& paths)
{
    std::vector<std::string> diskPaths;
    diskPaths.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        diskPaths.push_back(DiskPath(path));
    return diskPaths;
}

QString FileSystemName(const std::string& path)
{
#ifdef _WIN32
    return QString::fromUtf8(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}

std::string DiskName(std::string_view entryName)
{
    return DiskPath(DecodeName(entryName));
}

QString GoneFromDiskText(const TContainerFile& container)
{
    // The snapshot's check first: it is what every read makes anyway.
    if (!container.FileChanged())
        return {};
    // The container gives its path as bytes, so it is decoded here before Qt looks for the file.
    const QString path = FileSystemName(container.GetFullName());
    if (QFileInfo::exists(path))
        return {};
    return QFileInfo(path).fileName() + QStringLiteral(" is no longer on disk");
}

}  // namespace quiver
