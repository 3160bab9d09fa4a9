/*
 * Turns a selected entry into a picture, map, sound, text or hex dump on one of four stacked
 * pages. ShowEntry, the palette buttons and Preview All lead to Request, which reads the bytes,
 * starts a job on a single-thread pool and gets the result back through a queued call to Present.
 * FGeneration ties the two ends together: a result is shown only if no later request or emptying
 * has raised the number. The container, palette and generation fields are touched on the UI thread
 * alone, while the job works on what its lambda captured.
 */
#include "PreviewPane.h"

#include "Dialogs.h"
#include "DiskNames.h"

#include "containers/Container.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "decoders/Decode.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstring>

namespace quiver {

namespace {

// Copies row by row, four bytes a pixel, so the two images need not agree on how their rows are
// laid out in memory.
QImage ToQImage(const TImage& image)
{
    QImage result(image.Width, image.Height, QImage::Format_RGBA8888);
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(result.scanLine(y), image.At(0, y), static_cast<std::size_t>(image.Width) * 4);
    return result;
}

// Gives nothing for a depth not listed, such as 24 bits. Present then disables Play, and
// PlayOrStop refuses to start.
std::optional<QAudioFormat::SampleFormat> SampleFormatFor(int bits)
{
    switch (bits) {
    case 8: return QAudioFormat::UInt8;
    case 16: return QAudioFormat::Int16;
    case 32: return QAudioFormat::Int32;
    default: return std::nullopt;
    }
}

}  // namespace

// What a worker hands back: the preview, and a picture the image library read.
struct TPreviewPane::TResult {
    // Image is filled for the picture and map kinds only. It stays null when the image library
    // cannot read the bytes, which Present turns into a message.
    TPreview Preview;
    QImage Image;
    bool CutShort = false;
};

TPictureView::TPictureView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(64, 64);
}

void TPictureView::SetImage(QImage image)
{
    FImage = std::move(image);
    update();
}

void TPictureView::paintEvent(QPaintEvent*)
{
    if (FImage.isNull())
        return;
    QPainter painter(this);
    QSize size = FImage.size().scaled(this->size(), Qt::KeepAspectRatio);
    // Never enlarged by a fraction: whole multiples keep every pixel the same size.
    if (size.width() > FImage.width()) {
        // The smaller of the two whole ratios, so both sides fit. A 64 x 64 picture in a 200 x 150
        // view gives min(3, 2) = 2: it is drawn at 128 x 128 with its corner at (36, 11).
        const int factor = std::max(1, std::min(width() / FImage.width(), height() / FImage.height()));
        size = FImage.size() * factor;
    }
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // Cells are counted from the picture's own corner, not the widget's, so the corner cell is
    // white wherever the picture sits. Cells at the right and bottom edges are clipped to the
    // picture.
    if (FImage.hasAlphaChannel()) {
        const int cell = 8;
        for (int y = target.top(); y <= target.bottom(); y += cell)
            for (int x = target.left(); x <= target.right(); x += cell)
                painter.fillRect(QRect(x, y, cell, cell).intersected(target),
                                 ((x - target.left()) / cell + (y - target.top()) / cell) % 2 ? QColor(204, 204, 204)
                                                                                              : QColor(255, 255, 255));
    }
    // Smoothing is for shrinking only; on an enlarged picture it would blur the pixel edges that
    // the whole factor keeps sharp.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, size.width() < FImage.width());
    painter.drawImage(target, FImage);
}

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewPane"));
    // One preview at a time; a newer request waits for nothing but the current one.
    FPool.setMaxThreadCount(1);

    FPages = new QStackedWidget(this);
    FMessage = new QLabel(FPages);
    FMessage->setAlignment(Qt::AlignCenter);
    FMessage->setWordWrap(true);
    FPicture = new TPictureView(FPages);
    FText = new QPlainTextEdit(FPages);
    FText->setObjectName(QStringLiteral("PreviewText"));
    FText->setReadOnly(true);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    FSoundPage = new QWidget(FPages);
    FPlay = new QPushButton(QStringLiteral("Play"), FSoundPage);
    FPlay->setObjectName(QStringLiteral("PreviewPlay"));
    auto* soundLayout = new QVBoxLayout(FSoundPage);
    soundLayout->addStretch(1);
    soundLayout->addWidget(FPlay, 0, Qt::AlignCenter);
    soundLayout->addStretch(1);
    for (QWidget* page :
         {static_cast<QWidget*>(FMessage), static_cast<QWidget*>(FPicture), static_cast<QWidget*>(FText), FSoundPage})
        FPages->addWidget(page);

    FDetails = new QLabel(this);
    FDetails->setObjectName(QStringLiteral("PreviewDetails"));
    FDetails->setWordWrap(true);
    FDetails->setTextFormat(Qt::PlainText);
    FProblem = new QLabel(this);
    FProblem->setWordWrap(true);
    FProblem->setTextFormat(Qt::PlainText);
    FProblem->hide();
    FShowAll = new QPushButton(QStringLiteral("Preview All"), this);
    FPaletteFile = new QPushButton(QStringLiteral("Palette from File..."), this);
    FOwnPalette = new QPushButton(QStringLiteral("Container's Palette"), this);
    FUseAsPalette = new QPushButton(QStringLiteral("Use as Palette"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {FShowAll, FPaletteFile, FOwnPalette, FUseAsPalette}) {
        // Reached by Tab but not focused by a click, so using a button leaves the keyboard focus
        // where it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->hide();
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(FPages, 1);
    layout->addWidget(FDetails);
    layout->addWidget(FProblem);
    layout->addLayout(buttons);

    // Reads the same entry again with the larger limit. Every other route to Request uses
    // PreviewBytes, so a new selection or palette goes back to the short read.
    connect(FShowAll, &QPushButton::clicked, this, [this] { Request(DefaultDecodeBytes); });
    connect(FPlay, &QPushButton::clicked, this, &TPreviewPane::PlayOrStop);
    connect(FPaletteFile, &QPushButton::clicked, this, &TPreviewPane::PickPaletteFile);
    connect(FOwnPalette, &QPushButton::clicked, this, &TPreviewPane::UseContainersPalette);
    connect(FUseAsPalette, &QPushButton::clicked, this, &TPreviewPane::UsePaletteEntry);
    ShowMessage(QStringLiteral("No entry selected"));
}

TPreviewPane::~TPreviewPane()
{
    // Must come before the members are destroyed: FPcmBuffer is declared after FSink and so goes
    // first, which would take the data away from a sink still playing.
    StopSound();
    // No worker may outlive the pane it reports to.
    FPool.clear();
    FPool.waitForDone();
}

// Needed even when the container object is the same one, since ShowEntry compares only pointers
// and would keep types and palettes found for the old entries. A palette the user chose stays in
// force.
void TPreviewPane::ContainerChanged()
{
    FTypes.clear();
    FPalettes.reset();
    FContainer = nullptr;
    ShowEntry(nullptr, TFileList::npos);
}

void TPreviewPane::EnsureTypes()
{
    // FPalettes marks the work as done. It is set last, so if classifying throws, the next request
    // tries again. FContainer must not be null here; Request checks that first.
    if (FPalettes)
        return;
    FTypes = ClassifyEntries(FContainer->Files(), FContainer->Kind());
    FPalettes = std::make_unique<TPaletteIndex>(FContainer->Files(), FTypes);
}

void TPreviewPane::ShowEntry(TContainerFile* container, std::size_t position)
{
    if (container != FContainer) {
        FTypes.clear();
        FPalettes.reset();
    }
    FContainer = container;
    FPosition = position;
    if (container == nullptr || position >= container->Files().Count()) {
        // Raising the number makes Present drop the result of a job already running, which
        // clearing the pool cannot stop. Without it an old preview would appear over the message.
        ++FGeneration;
        FPool.clear();
        FPending = false;
        ShowMessage(QStringLiteral("No entry selected"));
        return;
    }
    Request(PreviewBytes);
}

void TPreviewPane::Request(std::int64_t maxBytes)
{
    if (FContainer == nullptr)
        return;
    // Raised before anything can fail, so that an earlier job cannot replace the error message
    // shown below with its own preview.
    const std::uint64_t generation = ++FGeneration;
    // A preview not yet begun is of no use any more.
    FPool.clear();
    StopSound();
    auto source = std::make_shared<TPreviewSource>();
    try {
        EnsureTypes();
        *source = ReadPreviewSource(*FContainer, FTypes, *FPalettes, FPosition, maxBytes);
    } catch (const std::exception& error) {
        // An earlier request may have left this set, and its result will now be dropped by
        // Present, so nothing else would clear it.
        FPending = false;
        // A file gone is no change to read again.
        const QString gone = GoneFromDiskText(*FContainer);
        ShowMessage(gone.isEmpty() ? QString::fromUtf8(error.what()) : gone);
        return;
    }
    FPending = true;
    // The job holds its own reference to the palette, so choosing another or going back to the
    // container's while it decodes does not pull the palette from under it.
    std::shared_ptr<const TChosenPalette> chosen = FChosen;
    FPool.start([this, generation, source, chosen, before = BeforeDecode] {
        if (before)
            before();
        auto result = std::make_shared<TResult>();
        result->Preview = DecodePreview(*source, chosen.get());
        result->CutShort = source->Data.CutShort();
        if (result->Preview.Kind == pvPicture || result->Preview.Kind == pvMap) {
            result->Image = ToQImage(result->Preview.Image);
            // The pixels now live in the QImage; the decoder's copy is let go rather than carried
            // to the UI thread.
            result->Preview.Image = TImage();
            // Light lines on the dark of an automap, rather than on the checkerboard.
            if (result->Preview.Kind == pvMap) {
                // RGB32 has no alpha channel, which is what makes paintEvent leave out the
                // checkerboard.
                QImage map(result->Image.size(), QImage::Format_RGB32);
                map.fill(QColor(24, 24, 24));
                QPainter(&map).drawImage(0, 0, result->Image);
                result->Image = map;
            }
        } else if (result->Preview.Kind == pvForeignPicture) {
            const TBytes bytes = source->Data.View();
            result->Image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
        }
        // Widgets may be touched only on the UI thread, so the result is queued to the pane. Qt
        // discards the call if the pane is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this, [this, generation, result] { Present(generation, result); }, Qt::QueuedConnection);
    });
}

void TPreviewPane::Present(std::uint64_t generation, const std::shared_ptr<TResult>& result)
{
    // Both sides of the comparison are read on the UI thread, so no lock is needed. FPending is
    // left alone for a stale result, as it belongs to the newer request.
    if (generation != FGeneration)
        return;
    FPending = false;
    TPreview& preview = result->Preview;
    FShownKind = preview.Kind;
    FShownPosition = FPosition;
    FShownType = FPosition < FTypes.size() ? FTypes[FPosition] : etUnknown;
    QString details = QString::fromUtf8(preview.Details);
    switch (preview.Kind) {
    case pvPicture:
    case pvMap:
    case pvForeignPicture:
        if (result->Image.isNull()) {
            // Also undoes the shown kind and position set above, and emits Shown itself, hence the
            // early return.
            ShowMessage(QStringLiteral("The picture could not be read."));
            return;
        }
        if (preview.Kind == pvForeignPicture)
            details =
                QStringLiteral("%1 \u00d7 %2, %3").arg(result->Image.width()).arg(result->Image.height()).arg(details);
        FPicture->SetImage(result->Image);
        FPages->setCurrentWidget(FPicture);
        break;
    case pvSound: {
        // Kept after the result is gone, as PlayOrStop needs the samples whenever the button is
        // clicked.
        FSound = std::move(preview.Sound);
        const std::optional<QAudioFormat::SampleFormat> format = SampleFormatFor(FSound.Bits);
        const bool device = !QMediaDevices::defaultAudioOutput().isNull();
        FPlay->setText(QStringLiteral("Play"));
        FPlay->setEnabled(device && format.has_value());
        if (!device)
            details += QStringLiteral("; no sound device");
        else if (!format)
            details += QStringLiteral("; %1-bit sound cannot be played").arg(FSound.Bits);
        FPages->setCurrentWidget(FSoundPage);
        break;
    }
    case pvText:
    case pvHexDump: {
        // A fixed-width font keeps the columns of a hex dump aligned. The font is set on each
        // showing because both kinds share one text widget.
        QFont font = preview.Kind == pvHexDump ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : this->font();
        FText->setFont(font);
        FText->setPlainText(QString::fromUtf8(preview.Text));
        FPages->setCurrentWidget(FText);
        break;
    }
    }
    FDetails->setText(details);
    FProblem->setText(QString::fromUtf8(preview.Problem));
    FProblem->setVisible(!preview.Problem.empty());
    FShowAll->setVisible(result->CutShort);
    // The palette buttons appear only for pictures this program decodes itself from a suitable
    // type; going back to the container's palette is offered only while another one is chosen.
    const bool decodedPicture = preview.Kind == pvPicture && CanDecodePicture(FShownType);
    FPaletteFile->setVisible(decodedPicture);
    FOwnPalette->setVisible(decodedPicture && FChosen != nullptr);
    FUseAsPalette->setVisible(preview.Kind == pvPicture && EntryCategory(FShownType) == ecPalette);
    emit Shown();
}

// Empties every page, not just the visible one, so no picture or text of an earlier entry lingers
// behind the message.
void TPreviewPane::ShowMessage(const QString& text)
{
    StopSound();
    FShownKind = std::nullopt;
    FShownPosition = TFileList::npos;
    FMessage->setText(text);
    FPages->setCurrentWidget(FMessage);
    FPicture->SetImage({});
    FText->clear();
    FDetails->clear();
    FProblem->hide();
    for (QPushButton* button : {FShowAll, FPaletteFile, FOwnPalette, FUseAsPalette})
        button->hide();
    emit Shown();
}

QString TPreviewPane::DetailsText() const
{
    return FDetails->text();
}

QImage TPreviewPane::ShownImage() const
{
    // The picture widget keeps its last image while a sound or text page is in front, so the
    // current page decides whether there is one to give.
    return FPages->currentWidget() == FPicture ? FPicture->Image() : QImage();
}

void TPreviewPane::PlayOrStop()
{
    // A sink exists only while a sound is playing, so its presence is what tells Stop from Play.
    if (FSink) {
        StopSound();
        return;
    }
    const std::optional<QAudioFormat::SampleFormat> sampleFormat = SampleFormatFor(FSound.Bits);
    if (!sampleFormat || FSound.Samples.empty())
        return;
    QAudioFormat format;
    format.setSampleRate(FSound.Rate);
    format.setChannelCount(FSound.Channels);
    format.setSampleFormat(*sampleFormat);
    // A copy of the samples, so playback does not depend on FSound, which Present may replace.
    FPcm = QByteArray(reinterpret_cast<const char*>(FSound.Samples.data()),
                      static_cast<qsizetype>(FSound.Samples.size()));
    FPcmBuffer.setData(FPcm);
    FPcmBuffer.open(QIODevice::ReadOnly);
    FSink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    // The sink goes idle when the buffer runs out. StopSound destroys the sink, which must not
    // happen inside the sink's own signal, so the call is queued.
    connect(FSink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            QMetaObject::invokeMethod(
                this, [this] { StopSound(); }, Qt::QueuedConnection);
    });
    FSink->start(&FPcmBuffer);
    FPlay->setText(QStringLiteral("Stop"));
}

void TPreviewPane::StopSound()
{
    if (!FSink)
        return;
    // Taken out of FSink first, so a nested call finds nothing to stop. Disconnecting before stop
    // keeps the stopped state from queuing another StopSound, which could end a sound started
    // later. The buffer is closed only once the sink no longer reads it.
    std::unique_ptr<QAudioSink> sink = std::move(FSink);
    sink->disconnect(this);
    sink->stop();
    FPcmBuffer.close();
    FPlay->setText(QStringLiteral("Play"));
}

void TPreviewPane::PickPaletteFile()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogRequest::fmOpen;
    request.Title = QStringLiteral("Select Palette");
    request.Filter = QStringLiteral("Palettes (*.pal;*.lmp;*.cmp;PLAYPAL)|*.pal;*.lmp;*.cmp;PLAYPAL|All Files|*.*");
    const QStringList chosen = Dialogs().RunFileDialog(request);
    if (chosen.isEmpty())
        return;
    try {
        const std::string path = DiskPath(chosen.front());
        const TEntryBytes bytes = ReadEntryBytes(*TDiskFile::Create(path));
        const std::string name = FileNamePart(path);
        // Assigned only after reading and decoding succeed; on an error the palette chosen before
        // stays in use.
        FChosen = std::make_shared<TChosenPalette>(TChosenPalette{DecodePaletteFile(name, bytes.View()), name});
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(DescribeError(error)));
        return;
    }
    Request(PreviewBytes);
}

void TPreviewPane::UsePaletteEntry()
{
    if (FContainer == nullptr || FPosition >= FTypes.size())
        return;
    try {
        const TEntryBytes bytes = ReadEntryBytes(*FContainer, FContainer->Files().Info(FPosition));
        // The type found for the entry selects how its bytes are decoded. No new preview is
        // requested: the entry on screen is the palette itself, and the choice takes effect with
        // the next request.
        FChosen = std::make_shared<TChosenPalette>(TChosenPalette{DecodePalette(FTypes[FPosition], bytes.View()),
                                                                  std::string(FContainer->Files().Name(FPosition))});
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(DescribeError(error)));
    }
}

void TPreviewPane::UseContainersPalette()
{
    // With no chosen palette, DecodePreview is handed a null pointer. A job still running keeps
    // its own reference, and its result is dropped.
    FChosen.reset();
    Request(PreviewBytes);
}

}  // namespace quiver
