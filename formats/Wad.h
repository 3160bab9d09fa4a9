#pragma once

// WAD, the "Doom containers": 8-character lump names, order is meaning.

#include "containers/Container.h"
#include "formats/DirectoryRecords.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quiver {

// Why name cannot be stored as a lump name once upper-cased, or "" when it can.
std::string WADNameRefusal(std::string_view name);
// The lump name for a typed name: upper-cased, refused with a message naming it when it
// is longer than 8 characters or holds anything but A-Z 0-9 [ ] - _ \.
std::string MakeWADName(const std::string& name);
// The lump name a disk file gets: its name without the extension, as MakeWADName
// makes it ("e1m1.txt" -> "E1M1"). The name is no path: "\" belongs to lump names.
std::string WADLumpNameFor(const std::string& fileName);
// Where a lump goes among the files of one added folder: 0 for any lump, then the map
// header (E1M1, MAP01), then the map lumps in the order the engines read them.
std::size_t WADAddedRank(const std::string& lumpName);

class TWADDirectory final : public TContainerFile {
public:
    std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output) override;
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

    std::array<unsigned char, 12> FHeader{};
};

class TWADCreator final : public TDirectoryCreator {
public:
    // signature is "PWAD" for a new container, the read one ("IWAD") for a rebuild.
    TWADCreator(TFile& output, const char* signature);

    void PrepareEntries(const TEntryNames& names) override;
    std::string ValidateName(const std::string& name) override;

protected:
    void WriteDirectory() override;

private:
    std::array<char, 4> FSignature{};
};

std::unique_ptr<TContainerFile> OpenWAD(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerCreator> CreateWAD(TFile& output);

}  // namespace quiver
