// The container commands that convert on the way out or in: Export as PNG/WAV, Import
// as, Replace from File, and pictures dropped or pasted.

#include "ContainerCommands.h"

#include "ContainerEdits.h"
#include "Dialogs.h"
#include "DirBrowser.h"
#include "DiskNames.h"
#include "Settings.h"
#include "WindowExtraction.h"
#include "containers/Container.h"
#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/NameCompare.h"
#include "containers/Paths.h"
#include "convert/ExportFiles.h"
#include "convert/ImportFiles.h"

#include <algorithm>

namespace quiver {

namespace {

bool IsPng(const std::string& path)
{
    return SameText(PathExt(path), ".png");
}

}  // namespace

void TContainerCommands::ExportSelected(const QString& dir)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    const std::vector<std::size_t> positions = SelectedPositions();
    TExportToDirectory extraction(FRunner, FSite.StatusLine());
    extraction.Run(*container, positions, DiskPath(dir));
}

// Converts the files, widens the result with ExpandAddList and rebuilds the container with it. A
// position of npos means no place was asked for, and the entries are then added rather than
// inserted.
void TContainerCommands::ImportFiles(const QStringList& paths, const TImportKindInfo& kind)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    // Where order means something the new entries follow the selection, so that in a
    // WAD the marker section there makes a sprite of a patch.
    std::size_t position = TFileList::npos;
    const TContainerKindInfo* row = FindContainerKind(container->Kind());
    if (row != nullptr && row->OrderedEntries) {
        const std::vector<std::size_t> selected = SelectedPositions();
        // One past the highest selected position, whatever order the selection comes in: with 2
        // and 5 selected the new entries start at 6. An empty selection leaves npos.
        if (!selected.empty())
            position = *std::max_element(selected.begin(), selected.end()) + 1;
    }
    const std::vector<std::string> diskPaths = DiskPaths(paths);
    // Declared outside the lambda because the list made there outlives the lambda's own run. The
    // lambda holds references to these locals, so RebuildAndReopen has to be done with it before
    // this method returns.
    TConversionFolder folder;
    TConversionRequest request;
    request.Kind = &kind;
    request.Position = position;
    // Converting is the job's work, as the rebuild after it is.
    RebuildAndReopen(
        [&] {
            const TConvertedFiles converted = ConvertFiles(*container, diskPaths, request, folder);
            const std::vector<TAddItem> added = ExpandAddList(converted.Paths, container->Kind());
            return position == TFileList::npos ? MakeAddRebuildList(*container, added)
                                               : MakeInsertRebuildList(*container, position, added);
        },
        AddedWords);
}

// Works on exactly one selected entry; with none or several selected it does nothing.
void TContainerCommands::ReplaceSelected(const QString& path)
{
    TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr)
        return;
    const std::vector<std::size_t> positions = SelectedPositions();
    if (positions.size() != 1)
        return;
    const std::size_t position = positions.front();
    // Copied before the rebuild, so the words for the change do not depend on the file list as it
    // stands afterwards.
    const std::string name(container->Files().Name(position));
    const std::string diskPath = DiskPath(path);
    TConversionFolder folder;
    RebuildAndReopen(
        [&] {
            // A PNG or WAV file becomes what the entry is; any other file, or one for an
            // entry no import makes, goes in as it is.
            std::string source = diskPath;
            const TImportKindInfo* kind = ImportKindForType(ExportTypes(*container)[position]);
            const std::string extension = PathExt(diskPath);
            // A kind with Sound set converts a .wav and takes a .png unconverted; for the other
            // kinds it is the other way round. Without a conversion source stays the chosen file.
            if (kind != nullptr && SameText(extension, kind->Sound ? ".wav" : ".png")) {
                TConversionRequest request;
                request.Kind = kind;
                request.Position = position;
                source = ConvertFiles(*container, {diskPath}, request, folder).Paths.front();
            }
            return MakeReplaceRebuildList(*container, position, source);
        },
        [&name](const auto&) {
            return TChangeWords{TChange::Replace, 1, name};
        });
}

// Tells whether the pictures are to be converted. False alone is not enough for the caller, as it
// stands for "add them as they are" and for a closed question alike; cancelled tells the two
// apart.
bool TContainerCommands::ConvertDroppedPictures(const QStringList& paths, bool& cancelled)
{
    cancelled = false;
    const TContainerFile* container = FSite.ShownContainer();
    if (container == nullptr ||
        std::none_of(paths.begin(), paths.end(), [](const QString& path) { return IsPng(DiskPath(path)); }) ||
        !TakesConvertedPictures(*container))
        return false;
    // A remembered choice settles it without a box. Any value other than dpAsk and dpConvert means
    // the files go in as they are.
    if (Settings.DroppedPictures != dpAsk)
        return Settings.DroppedPictures == dpConvert;
    const int answer = MsgBox(QStringLiteral("Convert pictures to the container's format?"), QStringLiteral("Question"),
                              mbYesNo | mbIconQuestion | mbDontAskAgain);
    // The check box adds its bit to the answer, so it is taken out before comparing: Yes with the
    // box checked is 0x1006, which becomes 6, idYes.
    const int choice = answer & ~idDontAskAgain;
    if (choice != idYes && choice != idNo) {
        cancelled = true;
        return false;
    }
    // Reached only after a Yes or a No, so a question that was closed never changes the setting.
    if ((answer & idDontAskAgain) != 0)
        Settings.DroppedPictures = choice == idYes ? dpConvert : dpAsTheyAre;
    return choice == idYes;
}

// A cancelled question drops the whole action, including the files that are not pictures, while No
// still adds them all.
void TContainerCommands::AddDroppedInto(const QStringList& paths, const std::string& dir)
{
    bool cancelled = false;
    const bool convert = ConvertDroppedPictures(paths, cancelled);
    if (!cancelled)
        AddFilesInto(paths, dir, convert);
}

// Without convert the paths come back unchanged. With it a container must be shown, since it is
// used here without a check. The folder belongs to the caller, who can keep it for as long as the
// returned paths are needed.
std::vector<std::string> TContainerCommands::ConvertedPictures(const std::vector<std::string>& paths, bool convert,
                                                               TConversionFolder& folder)
{
    if (!convert)
        return paths;
    TConversionRequest request;
    request.PicturesOnly = true;
    return ConvertFiles(*FSite.ShownContainer(), paths, request, folder).Paths;
}

}  // namespace quiver
