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
// The folder rule of JK containers: the prefix a file added without a directory gets by
// its extension, put before the name: "cog\door.cog"; a name with no listed extension is
// returned as it is.
std::string JKSubdirFor(const std::string& fileName);

class TGOB2Directory final : public TContainerFile {
public:
    bool RenameFiles(const std::vector<TRenameItem>& list) override;
    std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output) override;

protected:
    void ReadDirectory(TFile& file) override;

    // The signature, format word, directory offset and entry count as last read.
    std::array<unsigned char, 16> Header{};

private:
    friend class TContainerFile;
    TGOB2Directory(std::string path, TStreamFactory source) : TContainerFile(std::move(path), ckGOB2, std::move(source))
    {
    }
};

class TGOB2Creator final : public TDirectoryCreator {
public:
    explicit TGOB2Creator(TFile& output);

    // Each string is an entry's full name inside the container, directories included.
    // A new name of more than 127 bytes, which would leave its 128-byte field without a
    // zero byte, is refused before anything is written.
    void PrepareEntries(const TEntryNames& names) override;
    std::string ValidateName(const std::string& name) override;

protected:
    void WriteDirectory() override;
};

std::unique_ptr<TContainerFile> OpenGOB2(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerCreator> CreateGOB2(TFile& output);

}  // namespace quiver
