/*
 * Runs extractions as jobs with progress, gathers what was refused along the way and shows it in
 * one message at the end. Run prepares the totals and starts the job, whose work is Extract; that
 * passes this object on, so the extraction reports back through calls such as EntryStarting,
 * Written and Refused. One derived class asks before it overwrites files, one converts entries as
 * it exports them, and one opens each written copy in another program. The lists of refusals,
 * written paths and answers stay in the object, so they add up over its life.
 */
#include "WindowExtraction.h"

#include "CommandRunner.h"
#include "Dialogs.h"
#include "DiskNames.h"
#include "EditedCopies.h"
#include "NameCodec.h"
#include "containers/Container.h"
#include "containers/Errors.h"
#include "containers/Platform.h"
#include "containers/SafePath.h"

#include "decoders/EntryTypes.h"

#include <QDir>
#include <QLocale>
#include <QStatusBar>

#include <algorithm>

namespace quiver {

// Code 0 gives an empty text and a code not listed gives "Unknown error". TOpenCopies::Open passes
// 31 for any failed start.
QString ShellErrorText(unsigned int code)
{
    switch (code) {
    case 0: return QString();
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied access to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26: return QStringLiteral("A sharing violation occurred.");
    case 27: return QStringLiteral("The filename association is incomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral(
            "The DDE transaction could not be completed because other DDE transactions were being processed.");
    case 31: return QStringLiteral("There is no application associated with the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    default: return QStringLiteral("Unknown error");
    }
}

TWindowExtraction::TWindowExtraction(TCommandRunner& runner, QStatusBar* status)
    : FRunner(runner), FStatus(status), FJob(QStringLiteral("Extracting files..."))
{
}

// Only collects the text, so that a refusal does not interrupt the job; ShowRefused puts the list
// on screen when Run ends, however it ends.
void TWindowExtraction::Refused(std::size_t, const EQuiverError& error)
{
    // Messages quote entry names as the container stores them.
    FRefused << DecodeName(DescribeError(error));
}

void TWindowExtraction::EntryStarting(std::size_t position)
{
    // Relies on FContainer, which Run sets before the job starts.
    FJob.SetCurrent(FContainer->Files().Name(position));
}

void TWindowExtraction::Run(TContainerFile& container, const std::vector<std::size_t>& positions,
                            const std::string& directory, TExtractPlacement placement, const std::string& parent)
{
    // The totals are complete before the job begins, so progress has a fixed end to measure
    // against: three entries of 10, 20 and 30 bytes give a total of 3 entries and 60 bytes.
    FContainer = &container;
    FJob.EntriesTotal = static_cast<std::int64_t>(positions.size());
    std::int64_t bytes = 0;
    for (std::size_t position : positions)
        bytes += container.Files().Info(position)->Size;
    FJob.BytesTotal = bytes;
    // Checked before the job, so a container that is gone ends the command before Extract has
    // begun; nothing is refused yet and no list is shown.
    const QString gone = GoneFromDiskText(container);
    if (!gone.isEmpty())
        throw EQuiverError(gone.toStdString());
    // Each way out shows the refused names first. A cancel then also leaves its count in the
    // status bar, and both handlers rethrow, so the caller still learns that the extraction did
    // not finish.
    try {
        FRunner.RunJob(FJob, TCommandRunner::jaReads,
                       [&] { Extract(container, positions, directory, placement, parent); });
    } catch (const ECancelled&) {
        ShowRefused();
        FStatus->showMessage(QStringLiteral("Cancelled: %1 of %2 files were written")
                                 .arg(QLocale().toString(static_cast<qint64>(FWritten)),
                                      QLocale().toString(static_cast<qint64>(positions.size()))));
        throw;
    } catch (...) {
        ShowRefused();
        throw;
    }
    ShowRefused();
}

void TWindowExtraction::Extract(TContainerFile& container, const std::vector<std::size_t>& positions,
                                const std::string& directory, TExtractPlacement placement, const std::string& parent)
{
    TExtractLayout layout(container, placement, DiskName);
    layout.PlaceBelow(parent);
    ExtractEntries(container, positions, directory, layout, *this);
}

void TWindowExtraction::ShowRefused() const
{
    if (FRefused.isEmpty())
        return;
    // Keeps the message box to a readable height: 13 refusals show ten lines and "... and 3 more".
    constexpr qsizetype shown = 10;
    QStringList text = FRefused.mid(0, shown);
    if (FRefused.size() > shown)
        text << QStringLiteral("... and %1 more").arg(FRefused.size() - shown);
    MsgBox(text.join(QLatin1Char('\n')), QStringLiteral("Warning"), mbOK | mbIconWarning);
}

void TExtractToDirectory::Written(const TExtractTarget& target)
{
    TWindowExtraction::Written(target);
    // Existing looks here to tell a file this extraction made from one that was there before.
    FWrittenPaths.insert(target.Path);
}

// Decides what happens to a target path. The order of the tests matters: the paths already written
// are looked up before the answer given for all files, so "Yes to All" does not let one entry
// replace another whose path is recorded.
TExistingFileAnswer TExtractToDirectory::Existing(const TExtractTarget& target)
{
    // Only a file is asked about; anything else in the way fails as the file is made.
    if (!platform::FileExists(target.Path))
        return efOverwrite;
    // The names of one extraction are numbered apart; two that still meet on disk
    // came apart only in letters the file system does not keep.
    if (FWrittenPaths.count(target.Path) != 0) {
        Refused(target.Position, EQuiverError("Refused to extract \"" + PrintableName(target.Path) +
                                              "\": an earlier entry of this extraction has its file name"));
        return efSkip;
    }
    // Holds a value only after "Yes to All" or "No to All"; from then on no question is asked.
    if (FForAll)
        return *FForAll;
    const QString question = QStringLiteral("File ") + QDir::toNativeSeparators(FileSystemName(target.Path)) +
                             QStringLiteral(" already exists. Overwrite?");
    // A plain Yes or No counts for this file alone and the next one asks again. Cancel, like any
    // other result, stops the extraction.
    switch (MsgBox(question, QStringLiteral("Warning"), mbYesAllNoAllCancel)) {
    case idYes: return efOverwrite;
    case idNo: return efSkip;
    case idYesToAll: FForAll = efOverwrite; return efOverwrite;
    case idNoToAll: FForAll = efSkip; return efSkip;
    default: return efStop;
    }
}

void TExportToDirectory::Extract(TContainerFile& container, const std::vector<std::size_t>& positions,
                                 const std::string& directory, TExtractPlacement placement, const std::string& parent)
{
    // One type for each entry of the container, indexed by position and not by place in the
    // selection. The chosen entries that have no conversion are noted before any file is made.
    const std::vector<TEntryType> types = ExportTypes(container);
    for (std::size_t position : positions)
        if (ConversionOf(types[position]) == cvNone)
            Refused(position, EQuiverError(PrintableName(container.Files().Name(position)) +
                                           ": not converted: no picture or sound (" +
                                           EntryTypeDescription(types[position]) + ")"));
    FConverter = std::make_unique<TExportConverter>(container, types);
    // Sized for the whole container because Failed marks entries by position: with only entry 7 of
    // 10 chosen, element 7 must exist. Assigning it anew also clears the marks of an earlier run.
    FNotConverted.assign(container.Files().Count(), false);
    const TExportPlan plan = PlanExport(container, types, positions);
    // The lambda reads the marks when it is called, so it sees failures that Failed records while
    // the export is under way.
    ExportEntries(
        container, types, plan, directory, placement, DiskName, *FConverter, *this,
        [this](std::size_t position) { return FNotConverted[position]; }, parent);
}

void TExportToDirectory::WriteData(TFile&, TFile& file, const TExtractTarget& target)
{
    // Filled in by Convert with the palette the picture used. The source file is left unnamed, as
    // the bytes to write come from the converter.
    TPaletteUse used;
    const std::vector<std::uint8_t> bytes = FConverter->Convert(target.Position, used);
    // A picture in grey levels is still written; why it lacks its colours is said
    // once for all the pictures of one palette.
    if (used.Grey() && std::find(FGreyPalettes.begin(), FGreyPalettes.end(), used.Name) == FGreyPalettes.end()) {
        // Remembered by name, so five pictures that miss the same palette add one line to the
        // list. An empty name, for a container without a palette, is remembered in the same way.
        FGreyPalettes.push_back(used.Name);
        Refused(target.Position,
                EQuiverError(used.Name.empty() ? "The container holds no palette; its pictures are in grey levels"
                                               : PrintableName(used.Name) + ": " + used.Reason +
                                                     "; the pictures that take their colours from it are in grey "
                                                     "levels"));
    }
    file.Fwrite(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

bool TExportToDirectory::Failed(const TExtractTarget& target, const std::exception& error)
{
    // Listed at the end with the names refused, as the other entries go on.
    Refused(target.Position, EQuiverError(DescribeError(error)));
    // An EPlaceholder is listed like other failures but leaves the entry unmarked, so the lambda
    // given to ExportEntries answers false for it.
    if (dynamic_cast<const EPlaceholder*>(&error) == nullptr)
        FNotConverted[target.Position] = true;
    return true;
}

TOpenCopies::TOpenCopies(TCommandRunner& runner, QStatusBar* status, QStringList& tempFiles,
                         const TContainerFile& container, TEditedCopies& edited)
    : TWindowExtraction(runner, status), FTempFiles(tempFiles), FOpened(container), FEdited(edited)
{
}

void TOpenCopies::Written(const TExtractTarget& target)
{
    TWindowExtraction::Written(target);
    // Open shows message boxes, which Qt allows only on the window's thread. The lambda refers to
    // target, so it has to run before Written returns.
    OnWindowThread([&] { Open(target); });
}

void TOpenCopies::Open(const TExtractTarget& target)
{
    const QString path = FileSystemName(target.Path);
    // The path is listed and the watch set before the other program starts, so even a copy saved
    // at once is already being watched.
    FTempFiles << path;
    // Saved in the other program, the copy is offered to go back into the container.
    FEdited.Watch(path, FOpened.Path(), target.Position, std::string(FOpened.Files().Name(target.Position)));
    // The desktop starts the program on its own; all it can tell is whether there is
    // one to start.
    if (Dialogs().ShellOpen(path))
        return;
    QString text = QStringLiteral("Couldn't open file ") + QDir::toNativeSeparators(path) + QLatin1Char(' ') +
                   ShellErrorText(31);
    // Without a chooser of programs the failure is only reported; with one, the same text becomes
    // the start of a question.
    if (!Dialogs().CanOpenWith()) {
        ShowMessage(text);
        return;
    }
    text += QStringLiteral("\n\nChoose a program to open it with?");
    // OpenWith is called only after a Yes, and only its failure brings another message; a No ends
    // quietly and leaves the copy listed and watched.
    if (MsgBox(text, ApplicationTitle(), mbYesNo | mbIconQuestion) == idYes && !Dialogs().OpenWith(path))
        ShowMessage(QStringLiteral("Couldn't show the choice of programs for ") + QDir::toNativeSeparators(path));
}

}  // namespace quiver
