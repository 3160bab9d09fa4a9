#pragma once

// Every dialog the window opens, and every file it hands to the desktop, goes through
// TDialogs, so a test can install its own answers. The default shows the real Qt
// dialogs.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

namespace quiver {

// MsgBox flags and results keep the Windows values the callers compare against.
enum : int {
    mbOK = 0,
    mbYesNo = 4,
    // Yes, Yes to all, No, No to all and Cancel: for one question of a series.
    mbYesAllNoAllCancel = 0x0F,
    // Yes, No and "Always for this session".
    mbYesNoAlways = 0x0E,
    mbIconStop = 0x10,
    mbIconQuestion = 0x20,
    mbIconWarning = 0x30,
    mbIconInformation = 0x40,
    // A "Don't ask again" check box under the question; checked, it adds
    // idDontAskAgain to the answer.
    mbDontAskAgain = 0x1000,
};
enum : int {
    idOK = 1,
    idCancel = 2,
    idYes = 6,
    idNo = 7,
    idYesToAll = 0x100,
    idNoToAll = 0x101,
    idAlways = 0x102,
    idDontAskAgain = 0x1000,
};

struct TFileDialogRequest {
    // fmDirectory chooses one existing directory.
    enum TMode { fmOpen, fmOpenMany, fmSave, fmDirectory };

    TMode Mode = fmOpen;
    QString Title;
    // Pairs of description and patterns: "Description|patterns|Description|patterns",
    // patterns split by ";".
    QString Filter;
    int FilterIndex = 1;  // 1-based
    QString FileName;
    QString InitialDir;
    QString DefaultExt;
    // Save dialogs only: whether the dialog itself asks before an existing file is chosen.
    bool OverwritePrompt = true;
};

// One version of a container's history as the History dialog lists it.
struct THistoryRow {
    std::uint64_t Number = 0;
    QString Time;
    QString Summary;
    QString Size;
};

// What the user did in the History dialog.
struct THistoryChoice {
    enum TAction { hcClose, hcRestore, hcClear };
    TAction Action = hcClose;
    std::uint64_t Number = 0;  // hcRestore: the version
};

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // A question closed without an answer (Escape, the close box) gives idCancel.
    virtual int MsgBox(const QString& text, const QString& caption, int flags) = 0;
    // The simple message dialog: the text, one OK button, the application's title.
    virtual void ShowMessage(const QString& text) = 0;
    // The chosen paths, or none when the user cancelled.
    virtual QStringList RunFileDialog(const TFileDialogRequest& request) = 0;
    // The move dialog: offers dirs, starts from directory and on OK hands back the
    // text as the user left it. False when cancelled; directory is then unchanged.
    virtual bool ChooseSubdirectory(const QStringList& dirs, QString& directory) = 0;
    // The History dialog: the versions of container, newest first; Restore of one of
    // them, Clear History, or Close.
    virtual THistoryChoice ChooseVersion(const QString& container, const std::vector<THistoryRow>& rows) = 0;
    // One of items, offered with index chosen at first; false when cancelled, index then
    // unchanged.
    virtual bool ChooseItem(const QString& caption, const QString& label, const QStringList& items, int& index) = 0;
    // Hands a file to the program the desktop associates with it; false when none
    // could be started.
    virtual bool ShellOpen(const QString& path) = 0;
    // Whether the desktop offers a choice of program for a file (Open With).
    virtual bool CanOpenWith() = 0;
    // Lets the user choose a program for the file; false when the desktop could not
    // offer the choice.
    virtual bool OpenWith(const QString& path) = 0;
};

TDialogs& Dialogs();
// Installs dialogs (nullptr restores the real ones); returns the previous ones.
TDialogs* SetDialogs(TDialogs* dialogs);
// The window that owns the dialogs; they are modal to the application.
void SetDialogOwner(QWidget* owner);
QWidget* DialogOwner();

// The application's title, the caption of the simple message dialog.
QString ApplicationTitle();

// Runs a file dialog that starts in folder, and keeps in folder where the choice lies:
// the chosen directory itself with keepDirectory, else the folder that holds the choice.
QStringList RunFileDialogIn(TFileDialogRequest request, QString& folder, bool keepDirectory = false);

int MsgBox(const QString& text, const QString& caption, int flags);
void ShowMessage(const QString& text);
// The application's report of an error that left a command.
void ShowException(const QString& text);

// The Qt name filters for a filter string of TFileDialogRequest: "*.*" means every
// file, and the description stays what the user reads.
QStringList QtNameFilters(const QString& filter);

}  // namespace quiver
