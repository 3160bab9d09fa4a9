// The classifier over entry names taken from the input, in every kind of container: one
// type for each entry, and the palette found for each entry is a palette.

#include "decoders/EntryTypes.h"
#include "decoders/PaletteLookup.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quiver;
    fuzz::TInputReader input(data, size);
    TFileList files;
    while (!input.Rest().empty()) {
        const std::string name = input.ShortString(12);
        files.Add(name, input.Byte() % 3 == 0 ? 0 : 768, 0);
    }
    std::vector<ContainerKind> kinds = {ckNone};
    for (const TContainerKindInfo& info : ContainerKinds())
        kinds.push_back(info.Kind);
    for (ContainerKind kind : kinds) {
        const std::vector<TEntryType> types = ClassifyEntries(files, kind);
        if (types.size() != files.Count())
            fuzz::Violated("the classifier gave " + std::to_string(types.size()) + " types for " +
                           std::to_string(files.Count()) + " entries");
        for (std::size_t i = 0; i < types.size() && i < 64; ++i) {
            const std::size_t palette = FindPaletteEntry(files, types, i);
            if (palette != TFileList::npos && EntryCategory(types[palette]) != ecPalette)
                fuzz::Violated("the palette of entry " + std::to_string(i) + " is no palette");
        }
    }
    return 0;
}
