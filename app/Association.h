#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quiver {

// Registers the program as the current user's handler of the six container
// extensions; program is the executable's full path. Writes only below the user's own
// data and configuration directories (on Windows, HKEY_CURRENT_USER\Software\Classes)
// and may be run any number of times. A failure raises an error that says what failed.
void AssociateContainers(const QString& program);
// The same from the Help menu: the outcome, or what went wrong, in a message.
void AssociateContainersAndSay(const QString& program);

// A command the Windows Explorer offers on the container files: its key below the
// class's "shell" key, its caption, and its command line with "%1" for the file.
struct TShellVerb {
    QString Key;
    QString Caption;
    QString Command;
};

// The commands AssociateContainers gives the class of the container files on Windows:
// Open with Quiver (the default), Extract To..., Extract Here, and Export Pictures and
// Sounds Here. program is quiver's full path; the last two run the quiver-cli beside it.
std::vector<TShellVerb> ContainerShellVerbs(const QString& program);

// The Exec value of a desktop entry that starts program with one file: the path
// quoted and escaped as desktop entries require, then %f.
QString DesktopExec(const QString& program);

// The MIME types a desktop entry lists in its MimeType key.
QStringList DesktopMimeTypes(const QByteArray& desktopEntry);

// The user's data directory: $XDG_DATA_HOME, or ~/.local/share.
QString UserDataDir();

}  // namespace quiver
