#pragma once

#include "ListView.h"

#include <string>
#include <vector>

namespace quiver {

class TContainerFile;

// Fills LVDir with the entries of a directory of Dir that match a mask. Each
// item carries its entry's TFileInfo, which dies when the container re-reads its
// directory: after any change of the container the list is filled again.
class TMaskedDirectoryControl {
public:
    explicit TMaskedDirectoryControl(TListView* listView);

    // Binds a container, or none, and makes the columns; the items stay as they are.
    void SetDir(TContainerFile* container);
    // Lists directory dir of Dir through the ";"-separated masks in text.
    void SetMask(const std::string& text, const std::string& dir);
    // Lists every entry of Dir, each under its full name, shown by its last component.
    void ListAll();
    // Works out the entries' types again, after the container has re-read its entries.
    void Reclassify();

    TContainerFile* Dir = nullptr;
    TListView* LVDir;
    TListView::TViewStyle SavedViewStyle = TListView::vsReport;

private:
    void ClearView();
    void BeginFill(std::size_t expected);
    void AddEntry(std::string name, TFileInfo* info, std::size_t position, std::size_t nameStart = 0);
    TEntryType TypeAt(std::size_t position) const;

    // The type of each entry of Dir, by position.
    std::vector<TEntryType> FTypes;
    void EndFill();
};

}  // namespace quiver
