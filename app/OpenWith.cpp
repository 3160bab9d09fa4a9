/*
 * Asks the desktop whether a program is associated with a file, and shows the desktop's program
 * chooser. On Windows the shell does the work. Elsewhere associations come from running xdg-mime
 * on the file's MIME type and its ancestors, while the chooser is a D-Bus call to the desktop
 * portal.
 */
#include "OpenWith.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#else
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QVariantMap>
#endif

namespace quiver {

#ifdef Q_OS_WIN

bool HasAssociatedProgram(const QString&)
{
    // ShellExecute itself reports a missing association.
    return true;
}

bool OpenWithOffered()
{
    return true;
}

bool OpenWithChooser(const QString& path)
{
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"openas", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute reports success as a value above 32; lower values are error codes.
    return result > 32;
}

#else

namespace {

const char* const PortalService = "org.freedesktop.portal.Desktop";

// The desktop file xdg-mime names as the default for type, or "" for none; "?" when the
// query itself failed, which tells nothing.
QString DefaultProgramFor(const QString& xdgMime, const QString& type)
{
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    // The wait also fails when the process cannot start or takes over three seconds, and it blocks
    // the caller meanwhile.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("?");
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

}  // namespace

bool HasAssociatedProgram(const QString& path)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    // A type without a program of its own opens with its parent's (a C source as text).
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid() || type.name().isEmpty())
        return true;
    QStringList types{type.name()};
    types += type.allAncestors();
    // A "?" is not empty, so a failed query counts as associated. False needs an empty answer for
    // the type and each ancestor.
    for (const QString& name : types)
        if (!DefaultProgramFor(xdgMime, name).isEmpty())
            return true;
    return false;
}

bool OpenWithOffered()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // Without a session bus the interface is null; a failed query yields false.
    return bus != nullptr && bus->isServiceRegistered(QString::fromLatin1(PortalService)).value();
}

bool OpenWithChooser(const QString& path)
{
    if (!OpenWithOffered())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalService), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
    QVariantMap options;
    options.insert(QStringLiteral("ask"), true);
    // The portal receives an open descriptor instead of a path, so the file must stay open until
    // the message holds its own duplicate. The empty string means no parent window.
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())) << options;
    // Waits at most ten seconds. A reply means the portal took the request, not that the user
    // picked a program.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

#endif

}  // namespace quiver
