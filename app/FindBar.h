#pragma once

// The bar above the list that narrows it to the names matching what is typed, in the
// listed directory or in every directory of the container.

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace quiver {

class TFindBar final : public QWidget {
    Q_OBJECT
public:
    explicit TFindBar(QWidget* parent = nullptr);

    QLineEdit* Filter;
    QCheckBox* AllDirectories;
    // Shown while the container is compared with another: the differing entries only.
    QCheckBox* OnlyDifferences;

    QString Text() const;
    bool AllDirectoriesChecked() const;
    // Focuses the box with its text selected, so typing replaces it.
    void Focus();

signals:
    void TextChanged();
    void AllDirectoriesToggled();
    void OnlyDifferencesToggled();
    // Return or Down in the box: the list takes the focus.
    void EnterList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quiver
