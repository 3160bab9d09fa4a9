#pragma once

// The pane beside the list that shows the selected entry: its picture, map outline,
// sound, text or hex dump. The entry's bytes are read on the UI thread, bounded, and
// decoded on a worker; a preview the selection has moved on from is dropped unseen.

#include "containers/Container.h"
#include "decoders/Preview.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QThreadPool>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAudioSink;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace quiver {

class TContainerFile;

// A picture scaled to fit with its proportions kept: pixel by pixel when enlarged, so
// small textures stay sharp; over a checkerboard where it is transparent.
class TPictureView final : public QWidget {
    Q_OBJECT
public:
    explicit TPictureView(QWidget* parent = nullptr);
    void SetImage(QImage image);
    const QImage& Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FImage;
};

class TPreviewPane final : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);
    ~TPreviewPane() override;

    // Shows the entry at position of container; nothing when container is null or
    // position is TFileList::npos. The container must stay until the next call or
    // ContainerChanged.
    void ShowEntry(TContainerFile* container, std::size_t position);
    // The container's entries were read anew or another container was opened.
    void ContainerChanged();

    // What is shown, for the window's copy and for tests.
    bool Busy() const { return FPending; }
    std::optional<TPreviewKind> ShownKind() const { return FShownKind; }
    // The position of the entry shown, TFileList::npos when none is.
    std::size_t ShownPosition() const { return FShownPosition; }
    QString DetailsText() const;
    QImage ShownImage() const;

    // Runs on the worker before each decoding: lets tests hold a preview in progress.
    std::function<void()> BeforeDecode;

signals:
    // A preview was put on screen, or the pane was emptied.
    void Shown();

private:
    struct TResult;

    void Request(std::int64_t maxBytes);
    void Present(std::uint64_t generation, const std::shared_ptr<TResult>& result);
    void ShowMessage(const QString& text);
    void PlayOrStop();
    void StopSound();
    void PickPaletteFile();
    void UsePaletteEntry();
    void UseContainersPalette();
    void EnsureTypes();

    QThreadPool FPool;
    std::uint64_t FGeneration = 0;
    bool FPending = false;
    TContainerFile* FContainer = nullptr;
    std::size_t FPosition = 0;
    // The types of the container's entries, found on the first preview after it changed.
    std::vector<TEntryType> FTypes;
    std::unique_ptr<TPaletteIndex> FPalettes;
    std::shared_ptr<const TChosenPalette> FChosen;
    std::optional<TPreviewKind> FShownKind;
    std::size_t FShownPosition = TFileList::npos;
    TEntryType FShownType = etUnknown;

    QStackedWidget* FPages;
    QLabel* FMessage;
    TPictureView* FPicture;
    QPlainTextEdit* FText;
    QWidget* FSoundPage;
    QPushButton* FPlay;
    QLabel* FDetails;
    QLabel* FProblem;
    QPushButton* FShowAll;
    QPushButton* FPaletteFile;
    QPushButton* FOwnPalette;
    QPushButton* FUseAsPalette;

    std::unique_ptr<QAudioSink> FSink;
    QByteArray FPcm;
    QBuffer FPcmBuffer;
    TSound FSound;
};

}  // namespace quiver
