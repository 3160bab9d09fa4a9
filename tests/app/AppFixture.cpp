/*
 * Gives the window tests their surroundings: a private state directory, container files to open,
 * readers that understand a simple test layout, and helpers that drive a form and read back what
 * it shows. BuildKindContainer writes that layout under the signature of a kind, and the readers
 * TFixtureReaders puts in place for the same kinds parse it. MakeContainer instead goes through
 * the creator registered for the kind. The form helpers work on whichever of the two list views is
 * shown, so a change of view style needs no change in them.
 */
#include "AppFixture.h"

#include "AppTestSupport.h"
#include "Dialogs.h"
#include "Quiver.h"
#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quiver::test {

namespace {

// One class serves all the kinds; FKind decides at read time whether the entries may have
// directories.
class TKindDirectory final : public TTestLayoutDirectory {
public:
    TKindDirectory(std::string path, TStreamFactory source, ContainerKind kind)
        : TTestLayoutDirectory(std::move(path), kind, std::move(source)), FKind(kind)
    {
    }

protected:
    void ReadDirectory(TFile& file) override
    {
        // The number at offset 4 is handed on as little-endian, so bytes 02 00 00 00 give 2. The
        // first four bytes are not looked at, which lets BuildKindContainer put any four-character
        // signature there.
        unsigned char header[8];
        ReadExact(file, header, 8, "the header");
        ReadTestEntries(file, GetLE32(header + 4), FindContainerKind(FKind)->HasDirs);
    }

private:
    ContainerKind FKind;
};

// The kind is a template argument, so each instantiation is a plain function of path and source
// that carries no state.
template <ContainerKind Kind>
std::unique_ptr<TContainerFile> OpenAs(const std::string& path, TStreamFactory source)
{
    auto container = std::make_unique<TKindDirectory>(path, std::move(source), Kind);
    // Runs on the finished object: a virtual call from a base constructor would not reach the
    // ReadDirectory above.
    container->Refresh();
    return container;
}

// The variable DefaultHistoryRoot reads the user's state directory from.
#ifdef _WIN32
const char* const StateVariable = "LOCALAPPDATA";
#else
const char* const StateVariable = "XDG_STATE_HOME";
#endif

// No value removes the variable. On Windows an empty string does the same, so unset and empty are
// one case there.
void SetStateVariable(const std::optional<std::string>& value)
{
#ifdef _WIN32
    _putenv_s(StateVariable, value ? value->c_str() : "");
#else
    if (value)
        setenv(StateVariable, value->c_str(), 1);
    else
        unsetenv(StateVariable);
#endif
}

// From before the first test to after the last: no window of a test program writes into
// the history of the user running it. Only the variable is set here, before main; the
// history itself is turned on by the window.
const THistoryHome ProgramHistoryHome;

}  // namespace

THistoryHome::THistoryHome()
{
    // The text is copied before the variable changes, since setenv may invalidate the pointer
    // getenv returned.
    if (const char* previous = std::getenv(StateVariable))
        FPrevious = previous;
    SetStateVariable(FDir.Path().string());
}

THistoryHome::~THistoryHome()
{
    // Puts back the value found at construction, or removes the variable if there was none. Nested
    // homes must therefore end in reverse order.
    SetStateVariable(FPrevious);
}

// The kind must be registered and have a Creator; neither is checked here.
std::string MakeContainer(const TTempDir& dir, const std::string& name, ContainerKind kind,
                          const std::vector<TNamedData>& entries)
{
    std::string path = dir.File(name);
    std::unique_ptr<TContainerCreator> creator = FindContainerKind(kind)->Creator(path);
    WriteEntries(*creator, entries);
    return path;
}

void TBoxNotices::ShowNotice(const std::string& text, const std::string& caption)
{
    MsgBox(QString::fromStdString(text), QString::fromStdString(caption), mbOK);
}

QStringList ContainerNames(const std::string& path)
{
    QStringList names;
    for (const std::string& name : EntryNames(*CreateContainer(path)))
        names << QString::fromStdString(name);
    return names;
}

void ClickRow(const TQuiverForm& form, const QString& caption, Qt::KeyboardModifiers modifiers)
{
    QAbstractItemView* view = form.LVDir->ReportView();
    if (form.LVDir->ViewStyle() != TListView::vsReport)
        view = form.LVDir->IconView();
    const int row = static_cast<int>(Captions(*form.LVDir).indexOf(caption));
    QVERIFY2(row >= 0, qPrintable(caption));
    // visualRect is in viewport coordinates, so the click goes to the viewport and the row must be
    // scrolled into view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      view->visualRect(form.LVDir->Model()->index(row, 0)).center());
}

// A failed QVERIFY only leaves this function; the calling test runs on.
void ShowForm(TQuiverForm& form, QSize size)
{
    form.resize(size);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Details->trigger();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Keys go to the list, as after a click into it.
    ShownView(form)->setFocus();
}

QAbstractItemView* ShownView(const TQuiverForm& form)
{
    if (form.LVDir->ViewStyle() == TListView::vsReport)
        return form.LVDir->ReportView();
    return form.LVDir->IconView();
}

QStringList SelectedCaptions(const TQuiverForm& form)
{
    QStringList captions;
    for (std::size_t row : form.LVDir->SelectedRows())
        captions << form.LVDir->Model()->index(static_cast<int>(row), 0).data().toString();
    return captions;
}

// Adds to the present selection without clearing it. Captions not listed are ignored, and a
// caption listed twice selects both rows.
void Select(TQuiverForm& form, const QStringList& captions)
{
    TDirListModel* model = form.LVDir->Model();
    for (int row = 0; row < form.LVDir->Count(); ++row)
        if (captions.contains(model->index(row, 0).data().toString()))
            form.LVDir->Selection()->select(model->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QTreeWidgetItem* Node(const TQuiverForm& form, const QString& text)
{
    const QList<QTreeWidgetItem*> found = form.TVDirs->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList Column(const TQuiverForm& form, TListField field, int role)
{
    QStringList texts;
    const int column = form.LVDir->Model()->ColumnOf(field);
    for (int row = 0; row < form.LVDir->Count(); ++row)
        texts << form.LVDir->Model()->index(row, column).data(role).toString();
    return texts;
}

// A line edit elsewhere in the window does not count, only one inside the shown view, such as an
// item's editor.
bool Editing(const TQuiverForm& form)
{
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) != nullptr && ShownView(form)->isAncestorOf(focus);
}

std::string TWindowTestFiles::Disk(const std::string& name, const std::string& bytes) const
{
    const std::string path = Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, bytes);
    return path;
}

std::string BuildKindContainer(ContainerKind kind, const std::vector<TTestEntry>& entries)
{
    const TContainerKindInfo* info = FindContainerKind(kind);
    std::string signature = info && info->Signature ? info->Signature : "TEST";
    // Swaps the first four bytes for the signature, which must itself be four long to keep the
    // later offsets in place.
    return signature + BuildTestContainer(entries, false).substr(4);
}

std::vector<TTestEntry> ManyEntries(std::size_t count)
{
    std::vector<TTestEntry> entries;
    entries.reserve(count);
    char name[32];
    for (std::size_t i = 0; i < count; ++i) {
        // Zero padding keeps text order equal to number order up to 999999: 7 becomes
        // file000007.dat.
        std::snprintf(name, sizeof name, "file%06zu.dat", i);
        entries.push_back({name, ""});
    }
    return entries;
}

TFixtureReaders::TFixtureReaders()
{
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckGOB, OpenAs<ckGOB>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckGOB2, OpenAs<ckGOB2>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckWAD, OpenAs<ckWAD>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckLAB, OpenAs<ckLAB>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckLFD, OpenAs<ckLFD>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckGOO, OpenAs<ckGOO>));
    FOverrides.push_back(std::make_unique<TReaderOverride>(ckPAK, OpenAs<ckPAK>));
}

}  // namespace quiver::test
