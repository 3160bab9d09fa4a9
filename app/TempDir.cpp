#include "TempDir.h"

#include "containers/Errors.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace quiver {

QString TempDir()
{
    static std::unique_ptr<QTemporaryDir> directory;
    if (!directory || !directory->isValid()) {
        directory = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quiver-XXXXXX"));
        if (!directory->isValid())
            throw EQuiverError("Cannot create a temporary directory in " + QDir::tempPath().toStdString() + ": " +
                               directory->errorString().toStdString());
    }
    return directory->path();
}

QString OpenedDir()
{
    QString path = TempDir() + QStringLiteral("/opened");
    QDir().mkpath(path);
    return path;
}

}  // namespace quiver
