#pragma once

#include "containers/Container.h"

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
    std::unique_ptr<TContainerCreator> GetContainerCreator(const std::string& path) override;
    // Blocks that do not fit the file end the walk: the blocks before them are listed.
    void Refresh() override;

private:
    friend class TContainerFile;
    explicit TFLDDirectory(std::string path) : TContainerFile(std::move(path), ckLFD) {}
};

class TLFDCreator final : public TContainerCreator {
public:
    explicit TLFDCreator(const std::string& path) : TContainerCreator(path) {}

    void PrepareHeader(const std::vector<std::string>& names) override;
    void AddFile(TFile& source) override;
    std::string ValidateName(const std::string& name) override;

protected:
    // Writes the resource map: copies of every block header, sizes now known.
    void Complete() override;

private:
    std::vector<unsigned char> pes;  // 16-byte block headers, in list order
    std::size_t curpe = 0;
    bool FPrepared = false;
};

std::unique_ptr<TContainerFile> NewLFDDirectory(const std::string& path);
std::unique_ptr<TContainerCreator> NewLFDCreator(const std::string& path);

}  // namespace quiver
