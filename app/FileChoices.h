#pragma once

// The file dialogs of the window's commands, each starting in the folder remembered for
// its purpose (open, add, extract) and remembering where the choice lay. Empty: the
// dialog was cancelled.

#include <QString>
#include <QStringList>

#include <string>

namespace quiver {

struct TContainerKindInfo;
struct TImportKindInfo;
struct TListItem;

// A container to open.
QString ChooseContainerToOpen();
// The container or the folder the shown container is compared with.
QString ChooseContainerToCompare();
QString ChooseFolderToCompare();
// Files to add.
QStringList ChooseFilesToAdd();
// A folder to add, as a list of one.
QStringList ChooseFolderToAdd();
// Where the selected entries go: the directory of a file name offered with the first
// entry's name.
QString ChooseExtractTarget(const QString& firstName);
// Where a directory of the container ("" for all of it) goes with everything below.
QString ChooseExtractDirectory(const std::string& dir);
// The folder an export of pictures and sounds writes into.
QString ChooseExportFolder();
// The kind an import makes, offered first with offered, then the PNG files of a picture
// kind or the WAV files of a sound kind; no files when cancelled.
struct TImportChoice {
    const TImportKindInfo* Kind = nullptr;
    QStringList Files;
};
TImportChoice ChooseImport(const TImportKindInfo& offered);
// The file that replaces the entry of item; PNG files first offered for a picture, WAV
// files for a sound.
QString ChooseReplacement(const TListItem& item);
// The kind a New Container entry makes, by the entry's name; GO&O and &JK GOB write the
// same format, only the dialog's defaults differ.
const TContainerKindInfo* NewContainerKind(const QString& actionName);
// The file of a new container of kind.
QString ChooseNewContainer(const TContainerKindInfo& kind);

}  // namespace quiver
