#pragma once

// GOB 2.0, the archive of the "JK containers" (".gob" and ".goo"): long names with
// directory paths, directory at the front.

#include "containers/Container.h"
#include "formats/DirectoryRecords.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

// The name a GOB 2.0 stores for name: in lower case (only A to Z change), nothing cut.
std::string MakeGOB2Name(const std::string& name);

class TGOB2Directory final : public TContainerFile {
public:
    TGOB2Directory(std::string path, TStreamFactory source) : TContainerFile(std::move(path), ckGOB2, std::move(source))
    {
    }

    bool RenameFiles(const std::vector<TRenameItem>& list) override;
    std::unique_ptr<TContainerCreator> GetContainerCreator(const std::string& path) override;

protected:
    void ReadDirectory(TFile& file) override;

    // The signature, format word, directory offset and entry count as last read.
    std::array<unsigned char, 16> Header{};
};

class TGOB2Creator final : public TDirectoryCreator {
public:
    explicit TGOB2Creator(const std::string& path);

    // Each string is an entry's full name inside the container, directories included.
    // A new name of more than 127 bytes, which would leave its 128-byte field without a
    // zero byte, is refused before anything is written.
    void PrepareHeader(const std::vector<std::string>& names) override;
    std::string ValidateName(const std::string& name) override;

protected:
    void WriteDirectory() override;
};

std::unique_ptr<TContainerFile> OpenGOB2(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerCreator> CreateGOB2(const std::string& path);

}  // namespace quiver
