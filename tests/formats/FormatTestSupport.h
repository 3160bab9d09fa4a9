#pragma once

// Helpers for the format tests: writing a container through a kind's creator from
// in-memory entries, and reading entries back.

#include "containers/Container.h"
#include "containers/Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quiver::test {

struct TEntryData {
    std::string Name;
    std::string Data;
};

// Writes the entries through creator, one PrepareHeader, one AddFile each, then Finish.
// Each entry's data passes through a disk file in dir, as a rebuild streams it.
void WriteEntries(TContainerCreator& creator, const std::vector<TEntryData>& entries, const std::string& dir);

// The whole content of an entry, read as every consumer does: Fsize bytes from 0.
std::string ReadEntry(TContainerFile& container, const std::string& name);
std::string ReadAll(TFile& file);

// The entries' names in Files order.
std::vector<std::string> EntryNames(const TContainerFile& container);
std::vector<std::string> DirNames(const TContainerFile& container);

// A source that claims size bytes but holds none, for the size limits: a writer must
// refuse it before reading a byte.
class TClaimedSizeFile final : public TFile {
public:
    explicit TClaimedSizeFile(std::int64_t size) : FSize(size) {}
    std::string GetFullName() const override { return "claimed.bin"; }
    std::string GetShortName() const override { return "claimed.bin"; }
    std::int64_t Fread(void*, std::int64_t) override;
    std::int64_t Fwrite(const void*, std::int64_t) override { return 0; }
    std::int64_t Fsize() override { return FSize; }
    std::int64_t Fpos() override { return 0; }
    void Fseek(std::int64_t) override {}

private:
    std::int64_t FSize;
};

}  // namespace quiver::test
