#pragma once

// What every window test stands on. Containers independent of the real formats, one
// per kind: the kind's signature (or "TEST" for kinds known by extension alone), an
// entry count, per entry a name length, the name, offset and size, then the data. The
// reader takes its directory and rename abilities from the table of kinds, so the window
// sees each kind as it would see the real one. Containers by the real writers, the
// window shown as a user meets it, and the history of changes kept out of the user's
// own state directory.

#include "containers/ContainerKinds.h"
#include "containers/Notices.h"
#include "core/TestContainer.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ListView.h"

#include <QSize>

class QAbstractItemView;
class QTreeWidgetItem;

namespace quiver {
class TQuiverForm;
}

namespace quiver::test {

// A path or name of the tests' own, as the window takes it.
inline QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string BuildKindContainer(ContainerKind kind, const std::vector<TTestEntry>& entries);

// n entries named "fileNNNNNN.dat" of the given sizes pattern; for large listings.
std::vector<TTestEntry> ManyEntries(std::size_t count);

// While alive, every kind opens fixture containers.
class TFixtureReaders {
public:
    TFixtureReaders();

private:
    std::vector<std::unique_ptr<TReaderOverride>> FOverrides;
};

// A container of kind named name in dir, written by the kind's own writer; its path.
std::string MakeContainer(const TTempDir& dir, const std::string& name, ContainerKind kind,
                          const std::vector<TNamedData>& entries);

// The names the container at path holds, in its order, read afresh.
QStringList ContainerNames(const std::string& path);

// The window on screen at a usable size, in the details view, active, with the keyboard
// in the list.
void ShowForm(TQuiverForm& form, QSize size = QSize(700, 450));
// The view the list shows in its present style.
QAbstractItemView* ShownView(const TQuiverForm& form);
// The names of the selected rows, top to bottom.
QStringList SelectedCaptions(const TQuiverForm& form);
// Adds the rows of the captions to the selection.
void Select(TQuiverForm& form, const QStringList& captions);
// The tree's node of the directory named text, or nullptr.
QTreeWidgetItem* Node(const TQuiverForm& form, const QString& text);
// What the column of field says in each row.
QStringList Column(const TQuiverForm& form, TListField field, int role = Qt::DisplayRole);
// Whether a label of the list is being edited.
bool Editing(const TQuiverForm& form);

// The files of one window test: a private directory, made afresh in each test's init.
class TWindowTestFiles {
protected:
    std::string Path(const std::string& name) const { return FDir->File(name); }
    // A container of kind written by the kind's own writer; its path.
    std::string Make(ContainerKind kind, const std::string& name, const std::vector<TNamedData>& entries) const
    {
        return MakeContainer(*FDir, name, kind, entries);
    }
    // A disk file, its directories made; its path.
    std::string Disk(const std::string& name, const std::string& bytes) const;

    std::unique_ptr<TTempDir> FDir;
};
// A click on the list's row of caption, in the view the list shows.
void ClickRow(const TQuiverForm& form, const QString& caption, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Notices reach the user in a message box while alive, as the window program shows
// them: from a job's thread, through the window's.
class TBoxNotices final : public TNoticeSink {
public:
    TBoxNotices() : FPrevious(SetNoticeSink(this)) {}
    ~TBoxNotices() override { SetNoticeSink(FPrevious); }
    TBoxNotices(const TBoxNotices&) = delete;
    TBoxNotices& operator=(const TBoxNotices&) = delete;
    void ShowNotice(const std::string& text, const std::string& caption) override;

private:
    TNoticeSink* FPrevious;
};

// The user's state directory, where the window keeps the containers' history, in a
// temporary directory of its own while alive. Every window test program runs in one from
// its start (the window turns the history on as it is made); a test that looks into the
// history makes its own, so it starts empty.
class THistoryHome {
public:
    THistoryHome();
    ~THistoryHome();
    THistoryHome(const THistoryHome&) = delete;
    THistoryHome& operator=(const THistoryHome&) = delete;

    const std::filesystem::path& Path() const { return FDir.Path(); }

private:
    TTempDir FDir;
    std::optional<std::string> FPrevious;
};

}  // namespace quiver::test
