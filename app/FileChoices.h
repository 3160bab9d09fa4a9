#pragma once

// The file dialogs of the window's commands, each starting in the folder remembered for
// its purpose (open, add, extract) and remembering where the choice lay. Empty: the
// dialog was cancelled.

#include <QString>
#include <QStringList>

#include <string>

namespace quiver {

struct TContainerKindInfo;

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
// The kind a New Container entry makes, by the entry's name; GO&O and &JK GOB write the
// same format, only the dialog's defaults differ.
const TContainerKindInfo* NewContainerKind(const QString& actionName);
// The file of a new container of kind.
QString ChooseNewContainer(const TContainerKindInfo& kind);

}  // namespace quiver
