// Start-up and shut-down of the window program, in the order the parts depend on:
// settings before any window, windows gone before the settings are written.

#include "AboutQuiver.h"
#include "Dialogs.h"
#include "MoveForm.h"
#include "NameCodec.h"
#include "ProgressDialog.h"
#include "Quiver.h"
#include "Settings.h"
#include "containers/Notices.h"
#include "containers/Opener.h"

#include <QApplication>
#include <QIcon>

#include <memory>

namespace {

// Notices of the core (lines a rename could not apply, ...) reach the user in a box.
class TMsgBoxNotices final : public quiver::TNoticeSink {
public:
    void ShowNotice(const std::string& text, const std::string& caption) override
    {
        quiver::MsgBox(quiver::DecodeName(text), quiver::DecodeName(caption), quiver::mbOK);
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Fernhollow"));
    QApplication::setApplicationName(QStringLiteral("Quiver"));
    // Lets Wayland compositors match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quiver"));
    TMsgBoxNotices notices;
    quiver::SetNoticeSink(&notices);
    quiver::LoadSettings();

    int result;
    {
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        auto form = std::make_unique<quiver::TQuiverForm>(arguments);
        QIcon icon;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            icon.addFile(QStringLiteral(":/icons/quiver/%1.png").arg(size), QSize(size, size));
        QApplication::setWindowIcon(icon);
        quiver::SetDialogOwner(form.get());
        new quiver::TProgress(form.get());
        new quiver::TMoveForm(form.get());
        new quiver::TAboutQuiver(form.get());
        form->show();
        result = QApplication::exec();
    }

    quiver::SaveSettings();
    quiver::SetNoticeSink(nullptr);
    quiver::ClearOpenContainers();
    return result;
}
