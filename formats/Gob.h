#pragma once

// GOB, the flat archive of the "DF containers": short names, directory at the end.

#include "containers/Container.h"
#include "formats/DirectoryRecords.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

// The name a GOB stores for name: a base of at most 8 characters and an extension of at
// most 4, dot included. Case is kept; nothing is rejected.
std::string MakeGOBName(const std::string& name);

class TGOBDirectory final : public TContainerFile {
public:
    bool RenameFiles(const std::vector<TRenameItem>& list) override;
    std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output) override;

protected:
    void ReadDirectory(TFile& file) override;

    // The signature and the directory offset as last read.
    std::array<unsigned char, 8> Header{};

private:
    friend class TContainerFile;
    TGOBDirectory(std::string path, TStreamFactory source) : TContainerFile(std::move(path), ckGOB, std::move(source))
    {
    }
};

class TGOBCreator final : public TDirectoryCreator {
public:
    explicit TGOBCreator(TFile& output);

    // Only the file-name part of each string is used.
    void PrepareEntries(const TEntryNames& names) override;
    std::string ValidateName(const std::string& name) override;

protected:
    void WriteDirectory() override;
};

std::unique_ptr<TContainerFile> OpenGOB(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerCreator> CreateGOB(TFile& output);

}  // namespace quiver
