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

// The window on screen at a usable size, in the details view, active so keys reach it.
void ShowForm(TQuiverForm& form);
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
