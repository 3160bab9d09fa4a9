#pragma once

#include "containers/Container.h"

#include <array>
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
    std::unique_ptr<TContainerCreator> GetContainerCreator(const std::string& path) override;
    void Refresh() override;

private:
    friend class TContainerFile;
    explicit TLABDirectory(std::string path) : TContainerFile(std::move(path), ckLAB) {}
};

class TLABCreator final : public TContainerCreator {
public:
    explicit TLABCreator(const std::string& path) : TContainerCreator(path) {}

    // Writes the names table at once; the header and records follow in Finish.
    void PrepareHeader(const std::vector<std::string>& names) override;
    void AddFile(TFile& source) override;
    // The data of entries follow each other after the names table: a run is copied at once.
    void AddRun(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries) override;
    // LAB names are stored as given.
    std::string ValidateName(const std::string& name) override;

protected:
    void Complete() override;

private:
    void CheckRoomFor(std::size_t count) const;
    // Whether size bytes at offset keep the file within its 32-bit fields' reach.
    static bool Fits(std::int64_t offset, std::int64_t size);
    [[noreturn]] void FailTooLarge(const std::string& sourceName, std::int64_t size) const;
    void SetRecord(std::size_t index, std::int64_t offset, std::int64_t size);

    std::vector<unsigned char> pes;  // 16 bytes per record, in list order
    std::size_t curpe = 0;
    std::array<unsigned char, 16> hdr{};
    bool FPrepared = false;
};

std::unique_ptr<TContainerFile> NewLABDirectory(const std::string& path);
std::unique_ptr<TContainerCreator> NewLABCreator(const std::string& path);

}  // namespace quiver
