#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace quiver {

// The program's help, compiled in as HTML, in a window of its own beside the main one.
class THelpForm final : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    // Shows the help at the topic, the anchor of that name.
    void ShowTopic(const QString& topic);

    QTextBrowser* Browser;
};

// Opens the help window of owner at the topic; one window, reused.
THelpForm* ShowHelp(QWidget* owner, const QString& topic);

}  // namespace quiver
