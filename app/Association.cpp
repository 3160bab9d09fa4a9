/*
 * Makes the program the current user's handler of the container files, through the registry on
 * Windows and through a desktop entry, a MIME package and icon files elsewhere. On Windows
 * AssociateContainers writes the verbs from ContainerShellVerbs under one class and points the
 * extensions at it. Elsewhere it first writes the files below UserDataDir, with the Exec line from
 * DesktopExec, and then runs the helpers that index them. Fail turns a step that goes wrong into
 * an EQuiverError, which AssociateContainersAndSay shows as a message.
 */
#include "Association.h"

#include "Dialogs.h"
#include "NameCodec.h"
#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/KindTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <algorithm>

#ifdef _WIN32
#include <QSettings>
#endif

#ifndef _WIN32
// The desktop entry, the MIME package and the icons are the installed ones, compiled in.
static void InitExchangeResources()
{
    // The macro declares a function of its own, so it has to stand outside any namespace; that is
    // why this helper is at file scope.
    Q_INIT_RESOURCE(exchange);
    Q_INIT_RESOURCE(quiver);
}
#endif

namespace quiver {

namespace {

[[noreturn]] void Fail(const QString& text)
{
    throw EQuiverError(text.toStdString());
}

#ifndef _WIN32
QByteArray Resource(const QString& name)
{
    InitExchangeResources();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("The program's copy of %1 is missing").arg(name));
    return file.readAll();
}

void WriteWhole(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        Fail(QStringLiteral("Cannot create the directory %1")
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a write cut short
    // leaves a file from an earlier run as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// Runs a helper program with its arguments, never through a shell.
void Run(const QString& program, const QStringList& arguments, bool optional = false)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        // Optional forgives only a helper that could not be started; one that starts and then
        // fails still raises an error below.
        if (optional && process.error() == QProcess::FailedToStart)
            return;
        Fail(QStringLiteral("Cannot run %1: %2").arg(program, process.errorString()));
    }
    if (!process.waitForFinished(120000)) {
        // After two minutes the helper is killed, and waited for so that the QProcess is not
        // destroyed while its process still runs.
        process.kill();
        process.waitForFinished();
        Fail(QStringLiteral("%1 did not finish").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        Fail(QStringLiteral("%1 failed%2").arg(program, output.isEmpty() ? QString() : QStringLiteral(": ") + output));
    }
}

#else
void RegisterExtension(QSettings& classes, const QString& extension)
{
    // QSettings takes a key ending in /. as the default value of that registry key, which for an
    // extension names its class.
    classes.setValue(extension + QStringLiteral("/."), QStringLiteral("Containers"));
}
#endif

}  // namespace

std::vector<TShellVerb> ContainerShellVerbs(const QString& program)
{
    // Split by hand: the path is a Windows one, also where the verbs are only checked.
    const qsizetype slash = std::max(program.lastIndexOf(QLatin1Char('/')), program.lastIndexOf(QLatin1Char('\\')));
    // For C:\Q\quiver.exe the last separator is at 4, so name is quiver.exe, dot is 6 and cli
    // becomes C:\Q\quiver-cli.exe. Without a separator slash is -1 and name is the whole text.
    const QString name = program.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString cli = program.left(slash + 1) + QStringLiteral("quiver-cli") + (dot > 0 ? name.mid(dot) : QString());
    const QString quoted = QLatin1Char('"') + QDir::toNativeSeparators(program) + QLatin1Char('"');
    const QString quotedCli = QLatin1Char('"') + QDir::toNativeSeparators(cli) + QLatin1Char('"');
    return {
        {QStringLiteral("open"), QStringLiteral("Open with Quiver"), quoted + QStringLiteral(" \"%1\"")},
        {QStringLiteral("QuiverExtractTo"), QStringLiteral("Extract To..."),
         quoted + QStringLiteral(" --extract-to \"%1\"")},
        {QStringLiteral("QuiverExtractHere"), QStringLiteral("Extract Here"),
         quotedCli + QStringLiteral(" extract --here \"%1\"")},
        {QStringLiteral("QuiverExportHere"), QStringLiteral("Export Pictures and Sounds Here"),
         quotedCli + QStringLiteral(" export --here \"%1\"")},
    };
}

QString DesktopExec(const QString& program)
{
    // Inside quotes ", `, $ and \ take a backslash; the value's own escaping then
    // doubles every backslash, and % is written %%.
    QString quoted;
    // A $ comes out as \\$: reading the value halves the backslashes to \$, and the quoting then
    // gives $ again. A backslash becomes four for the same reason.
    for (QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QStringLiteral("\" %f");
}

QStringList DesktopMimeTypes(const QByteArray& desktopEntry)
{
    // Only the first MimeType line counts; the 9 skips the key and its equals sign. A value of
    // a/b;c/d; gives two types, as the empty part after the last semicolon is dropped.
    for (const QByteArray& line : desktopEntry.split('\n'))
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return {};
}

QString UserDataDir()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated like an unset one, so where the files go does not depend
    // on the working directory.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome;
}

void AssociateContainers(const QString& program)
{
#ifdef _WIN32
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes"), QSettings::NativeFormat);
    // Everything under the one class of the current user, so deleting the class and the
    // extensions' defaults takes it all back.
    classes.setValue(QStringLiteral("Containers/."), QStringLiteral("Container File"));
    // The default value of the shell key names the verb a double click runs.
    classes.setValue(QStringLiteral("Containers/shell/."), QStringLiteral("open"));
    for (const TShellVerb& verb : ContainerShellVerbs(program)) {
        classes.setValue(QStringLiteral("Containers/shell/") + verb.Key + QStringLiteral("/."), verb.Caption);
        classes.setValue(QStringLiteral("Containers/shell/") + verb.Key + QStringLiteral("/command/."), verb.Command);
    }
    for (const std::string& extension : AssociatedExtensions())
        RegisterExtension(classes, QString::fromStdString(extension));
    // Written values may still be pending; sync pushes them out, so the status tested next covers
    // them.
    classes.sync();
    if (classes.status() != QSettings::NoError)
        Fail(QStringLiteral("Error accessing the registry"));
#else
    QByteArray entry = Resource(QStringLiteral(":/data/quiver.desktop"));
    QList<QByteArray> lines = entry.split('\n');
    for (QByteArray& line : lines)
        if (line.startsWith("Exec="))
            line = "Exec=" + DesktopExec(program).toUtf8();
    entry = lines.join('\n');
    QStringList types = DesktopMimeTypes(entry);

    QString dataDir = UserDataDir();
    QString applications = dataDir + QStringLiteral("/applications");
    QString mime = dataDir + QStringLiteral("/mime");
    // The files go out before the helpers run, because the helpers build their databases from what
    // lies in these directories.
    WriteWhole(mime + QStringLiteral("/packages/quiver.xml"), Resource(QStringLiteral(":/data/quiver-mime.xml")));
    WriteWhole(applications + QStringLiteral("/quiver.desktop"), entry);
    // The entry names its icon; a program run from where it was built has none installed.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        WriteWhole(dataDir + QStringLiteral("/icons/hicolor/%1x%1/apps/quiver.png").arg(size),
                   Resource(QStringLiteral(":/icons/quiver/%1.png").arg(size)));
    Run(QStringLiteral("update-mime-database"), {mime});
    // Only the cache of the "Open with" lists; the default below needs none.
    Run(QStringLiteral("update-desktop-database"), {applications}, true);
    Run(QStringLiteral("xdg-mime"), QStringList{QStringLiteral("default"), QStringLiteral("quiver.desktop")} + types);
#endif
}

void AssociateContainersAndSay(const QString& program)
{
    try {
        AssociateContainers(program);
        ShowMessage(QStringLiteral("Quiver is now associated with ") +
                    QString::fromStdString(AssociatedExtensionsText()) + QStringLiteral(" files"));
    } catch (const std::exception& error) {
        ShowMessage(DecodeName(DescribeError(error)));
    }
}

}  // namespace quiver
