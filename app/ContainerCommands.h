#pragma once

// The commands that change or read out the container the window shows: what follows
// from the user's choice once it is made, up to the container shown again. Each runs
// its long part as a job through the runner; the window is reached only through the
// site it gives.

#include "containers/History.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QStatusBar;

namespace quiver {

class TCommandRunner;
class TContainerFile;
class TDirBrowser;
class TEditedCopies;
class TFileInfo;
class TListView;
struct TChangeWords;
struct TContainerKindInfo;
struct TImportKindInfo;
class TConversionFolder;
class TRebuildList;

// "Select some files first", for a command that needs a selection; "Select one file
// first" for one that needs exactly one.
void SayNoSelection(std::size_t wanted = 0);

// What the commands need of the window.
class TCommandSite {
public:
    virtual ~TCommandSite() = default;
    // The container shown, or nullptr.
    virtual TContainerFile* ShownContainer() = 0;
    virtual TListView& ShownList() = 0;
    virtual TDirBrowser& ShownBrowser() = 0;
    virtual QStatusBar* StatusLine() = 0;
    // The one way to open or re-open a container into the window.
    virtual void OpenContainer(const QString& path) = 0;
    // The list shows another directory: the counts follow.
    virtual void ListRefilled() = 0;
    // The container re-read its entries in place (a rename): the tree, the list, the
    // counts and the preview are made afresh.
    virtual void ContainerReread() = 0;
};

class TContainerCommands {
public:
    TContainerCommands(TCommandSite& site, TCommandRunner& runner) : FSite(site), FRunner(runner) {}

    // Extract and open.
    void ExtractSelected(const QString& dir);
    void ExtractDirectory(const std::string& dir, const QString& target);
    void OpenSelected(QStringList& tempFiles, TEditedCopies& edited);

    // Add, delete, new container. With convert, PNG files become the container's own
    // pictures.
    void AddFiles(const QStringList& paths, bool convert = false);
    // Files dropped or pasted: one container is offered to be opened instead, and
    // pictures to be converted.
    void AddOrOpen(const QStringList& paths);
    void AddFilesInto(const QStringList& paths, const std::string& dir, bool convert = false);
    // Files dropped onto a directory of the tree.
    void AddDroppedInto(const QStringList& paths, const std::string& dir);
    void DeleteSelected();
    void NewContainer(const TContainerKindInfo& kind, const QString& path);

    // Pictures and sounds: the selection exported as PNG and WAV files into dir; files
    // made into kind and added; the one selected entry given the data of a file,
    // converted into what the entry is when it is a picture or sound.
    void ExportSelected(const QString& dir);
    void ImportFiles(const QStringList& paths, const TImportKindInfo& kind);
    void ReplaceSelected(const QString& path);

    // Move, reorder and rename.
    void ChooseDirectoryAndMove();
    void MoveSelected(const std::string& directory);
    void MoveByOne(bool up);
    // In place where the kind can, else through a rebuild.
    void Rename(TFileInfo* info, const std::string& newName);
    // The end of a label edit on row of the list: the rename runs once the view has
    // closed its editor, after the command that runs, if one does.
    void LabelEdited(std::size_t row, const QString& text);

    // The history.
    void Restore(TRestoreRequest request, std::uint64_t number);
    void ShowHistory();

    // Shows the container again, in directory dir when it is still there, else at the
    // root, with the entries of the full names selected selected. dir is a copy: the
    // directory shown goes with the container.
    void ReopenAt(const QString& path, std::string dir, const std::vector<std::string>& selected);
    // After a change: what it did, and how to take it back.
    void SayChange(const std::string& path, std::uint64_t before);
    // The selected entries by their position in the container's list, in list order.
    std::vector<std::size_t> SelectedPositions() const;

private:
    using TListMaker = std::function<TRebuildList()>;
    using TWordsOf = std::function<TChangeWords(const TRebuildList&)>;
    // Rebuilds the container from the list makeList gives and shows it again in the same
    // directory, with the entries that came from disk selected.
    void RebuildAndReopen(const TListMaker& makeList, const TWordsOf& words);
    void RebuildAndReopen(TRebuildList list, const TChangeWords& words);
    void RenameInPlace(TFileInfo* info, std::size_t position, const std::string& newName);
    // Whether the PNG files among paths dropped or pasted are to be converted: asked
    // unless the user chose not to be asked again. cancelled: the question was closed
    // unanswered, and nothing is to be added.
    bool ConvertDroppedPictures(const QStringList& paths, bool& cancelled);
    // paths with the PNG files converted into folder when convert is set.
    std::vector<std::string> ConvertedPictures(const std::vector<std::string>& paths, bool convert,
                                               TConversionFolder& folder);
    // Selects the row of the entry at position of the container's list, if listed.
    void SelectPosition(std::size_t position);

    TCommandSite& FSite;
    TCommandRunner& FRunner;
};

}  // namespace quiver
