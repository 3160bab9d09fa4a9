#pragma once

// Answers for the window's dialogs, so tests run without anyone at the screen.

#include "Dialogs.h"
#include "ListView.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace quiver::test {

// The names the list shows, top to bottom.
inline QStringList Captions(const TListView& view)
{
    QStringList captions;
    for (int row = 0; row < view.Count(); ++row)
        captions << view.Model()->index(row, 0).data().toString();
    return captions;
}

class TScriptedDialogs final : public TDialogs {
public:
    struct TBox {
        QString Text;
        QString Caption;
        int Flags;
    };

    TScriptedDialogs() : FPrevious(SetDialogs(this)) {}
    ~TScriptedDialogs() override { SetDialogs(FPrevious); }
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    int MsgBox(const QString& text, const QString& caption, int flags) override
    {
        Boxes.push_back({text, caption, flags});
        if (WhileShown)
            WhileShown();
        if (BoxAnswers.empty())
            return (flags & 0x0F) == mbYesNo || (flags & 0x0F) == mbYesAllNoAllCancel || (flags & 0x0F) == mbYesNoAlways
                       ? idNo
                       : idOK;
        int answer = BoxAnswers.front();
        BoxAnswers.pop_front();
        return answer;
    }

    void ShowMessage(const QString& text) override { Messages << text; }

    QStringList RunFileDialog(const TFileDialogRequest& request) override
    {
        FileDialogs.push_back(request);
        if (WhileShown)
            WhileShown();
        if (FileAnswers.empty())
            return {};
        QStringList answer = FileAnswers.front();
        FileAnswers.pop_front();
        return answer;
    }

    bool ChooseSubdirectory(const QStringList& dirs, QString& directory) override
    {
        MoveDialogs.push_back({dirs, directory});
        if (MoveAnswers.empty())
            return false;
        std::optional<QString> answer = MoveAnswers.front();
        MoveAnswers.pop_front();
        if (!answer)
            return false;
        directory = *answer;
        return true;
    }

    THistoryChoice ChooseVersion(const QString& container, const std::vector<THistoryRow>& rows) override
    {
        HistoryDialogs.push_back({container, rows});
        if (HistoryAnswers.empty())
            return {};
        THistoryChoice answer = HistoryAnswers.front();
        HistoryAnswers.pop_front();
        return answer;
    }

    bool ChooseItem(const QString& caption, const QString& label, const QStringList& items, int& index) override
    {
        ItemDialogs.push_back({caption, label, items, index});
        if (ItemAnswers.empty())
            return false;
        const std::optional<int> answer = ItemAnswers.front();
        ItemAnswers.pop_front();
        if (!answer)
            return false;
        index = *answer;
        return true;
    }

    bool ShellOpen(const QString& path) override
    {
        Opened << path;
        return ShellStarts;
    }

    bool CanOpenWith() override { return OpenWithOffered; }
    bool OpenWith(const QString& path) override
    {
        OpenedWith << path;
        return true;
    }

    struct TMoveDialog {
        QStringList Dirs;
        QString Proposal;
    };

    std::vector<TBox> Boxes;
    QStringList Messages;
    std::vector<TFileDialogRequest> FileDialogs;
    std::deque<int> BoxAnswers;
    std::deque<QStringList> FileAnswers;
    std::vector<TMoveDialog> MoveDialogs;
    // A text confirms the move dialog with it; nullopt (or none left) cancels.
    std::deque<std::optional<QString>> MoveAnswers;
    struct THistoryDialog {
        QString Container;
        std::vector<THistoryRow> Rows;
    };
    std::vector<THistoryDialog> HistoryDialogs;
    // None left closes the dialog.
    std::deque<THistoryChoice> HistoryAnswers;
    struct TItemDialog {
        QString Caption;
        QString Label;
        QStringList Items;
        int Offered;
    };
    std::vector<TItemDialog> ItemDialogs;
    // An index chooses that item; nullopt (or none left) cancels.
    std::deque<std::optional<int>> ItemAnswers;
    QStringList Opened;
    bool ShellStarts = true;
    // Whether the desktop offers its choice of programs, and the files it was asked for.
    bool OpenWithOffered = false;
    QStringList OpenedWith;
    // Runs while a message box or file dialog is up, inside the command that showed it,
    // as the user would act while a real one waits.
    std::function<void()> WhileShown;

private:
    TDialogs* FPrevious;
};

}  // namespace quiver::test
