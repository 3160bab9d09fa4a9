#pragma once

// An export: the pictures and sounds of a container written as PNG and WAV files by the
// one extraction routine, each front end answering its questions through its own
// handler. A picture of several frames (a multiple BM, a MAT of several cels) becomes
// one file for each, NAME.0.png, NAME.1.png, ...

#include "containers/Errors.h"
#include "containers/Extract.h"
#include "decoders/EntryTypes.h"
#include "decoders/PaletteLookup.h"
#include "decoders/Preview.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quiver {

// What each entry of the container is, as an export sees it: a WAD's pictures outside
// its marker sections included.
std::vector<TEntryType> ExportTypes(TContainerFile& container);

// The palette a user names: an entry of the container by its full name, else a file.
TChosenPalette ChosenPalette(TContainerFile& container, const std::string& name);

// A lump that stands in for a picture or sound a WAD leaves out (4 zero bytes): said as
// a note, not as a failure of the export.
class EPlaceholder : public EQuiverError {
public:
    explicit EPlaceholder(const std::string& message) : EQuiverError(message) {}
};

// The entries of an export, and the files each becomes.
struct TExportPlan {
    std::vector<std::size_t> Positions;
    // The frames of each entry of Positions, in the same order.
    std::vector<std::uint32_t> Frames;
    std::int64_t FileCount = 0;
};

// The plan for the entries at positions that convert (only those of conversion
// `only`, unless it is cvNone); the others are left out.
TExportPlan PlanExport(TContainerFile& container, const std::vector<TEntryType>& types,
                       const std::vector<std::size_t>& positions, TConversion only = cvNone);

// Makes the file of each entry as the extraction writes it.
class TExportConverter {
public:
    // types must outlive the converter; palette, when given, colours every picture.
    TExportConverter(TContainerFile& container, const std::vector<TEntryType>& types,
                     const TChosenPalette* palette = nullptr);

    // The PNG or WAV file of the entry at position, of the frame the export writes.
    // Fails with EPlaceholder, or with EQuiverError naming the entry and the reason;
    // used says which palette coloured a picture.
    std::vector<std::uint8_t> Convert(std::size_t position, TPaletteUse& used) const;

    // Which frame the files written next hold.
    void SetFrame(std::size_t frame) { FFrame = frame; }

private:
    TContainerFile& FContainer;
    const std::vector<TEntryType>& FTypes;
    TPaletteIndex FPalettes;
    const TChosenPalette* FPalette;
    std::size_t FFrame = 0;
};

// Extracts the plan's entries into directory through handler, whose WriteData writes
// what converter.Convert gives: one round for each frame. skip leaves out an entry
// whose earlier frame failed.
void ExportEntries(TContainerFile& container, const std::vector<TEntryType>& types, const TExportPlan& plan,
                   const std::string& directory, TExtractPlacement placement, const TDiskNameMapping& diskName,
                   TExportConverter& converter, TExtractHandler& handler,
                   const std::function<bool(std::size_t)>& skip = {}, const std::string& parent = {});

}  // namespace quiver
