#include "ProgressDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace quiver {

TProgress* Progress = nullptr;

namespace {

constexpr std::int64_t ShowDelayMs = 2000;
constexpr std::int32_t ScaledSteps = 5000;
constexpr int ScaledPositions = 300;
// How often a shown dialog lets paint events through while the work goes on.
constexpr std::int64_t PaintIntervalMs = 50;

std::int64_t MonotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

}  // namespace

TProgress::TProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      Clock(MonotonicMs)
{
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(QStringLiteral("Progress"));
    setModal(false);

    // The layout is drawn at 120 pixels per inch and scaled to the screen.
    const double scale = logicalDpiY() / 120.0;
    auto px = [scale](int pixels) { return static_cast<int>(pixels * scale + 0.5); };
    setFixedSize(px(565), px(91));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(px(20), px(30), px(523), px(19));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);

    Pmsg = new QLabel(this);
    Pmsg->setObjectName(QStringLiteral("Pmsg"));
    Pmsg->setGeometry(px(20), px(8), px(523), px(17));

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    if (Progress == nullptr)
        Progress = this;
}

TProgress::~TProgress()
{
    if (Progress == this)
        Progress = nullptr;
}

void TProgress::SetMessage(const QString& text)
{
    setWindowTitle(QStringLiteral("Progress - ") + text);
}

void TProgress::Begin(std::int32_t steps)
{
    ProgressBar->setMinimum(0);
    ProgressBar->setValue(0);
    if (steps > ScaledSteps) {
        ProgressBar->setMaximum(ScaledPositions);
        FTotal = steps;
        FScaled = true;
    } else {
        ProgressBar->setMaximum(steps > 0 ? steps - 1 : 0);
        FScaled = false;
    }
    FDone = 0;
    if (FSpanDepth > 0 && FSpanStarted)
        return;
    FSpanStarted = FSpanDepth > 0;
    FStartTime = Clock();
    FShown = false;
    hide();
}

bool TProgress::DelayPassed() const
{
    return Clock() - FStartTime > ShowDelayMs;
}

void TProgress::Advance()
{
    if (!FShown && DelayPassed()) {
        show();
        raise();
        activateWindow();
        FShown = true;
        FLastPaint = Clock() - PaintIntervalMs;
    }
    if (FScaled) {
        ++FDone;
        ProgressBar->setValue(static_cast<int>(std::int64_t(FDone) * ScaledPositions / FTotal));
    } else if (ProgressBar->value() < ProgressBar->maximum()) {
        // The last of n steps would pass the end of a range of n - 1; the bar stays full.
        ProgressBar->setValue(ProgressBar->value() + 1);
    }
    if (FShown)
        LetPaint();
}

void TProgress::LetPaint()
{
    std::int64_t now = Clock();
    if (now - FLastPaint < PaintIntervalMs)
        return;
    FLastPaint = now;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgress::BeginSpan()
{
    ++FSpanDepth;
}

void TProgress::EndSpan()
{
    if (FSpanDepth == 0 || --FSpanDepth > 0)
        return;
    FSpanStarted = false;
    FShown = false;
    Hide();
}

void TProgress::Hide()
{
    if (FSpanDepth > 0) {
        FormHide();
        return;
    }
    hide();
    // Also when the dialog never appeared, so a later operation without a message of
    // its own does not carry the caption of an earlier one.
    FormHide();
}

void TProgress::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

void TProgress::FormHide()
{
    SetMessage(QString());
}

}  // namespace quiver
