#pragma once

// PAK, the archive of the "Quake containers": paths with "/" on disk, directory at the
// end. In memory names use "\" like every other container.

#include "containers/Container.h"
#include "formats/DirectoryRecords.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

// The folder rule of Quake containers: the prefix a file added without a directory gets
// by its extension, "progs\grunt.mdl"; a name with no listed extension is kept as it is.
std::string PAKSubdirFor(const std::string& fileName);

class TPAKDirectory final : public TContainerFile {
public:
    // Stores the new names as typed, with "/" between directories.
    bool RenameFiles(const std::vector<TRenameItem>& list) override;
    std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output) override;

protected:
    void ReadDirectory(TFile& file) override;

    // The signature, directory offset and directory length as last read.
    std::array<unsigned char, 12> Header{};

private:
    friend class TContainerFile;
    TPAKDirectory(std::string path, TStreamFactory source) : TContainerFile(std::move(path), ckPAK, std::move(source))
    {
    }
};

class TPAKCreator final : public TDirectoryCreator {
public:
    explicit TPAKCreator(TFile& output);

    // Each string is an entry's full name inside the container with "\" separators.
    // A new name of more than 55 bytes, which would leave its 56-byte field without a
    // zero byte, is refused before anything is written.
    void PrepareEntries(const TEntryNames& names) override;
    // "\" becomes "/", A to Z become lower case; nothing is cut.
    std::string ValidateName(const std::string& name) override;

protected:
    void WriteDirectory() override;
};

std::unique_ptr<TContainerFile> OpenPAK(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerCreator> CreatePAK(TFile& output);

}  // namespace quiver
