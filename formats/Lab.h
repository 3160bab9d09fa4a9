#pragma once

#include "containers/Container.h"
#include "formats/DirectoryRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quiver {

// A LAB entry also carries the record's type tag; nothing shows or uses it, and a
// rebuild derives it afresh from the name.
class TLABFileInfo final : public TFileInfo {
public:
    TLABFileInfo(std::int64_t size, std::int64_t offset, std::uint32_t typeTag)
        : TFileInfo(size, offset), TypeTag(typeTag)
    {
    }

    // The record's four tag bytes read as one little-endian value ("MTXT" is 0x5458544D).
    std::uint32_t TypeTag;
};

// The tag a LAB record gets for a name, from its extension; 0 when the table has none.
std::uint32_t LABTypeOf(const std::string& name);

class TLABDirectory final : public TContainerFile {
public:
    std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output) override;

protected:
    void ReadDirectory(TFile& file) override;

private:
    friend class TContainerFile;
    TLABDirectory(std::string path, TStreamFactory source) : TContainerFile(std::move(path), ckLAB, std::move(source))
    {
    }
};

class TLABCreator final : public TDirectoryCreator {
public:
    explicit TLABCreator(TFile& output);

    // Writes the names table at once; the header and records follow in Finish.
    void PrepareEntries(const TEntryNames& names) override;
    // LAB names are stored as given.
    std::string ValidateName(const std::string& name) override;

protected:
    void WriteDirectory() override;

private:
    std::int64_t FNamesSize = 0;
};

std::unique_ptr<TContainerFile> OpenLAB(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerCreator> CreateLAB(TFile& output);

}  // namespace quiver
