#include "AboutQuiver.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quiver {

TAboutQuiver* AboutQuiver = nullptr;

TAboutQuiver::TAboutQuiver(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutQuiver"));
    setWindowTitle(QStringLiteral("About Quiver"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Laid out in pixels at 96 dpi for a font 13 pixels high with characters 5 wide on
    // average; a larger screen or a larger or wider font grows the box with it, so the
    // labels, which do not size themselves, still hold their texts.
    const double scale =
        std::max({1.0, logicalDpiX() / 96.0, fontMetrics().height() / 13.0, fontMetrics().averageCharWidth() / 5.0});
    auto at = [scale](int x, int y, int width, int height) {
        return QRect(static_cast<int>(std::lround(x * scale)), static_cast<int>(std::lround(y * scale)),
                     static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale)));
    };
    auto label = [this](const char* name, const QString& text, QRect place) {
        auto* result = new QLabel(text, this);
        result->setObjectName(QString::fromLatin1(name));
        result->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        result->setGeometry(place);
        return result;
    };
    Label4 = label("Label4", QStringLiteral("Quiver ver 0.91z "), at(20, 18, 286, 15));
    Label5 = label("Label5", QStringLiteral("Written by Fernhollow for the modding community"), at(20, 42, 286, 15));
    Label1 = label("Label1", QStringLiteral("Thanks to all who charted these file formats"), at(20, 58, 286, 15));
    Label2 = label("Label2",
                   QStringLiteral("Use to program to view/edit WAD, LFD, GOB, GOO, LAB and PAK container files "),
                   at(59, 120, 214, 32));
    Label2->setWordWrap(true);
    BNOK = new QPushButton(QStringLiteral("&OK"), this);
    BNOK->setObjectName(QStringLiteral("BNOK"));
    BNOK->setGeometry(at(128, 168, 75, 25));
    BNOK->setDefault(true);
    connect(BNOK, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(at(0, 0, 323, 208).size());

    if (AboutQuiver == nullptr)
        AboutQuiver = this;
}

TAboutQuiver::~TAboutQuiver()
{
    if (AboutQuiver == this)
        AboutQuiver = nullptr;
}

}  // namespace quiver
