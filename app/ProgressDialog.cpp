#include "ProgressDialog.h"

#include "Job.h"
#include "ListView.h"
#include "NameCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace quiver {

TProgress* Progress = nullptr;

namespace {

constexpr std::int64_t ShowDelayMs = 2000;
constexpr std::int32_t ScaledSteps = 5000;
constexpr int ScaledPositions = 300;
// How often a shown dialog lets paint events through while the work goes on.
constexpr std::int64_t PaintIntervalMs = 50;
// How often the counts of a job are read.
constexpr int JobTickMs = 100;
// A job's bar moves by bytes when their total is known, in this many steps.
constexpr int ByteSteps = 1000;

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
    FBaseHeight = px(91);
    setFixedSize(px(565), FBaseHeight);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(px(20), px(30), px(523), px(19));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);

    Pmsg = new QLabel(this);
    Pmsg->setObjectName(QStringLiteral("Pmsg"));
    Pmsg->setGeometry(px(20), px(8), px(523), px(17));

    Pcounts = new QLabel(this);
    Pcounts->setObjectName(QStringLiteral("Pcounts"));
    Pcounts->setGeometry(px(20), px(56), px(523), px(17));
    Pcounts->hide();

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(px(455), px(82), px(88), px(27));
    CancelButton->hide();
    connect(CancelButton, &QPushButton::clicked, this, &TProgress::CancelClick);

    FJobTimer = new QTimer(this);
    FJobTimer->setInterval(JobTickMs);
    connect(FJobTimer, &QTimer::timeout, this, &TProgress::JobTick);

    ShowCentred();
    hide();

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

void TProgress::ShowCentred()
{
    // Over the window it belongs to; before there is one, on the screen.
    QWidget* owner = parentWidget();
    if (owner != nullptr && owner->isVisible())
        move(owner->geometry().center() - rect().center());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TProgress::ShowWhenDue()
{
    if (FShown || !DelayPassed())
        return;
    ShowCentred();
    show();
    raise();
    activateWindow();
    FShown = true;
    FLastPaint = Clock() - PaintIntervalMs;
}

void TProgress::Advance()
{
    ShowWhenDue();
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

void TProgress::WatchJob(TJob* job)
{
    FJob = job;
    FNote.clear();
    const bool watching = job != nullptr;
    Pcounts->setVisible(watching);
    CancelButton->setVisible(watching);
    Pmsg->clear();
    Pcounts->clear();
    if (!watching) {
        FJobTimer->stop();
        // Whatever the command does after its job is one of its span's operations.
        if (FSpanDepth == 0) {
            FShown = false;
            Hide();
        }
        setFixedSize(width(), FBaseHeight);
        return;
    }
    setFixedSize(width(), static_cast<int>(FBaseHeight * 121 / 91));
    CancelButton->setEnabled(true);
    if (!job->Message.isEmpty())
        SetMessage(job->Message);
    ProgressBar->setMinimum(0);
    ProgressBar->setMaximum(ByteSteps);
    ProgressBar->setValue(0);
    FJobStart = Clock();
    // A job of a span that has shown the dialog keeps it; else the two seconds start now.
    if (!(FSpanDepth > 0 && FSpanStarted)) {
        FSpanStarted = FSpanDepth > 0;
        FStartTime = FJobStart;
        FShown = false;
        hide();
    }
    FJobTimer->start();
    JobTick();
}

void TProgress::JobTick()
{
    if (FJob == nullptr)
        return;
    ShowWhenDue();
    const std::int64_t entriesTotal = FJob->EntriesTotal.load();
    const std::int64_t entriesDone = FJob->EntriesDone.load();
    const std::int64_t bytesTotal = FJob->BytesTotal.load();
    const std::int64_t bytesDone = FJob->Control.BytesCopied.load();
    std::int64_t step = 0;
    if (bytesTotal > 0)
        step = std::min<std::int64_t>(bytesDone, bytesTotal) * ByteSteps / bytesTotal;
    else if (entriesTotal > 0)
        step = std::min(entriesDone, entriesTotal) * ByteSteps / entriesTotal;
    ProgressBar->setValue(static_cast<int>(step));
    // A long name is shortened in its middle, where the path is least telling.
    Pmsg->setText(!FNote.isEmpty()
                      ? FNote
                      : Pmsg->fontMetrics().elidedText(DecodeName(FJob->Current()), Qt::ElideMiddle, Pmsg->width()));
    Pcounts->setText(CountsText(entriesDone, entriesTotal, bytesDone, bytesTotal, Clock() - FJobStart));
    FitText();
    if (FJob->CancelAsked() && !FJob->CanStop() && CancelButton->isEnabled())
        CancelClick();
}

void TProgress::FitText()
{
    // The counts of a large job, and a note, are read whole: the dialog widens for them.
    const int wanted = std::max(Pcounts->sizeHint().width(), FNote.isEmpty() ? 0 : Pmsg->sizeHint().width());
    const int grow = wanted - Pcounts->width();
    if (grow <= 0)
        return;
    setFixedSize(width() + grow, height());
    for (QWidget* line :
         {static_cast<QWidget*>(Pmsg), static_cast<QWidget*>(Pcounts), static_cast<QWidget*>(ProgressBar)})
        line->resize(line->width() + grow, line->height());
    CancelButton->move(CancelButton->x() + grow, CancelButton->y());
    if (isVisible())
        ShowCentred();
}

QString TProgress::CountsText(std::int64_t entriesDone, std::int64_t entriesTotal, std::int64_t bytesDone,
                              std::int64_t bytesTotal, std::int64_t elapsedMs)
{
    QLocale locale;
    QString text = QStringLiteral("%1 of %2 entries").arg(locale.toString(entriesDone), locale.toString(entriesTotal));
    if (bytesTotal > 0)
        text += QStringLiteral(", %1 of %2").arg(ReadableSize(bytesDone), ReadableSize(bytesTotal));
    // Too early, the rate says little and the estimate less.
    if (elapsedMs < 1000)
        return text;
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    double left = -1;
    if (bytesTotal > 0) {
        const double rate = static_cast<double>(bytesDone) / seconds;
        text += QStringLiteral(", %1/s").arg(ReadableSize(static_cast<std::int64_t>(rate)));
        if (bytesDone > 0)
            left = static_cast<double>(bytesTotal - bytesDone) / rate;
    } else if (entriesDone > 0) {
        const double rate = static_cast<double>(entriesDone) / seconds;
        text += QStringLiteral(", %1 entries/s").arg(locale.toString(static_cast<std::int64_t>(rate)));
        left = static_cast<double>(entriesTotal - entriesDone) / rate;
    }
    if (left < 0)
        return text;
    const auto whole = static_cast<std::int64_t>(left + 0.5);
    if (whole < 60)
        return text + QStringLiteral(", about %1 s left").arg(std::max<std::int64_t>(whole, 1));
    return text + QStringLiteral(", about %1 min %2 s left").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void TProgress::CancelClick()
{
    if (FJob == nullptr)
        return;
    FJob->Control.CancelRequested = true;
    CancelButton->setEnabled(false);
    FNote = FJob->CanStop() ? QStringLiteral("Stopping...")
                            : QStringLiteral("Too late to cancel: the container is being written. It ends by itself.");
    Pmsg->setText(FNote);
}

void TProgress::reject()
{
    if (FJob != nullptr)
        CancelClick();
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
