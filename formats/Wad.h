#pragma once

#include "containers/Container.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quiver {

// Doom's WAD, read only: it lists and opens entries but is never written or renamed.
class TWADDirectory final : public TContainerFile {
public:
    std::unique_ptr<TContainerCreator> GetContainerCreator(const std::string& path) override;
    bool RenameFiles(const std::vector<TRenameItem>& list) override;

    // The 12 header bytes as last read: signature, entry count, directory offset.
    const std::array<unsigned char, 12>& Header() const { return FHeader; }

protected:
    void ReadDirectory(TFile& file) override;

private:
    friend class TContainerFile;
    TWADDirectory(std::string path, TStreamFactory source) : TContainerFile(std::move(path), ckWAD, std::move(source))
    {
    }

    [[noreturn]] void ReadOnly() const;

    std::array<unsigned char, 12> FHeader{};
};

std::unique_ptr<TContainerFile> NewWADDirectory(const std::string& path, TStreamFactory source);

}  // namespace quiver
