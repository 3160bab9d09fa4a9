#pragma once

#include "containers/Container.h"
#include "formats/DirectoryRecords.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quiver {

// The resource type for an extension (dot included), as ".TYPE": known short
// extensions map to their types, others are padded with "X" to four letters.
std::string ExtToType(const std::string& extension);
// The name an LFD stores for a file name: the base in lower case cut to 8 characters,
// a dot and the four-letter type, as the entry is listed after a rebuild.
std::string MakeLFDName(const std::string& name);

// Reads an LFD by walking its chain of blocks; the resource map is skipped.
class TFLDDirectory final : public TContainerFile {
public:
    std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output) override;

protected:
    // A block that does not fit the file ends the walk: the blocks before it are listed
    // and the container is marked damaged.
    void ReadDirectory(TFile& file) override;

private:
    friend class TContainerFile;
    TFLDDirectory(std::string path, TStreamFactory source) : TContainerFile(std::move(path), ckLFD, std::move(source))
    {
    }
};

// Each entry is a block: its header goes before its data as it is added.
class TLFDCreator final : public TDirectoryCreator {
public:
    explicit TLFDCreator(TFile& output);

    void PrepareEntries(const TEntryNames& names) override;
    std::string ValidateName(const std::string& name) override;

protected:
    void WriteEntryHeader(std::size_t i) override;
    // Writes the resource map: copies of every block header, sizes now known.
    void WriteDirectory() override;
};

std::unique_ptr<TContainerFile> OpenLFD(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerCreator> CreateLFD(TFile& output);

}  // namespace quiver
