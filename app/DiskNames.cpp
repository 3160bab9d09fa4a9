#include "DiskNames.h"

#include "NameCodec.h"

#include <QFile>

namespace quiver {

std::string DiskPath(const QString& path)
{
#ifdef _WIN32
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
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

}  // namespace quiver
