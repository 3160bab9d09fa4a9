/*
 * Shows the built-in help page in a window that its owner reuses. ShowHelp finds or creates the
 * form, moves it to the topic, fits it to the screen and brings it to the front.
 */
#include "HelpForm.h"

#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that has to be a global
// one.
static void InitHelpResources()
{
    Q_INIT_RESOURCE(exchange);
}

namespace quiver {

THelpForm::THelpForm(QWidget* parent) : QDialog(parent)
{
    InitHelpResources();
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Quiver Help"));
    setWindowFlags(Qt::Window);
    auto* layout = new QVBoxLayout(this);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Links to the web go to the desktop's browser; the help's own stay here.
    Browser->setOpenExternalLinks(true);
    layout->addWidget(Browser);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(640, 560);
}

void THelpForm::ShowTopic(const QString& topic)
{
    QUrl page(QStringLiteral("qrc:/help/quiver.html"));
    page.setFragment(topic);
    Browser->setSource(page);
    Browser->scrollToAnchor(topic);
}

THelpForm* ShowHelp(QWidget* owner, const QString& topic)
{
    // Closing only hides the form, so a closed help window is found here again.
    auto* form = owner->findChild<THelpForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (form == nullptr)
        form = new THelpForm(owner);
    form->ShowTopic(topic);
    if (QScreen* screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        // Only ever shrinks: 640 x 560 with 1024 x 500 available becomes 640 x 500.
        form->resize(form->size().boundedTo(available.size()));
    }
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

}  // namespace quiver
