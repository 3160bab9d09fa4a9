#include "MaskedDirectoryControl.h"

#include "ProgressDialog.h"
#include "containers/Container.h"
#include "containers/Wildcard.h"

#include <cmath>

namespace quiver {

TMaskedDirectoryControl::TMaskedDirectoryControl(TListView* listView) : LVDir(listView) {}

void TMaskedDirectoryControl::SetDir(TContainerFile* container)
{
    Dir = container;
    if (Dir == nullptr)
        return;
    // Column widths are given in characters; the list's font turns them into pixels.
    QFont font = LVDir->font();
    int fontSize = font.pointSize() > 0 ? font.pointSize()
                                        : static_cast<int>(std::lround(font.pixelSize() * 72.0 / LVDir->logicalDpiY()));
    std::vector<TListColumn> columns;
    for (int i = 0; i < Dir->ColumnCount(); ++i)
        columns.push_back({QString::fromStdString(Dir->GetColName(i)), Dir->GetColWidth(i) * fontSize,
                           i == 0 ? lfName : (i == 1 ? lfSize : lfNone)});
    columns.push_back({QStringLiteral("Type"), 18 * fontSize, lfType});
    // For those who look into the container's bytes; hidden at first.
    columns.push_back({QStringLiteral("Offset"), 10 * fontSize, lfOffset});
    // Shown only while the list holds every directory.
    columns.push_back({QStringLiteral("Directory"), 16 * fontSize, lfDirectory});
    // The place in the container, for kinds whose order is meaning.
    columns.push_back({QStringLiteral("#"), 6 * fontSize, lfOrder});
    // Shown only while the container is compared with another.
    columns.push_back({QStringLiteral("Compared"), 10 * fontSize, lfCompared});
    LVDir->SetColumns(std::move(columns));
    LVDir->SetFieldShown(lfOffset, false);
    LVDir->SetFieldShown(lfDirectory, false);
    LVDir->SetFieldShown(lfOrder, false);
    LVDir->SetFieldShown(lfCompared, false);
    Reclassify();
}

void TMaskedDirectoryControl::Reclassify()
{
    FTypes = Dir != nullptr ? ClassifyEntries(Dir->Files(), Dir->Kind()) : std::vector<TEntryType>();
}

TEntryType TMaskedDirectoryControl::TypeAt(std::size_t position) const
{
    return position < FTypes.size() ? FTypes[position] : etUnknown;
}

void TMaskedDirectoryControl::SetMask(const std::string& text, const std::string& dir)
{
    if (Dir == nullptr)
        return;
    ClearView();
    TWildCardMask mask;
    mask.SetMasks(text);
    // The window keeps the directory it shows; the container lists whichever it is given.
    if (!Dir->ChDir(dir))
        Dir->ChDir(std::string());
    const std::vector<TListedFile>& entries = Dir->ListFiles();

    // Ends the fill and the progress run also when an error leaves the loop.
    struct TFillBracket {
        TMaskedDirectoryControl& Control;
        ~TFillBracket()
        {
            if (Progress)
                Progress->Hide();
            Control.EndFill();
        }
    };
    BeginFill(entries.size());
    TFillBracket bracket{*this};
    if (Progress)
        Progress->Begin(static_cast<std::int32_t>(entries.size()));
    for (const TListedFile& entry : entries) {
        if (mask.Matches(entry.Name))
            AddEntry(entry.Name, entry.Info, Dir->Files().IndexOfInfo(entry.Info));
        if (Progress)
            Progress->Advance();
    }
}

void TMaskedDirectoryControl::ListAll()
{
    if (Dir == nullptr)
        return;
    ClearView();
    const TFileList& files = Dir->Files();
    BeginFill(files.Count());
    for (std::size_t i = 0; i < files.Count(); ++i) {
        const std::string_view name = files.Name(i);
        std::size_t nameStart = 0;
        if (Dir->HasDirs())
            if (const std::size_t last = name.rfind('\\'); last != std::string_view::npos)
                nameStart = last + 1;
        AddEntry(std::string(name), files.Info(i), i, nameStart);
    }
    EndFill();
}

void TMaskedDirectoryControl::ClearView()
{
    LVDir->Clear();
}

void TMaskedDirectoryControl::BeginFill(std::size_t expected)
{
    // Redrawing stays off for the whole loop. The model publishes the items at once,
    // so unlike a widget list nothing gains from switching to report style meanwhile;
    // the style is only kept.
    SavedViewStyle = LVDir->ViewStyle();
    LVDir->BeginUpdate();
    LVDir->Model()->BeginFill(expected);
}

void TMaskedDirectoryControl::AddEntry(std::string name, TFileInfo* info, std::size_t position, std::size_t nameStart)
{
    LVDir->Model()->Append(std::move(name), info, nameStart, TypeAt(position), position);
}

void TMaskedDirectoryControl::EndFill()
{
    LVDir->Model()->EndFill();
    if (LVDir->ViewStyle() != SavedViewStyle)
        LVDir->SetViewStyle(SavedViewStyle);
    LVDir->EndUpdate();
}

}  // namespace quiver
