#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;

namespace quiver {

// The one progress dialog of long operations. It appears only when an operation has
// already run for more than two seconds, so quick ones never flash a window, and it
// offers no way to stop: it only shows how far the work has got.
//
// Operations run on the UI thread, so nothing repaints by itself. Once shown, Advance
// lets paint and window-system events through (never user input, which waits until
// the operation is over) so the bar really moves and no other command can start.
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

    QProgressBar* ProgressBar;
    QLabel* Pmsg;

    // Milliseconds of a monotonic clock; tests replace it.
    std::function<std::int64_t()> Clock;

    bool Shown() const { return FShown; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void FormHide();
    bool DelayPassed() const;
    void LetPaint();

    std::int64_t FStartTime = 0;
    bool FShown = false;
    bool FScaled = false;
    std::int32_t FTotal = 0;
    std::int32_t FDone = 0;
    std::int64_t FLastPaint = 0;
    int FSpanDepth = 0;
    // Whether an operation of the open span has begun, and so set the start time.
    bool FSpanStarted = false;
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
