/*
 * Fills a TFileDialogRequest for each of the window's file commands and runs it against one of
 * three folders in Settings. OpenFolder serves opening, creating and comparing with a container,
 * AddFolder serves adding, importing and replacing, and ExtractFolder serves extracting, exporting
 * and comparing with a folder. ChooseImport asks for the kind before it asks for the files,
 * because the kind decides which files the dialog offers.
 */
#include "FileChoices.h"

#include "Dialogs.h"
#include "ListView.h"
#include "NameCodec.h"
#include "Settings.h"
#include "containers/ContainerKinds.h"
#include "containers/KindTexts.h"
#include "decoders/Import.h"
#include "decoders/Preview.h"

#include <QFileInfo>

namespace quiver {

namespace {

QString First(const QStringList& chosen)
{
    // A cancelled dialog leaves an empty list; it becomes an empty string, which callers can test
    // with isEmpty.
    return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace

QString ChooseContainerToOpen()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpen;
    request.Title = QStringLiteral("Open Container");
    request.Filter = QString::fromStdString(OpenDialogFilter());
    request.FilterIndex = 2;
    return First(RunFileDialogIn(request, Settings.OpenFolder));
}

QString ChooseContainerToCompare()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpen;
    request.Title = QStringLiteral("Compare With Container");
    request.Filter = QString::fromStdString(OpenDialogFilter());
    request.FilterIndex = 2;
    return First(RunFileDialogIn(request, Settings.OpenFolder));
}

QString ChooseFolderToCompare()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmDirectory;
    request.Title = QStringLiteral("Compare With Folder");
    return First(RunFileDialogIn(request, Settings.ExtractFolder, true));
}

QStringList ChooseFilesToAdd()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpenMany;
    request.Title = QStringLiteral("Add Files to Container");
    request.Filter = QStringLiteral("All Files(*.*)|*.*");
    request.FilterIndex = 2;
    return RunFileDialogIn(request, Settings.AddFolder);
}

QStringList ChooseFolderToAdd()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmDirectory;
    request.Title = QStringLiteral("Add Folder to Container");
    // The list goes back whole, so adding a folder gives the same type as ChooseFilesToAdd.
    return RunFileDialogIn(request, Settings.AddFolder);
}

QString ChooseExtractTarget(const QString& firstName)
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmSave;
    request.Title = QStringLiteral("Select Directory to save file(s)");
    request.Filter = QStringLiteral("All Files|*.*");
    request.FileName = firstName;
    // Each entry gets its own question as it is extracted.
    request.OverwritePrompt = false;
    const QString chosen = First(RunFileDialogIn(request, Settings.ExtractFolder));
    // Only the directory counts: every entry keeps its own name.
    return chosen.isEmpty() ? chosen : QFileInfo(chosen).absolutePath();
}

QString ChooseExtractDirectory(const std::string& dir)
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmDirectory;
    // dir holds a name as the container stores it, so it is decoded for the title: gfx gives
    // "Extract gfx to Directory".
    request.Title = dir.empty() ? QStringLiteral("Extract All to Directory")
                                : QStringLiteral("Extract ") + DecodeName(dir) + QStringLiteral(" to Directory");
    return First(RunFileDialogIn(request, Settings.ExtractFolder, true));
}

QString ChooseExportFolder()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmDirectory;
    request.Title = QStringLiteral("Export as PNG/WAV to Directory");
    return First(RunFileDialogIn(request, Settings.ExtractFolder, true));
}

TImportChoice ChooseImport(const TImportKindInfo& offered)
{
    QStringList items;
    int index = 0;
    for (const TImportKindInfo& kind : ImportKinds()) {
        // Compares addresses, so offered must be an element of ImportKinds() itself; a copy would
        // match nothing and leave the first kind preselected. The size before the append is this
        // kind's index, 2 for the third.
        if (&kind == &offered)
            index = static_cast<int>(items.size());
        items << QString::fromLatin1(kind.Description);
    }
    // Refusing the question gives a choice with a null Kind. The range test keeps the indexing
    // below inside the table.
    if (!Dialogs().ChooseItem(QStringLiteral("Import as"), QStringLiteral("Make the files into:"), items, index) ||
        index < 0 || static_cast<std::size_t>(index) >= ImportKinds().size())
        return {};
    TImportChoice choice;
    choice.Kind = &ImportKinds()[static_cast<std::size_t>(index)];
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpenMany;
    request.Title = QStringLiteral("Import Files to Container");
    request.Filter = choice.Kind->Sound ? QStringLiteral("WAV Sounds|*.wav|All Files|*.*")
                                        : QStringLiteral("PNG Pictures|*.png|All Files|*.*");
    // Cancelling here leaves Kind set and Files empty, so Files is what tells whether there is
    // anything to import.
    choice.Files = RunFileDialogIn(request, Settings.AddFolder);
    return choice;
}

QString ChooseReplacement(const TListItem& item)
{
    const TConversion conversion = ConversionOf(item.Type);
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpen;
    request.Title = QStringLiteral("Replace ") + DecodeName(item.ShownName()) + QStringLiteral(" from File");
    // The entry's type picks the filter; for a type that converts to neither PNG nor WAV just All
    // Files remains.
    request.Filter = conversion == cvPng   ? QStringLiteral("PNG Pictures|*.png|All Files|*.*")
                     : conversion == cvWav ? QStringLiteral("WAV Sounds|*.wav|All Files|*.*")
                                           : QStringLiteral("All Files|*.*");
    return First(RunFileDialogIn(request, Settings.AddFolder));
}

const TContainerKindInfo* NewContainerKind(const QString& actionName)
{
    // Kinds without a NewAction are skipped before the comparison, which needs a string. The
    // pointer returned is into the table, and null means no kind has this action.
    for (const TContainerKindInfo& kind : ContainerKinds())
        if (kind.NewAction != nullptr && actionName == QLatin1String(kind.NewAction))
            return &kind;
    return nullptr;
}

QString ChooseNewContainer(const TContainerKindInfo& kind)
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmSave;
    request.Title = QStringLiteral("Create new Container");
    request.DefaultExt = QString::fromLatin1(kind.DefaultExt);
    request.FileName = QString::fromLatin1(kind.DefaultFileName);
    request.Filter = QString::fromLatin1(kind.SaveFilter);
    return First(RunFileDialogIn(request, Settings.OpenFolder));
}

}  // namespace quiver
