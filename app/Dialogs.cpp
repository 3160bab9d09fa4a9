/*
 * Sends dialog calls to the set installed with SetDialogs, or to the built-in Qt set when none is
 * installed. The Qt set parents its boxes to one shared owner window and turns the button pressed
 * into the id values that callers compare against. The free MsgBox and ShowMessage pass through
 * OnWindowThread first, so a job can call them from its worker; RunFileDialogIn does not, and runs
 * its dialog on the thread that calls it.
 */
#include "Dialogs.h"

#include "HistoryForm.h"
#include "Job.h"
#include "MoveForm.h"
#include "OpenWith.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace quiver {

namespace {

// A QPointer turns null when its widget is destroyed, so a closed window is not used as a parent.
QPointer<QWidget> Owner;

// Falls back to the active window, which can be null too; a dialog then simply has no parent.
QWidget* OwnerWindow()
{
    if (Owner)
        return Owner;
    return QApplication::activeWindow();
}

class TQtDialogs final : public TDialogs {
public:
    int MsgBox(const QString& text, const QString& caption, int flags) override
    {
        QMessageBox box(OwnerWindow());
        if ((flags & mbDontAskAgain) != 0) {
            // Owned by the box, which gives the answer and the box's state together.
            box.setCheckBox(new QCheckBox(QStringLiteral("Don't ask again"), &box));
            const int answer = Ask(box, text, caption, flags);
            // The check box only counts with a real answer: Yes with it checked gives 6 | 0x1000 =
            // 0x1006, but Cancel comes back as plain idCancel, so callers can compare it directly.
            return box.checkBox()->isChecked() && answer != idCancel ? answer | idDontAskAgain : answer;
        }
        return Ask(box, text, caption, flags);
    }

    void ShowMessage(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, OwnerWindow());
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    QStringList RunFileDialog(const TFileDialogRequest& request) override
    {
        QFileDialog dialog(OwnerWindow(), request.Title, request.InitialDir);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        QStringList filters = QtNameFilters(request.Filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // FilterIndex counts from 1, so 2 picks filters[1]. A value outside the list, such as
            // 0, is passed over and leaves the dialog's own first choice.
            if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
                dialog.selectNameFilter(filters[request.FilterIndex - 1]);
        }
        switch (request.Mode) {
        case TFileDialogRequest::fmOpen:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case TFileDialogRequest::fmOpenMany:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFiles);
            break;
        case TFileDialogRequest::fmSave:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // The Qt option is the reverse of the request: it switches the question off, hence the
            // negation.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
            break;
        case TFileDialogRequest::fmDirectory:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
        }
        if (!request.DefaultExt.isEmpty())
            dialog.setDefaultSuffix(request.DefaultExt);
        if (!request.FileName.isEmpty())
            dialog.selectFile(request.FileName);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }

    bool ChooseSubdirectory(const QStringList& dirs, QString& directory) override
    {
        // A move form that already exists is used again; otherwise one is made for this call
        // alone.
        if (MoveForm)
            return MoveForm->ChooseSubdirectory(dirs, directory);
        TMoveForm form(OwnerWindow());
        return form.ChooseSubdirectory(dirs, directory);
    }

    THistoryChoice ChooseVersion(const QString& container, const std::vector<THistoryRow>& rows) override
    {
        THistoryForm form(OwnerWindow());
        return form.ChooseVersion(container, rows);
    }

    bool ChooseItem(const QString& caption, const QString& label, const QStringList& items, int& index) override
    {
        bool chosen = false;
        // The false makes the list read-only, so the text returned is one of items and indexOf
        // finds it. Where two items have equal text, the index of the first is given.
        const QString item = QInputDialog::getItem(OwnerWindow(), caption, label, items, index, false, &chosen);
        if (!chosen)
            return false;
        index = static_cast<int>(items.indexOf(item));
        return true;
    }

    bool ShellOpen(const QString& path) override
    {
        // The desktop's opener starts detached and reports success even when it finds
        // no program, so the association is looked up first.
        if (!HasAssociatedProgram(path))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    bool CanOpenWith() override { return OpenWithOffered(); }
    bool OpenWith(const QString& path) override { return OpenWithChooser(path); }

private:
    // Reads flags as two fields, buttons in the low four bits and icon in the next four: 0x24 is a
    // Yes/No question with the question icon. The check box bit lies above both, so it does not
    // disturb either.
    static int Ask(QMessageBox& box, const QString& text, const QString& caption, int flags)
    {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowTitle(caption);
        box.setText(text);
        switch (flags & 0xF0) {
        case mbIconStop: box.setIcon(QMessageBox::Critical); break;
        case mbIconQuestion: box.setIcon(QMessageBox::Question); break;
        case mbIconWarning: box.setIcon(QMessageBox::Warning); break;
        case mbIconInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        // The button field is compared as a whole value. Testing single bits would mix the cases
        // up, as 0x0E and 0x0F both contain the 4 of mbYesNo.
        if ((flags & 0x0F) == mbYesNoAlways) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            QPushButton* always = box.addButton(QStringLiteral("Always for this session"), QMessageBox::YesRole);
            // A Cancel button nobody sees gives Escape and the close box somewhere to go; without
            // it they could not be told from an answer.
            QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
            cancel->hide();
            box.setEscapeButton(cancel);
            box.exec();
            // The added button is not a standard one, so standardButton would report NoButton and
            // the switch below would turn it into idCancel. It has to be recognised by its pointer
            // first.
            if (box.clickedButton() == always)
                return idAlways;
            switch (box.standardButton(box.clickedButton())) {
            case QMessageBox::Yes: return idYes;
            case QMessageBox::No: return idNo;
            default: return idCancel;
            }
        }
        if ((flags & 0x0F) == mbYesNo || (flags & 0x0F) == mbYesAllNoAllCancel) {
            QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
            if ((flags & 0x0F) == mbYesAllNoAllCancel)
                buttons |= QMessageBox::YesToAll | QMessageBox::NoToAll | QMessageBox::Cancel;
            // Comes before the hidden Cancel is added, because setting the standard buttons
            // replaces the ones already there.
            box.setStandardButtons(buttons);
            // Qt would take No for Escape and the close box; leaving a question
            // unanswered must not answer it.
            QAbstractButton* cancel = box.button(QMessageBox::Cancel);
            // The five-button question already has a visible Cancel, which then serves for Escape
            // as well. Only the plain Yes/No box needs the hidden one.
            if (cancel == nullptr) {
                cancel = box.addButton(QMessageBox::Cancel);
                cancel->hide();
            }
            box.setEscapeButton(cancel);
            box.exec();
            switch (box.standardButton(box.clickedButton())) {
            case QMessageBox::Yes: return idYes;
            case QMessageBox::YesToAll: return idYesToAll;
            case QMessageBox::No: return idNo;
            case QMessageBox::NoToAll: return idNoToAll;
            default: return idCancel;
            }
        }
        // Whatever is not one of the questions above gets a lone OK, and closing the box any other
        // way counts as idOK too.
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return idOK;
    }
};

TQtDialogs QtDialogs;
TDialogs* Installed = nullptr;

}  // namespace

TDialogs& Dialogs()
{
    return Installed ? *Installed : QtDialogs;
}

// Does not take ownership: the installed object must live until another is set. The pointer
// returned is null when the Qt set was in use, and passing it back restores that state.
TDialogs* SetDialogs(TDialogs* dialogs)
{
    TDialogs* previous = Installed;
    Installed = dialogs;
    return previous;
}

void SetDialogOwner(QWidget* owner)
{
    Owner = owner;
}

QWidget* DialogOwner()
{
    return Owner;
}

QString ApplicationTitle()
{
    return QStringLiteral("Quiver");
}

// A job's work asks from its worker thread; the box is shown by the window's.
int MsgBox(const QString& text, const QString& caption, int flags)
{
    int answer = 0;
    // The lambda writes to answer on this stack, so the result depends on OnWindowThread returning
    // only after the lambda has run.
    OnWindowThread([&] { answer = Dialogs().MsgBox(text, caption, flags); });
    return answer;
}

void ShowMessage(const QString& text)
{
    OnWindowThread([&] { Dialogs().ShowMessage(text); });
}

// The request is a copy, so setting its start folder leaves the caller's own untouched. Choosing
// /maps/e1.wad leaves folder at /maps; choosing the directory /maps with keepDirectory also leaves
// /maps, where absolutePath would give its parent. Cancelling leaves folder as it was.
QStringList RunFileDialogIn(TFileDialogRequest request, QString& folder, bool keepDirectory)
{
    request.InitialDir = folder;
    QStringList chosen = Dialogs().RunFileDialog(request);
    if (!chosen.isEmpty())
        folder = keepDirectory ? QFileInfo(chosen.first()).absoluteFilePath()
                               : QFileInfo(chosen.first()).absolutePath();
    return chosen;
}

// Goes through MsgBox, and so to the window's thread like any other message.
void ShowException(const QString& text)
{
    MsgBox(text, ApplicationTitle(), mbOK | mbIconStop);
}

// Turns "WAD files|*.wad;*.*" into the one filter "WAD files (*.wad *.WAD *)". An empty string
// gives no filters at all, and the file dialog then sets none.
QStringList QtNameFilters(const QString& filter)
{
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps through whole pairs, so a last description without patterns is left out.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString trimmed = pattern.trimmed();
            if (trimmed.isEmpty())
                continue;
            if (trimmed == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            // Some platform dialogs match patterns with letter case significant, and
            // container files come in either case.
            patterns << trimmed.toLower();
            // A pattern without letters, such as "*.001", is the same in both cases and is listed
            // once.
            if (trimmed.toUpper() != trimmed.toLower())
                patterns << trimmed.toUpper();
        }
        // The patterns in parentheses are what Qt filters by; with the details
        // hidden the user still reads the description as the filter string gives it.
        filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

}  // namespace quiver
