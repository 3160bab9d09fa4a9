#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quiver {

class TJob;

// The one progress dialog of long operations. It appears only when an operation has
// already run for more than two seconds, so quick ones never flash a window.
//
// A job (Job.h) runs on a worker thread: the dialog reads its counts on a timer and
// shows the entry it is at, what is done and left, the rate and the time left, and
// offers Cancel (Escape). Shorter operations still run on the UI thread, where nothing
// repaints by itself: once shown, Advance lets paint and window-system events through
// (never user input, which waits until the operation is over).
class TProgress : public QDialog {
    Q_OBJECT
public:
    explicit TProgress(QWidget* parent = nullptr);
    ~TProgress() override;

    void SetMessage(const QString& text);
    void Begin(std::int32_t steps);
    void Advance();
    // The caller's end of an operation: hides the dialog and resets its caption.
    void Hide();
    // One command of several operations (a rebuild, then the directory read again and
    // listed) is one span: its operations share the two seconds from the first one's
    // start, and a dialog shown stays up until the span ends. Spans nest.
    void BeginSpan();
    void EndSpan();

    // Follows job until WatchJob(nullptr), which the job's runner calls when it ends.
    void WatchJob(TJob* job);
    // Asks the watched job to stop, or says why it cannot.
    void CancelClick();

    QProgressBar* ProgressBar;
    QLabel* Pmsg;
    // What is done and left of a job, its rate and the time left.
    QLabel* Pcounts;
    QPushButton* CancelButton;

    // Milliseconds of a monotonic clock; tests replace it.
    std::function<std::int64_t()> Clock;

    bool Shown() const { return FShown; }

    // The text of the counts line: done and total entries, bytes when known, the rate
    // and the time left from the rate so far.
    static QString CountsText(std::int64_t entriesDone, std::int64_t entriesTotal, std::int64_t bytesDone,
                              std::int64_t bytesTotal, std::int64_t elapsedMs);

protected:
    void hideEvent(QHideEvent* event) override;
    // Escape, and closing the dialog, cancel the job rather than hide its progress.
    void reject() override;

private:
    void FormHide();
    bool DelayPassed() const;
    void LetPaint();
    void ShowCentred();
    // Shows the dialog once its operation has run for longer than the delay.
    void ShowWhenDue();
    void JobTick();
    // Widens the dialog until its lines fit their text.
    void FitText();

    std::int64_t FStartTime = 0;
    bool FShown = false;
    bool FScaled = false;
    std::int32_t FTotal = 0;
    std::int32_t FDone = 0;
    std::int64_t FLastPaint = 0;
    int FSpanDepth = 0;
    // Whether an operation of the open span has begun, and so set the start time.
    bool FSpanStarted = false;
    TJob* FJob = nullptr;
    QTimer* FJobTimer = nullptr;
    std::int64_t FJobStart = 0;
    // Said in place of the entry's name once Cancel was pressed.
    QString FNote;
    int FBaseHeight = 0;
};

// The instance every operation reports to: the first one created, for as long as it
// lives.
extern TProgress* Progress;

// A command's span of the progress dialog, ended however the command ends.
class TProgressSpan {
public:
    TProgressSpan()
    {
        if (Progress != nullptr)
            Progress->BeginSpan();
    }
    ~TProgressSpan()
    {
        if (Progress != nullptr)
            Progress->EndSpan();
    }
    TProgressSpan(const TProgressSpan&) = delete;
    TProgressSpan& operator=(const TProgressSpan&) = delete;
};

}  // namespace quiver
