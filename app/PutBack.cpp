/*
 * Turns an edited copy into a rebuild list for its container and hands that list to a job. Both
 * questions come before the rebuild, so declining either one leaves the container as it was.
 */
#include "PutBack.h"

#include "ContainerEdits.h"
#include "Dialogs.h"
#include "DiskNames.h"
#include "EditedCopies.h"
#include "NameCodec.h"
#include "containers/Container.h"
#include "containers/EditLists.h"
#include "containers/Opener.h"

#include <QFileInfo>

namespace quiver {

bool TPutBack::Run(const TEditedCopy& copy)
{
    const QString container = QFileInfo(FileSystemName(copy.ContainerPath)).fileName();
    const QString name = DecodeName(copy.EntryName);
    // An earlier "always" skips only this question; the one about a changed container is still
    // asked each time.
    if (!FAlways) {
        const int answer =
            MsgBox(name + QStringLiteral(" was changed. Put it back into ") + container + QLatin1Char('?'),
                   ApplicationTitle(), mbYesNoAlways | mbIconQuestion);
        if (answer == idAlways)
            FAlways = true;
        else if (answer != idYes)
            return false;
    }
    std::unique_ptr<TContainerFile> target = CreateContainer(copy.ContainerPath);
    const TFileList& files = target->Files();
    const std::string copyPath = DiskPath(copy.Copy);
    TRebuildList list;
    // Changed meanwhile, the container may hold another entry at that place: the copy is
    // not written over it blindly.
    const bool replace = !FEdited.ContainerChangedSince(copy) && copy.Position < files.Count() &&
                         files.Name(copy.Position) == copy.EntryName;
    TChangeWords words{TChange::PutBack, 1, copy.EntryName};
    if (replace) {
        list = MakeReplaceRebuildList(*target, copy.Position, copyPath);
    } else {
        if (MsgBox(container + QStringLiteral(" has changed since ") + name +
                       QStringLiteral(" was opened. Add the file to it as a new entry instead?"),
                   QStringLiteral("Warning"), mbYesNo | mbIconWarning) != idYes)
            return false;
        // Deleting nothing gives a list that keeps the present entries, and the copy is appended
        // to it.
        list = MakeDeleteRebuildList(*target, {});
        std::string name = UnusedEntryName(*target, copy.EntryName);
        // The words copy the name before the next line moves it into the list; swapped, they would
        // get a moved-from string.
        words = {TChange::Add, 1, name};
        list.Add({std::move(name), nullptr, copyPath});
    }
    // Both lambdas refer to locals of this method, so they must not be called after it returns.
    RebuildInJob(
        FRunner, *target, [&list] { return std::move(list); }, [&words](const auto&) { return words; });
    if (replace)
        FEdited.ContainerRewritten(copy.ContainerPath);
    return true;
}

}  // namespace quiver
